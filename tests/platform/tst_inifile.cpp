#include "IniFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include "TestFiles.h"

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
// On Windows a file without a mark is read in the system's code page; the
// tests run as on a Japanese system, where that is Shift_JIS (932).
constexpr TIniEncoding kPlainFile = TIniEncoding::SystemAnsi;
constexpr TIniEncoding kShiftJisFile = TIniEncoding::SystemAnsi;
constexpr TIniEncoding kMixedFile = TIniEncoding::SystemAnsi;
#else
// On Linux the bytes tell: UTF-8, Shift_JIS, or line by line when neither fits.
constexpr TIniEncoding kPlainFile = TIniEncoding::Utf8;
constexpr TIniEncoding kShiftJisFile = TIniEncoding::ShiftJis;
constexpr TIniEncoding kMixedFile = TIniEncoding::Mixed;
#endif

QByteArray ToSjis(const QString& a_Text) {
#ifdef Q_OS_WIN
    return QStringEncoder(QStringConverter::System).encode(a_Text);
#else
    return QStringEncoder("windows-31j").encode(a_Text);
#endif
}

QByteArray Encode(const char* a_Codec, const QString& a_Text) {
    if (qstrcmp(a_Codec, "windows-31j") == 0) {
        return ToSjis(a_Text);
    }
    QStringEncoder encoder(a_Codec);
    return encoder.encode(a_Text);
}

