#include "IniFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include "TestFiles.h"

namespace {

QByteArray Encode(const char* a_Codec, const QString& a_Text) {
    QStringEncoder encoder(a_Codec);
    return encoder.encode(a_Text);
}

QByteArray ToSjis(const QString& a_Text) {
    return Encode("windows-31j", a_Text);
}

QStringList FilesIn(const QTemporaryDir& a_Dir) {
    return QDir(a_Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

class TestIniFile : public QObject {
    Q_OBJECT
  private slots:
    void readsAndEditsInPlace();
    void foreignBytesStayAsRead_data();
    void foreignBytesStayAsRead();
    void encodings_data();
    void encodings();
    void mixedFileReadsEachLineInItsEncoding();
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
};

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
        << QByteArray("[S]\nk=1\rj=2\r\n\r\n\rlast") << int(TIniEncoding::Utf8) << true;
    QTest::newRow("U+2028 inside a line")
        << QByteArray("[S]\r\nName=a\xE2\x80\xA8z\r\n") << int(TIniEncoding::Utf8) << true;
    QTest::newRow("Shift_JIS bytes in UTF-8 with mark")
        << QByteArray("\xEF\xBB\xBF[PJ_01]\r\nName=" + sjisName + "\r\n")
        << int(TIniEncoding::Utf8Bom) << true;
    QTest::newRow("stray 0xFF in UTF-8 with mark")
        << QByteArray("\xEF\xBB\xBF[S]\r\nk=\xFF\xFF\r\n") << int(TIniEncoding::Utf8Bom) << true;
    QTest::newRow("CP1252 without mark") << QByteArray("[PJ_01]\r\nName=Caf\xE9 \x80\xA0\xFD\r\n")
                                         << int(TIniEncoding::Mixed) << true;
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
    QTest::newRow("utf-8") << QByteArray() << "UTF-8" << int(TIniEncoding::Utf8);
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") << "UTF-8"
                               << int(TIniEncoding::Utf8Bom);
    QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE") << "UTF-16LE"
                                  << int(TIniEncoding::Utf16LeBom);
    QTest::newRow("utf-16be bom") << QByteArray("\xFE\xFF") << "UTF-16BE"
                                  << int(TIniEncoding::Utf16BeBom);
    QTest::newRow("utf-16le") << QByteArray() << "UTF-16LE" << int(TIniEncoding::Utf16Le);
    QTest::newRow("utf-16be") << QByteArray() << "UTF-16BE" << int(TIniEncoding::Utf16Be);
    QTest::newRow("shift_jis") << QByteArray() << "windows-31j" << int(TIniEncoding::ShiftJis);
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

void TestIniFile::savedTextReadsBackTheSame() {
    // "ﾃｩ" is C3 A9 in Shift_JIS, which is also valid UTF-8 ("é"): once the
    // only other Japanese line is gone, the bytes alone would read back as
    // UTF-8 with other text. The file must read back as written.
    TIniFileImage ini =
        TIniFileImage::FromBytes("[PJ_01]\r\nName=" + ToSjis(QStringLiteral("ソニー")) + "\r\n");
    QCOMPARE(int(ini.Encoding()), int(TIniEncoding::ShiftJis));
    ini.WriteString("PJ_01", "Name", QStringLiteral("ﾃｩ"));
    const TIniFileImage reread = TIniFileImage::FromBytes(ini.ToBytes());
    QCOMPARE(reread.ReadString("PJ_01", "Name", ""), QStringLiteral("ﾃｩ"));
}

void TestIniFile::unrepresentableTextFallsBackToUtf8Bom() {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    WriteAll(path, "[PJ_01]\r\nName=" + ToSjis(QStringLiteral("ソニー")) + "\r\n");
    TIniFileImage ini = TIniFileImage::FromFile(path);
    QCOMPARE(int(ini.Encoding()), int(TIniEncoding::ShiftJis));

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

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
