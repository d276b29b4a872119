#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

// Keeps one copy of the program per user.
//
// The first instance holds a lock file under QDir::tempPath() and listens on
// a local socket, both named from the key. A later one finds the lock, tells
// the first over the socket to come to the front, and exits with code 0
// without touching anything else. State left by a crashed instance does not
// block: a lock whose owner is dead is taken over, and a leftover socket file
// is removed once the lock is ours.
class TSingleInstanceGuard : public QObject {
    Q_OBJECT
  public:
    explicit TSingleInstanceGuard(const QString& a_Key, QObject* a_Parent = nullptr);
    ~TSingleInstanceGuard() override;

    // True when this process is the first instance; it then keeps the lock
    // and the socket until the guard is destroyed. False when another
    // instance runs: that one has been told already (or did not answer within
    // about a second), and the caller should exit with code 0. When no lock
    // file can be made at all (no usable temp folder), nobody can tell, and
    // the program runs unguarded rather than not at all: true.
    bool TryBecomeFirst();

    // "pjconfig-" and the user: one instance per user, not per machine.
    static QString DefaultKey();
    // Where a key's state lives: the lock file's full path and the local
    // server's name (on Unix a socket file under QDir::tempPath()).
    static QString LockFilePath(const QString& a_Key);
    static QString ServerName(const QString& a_Key);

  signals:
    // Another instance was started; the first should come to the front.
    void ActivationRequested();

  private:
    bool TryLock();
    void NotifyFirst() const;
    void OnNewConnection();

    QString f_Key;
    QLockFile f_Lock;
    QLocalServer* f_Server = nullptr;
};