QStringList FilesIn(const QTemporaryDir& a_Dir) {
    return QDir(a_Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

#ifdef Q_OS_UNIX
QStringList EntriesIn(const QTemporaryDir& a_Dir) {
    return QDir(a_Dir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString MessageOf(const std::function<void()>& a_Call) {
    try {
        a_Call();
    } catch (const EIniFileError& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}
#endif

}  // namespace

class TestIniFile : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void readsAndEditsInPlace();
    void foreignBytesStayAsRead_data();
    void foreignBytesStayAsRead();
    void encodings_data();
    void encodings();
#ifndef Q_OS_WIN
    void mixedFileReadsEachLineInItsEncoding();
#endif
    void savedTextReadsBackTheSame();
    void unrepresentableTextFallsBackToUtf8Bom();
    void nulBytesWithoutUtf16Raise();
    void refusesValuesTheFileCannotHold_data();
    void refusesValuesTheFileCannotHold();
    void failedSaveKeepsOldFile();
    void shortWriteKeepsOldFile();
    void newFileIsAllOrNothing();
    void unreadableFileRaises();
    void updateWritesOnlyOnChange();
    void markLessUtf16Detection_data();
    void markLessUtf16Detection();
    void refusesWhatIsNoSettingsFile_data();
    void refusesWhatIsNoSettingsFile();
    void unreadableFileSaysWhy();
    void saveStaysWithinTheSizeLimit();
    void saveNeverCreatesTheFile();
    void saveKeepsOwnerAndMode();
    void saveNotAllowedToKeepTheOwnerSaysWhose();
};

void TestIniFile::initTestCase() {
#ifdef Q_OS_WIN
    QVERIFY2(ToSjis(QStringLiteral("日本")) == QByteArray("\x93\xfa\x96\x7b"),
             "the system code page is not Shift_JIS (932): run as on a Japanese system "
             "(under Wine: LC_ALL=ja_JP.UTF-8)");
#endif
}

void TestIniFile::readsAndEditsInPlace() {
    TIniFileImage ini = TIniFileImage::FromBytes(
        "; comment\r\n[A]\r\nk1=v1\r\n  k2 = spaced \t\r\nbroken line\r\n\r\n[ B ] "
        "tail\r\nx=1\r\n");
    QCOMPARE(ini.Sections(), (QStringList{"A", "B"}));
    // Blanks around names and values are not part of them.
    QCOMPARE(ini.ReadString("A", "k2", "?"), QStringLiteral("spaced"));
    QCOMPARE(ini.ReadString("a", "K1", "?"), QStringLiteral("v1"));  // names ignore case
    QCOMPARE(ini.ReadString("A", "missing", "def"), QStringLiteral("def"));
    QCOMPARE(ini.ReadInteger("B", "x", 0), 1);
    QCOMPARE(ini.ReadInteger("A", "k1", -1), -1);
    QVERIFY(!ini.IsModified());

    ini.WriteString("A", "k1", "v1");  // same value: no change
    ini.WriteString("A", "k2", "spaced");
    QVERIFY(!ini.IsModified());
    ini.WriteString("A", "k1", "new");
    ini.WriteString("A", "k3", "added");
    ini.WriteInteger("C", "n", -4);
    QVERIFY(ini.IsModified());
    QCOMPARE(ini.ToBytes(), QByteArray("; comment\r\n[A]\r\nk1=new\r\n  k2 = spaced \t\r\n"
                                       "broken line\r\nk3=added\r\n\r\n[ B ] tail\r\nx=1\r\n"
                                       "\r\n[C]\r\nn=-4\r\n"));

    ini.EraseSection("b");
    QCOMPARE(ini.ToBytes(), QByteArray("; comment\r\n[A]\r\nk1=new\r\n  k2 = spaced \t\r\n"
                                       "broken line\r\nk3=added\r\n\r\n[C]\r\nn=-4\r\n"));
}

// Files the program did not write: each must come back byte for byte, as a
// whole when nothing changed and line by line when something else did.
void TestIniFile::foreignBytesStayAsRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    // false: nothing can follow the last line without moving its bytes
    QTest::addColumn<bool>("appendable");
    const QByteArray sjisName = ToSjis(QStringLiteral("ソニー"));
    QTest::newRow("lone CR, LF, no final end")
        << QByteArray("[S]\nk=1\rj=2\r\n\r\n\rlast") << int(kPlainFile) << true;
    QTest::newRow("U+2028 inside a line")
        << QByteArray("[S]\r\nName=a\xE2\x80\xA8z\r\n") << int(kPlainFile) << true;
    QTest::newRow("Shift_JIS bytes in UTF-8 with mark")
        << QByteArray("\xEF\xBB\xBF[PJ_01]\r\nName=" + sjisName + "\r\n")
        << int(TIniEncoding::Utf8Bom) << true;
    QTest::newRow("stray 0xFF in UTF-8 with mark")
        << QByteArray("\xEF\xBB\xBF[S]\r\nk=\xFF\xFF\r\n") << int(TIniEncoding::Utf8Bom) << true;
    QTest::newRow("CP1252 without mark")
        << QByteArray("[PJ_01]\r\nName=Caf\xE9 \x80\xA0\xFD\r\n") << int(kMixedFile) << true;
    QTest::newRow("UTF-16 with mark, odd length")
        << QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x31\0\r\0\n\0\x41", 23)
        << int(TIniEncoding::Utf16LeBom) << false;
    QTest::newRow("UTF-16 with mark, lone surrogate")
        << QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x00\xD8\r\0\n\0", 22)
        << int(TIniEncoding::Utf16LeBom) << true;
    QTest::newRow("UTF-16LE without mark")
        << Encode("UTF-16LE", QStringLiteral("[PJ_01]\r\nName=日本　語\r\n"))
        << int(TIniEncoding::Utf16Le) << true;
    QTest::newRow("UTF-16BE without mark")
        << Encode("UTF-16BE", QStringLiteral("[PJ_01]\nName=日本語\n"))
        << int(TIniEncoding::Utf16Be) << true;
}

void TestIniFile::foreignBytesStayAsRead() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(bool, appendable);

    TIniFileImage ini = TIniFileImage::FromBytes(bytes);
    QCOMPARE(int(ini.Encoding()), encoding);
    QCOMPARE(ini.ToBytes(), bytes);

    ini.WriteString("Z", "k", "1");
    if (!appendable) {
        // A UTF-16 file cut in the middle of a character: a new line after
        // the odd byte would read back misaligned, so the save is refused.
        QVERIFY_THROWS_EXCEPTION(EIniFileError, ini.ToBytes());
        return;
    }
    TIniEncoding used = ini.Encoding();
    const QByteArray saved = ini.ToBytes(&used);
    QCOMPARE(int(used), encoding);
    QVERIFY2(saved.startsWith(bytes), saved.toHex(' ').constData());
    const TIniFileImage reread = TIniFileImage::FromBytes(saved);
    QCOMPARE(int(reread.Encoding()), encoding);
    QCOMPARE(reread.ReadString("Z", "k", ""), QStringLiteral("1"));
    QCOMPARE(reread.Sections(), ini.Sections());
}

void TestIniFile::encodings_data() {
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("encoding");
#ifndef Q_OS_WIN
    // On Windows a file without a mark is the system's code page, whatever
    // it holds.
    QTest::newRow("utf-8") << QByteArray() << "UTF-8" << int(TIniEncoding::Utf8);
#endif
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") << "UTF-8"
                               << int(TIniEncoding::Utf8Bom);
    QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE") << "UTF-16LE"
                                  << int(TIniEncoding::Utf16LeBom);
    QTest::newRow("utf-16be bom") << QByteArray("\xFE\xFF") << "UTF-16BE"
                                  << int(TIniEncoding::Utf16BeBom);
    QTest::newRow("utf-16le") << QByteArray() << "UTF-16LE" << int(TIniEncoding::Utf16Le);
    QTest::newRow("utf-16be") << QByteArray() << "UTF-16BE" << int(TIniEncoding::Utf16Be);
    QTest::newRow("shift_jis") << QByteArray() << "windows-31j" << int(kShiftJisFile);
}

void TestIniFile::encodings() {
    QFETCH(QByteArray, prefix);
    QFETCH(QString, codec);
    QFETCH(int, encoding);

    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    const QString text =
        QStringLiteral("[PJ_01]\r\nName=日本語の名前①\r\n[System]\r\nModel=KTR-PV71A\r\n");
    const QByteArray codecName = codec.toLatin1();
    WriteAll(path, prefix + Encode(codecName.constData(), text));

    TIniFileImage ini = TIniFileImage::FromFile(path);
    QCOMPARE(int(ini.Encoding()), encoding);
    QCOMPARE(ini.ReadString("PJ_01", "Name", ""), QStringLiteral("日本語の名前①"));

    ini.WriteString("PJ_01", "Name", QStringLiteral("変更後"));
    ini.SaveToFile(path);
    const QString expected =
        QString(text).replace(QStringLiteral("日本語の名前①"), QStringLiteral("変更後"));
    QCOMPARE(ReadAll(path), prefix + Encode(codecName.constData(), expected));
    QCOMPARE(int(TIniFileImage::FromFile(path).Encoding()), encoding);
}

#ifndef Q_OS_WIN
// On Windows the system's code page reads every line.
void TestIniFile::mixedFileReadsEachLineInItsEncoding() {
    // One editor saved UTF-8, another Shift_JIS: each name reads right, and
    // a save that changes something else leaves both lines as they were.
    const QByteArray bytes = "[PJ_01]\r\nName=" + QStringLiteral("ソニー").toUtf8() +
                             "\r\n[PJ_02]\r\nName=" + ToSjis(QStringLiteral("日立")) + "\r\n";
    TIniFileImage ini = TIniFileImage::FromBytes(bytes);
    QCOMPARE(int(ini.Encoding()), int(TIniEncoding::Mixed));
    QCOMPARE(ini.ReadString("PJ_01", "Name", ""), QStringLiteral("ソニー"));
    QCOMPARE(ini.ReadString("PJ_02", "Name", ""), QStringLiteral("日立"));
    ini.WriteString("PJ_02", "ID", "2");
    const QByteArray saved = ini.ToBytes();
    QVERIFY(saved.startsWith(bytes.left(bytes.size() - 2)));
    QCOMPARE(TIniFileImage::FromBytes(saved).ReadString("PJ_02", "Name", ""),
             QStringLiteral("日立"));
}
#endif

void TestIniFile::savedTextReadsBackTheSame() {
    // "ﾃｩ" is C3 A9 in Shift_JIS, which is also valid UTF-8 ("é"): once the
    // only other Japanese line is gone, the bytes alone would read back as
    // UTF-8 with other text. The file must read back as written.
    TIniFileImage ini =
        TIniFileImage::FromBytes("[PJ_01]\r\nName=" + ToSjis(QStringLiteral("ソニー")) + "\r\n");
    QCOMPARE(int(ini.Encoding()), int(kShiftJisFile));
    ini.WriteString("PJ_01", "Name", QStringLiteral("ﾃｩ"));
    const TIniFileImage reread = TIniFileImage::FromBytes(ini.ToBytes());
    QCOMPARE(reread.ReadString("PJ_01", "Name", ""), QStringLiteral("ﾃｩ"));
}

void TestIniFile::unrepresentableTextFallsBackToUtf8Bom() {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    WriteAll(path, "[PJ_01]\r\nName=" + ToSjis(QStringLiteral("ソニー")) + "\r\n");
    TIniFileImage ini = TIniFileImage::FromFile(path);
    QCOMPARE(int(ini.Encoding()), int(kShiftJisFile));

    // An emoji has no Shift_JIS form: rather than write '?', the whole file
    // becomes UTF-8 with a mark, and stays so.
    ini.WriteString("PJ_02", "Name", QStringLiteral("プロジェクター😀"));
    ini.SaveToFile(path);
    QCOMPARE(int(ini.Encoding()), int(TIniEncoding::Utf8Bom));
    const QByteArray bytes = ReadAll(path);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const TIniFileImage reread = TIniFileImage::FromFile(path);
    QCOMPARE(reread.ReadString("PJ_01", "Name", ""), QStringLiteral("ソニー"));
    QCOMPARE(reread.ReadString("PJ_02", "Name", ""), QStringLiteral("プロジェクター😀"));
}

void TestIniFile::nulBytesWithoutUtf16Raise() {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    const QByteArray binary("[System]\r\nModel=KTR-PV71A\r\n\0\0\x01\x02", 30);
    WriteAll(path, binary);
    QVERIFY_THROWS_EXCEPTION(EIniFileError, TIniFileImage::FromFile(path));
    // NUL on one side only, but not characters: odd length, a lone surrogate.
    for (const QByteArray& bad : {QByteArray("[\0S\0]\0\r", 7), QByteArray("[\0S\0\x00\xD8", 6)}) {
        QVERIFY_THROWS_EXCEPTION(EIniFileError, TIniFileImage::FromBytes(bad));
    }
    QVERIFY_THROWS_EXCEPTION(EIniFileError, UpdateIniFile(path, [](TIniFileImage& a_Ini) {
                                 a_Ini.WriteString("System", "Model", "KTR-PV72B");
                             }));
    QCOMPARE(ReadAll(path), binary);
}

void TestIniFile::refusesValuesTheFileCannotHold_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("forged section") << QStringLiteral("x\r\n[PJ_02]\r\nID=9\r\nName=forged");
    QTest::newRow("LF") << QStringLiteral("a\nb");
    QTest::newRow("lone CR") << QStringLiteral("a\rb");
    QTest::newRow("tab") << QStringLiteral("a\tb");
    QTest::newRow("other control") << QStringLiteral("a\x01");
    QTest::newRow("leading blank") << QStringLiteral(" a");
    QTest::newRow("trailing blank") << QStringLiteral("a ");
}

