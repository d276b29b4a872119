#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtTest>

// Whole-file helpers for tests that look at the exact bytes on disk.
inline QByteArray ReadAll(const QString& a_Path) {
    QFile file(a_Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& a_Path, const QByteArray& a_Bytes) {
    QFile file(a_Path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(a_Bytes), a_Bytes.size());
}

// Sets a file's modification time far into the past, so that WasWritten can
// tell whether anything replaced or rewrote it since.
inline const QDateTime kAgedFileTime(QDate(2001, 2, 3), QTime(4, 5, 6));

inline void AgeFile(const QString& a_Path) {
    QFile file(a_Path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(kAgedFileTime, QFileDevice::FileModificationTime));
}

inline bool WasWritten(const QString& a_Path) {
    return QFileInfo(a_Path).lastModified() != kAgedFileTime;
}

// For as long as it lives: HOME is a_Home, whose desktop settings
// (.config/user-dirs.dirs) name $HOME/a_Documents the documents folder, and
// XDG_CONFIG_HOME is unset, so that the settings found are those.
class TScopedDocumentsHome {
  public:
    TScopedDocumentsHome(const QString& a_Home, const QByteArray& a_Documents)
        : f_OldHome(qgetenv("HOME")), f_OldConfig(qgetenv("XDG_CONFIG_HOME")) {
        const QDir home(a_Home);
        QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
        const QByteArray line = "XDG_DOCUMENTS_DIR=\"$HOME/" + a_Documents + "\"\n";
        f_Ok = QDir().mkpath(home.filePath(QStringLiteral(".config"))) &&
               dirs.open(QIODevice::WriteOnly) && dirs.write(line) == line.size() && dirs.flush();
        qputenv("HOME", QFile::encodeName(a_Home));
        qunsetenv("XDG_CONFIG_HOME");
    }
    ~TScopedDocumentsHome() {
        qputenv("HOME", f_OldHome);
        qputenv("XDG_CONFIG_HOME", f_OldConfig);
    }
    TScopedDocumentsHome(const TScopedDocumentsHome&) = delete;
    TScopedDocumentsHome& operator=(const TScopedDocumentsHome&) = delete;
    // The settings file was written.
    bool Ok() const { return f_Ok; }

  private:
    QByteArray f_OldHome;
    QByteArray f_OldConfig;
    bool f_Ok = false;
};

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>

// Everything lstat tells about a path, and a link's target: equal before
// and after means the thing at the path was left as it was.
inline QString PathState(const QString& a_Path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(a_Path).constData(), &info) != 0) {
        return QStringLiteral("nothing");
    }
    return QStringLiteral("mode %1 inode %2 device %3 size %4 mtime %5.%6 link %7")
        .arg(info.st_mode, 0, 8)
        .arg(info.st_ino)
        .arg(info.st_rdev)
        .arg(info.st_size)
        .arg(info.st_mtim.tv_sec)
        .arg(info.st_mtim.tv_nsec)
        .arg(QFile::symLinkTarget(a_Path));
}

// Caps the size of every file this process writes, as a full disk would:
// a write past the cap fails with EFBIG instead of raising SIGXFSZ. Works
// for root too, unlike taking away permissions.
class TFileSizeLimit {
  public:
    explicit TFileSizeLimit(rlim_t a_Bytes) {
        f_OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &f_Old);
        rlimit capped = f_Old;
        capped.rlim_cur = a_Bytes;
        f_Ok = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &f_Old);
        std::signal(SIGXFSZ, f_OldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool IsActive() const { return f_Ok; }

  private:
    rlimit f_Old{};
    void (*f_OldHandler)(int) = nullptr;
    bool f_Ok = false;
};
#endif

#ifdef Q_OS_UNIX
#include <unistd.h>
#include <QDir>

// Puts at a_Path what a careless or hostile hand may leave where the program
// reads a file of its own: "fifo", "fifo link" (a link to a FIFO beside it),
// "zero link" (a link to /dev/zero), "folder", "oversized" (a sparse file of
// a_Oversize bytes, made with truncate), "foreign" (a_Bytes in a file given
// to nobody: root only). False, with a_Why, when it cannot be made here.
inline bool PlaceHostileFile(const QString& a_Path, const QString& a_Kind, qint64 a_Oversize,
                             const QByteArray& a_Bytes, QString& a_Why) {
    const QByteArray path = QFile::encodeName(a_Path);
    const QByteArray beside = QFile::encodeName(a_Path + QStringLiteral(".fifo"));
    if (a_Kind == u"fifo") {
        return ::mkfifo(path.constData(), 0600) == 0;
    }
    if (a_Kind == u"fifo link") {
        return ::mkfifo(beside.constData(), 0600) == 0 &&
               ::symlink(beside.constData(), path.constData()) == 0;
    }
    if (a_Kind == u"zero link") {
        return ::symlink("/dev/zero", path.constData()) == 0;
    }
    if (a_Kind == u"folder") {
        return QDir().mkdir(a_Path);
    }
    QFile file(a_Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(a_Bytes) != a_Bytes.size()) {
        return false;
    }
    file.close();
    if (a_Kind == u"oversized") {
        return file.resize(a_Oversize);
    }
    if (a_Kind == u"foreign" && ::chown(path.constData(), 65534, 65534) != 0) {
        a_Why = QStringLiteral("giving a file away needs root");
        return false;
    }
    return true;
}
#endif

#ifdef Q_OS_LINUX
#include <sys/fsuid.h>
#include <unistd.h>

// Makes file access on this thread that of another user: a test running as
// root then meets permissions, and may no longer give files away, as that
// user would. Other threads keep their own identity.
class TFileAccessAs {
  public:
    TFileAccessAs(uid_t a_Uid, gid_t a_Gid) {
        f_OldGid = static_cast<gid_t>(setfsgid(a_Gid));
        f_OldUid = static_cast<uid_t>(setfsuid(a_Uid));
        // Asking for an impossible id reports the current one.
        f_Ok = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) == a_Uid &&
               static_cast<gid_t>(setfsgid(static_cast<gid_t>(-1))) == a_Gid;
    }
    ~TFileAccessAs() {
        setfsuid(f_OldUid);
        setfsgid(f_OldGid);
    }
    TFileAccessAs(const TFileAccessAs&) = delete;
    TFileAccessAs& operator=(const TFileAccessAs&) = delete;
    bool IsActive() const { return f_Ok; }

  private:
    uid_t f_OldUid = 0;
    gid_t f_OldGid = 0;
    bool f_Ok = false;
};
#endif
