#include "IniFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include "TestFiles.h"

namespace {

QByteArray ToSjis(const QString& a_Text) {
    QStringEncoder encoder("windows-31j");
    return encoder.encode(a_Text);
}

}  // namespace

class TestIniFile : public QObject {
    Q_OBJECT
  private slots:
    void readsAndEditsInPlace();
    void lineEndsAndNames();
    void encodings_data();
    void encodings();
    void unrepresentableTextFallsBackToUtf8Bom();
    void failedSaveKeepsOldFile();
    void unreadableFileRaises();
    void updateWritesOnlyOnChange();
};

void TestIniFile::readsAndEditsInPlace() {
    TIniFileImage ini = TIniFileImage::FromBytes(
        "; comment\r\n[A]\r\nk1=v1\r\n  k2 = spaced \r\nbroken line\r\n\r\n[B]\r\nx=1\r\n");
    QCOMPARE(ini.Sections(), (QStringList{"A", "B"}));
    QCOMPARE(ini.ReadString("A", "k2", "?"), QStringLiteral(" spaced "));
    QCOMPARE(ini.ReadString("a", "K1", "?"), QStringLiteral("v1"));  // names ignore case
    QCOMPARE(ini.ReadString("A", "missing", "def"), QStringLiteral("def"));
    QCOMPARE(ini.ReadInteger("B", "x", 0), 1);
    QCOMPARE(ini.ReadInteger("A", "k1", -1), -1);
    QVERIFY(!ini.IsModified());

    ini.WriteString("A", "k1", "v1");  // same value: no change
    QVERIFY(!ini.IsModified());
    ini.WriteString("A", "k1", "new");
    ini.WriteString("A", "k3", "added");
    ini.WriteInteger("C", "n", -4);
    QVERIFY(ini.IsModified());
    QCOMPARE(ini.ToBytes(),
             QByteArray("; comment\r\n[A]\r\nk1=new\r\n  k2 = spaced \r\nbroken line\r\n"
                        "k3=added\r\n\r\n[B]\r\nx=1\r\n\r\n[C]\r\nn=-4\r\n"));

    ini.EraseSection("b");
    ini.ClearSection("A");
    ini.WriteString("A", "only", "1");
    QCOMPARE(ini.ToBytes(), QByteArray("; comment\r\n[A]\r\nonly=1\r\n\r\n[C]\r\nn=-4\r\n"));
}

void TestIniFile::lineEndsAndNames() {
    // LF and lone CR line ends read; the file is written back with CR LF.
    TIniFileImage ini = TIniFileImage::FromBytes("[S]\nk=1\rj=2");
    QCOMPARE(ini.ReadString("S", "j", ""), QStringLiteral("2"));
    ini.WriteString("S", "k", "3");
    QCOMPARE(ini.ToBytes(), QByteArray("[S]\r\nk=3\r\nj=2\r\n"));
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
    QStringEncoder encoder(codec.toLatin1().constData());
    WriteAll(path, prefix + QByteArray(encoder.encode(text)));

    TIniFileImage ini = TIniFileImage::FromFile(path);
    QCOMPARE(int(ini.Encoding()), encoding);
    QCOMPARE(ini.ReadString("PJ_01", "Name", ""), QStringLiteral("日本語の名前①"));

    ini.WriteString("PJ_01", "Name", QStringLiteral("変更後"));
    ini.SaveToFile(path);
    QStringEncoder again(codec.toLatin1().constData());
    const QString expected =
        QString(text).replace(QStringLiteral("日本語の名前①"), QStringLiteral("変更後"));
    QCOMPARE(ReadAll(path), prefix + QByteArray(again.encode(expected)));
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
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.ini"});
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
    WriteAll(path, "[A]\r\nk=1\r\n");
    AgeFile(path);
    UpdateIniFile(path, [](TIniFileImage& ini) {
        ini.ClearSection("A");
        ini.WriteString("A", "k", "1");  // rewritten with the same text
    });
    QVERIFY(!WasWritten(path));

    UpdateIniFile(path, [](TIniFileImage& ini) { ini.WriteString("A", "k", "2"); });
    QCOMPARE(ReadAll(path), QByteArray("[A]\r\nk=2\r\n"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