void TestIniFile::refusesValuesTheFileCannotHold() {
    QFETCH(QString, value);
    const QByteArray bytes = "[PJ_01]\r\nID=1\r\nName=old\r\n";
    TIniFileImage ini = TIniFileImage::FromBytes(bytes);
    QVERIFY_THROWS_EXCEPTION(EIniFileError, ini.WriteString("PJ_01", "Name", value));
    QVERIFY_THROWS_EXCEPTION(EIniFileError, ini.WriteString("PJ_09", "Name", value));
    QVERIFY(!ini.IsModified());
    QCOMPARE(ini.ToBytes(), bytes);
    // Full-width spaces are text, not blanks.
    ini.WriteString("PJ_01", "Name", QStringLiteral("　名前　"));
    QCOMPARE(TIniFileImage::FromBytes(ini.ToBytes()).ReadString("PJ_01", "Name", ""),
             QStringLiteral("　名前　"));
}

void TestIniFile::failedSaveKeepsOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    const QByteArray original = "[System]\r\nModel=KTR-PV72C\r\n";
    WriteAll(path, original);

    // A "folder" that is a regular file cannot hold the new file.
    TIniFileImage ini = TIniFileImage::FromFile(path);
    ini.WriteString("System", "Model", "X");
    QVERIFY_THROWS_EXCEPTION(EIniFileError, ini.SaveToFile(path + "/nested.ini"));
    QVERIFY(ini.IsModified());
    QCOMPARE(ReadAll(path), original);

    // A target that is a folder: the write fails, nothing is left behind.
    const QString folder = dir.filePath("folder.ini");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY_THROWS_EXCEPTION(EIniFileError, ini.SaveToFile(folder));
    QCOMPARE(FilesIn(dir), QStringList{"settings.ini"});
}

