#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

// Keeps one copy of the program per user.
//
// The first instance holds a lock file and listens on a local socket, both
// named from the key, in a folder only this user can enter (StateFolder). A
// later one finds the lock, tells the first over the socket to come to the
// front, and exits with code 0 without touching anything else. State left by
// a crashed instance does not block: a lock whose owner is dead is taken
// over, and a leftover socket file is removed once the lock is ours. A
// folder, lock or socket that is not the user's own is never trusted: the
// guard is then skipped with a warning, and the program runs unguarded
// rather than being kept out or talking to someone else's listener.
class TSingleInstanceGuard : public QObject {
    Q_OBJECT
  public:
    explicit TSingleInstanceGuard(const QString& a_Key, QObject* a_Parent = nullptr);
    ~TSingleInstanceGuard() override;

    // True when this process is the first instance; it then keeps the lock
    // and the socket until the guard is destroyed. False when another
    // instance runs: that one has been told already (or did not answer within
    // about a second), and the caller should exit with code 0. When the guard
    // cannot be trusted or made (no private folder, state of another user),
    // nobody can tell, and the program runs unguarded rather than not at all:
    // true, after a warning that says why.
    bool TryBecomeFirst();
    // After TryBecomeFirst gave false: whether the first instance took the
    // request to come to the front.
    bool FirstNotified() const { return f_FirstNotified; }

    // "pjconfig-" and the user: one instance per user, not per machine.
    static QString DefaultKey();
    // The folder for the lock and the socket (on Unix): "pjconfig" in
    // $XDG_RUNTIME_DIR when that is a folder of this user, else
    // "pjconfig-<uid>" in QDir::tempPath(), as scripts/run.sh has it.
    // TryBecomeFirst makes it mode 700 when it is missing or when it is this
    // user's own real folder with another mode, and uses it only as such.
    // Empty when there is no temp folder.
    static QString StateFolder();
    // Where a key's state lives: the lock file's full path and the local
    // server's name (on Unix the socket file's full path).
    static QString LockFilePath(const QString& a_Key);
    static QString ServerName(const QString& a_Key);

  signals:
    // Another instance was started; the first should come to the front.
    void ActivationRequested();

  private:
    // The same, in a_Folder: the guard looks for its folder once.
    static QString LockFileIn(const QString& a_Folder, const QString& a_Key);
    static QString ServerNameIn(const QString& a_Folder, const QString& a_Key);
    bool TryLock();
    // Why the state under StateFolder() is not to be trusted; empty when it is.
    QString UntrustedStateReason() const;
    bool NotifyFirst() const;
    void OnNewConnection();

    QString f_Key;
    // Fixed when the guard is made, as the lock file's path is.
    QString f_Folder;
    QString f_ServerName;
    QLockFile f_Lock;
    QLocalServer* f_Server = nullptr;
    bool f_FirstNotified = false;
};
