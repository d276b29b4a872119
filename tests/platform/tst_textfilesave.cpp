// Saving a text file (the saved log): only a regular file, or a link's
// target, is replaced, and a new one is made where nothing stands; anything
// else at the path is refused before it is opened and left as it was.
#include "TextFileSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "TestFiles.h"

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

class TestTextFileSave : public QObject {
    Q_OBJECT
  private slots:
    void savesOnlyOverARegularFile_data();
    void savesOnlyOverARegularFile();
    void eachSystemsForm_data();
    void eachSystemsForm();
};

void TestTextFileSave::eachSystemsForm_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const int plain = int(TTextFileForm::Plain);
    const int windows = int(TTextFileForm::Windows);
    QTest::newRow("Linux: UTF-8 and LF as the text is")
        << plain << QStringLiteral("[1] 送-> a\n[2] b")
        << QByteArray("[1] \xE9\x80\x81-> a\n[2] b");
    // Old Notepad shows it whole: BOM, CR LF, and a line end after the last.
    QTest::newRow("Windows: BOM, CR LF, a final line end")
        << windows << QStringLiteral("[1] 送-> a\n[2] b")
        << QByteArray("\xEF\xBB\xBF[1] \xE9\x80\x81-> a\r\n[2] b\r\n");
    QTest::newRow("Windows: a final line end is not doubled") << windows << QStringLiteral("a\n")
                                                              << QByteArray(
                                                                     "\xEF\xBB\xBF"
                                                                     "a\r\n");
    QTest::newRow("Windows: CR LF in the text stays one line end")
        << windows << QStringLiteral("a\r\nb")
        << QByteArray(
               "\xEF\xBB\xBF"
               "a\r\nb\r\n");
    QTest::newRow("Windows: an empty log") << windows << QString() << QByteArray("\xEF\xBB\xBF");
}

void TestTextFileSave::eachSystemsForm() {
    QFETCH(int, form);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(TextFileBytes(text, TTextFileForm(form)), bytes);
    // What the file holds, in one piece.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    QCOMPARE(SaveTextFile(path, text, nullptr, TTextFileForm(form)), QString());
    QCOMPARE(ReadAll(path), bytes);
}

void TestTextFileSave::savesOnlyOverARegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");  // empty: saved
    QTest::newRow("nothing there") << "new" << QString();
    QTest::newRow("regular file") << "file" << QString();
    QTest::newRow("link to a regular file") << "file link" << QString();
    QTest::newRow("folder") << "folder" << QStringLiteral("フォルダーです");
    QTest::newRow("FIFO") << "fifo" << QStringLiteral("名前付きパイプ（FIFO）です");
    QTest::newRow("link to a FIFO") << "fifo link" << QStringLiteral("名前付きパイプ（FIFO）です");
    QTest::newRow("device node") << "device" << QStringLiteral("デバイスファイルです");
    QTest::newRow("link to /dev/null") << "null link" << QStringLiteral("デバイスファイルです");
    QTest::newRow("link to nothing")
        << "dangling" << QStringLiteral("リンク先のないシンボリックリンクです");
}

void TestTextFileSave::savesOnlyOverARegularFile() {
#ifdef Q_OS_LINUX
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    QString target = path;  // what the path leads to
    const QByteArray native = QFile::encodeName(path);
    const bool root = ::geteuid() == 0;
    if (kind == u"file" || kind == u"file link") {
        target = dir.filePath("kept.txt");
        WriteAll(target, QByteArray(5000, 'x'));  // older and longer: replaced whole
        // Someone else's file, readable by its group only: it stays so.
        const QByteArray nativeTarget = QFile::encodeName(target);
        QCOMPARE(::chmod(nativeTarget.constData(), 0640), 0);
        if (root) {
            QCOMPARE(::chown(nativeTarget.constData(), 4321, 4322), 0);
        }
        if (kind == u"file link") {
            QVERIFY(QFile::link(target, path));
        } else {
            target = path;
            QVERIFY(QFile::rename(dir.filePath("kept.txt"), path));
        }
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == u"fifo link") {
        target = dir.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        QVERIFY(QFile::link(target, path));
    } else if (kind == u"device") {
        // The null device's numbers, in a folder of our own.
        if (::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            QSKIP("this system does not let us make a device node");
        }
    } else if (kind == u"null link") {
        target = QStringLiteral("/dev/null");
        QVERIFY(QFile::link(target, path));
    } else if (kind == u"dangling") {
        target = dir.filePath("gone.txt");
        QVERIFY(QFile::link(target, path));
    }
    const QString pathState = PathState(path);
    const QString targetState = PathState(target);
    const QStringList entries =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    const QString text = QStringLiteral("[2026/01/02 03:04:05.067] ->受 @RUN =MOD PJC\n");
    QString got;
    {
        // The machine's own device is never put at risk, whatever the code
        // under test does: as an ordinary user a save cannot replace it.
        std::optional<TFileAccessAs> user;
        if (root && !target.startsWith(dir.path())) {
            QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
            user.emplace(65534, 65534);
            QVERIFY(user->IsActive());
        }
        got = SaveTextFile(path, text);
    }

    const QStringList after =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (!reason.isEmpty()) {
        QCOMPARE(got, reason);
        QCOMPARE(PathState(path), pathState);
        QCOMPARE(PathState(target), targetState);
        QCOMPARE(after, entries);
        return;
    }
    QCOMPARE(got, QString());
    QCOMPARE(ReadAll(target), text.toUtf8());
    QCOMPARE(after, kind == u"new" ? QStringList{"log.txt"} : entries);
    if (kind == u"file link") {
        QCOMPARE(QFile::symLinkTarget(path), target);  // the link stays a link
    }
    if (kind != u"new") {
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
        if (root) {
            QCOMPARE(info.st_uid, uid_t(4321));
            QCOMPARE(info.st_gid, gid_t(4322));
        }
    }
#else
    QSKIP("needs FIFOs, device nodes and per-thread file access identities");
#endif
}

QTEST_GUILESS_MAIN(TestTextFileSave)
#include "tst_textfilesave.moc"