void TestIniFile::shortWriteKeepsOldFile() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    const QByteArray original = "[System]\r\nModel=KTR-PV72C\r\n[PJ_01]\r\nName=a\r\n";
    WriteAll(path, original);
    TIniFileImage ini = TIniFileImage::FromFile(path);
    for (int i = 0; i < 64; ++i) {
        ini.WriteString("PJ_01", QStringLiteral("Key%1").arg(i), QString(16, u'x'));
    }
    QVERIFY(ini.ToBytes().size() > 1024);
    {
        // The disk fills up after 512 bytes of the new file: the save must
        // fail, however the bytes were buffered.
        TFileSizeLimit limit(512);
        QVERIFY(limit.IsActive());
        QVERIFY_THROWS_EXCEPTION(EIniFileError, ini.SaveToFile(path));
    }
    QCOMPARE(ReadAll(path), original);
    QCOMPARE(FilesIn(dir), QStringList{"settings.ini"});
    ini.SaveToFile(path);  // with room again, the same image saves
    QCOMPARE(TIniFileImage::FromFile(path).Keys("PJ_01").size(), 65);
#else
    QSKIP("needs a file-size limit");
#endif
}

void TestIniFile::newFileIsAllOrNothing() {
    QTemporaryDir dir;
    const QString path = dir.filePath("new.ini");
    TIniFileImage ini;
    for (int i = 0; i < 64; ++i) {
        ini.WriteString("S", QStringLiteral("Key%1").arg(i), QString(16, u'x'));
    }
#ifdef Q_OS_UNIX
    {
        TFileSizeLimit limit(256);
        QVERIFY(limit.IsActive());
        QVERIFY_THROWS_EXCEPTION(EIniFileError, ini.SaveAsNewFile(path));
    }
    QCOMPARE(FilesIn(dir), QStringList());
#endif
    QVERIFY(ini.SaveAsNewFile(path));
    QCOMPARE(ReadAll(path), ini.ToBytes());

    // A file that is there is never replaced.
    const QByteArray other = "[Other]\r\n";
    WriteAll(path, other);
    QVERIFY(!ini.SaveAsNewFile(path));
    QCOMPARE(ReadAll(path), other);
    QCOMPARE(FilesIn(dir), QStringList{"new.ini"});
}

void TestIniFile::unreadableFileRaises() {
    QTemporaryDir dir;
    QVERIFY(QDir().mkdir(dir.filePath("folder.ini")));
    QVERIFY_THROWS_EXCEPTION(EIniFileError, TIniFileImage::FromFile(dir.filePath("folder.ini")));
    // Missing is not an error: it reads as empty.
    QVERIFY(TIniFileImage::FromFile(dir.filePath("absent.ini")).Sections().isEmpty());
}

void TestIniFile::updateWritesOnlyOnChange() {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    WriteAll(path, "[A]\r\nk = 1\r\n");
    AgeFile(path);
    UpdateIniFile(path, [](TIniFileImage& ini) { ini.WriteString("A", "k", "1"); });
    QVERIFY(!WasWritten(path));

    UpdateIniFile(path, [](TIniFileImage& ini) { ini.WriteString("A", "k", "2"); });
    QCOMPARE(ReadAll(path), QByteArray("[A]\r\nk=2\r\n"));
}

void TestIniFile::markLessUtf16Detection_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");  // -1: refused as a file with NUL bytes
    const QString text = QStringLiteral("[PJ_01]\r\nName=日本語の名前\r\nID=1\r\n");
    QTest::newRow("UTF-16 LE") << Encode("UTF-16LE", text) << int(TIniEncoding::Utf16Le);
    QTest::newRow("UTF-16 BE") << Encode("UTF-16BE", text) << int(TIniEncoding::Utf16Be);
    // Even length, one NUL: it used to read as UTF-16 BE, and an edit
    // appended UTF-16 lines to the UTF-8 text.
    QByteArray utf8 = QStringLiteral("[System]\r\nModel=KTR-PV71A\r\nName=名前\r\n").toUtf8();
    utf8.insert(10, '\0');
    if (utf8.size() % 2 != 0) {
        utf8.append(' ');
    }
    QTest::newRow("UTF-8 with one NUL") << utf8 << -1;
    QTest::newRow("NULs at both parities") << QByteArray("\0A\0BC\0D\0", 8) << -1;
    QTest::newRow("mostly units without NULs")
        << QByteArray("\x30\x42\x30\x44\x30\x46[\0", 8) << -1;
}

void TestIniFile::markLessUtf16Detection() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    if (encoding < 0) {
        QVERIFY_THROWS_EXCEPTION(EIniFileError, TIniFileImage::FromBytes(bytes));
        return;
    }
    TIniFileImage ini = TIniFileImage::FromBytes(bytes);
    QCOMPARE(int(ini.Encoding()), encoding);
    QCOMPARE(ini.ReadString("PJ_01", "Name", ""), QStringLiteral("日本語の名前"));
    ini.WriteString("PJ_01", "ID", "2");
    QCOMPARE(int(TIniFileImage::FromBytes(ini.ToBytes()).Encoding()), encoding);
}

// Only a regular file, or a link to one, is a settings file. Anything else
// is refused before it is opened (a FIFO would block the open, a device
// read without end, a save replace the device) and left as it was.
void TestIniFile::refusesWhatIsNoSettingsFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << "folder" << QStringLiteral("フォルダーです");
    QTest::newRow("character device") << "device" << QStringLiteral("デバイスファイルです");
    QTest::newRow("link to /dev/zero") << "zero" << QStringLiteral("デバイスファイルです");
    QTest::newRow("FIFO") << "fifo" << QStringLiteral("名前付きパイプ（FIFO）です");
    QTest::newRow("link to a FIFO") << "fifo link" << QStringLiteral("名前付きパイプ（FIFO）です");
    QTest::newRow("link to nothing")
        << "dangling" << QStringLiteral("リンク先のないシンボリックリンクです");
    QTest::newRow("over 16 MiB") << "large" << QStringLiteral("16 MiB を超える大きさです");
}

void TestIniFile::refusesWhatIsNoSettingsFile() {
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    const QByteArray native = QFile::encodeName(path);
    // Whether the test made the thing itself: only then may a faulty save
    // be tried on it; the machine's own devices are never put at risk.
    bool ours = true;
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"device") {
        // The numbers of the null device: it reads as an empty file.
        if (::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
            ours = false;
        }
    } else if (kind == u"zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        ours = false;
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == u"fifo link") {
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
        QVERIFY(QFile::link(dir.filePath("fifo"), path));
    } else if (kind == u"dangling") {
        QVERIFY(QFile::link(dir.filePath("gone.ini"), path));
    } else {
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(TIniFileImage::kMaxFileSize + 1));  // sparse: no disk used
    }
    const QString state = PathState(path);
    const QStringList entries = EntriesIn(dir);
    auto expected = [&](const QString& a_Failure) {
        return QStringLiteral("設定ファイルを%1: %2 (%3)").arg(a_Failure, path, reason);
    };

    QCOMPARE(MessageOf([&] { TIniFileImage::FromFile(path); }), expected("読み込めません"));
    QCOMPARE(MessageOf([&] {
                 UpdateIniFile(path, [](TIniFileImage& a_Ini) {
                     a_Ini.WriteString("System", "Model", "KTR-PV72B");
                 });
             }),
             expected("読み込めません"));
    TIniFileImage image;
    image.WriteString("System", "Model", "KTR-PV72B");
    QVERIFY(!image.SaveAsNewFile(path));
    if (ours) {
        QCOMPARE(MessageOf([&] { image.SaveToFile(path); }), expected("書き込めません"));
    }
    QCOMPARE(PathState(path), state);
    QCOMPARE(EntriesIn(dir), entries);
#else
    QSKIP("needs device nodes and FIFOs");
#endif
}

void TestIniFile::unreadableFileSaysWhy() {
#ifdef Q_OS_LINUX
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    WriteAll(path, "[System]\r\nModel=KTR-PV72C\r\n");
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    QVERIFY(QFile::setPermissions(path, {}));
    // Root reads any file: read as an ordinary user instead.
    std::optional<TFileAccessAs> user;
    if (::geteuid() == 0) {
        user.emplace(65534, 65534);
        QVERIFY(user->IsActive());
    }
    QCOMPARE(
        MessageOf([&] { TIniFileImage::FromFile(path); }),
        QStringLiteral("設定ファイルを読み込めません: %1 (%2)").arg(path, qt_error_string(EACCES)));
#else
    QSKIP("needs per-thread file access identities");
#endif
}

// A file just under the limit that a save would take over it is not
// written: the next start would refuse to read it.
void TestIniFile::saveStaysWithinTheSizeLimit() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    const QByteArray original = "[System]\r\nModel=KTR-PV71A\r\n";
    WriteAll(path, original);
    // As read from a file just under the limit: one long comment line.
    QByteArray large = original + "; ";
    large += QByteArray(TIniFileImage::kMaxFileSize - large.size() - 2, 'x') + "\r\n";
    TIniFileImage ini = TIniFileImage::FromBytes(large);
    ini.WriteString("PJ_01", "Name", QStringLiteral("one more section"));
    QVERIFY(ini.ToBytes().size() > TIniFileImage::kMaxFileSize);
    QVERIFY_THROWS_EXCEPTION(EIniFileError, ini.SaveToFile(path));
    QCOMPARE(ReadAll(path), original);
    const QString fresh = dir.filePath("new.ini");
    QVERIFY_THROWS_EXCEPTION(EIniFileError, ini.SaveAsNewFile(fresh));
    QVERIFY(!QFileInfo::exists(fresh));
}

// A file deleted (or moved away) since it was read is not made anew with
// only what the image holds; the caller gets a message naming the file.
void TestIniFile::saveNeverCreatesTheFile() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    WriteAll(path, "[System]\r\nModel=KTR-PV72C\r\n[PJ_01]\r\nID=1\r\n");
    TIniFileImage ini = TIniFileImage::FromFile(path);
    QVERIFY(QFile::remove(path));
    ini.WriteString("PJ_02", "ID", "2");
    QCOMPARE(MessageOf([&] { ini.SaveToFile(path); }),
             QStringLiteral("設定ファイルを書き込めません: %1 "
                            "(ファイルがありません（読み込んだ後に削除または移動されました）)")
                 .arg(path));
    QCOMPARE(EntriesIn(dir), QStringList());
    // An update reads the file when it saves; with nothing there, nothing
    // is written either.
    QVERIFY_THROWS_EXCEPTION(EIniFileError, UpdateIniFile(path, [](TIniFileImage& a_Ini) {
                                 a_Ini.WriteString("RsPortSettings", "RsPort_1", "0");
                             }));
    QCOMPARE(EntriesIn(dir), QStringList());
#else
    QSKIP("checks the path with lstat");
#endif
}

// A save by root (or by a member of the file's group) leaves the file its
// owner's: same owner, group and mode, also through a link.
void TestIniFile::saveKeepsOwnerAndMode() {
#ifdef Q_OS_UNIX
    if (::geteuid() != 0) {
        QSKIP("only root can give a file to another user");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    const QString link = dir.filePath("link.ini");
    WriteAll(path, "[System]\r\nModel=KTR-PV71A\r\n");
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(::chown(native.constData(), 4321, 4322), 0);
    QCOMPARE(::chmod(native.constData(), 0640), 0);
    QVERIFY(QFile::link(path, link));

    for (const auto& [target, model] :
         {std::pair{path, "KTR-PV72B"}, std::pair{link, "VORX-7QQ"}}) {
        const QString note = UpdateIniFile(target, [model = model](TIniFileImage& a_Ini) {
            a_Ini.WriteString("System", "Model", model);
        });
        QCOMPARE(note, QString());
        struct stat info {};
        QCOMPARE(::stat(native.constData(), &info), 0);
        QCOMPARE(info.st_uid, uid_t(4321));
        QCOMPARE(info.st_gid, gid_t(4322));
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
        QCOMPARE(ReadAll(path), "[System]\r\nModel=" + QByteArray(model) + "\r\n");
    }
    QCOMPARE(QFile::symLinkTarget(link), path);  // the link stays a link
    QCOMPARE(EntriesIn(dir), (QStringList{"link.ini", "pjconfig.ini"}));
#else
    QSKIP("owners and modes are POSIX");
#endif
}

// Without the right to give the file away the save still happens, and the
// line for the log says whose file it now is.
void TestIniFile::saveNotAllowedToKeepTheOwnerSaysWhose() {
#ifdef Q_OS_LINUX
    if (::geteuid() != 0) {
        QSKIP("only root can make a file of another user to save over");
    }
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath("pjconfig.ini");
    WriteAll(path, "[System]\r\nModel=KTR-PV71A\r\n");
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(::chown(native.constData(), 4321, 4322), 0);
    QCOMPARE(::chmod(native.constData(), 0666), 0);

    QString note;
    {
        TFileAccessAs user(5555, 5556);
        QVERIFY(user.IsActive());
        note = UpdateIniFile(
            path, [](TIniFileImage& a_Ini) { a_Ini.WriteString("System", "Model", "KTR-PV72C"); });
    }
    QCOMPARE(ReadAll(path), QByteArray("[System]\r\nModel=KTR-PV72C\r\n"));
    struct stat info {};
    QCOMPARE(::stat(native.constData(), &info), 0);
    QCOMPARE(info.st_uid, uid_t(5555));
    QCOMPARE(info.st_mode & 07777, mode_t(0666));
    QVERIFY2(note.startsWith(QStringLiteral("設定ファイルの所有者を元に戻せませんでした: ") + path),
             qPrintable(note));
    QVERIFY2(note.contains(QStringLiteral("所有者は uid 5555、グループは gid 5556 になりました")),
             qPrintable(note));
    QVERIFY2(note.contains(QStringLiteral("元は uid 4321、gid 4322")), qPrintable(note));
#else
    QSKIP("needs per-thread file access identities");
#endif
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
