/*
 * Checks how the settings ini file is found, created, loaded, corrected and saved, mostly by
 * comparing the bytes on disk with what the settings classes hold. A test that needs a file plants
 * one in a temporary folder of its own, lets a class load and save it, then reads the result back
 * with ReadAll or TIniFileImage. Where a file must stay untouched, AgeFile has to run after the
 * last planned write and before the call under test, so that WasWritten can tell the two apart.
 * The path set through Init_AppFilePaths is shared by the whole process, so a test that relies on
 * it sets it first.
 */
#include "CL_cls_PjSettings.h"
#include "DefaultSettingsFile.h"
#include "IniFile.h"
#include "MyAppData.h"
#include "cls_EnvSettings.h"
#include "cls_RsPortSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "TestFiles.h"

class TestSettingsFile : public QObject {
    Q_OBJECT
  private slots:
    void iniPathFromExe_data();
    void iniPathFromExe();
    void envModel_data();
    void envModel();
    void rsPortLoadSave();
    void correctAgainstList();
    void correctDeletedIds();
    void defaultFile();
    void defaultFileFailureLeavesNothing();
    void defaultFileNeverTouchesAnExistingFile();
    void blanksAroundEqualSign();
    void saveRefusesAFileDeletedSinceLoading_data();
    void saveRefusesAFileDeletedSinceLoading();
    void saveGoesIntoAReplacedFile();
};

void TestSettingsFile::iniPathFromExe_data() {
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("ini");
    // "/" on Linux, the system drive ("C:/") on Windows.
    const QString root = QDir::rootPath();
    QTest::newRow("no extension") << root + "opt/pj/pjconfig" << root + "opt/pj/pjconfig.ini";
    QTest::newRow("exe") << root + "opt/pj/pjconfig.exe" << root + "opt/pj/pjconfig.ini";
    // Only the last suffix gives way to .ini: my.tool.exe becomes my.tool.ini and not my.ini.
    QTest::newRow("dotted name") << root + "opt/pj/my.tool.exe" << root + "opt/pj/my.tool.ini";
}

// The path travels through shared state: Init_AppFilePaths derives and stores it, and
// IniFileFullPath hands it back without taking an argument.
void TestSettingsFile::iniPathFromExe() {
    QFETCH(QString, exe);
    QFETCH(QString, ini);
    Init_AppFilePaths(exe);
    QCOMPARE(IniFileFullPath(), ini);
}

void TestSettingsFile::envModel_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("model");
    // The content is empty, so there is no Model key to read and the default model is expected.
    QTest::newRow("missing") << QByteArray() << "KTR-PV71A";
    QTest::newRow("72C stays") << QByteArray("[System]\r\nModel=KTR-PV72C\r\n") << "KTR-PV72C";
    QTest::newRow("VORX") << QByteArray("[System]\r\nModel=VORX-7QQ\r\n") << "VORX-7QQ";
    // Model names are compared with regard to case: ktr-pv72b counts as unknown and gives the
    // default, not KTR-PV72B.
    QTest::newRow("letter case") << QByteArray("[System]\r\nModel=ktr-pv72b\r\n") << "KTR-PV71A";
    QTest::newRow("unknown") << QByteArray("[System]\r\nModel=KTR-PV99\r\n") << "KTR-PV71A";
}

void TestSettingsFile::envModel() {
    QFETCH(QByteArray, content);
    QFETCH(QString, model);
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    WriteAll(path, content);
    TEnvSettings env;
    // This value matches no row's expected model, so a Load that left the field alone would fail
    // even in the rows that expect the default.
    env.SetModel("anything");  // the setter does not check
    QCOMPARE(env.Model(), QStringLiteral("anything"));
    env.Load(path);
    QCOMPARE(env.Model(), model);
    QCOMPARE(ReadAll(path), content);  // a replaced model is not written back

    env.SetModel(kModel_VORX_7QQ);
    env.Save(path);
    // Read by key and not as bytes, because the starting content differs per row; from the empty
    // one, Save has to add both the section and the key.
    QCOMPARE(TIniFileImage::FromFile(path).ReadString("System", "Model", ""), kModel_VORX_7QQ);
}

void TestSettingsFile::rsPortLoadSave() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    // One number, one value that is no number, and a foreign section that has to survive the save.
    WriteAll(path, "[RsPortSettings]\r\nRsPort_1=4\r\nRsPort_2=x\r\n[Keep]\r\na=b\r\n");
    TRsPortSettingsList list;
    list.Load(path);
    QCOMPARE(list.Count(), 2);
    QCOMPARE(list.Items(0)->PjSettingId(), 4);
    // Text that is no number reads as -1, the same as an absent key, and so stays distinct from 0,
    // which the corrections below write.
    QCOMPARE(list.Items(1)->PjSettingId(), -1);

    list.Items(1)->SetPjSettingId(2);
    list.Save(path);
    // Comparing the whole file shows that x became 2 in its place and that the line order and the
    // [Keep] section did not change.
    QCOMPARE(ReadAll(path),
             QByteArray("[RsPortSettings]\r\nRsPort_1=4\r\nRsPort_2=2\r\n[Keep]\r\na=b\r\n"));

    // Nothing is written to this path, so Load meets a missing file. It does not throw: the list
    // keeps its two ports and the old 4 gives way to -1, so no value of the earlier file stays
    // behind.
    const QString empty = dir.filePath("empty.ini");
    list.Load(empty);
    QCOMPARE(list.Count(), 2);
    QCOMPARE(list.Items(0)->PjSettingId(), -1);
}

void TestSettingsFile::correctAgainstList() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    TPjSettingsList settings;
    // The ids 1 and 3 leave a gap, so an id cannot be mistaken for a position: 3 is valid although
    // the list holds two entries.
    settings.Add(std::make_unique<TPjSettings>("a", 1, pjtUser));
    settings.Add(std::make_unique<TPjSettings>("b", 3, pjtUser));

    // Nothing to correct: the file is not touched.
    WriteAll(path, "[RsPortSettings]\r\nRsPort_1=3\r\nRsPort_2=0\r\n");
    AgeFile(path);
    TRsPortSettingsList list;
    list.Load(path);
    // 3 is in the list and 0 is accepted without being in it, so neither port changes; false
    // reports that nothing was corrected.
    QVERIFY(!list.CorrectPjSettingId(settings, path));
    QVERIFY(!WasWritten(path));

    // RsPort_1 names no setting: it becomes 0 in memory and in the file.
    WriteAll(path, "[RsPortSettings]\r\nRsPort_1=7\r\nRsPort_2=3\r\n");
    list.Load(path);
    // 7 is neither 1 nor 3, so RsPort_1 drops to 0, while 3 exists and RsPort_2 keeps it.
    QVERIFY(list.CorrectPjSettingId(settings, path));
    QCOMPARE(list.Items(0)->PjSettingId(), 0);
    QCOMPARE(list.Items(1)->PjSettingId(), 3);
    QCOMPARE(ReadAll(path), QByteArray("[RsPortSettings]\r\nRsPort_1=0\r\nRsPort_2=3\r\n"));

    // No section at all: both read -1 and are saved as 0; other text stays.
    WriteAll(path, "[System]\r\nModel=KTR-PV71A\r\n");
    list.Load(path);
    // The next call names no file and falls back to the shared path. An executable called pjconfig
    // in this folder gives pjconfig.ini beside it, which is the file planted above.
    Init_AppFilePaths(dir.filePath("pjconfig"));
    QVERIFY(list.CorrectPjSettingId(settings));  // the program's own file
    // The missing section goes to the end of the file, set off by one blank line.
    QCOMPARE(ReadAll(path), QByteArray("[System]\r\nModel=KTR-PV71A\r\n\r\n"
                                       "[RsPortSettings]\r\nRsPort_1=0\r\nRsPort_2=0\r\n"));
}

// This overload works from the other side: it gets the ids that were deleted, not the settings
// that exist, and resets a port to 0 when its id is among them.
void TestSettingsFile::correctDeletedIds() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    WriteAll(path, "[RsPortSettings]\r\nRsPort_1=2\r\nRsPort_2=3\r\n");
    AgeFile(path);
    TRsPortSettingsList list;
    list.Load(path);

    // The ports hold 2 and 3, so deleting 5 and 6 concerns neither and must not cause a write.
    QVERIFY(!list.CorrectPjSettingId(QList<int>{5, 6}, path));
    QVERIFY(!WasWritten(path));

    // RsPort_2 held 3 and becomes 0. RsPort_1 keeps 2, as no check is made here that a setting
    // with that id exists.
    QVERIFY(list.CorrectPjSettingId(QList<int>{3}, path));
    QCOMPARE(list.Items(0)->PjSettingId(), 2);
    QCOMPARE(list.Items(1)->PjSettingId(), 0);
    QCOMPARE(ReadAll(path), QByteArray("[RsPortSettings]\r\nRsPort_1=2\r\nRsPort_2=0\r\n"));
}

void TestSettingsFile::defaultFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    QVERIFY(DoProcess_CreateDefaultSettingsFile(path));

    const TIniFileImage ini = TIniFileImage::FromFile(path);
    // The comparison includes the order: the model first, then the presets by number, the port
    // assignments last.
    QCOMPARE(ini.Sections(), (QStringList{"System", "PJ_01", "PJ_02", "PJ_03", "PJ_04", "PJ_05",
                                          "RsPortSettings"}));
    QCOMPARE(ini.Keys("System"), QStringList{"Model"});
    QCOMPARE(ini.ReadString("System", "Model", ""), QStringLiteral("KTR-PV71A"));
    QCOMPARE(ini.Keys("RsPortSettings"), (QStringList{"RsPort_1", "RsPort_2"}));
    // The fallback -1 differs from the expected 0, so a missing key fails here instead of passing
    // as 0. The fallbacks in the loop below are chosen the same way.
    QCOMPARE(ini.ReadInteger("RsPortSettings", "RsPort_1", -1), 0);
    QCOMPARE(ini.ReadInteger("RsPortSettings", "RsPort_2", -1), 0);
    QVERIFY(!ReadAll(path).startsWith("\xEF\xBB\xBF"));

    // The preset table, as the file holds it.
    struct TRow {
        const char* Name;
        const char* Baud;
        int Parity, Flow, Interval, Timeout;
        const char *On, *Off, *Request, *Standby, *Running;
    };
    // The order of the rows matters: row i is compared with section PJ_0(i+1) and with ID i+1, so
    // Sony is PJ_01 with ID 1 and Panasonic is PJ_05 with ID 5.
    const TRow rows[] = {
        {"Sony", "38400", 2, 0, 5, 2, "A9,17,2E,00,00,00,3F,9A", "A9,17,2F,00,00,00,3F,9A",
         "A9,01,02,01,00,00,03,9A", "A9,01,02,02,00,00,03,9A", "A9,01,02,02,00,03,03,9A"},
        {"EPSON", "9600", 0, 0, 5, 2, "50,57,52,20,4F,4E,0D", "50,57,52,20,4F,46,46,0D",
         "50,57,52,3F,0D", "50,57,52,3D,30,30,0D,3A", "50,57,52,3D,30,31,0D,3A"},
        {"RICOH", "9600", 0, 0, 5, 2, "23,50,4F,4E,0D", "23,50,4F,46,0D", "23,53,50,53,0D",
         "3D,53,50,53,3A,30,0D", "3D,53,50,53,3A,35,0D"},
        {"NEC", "38400", 0, 0, 11, 2, "02,00,00,00,00,02", "02,01,00,00,00,03",
         "00,85,00,00,01,01,87",
         "20,85,01,40,10,00,00,00,00,00,0F,FF,FF,00,00,FF,FF,FF,FF,FF,FF,FD",
         "20,85,01,40,10,00,00,01,00,00,04,FF,FF,00,00,00,00,00,00,00,00,F9"},
        {"Panasonic", "9600", 0, 0, 5, 2, "02,41,44,5A,5A,3B,50,4F,4E,03",
         "02,41,44,5A,5A,3B,50,4F,46,03", "02,41,44,5A,5A,3B,51,50,57,03", "02,30,30,30,03",
         "02,30,30,31,03"},
    };
    for (int i = 0; i < 5; ++i) {
        const QString section = QStringLiteral("PJ_0%1").arg(i + 1);
        const TRow& row = rows[i];
        // The 13 keys are the eight general ones and the five commands read below, so the count
        // also rules out an extra key.
        QCOMPARE(ini.Keys(section).size(), 13);
        QCOMPARE(ini.ReadInteger(section, "ID", 0), i + 1);
        QCOMPARE(ini.ReadString(section, "Name", ""), QString::fromLatin1(row.Name));
        QCOMPARE(ini.ReadInteger(section, "Type", -1), 0);
        QCOMPARE(ini.ReadString(section, "Baudrate", ""), QString::fromLatin1(row.Baud));
        QCOMPARE(ini.ReadInteger(section, "Parity", -1), row.Parity);
        QCOMPARE(ini.ReadInteger(section, "FlowControl", -1), row.Flow);
        QCOMPARE(ini.ReadInteger(section, "CmdResponseCheckInterval", -1), row.Interval);
        QCOMPARE(ini.ReadInteger(section, "CmdReceiveTimeout", -1), row.Timeout);
        QCOMPARE(ini.ReadString(section, "Cmd_PowerOn", ""), QString::fromLatin1(row.On));
        QCOMPARE(ini.ReadString(section, "Cmd_PowerOff", ""), QString::fromLatin1(row.Off));
        QCOMPARE(ini.ReadString(section, "Cmd_PowerStatusRequest", ""),
                 QString::fromLatin1(row.Request));
        QCOMPARE(ini.ReadString(section, "Cmd_PowerStatusNotify_Standby", ""),
                 QString::fromLatin1(row.Standby));
        QCOMPARE(ini.ReadString(section, "Cmd_PowerStatusNotify_Running", ""),
                 QString::fromLatin1(row.Running));
    }

    // Loading it back gives the presets, and the start-up correction has
    // nothing to change.
    TPjSettingsList list;
    list.Load(path);
    QCOMPARE(list.Count(), 5);
    // The fourth preset is the one whose interval is not 5, so this catches a Load that ignores
    // the key or mixes up the sections.
    QCOMPARE(list.Items(3)->CmdSettings().CmdResponseCheckInterval(), 11);
    // The file holds Parity=2 for the first preset, and loading must turn that number into prEven.
    QCOMPARE(list.Items(0)->ComPortSettings().Parity(), prEven);
    AgeFile(path);
    TRsPortSettingsList ports;
    ports.Load(path);
    // A new file assigns 0 to both ports, which counts as valid, so the first start does not
    // rewrite it.
    QVERIFY(!ports.CorrectPjSettingId(list, path));
    QVERIFY(!WasWritten(path));
}

void TestSettingsFile::defaultFileFailureLeavesNothing() {
    QTemporaryDir dir;
    // A plain file stands where the path needs a folder, so creating the ini file fails whatever
    // rights the user has.
    const QString blocker = dir.filePath("not-a-folder");
    WriteAll(blocker, "x");
    // A failure is thrown, whereas a return value of false means that something already exists at
    // the path.
    QVERIFY_THROWS_EXCEPTION(EIniFileError,
                             DoProcess_CreateDefaultSettingsFile(blocker + "/pjconfig.ini"));
    QCOMPARE(ReadAll(blocker), QByteArray("x"));

#ifdef Q_OS_UNIX
    // The disk fills up halfway through: no file, not a half-made one that
    // the next start would load as the user's settings.
    const QString path = dir.filePath("pjconfig.ini");
    {
        TFileSizeLimit limit(1024);
        // Without a working limit the file would simply be created, and the next check would fail
        // for a misleading reason.
        QVERIFY(limit.IsActive());
        QVERIFY_THROWS_EXCEPTION(EIniFileError, DoProcess_CreateDefaultSettingsFile(path));
    }
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"not-a-folder"});
#endif
}

void TestSettingsFile::defaultFileNeverTouchesAnExistingFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    // An empty file counts as existing just like a filled one: it may not be topped up with the
    // presets.
    for (const QByteArray& existing :
         {QByteArray(), QByteArray("[System]\r\nModel=VORX-7QQ\r\n")}) {
        WriteAll(path, existing);
        AgeFile(path);
        QVERIFY(!DoProcess_CreateDefaultSettingsFile(path));
        QVERIFY(!WasWritten(path));
        QCOMPARE(ReadAll(path), existing);
    }
#ifdef Q_OS_UNIX
    // A link to nothing is something: no file is made in its place, nor
    // where it points.
    const QString link = dir.filePath("link.ini");
    // The target does not exist. QFile::exists follows links and would report false here, so such
    // a check alone would take the path as free.
    QVERIFY(QFile::link(dir.filePath("elsewhere.ini"), link));
    QVERIFY(!DoProcess_CreateDefaultSettingsFile(link));
    QCOMPARE(QFile::symLinkTarget(link), dir.filePath("elsewhere.ini"));
    QVERIFY(!QFileInfo::exists(dir.filePath("elsewhere.ini")));
#endif
}

// Hand-edited files: blanks around "=" and after a value are not part of the
// key or the value, for every key the program reads.
void TestSettingsFile::blanksAroundEqualSign() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    // The lines mix blanks before the key, on one or both sides of the sign and after the value,
    // with tabs among them.
    WriteAll(path,
             "[System]\r\nModel = KTR-PV72C \r\n"
             "[PJ_01]\r\n ID = 4\r\nName = Sony 2 \r\nBaudrate = 9600\t\r\nParity = 1 \r\n"
             "FlowControl =1\r\nCmd_PowerOn= 50,4F \r\n"
             "[RsPortSettings]\r\nRsPort_1 = 4 \r\nRsPort_2\t=\t0\r\n");
    TEnvSettings env;
    env.Load(path);
    QCOMPARE(env.Model(), kModel_KTR_PV72C);
    TPjSettingsList list;
    list.Load(path);
    QCOMPARE(list.Count(), 1);
    const TPjSettings& item = *list.Items(0);
    QCOMPARE(item.PjSettingId(), 4);
    // Only the outer blanks go; the one inside the name belongs to the value.
    QCOMPARE(item.PjSettingName(), QStringLiteral("Sony 2"));
    QCOMPARE(item.ComPortSettings().Baudrate(), br9600);
    QCOMPARE(item.ComPortSettings().Parity(), prOdd);
    QCOMPARE(item.ComPortSettings().FlowControl(), fcHardware);
    QCOMPARE(item.CmdList().PowerOn, QStringLiteral("50,4F"));
    TRsPortSettingsList ports;
    ports.Load(path);
    QCOMPARE(ports.Items(0)->PjSettingId(), 4);
    QCOMPARE(ports.Items(1)->PjSettingId(), 0);

    // Saving what was read changes no line: the model and the ports need no
    // write at all, the list only adds the keys the section lacked.
    AgeFile(path);
    // The values held equal those in the file once blanks are ignored, so neither Save has a
    // reason to write.
    ports.Save(path);
    env.Save(path);
    QVERIFY(!WasWritten(path));
    list.Save(path);
    // The old lines keep their blanks, and the first added key follows the last of them. Type is
    // saved as 1 for a section that had none, where the presets carry 0.
    QVERIFY(ReadAll(path).contains(
        "[PJ_01]\r\n ID = 4\r\nName = Sony 2 \r\nBaudrate = 9600\t\r\nParity = 1 \r\n"
        "FlowControl =1\r\nCmd_PowerOn= 50,4F \r\nType=1\r\n"));
}

// A settings file deleted between loading and saving is not made anew with
// only what one of its parts holds (the presets and the model would be
// gone): the save refuses with a message naming the file.
void TestSettingsFile::saveRefusesAFileDeletedSinceLoading_data() {
    // The part picks the branch of the test, so each class that saves into the file is checked
    // against its own deletion.
    QTest::addColumn<QString>("part");
    QTest::newRow("settings list") << "list";
    QTest::newRow("port assignments") << "ports";
    QTest::newRow("model") << "model";
}

void TestSettingsFile::saveRefusesAFileDeletedSinceLoading() {
    QFETCH(QString, part);
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    QVERIFY(DoProcess_CreateDefaultSettingsFile(path));
    TPjSettingsList list;
    list.Load(path);
    TRsPortSettingsList ports;
    ports.Load(path);
    TEnvSettings env;
    env.Load(path);
    // Removed after all three have loaded, so each of them knows the file as one that existed.
    QVERIFY(QFile::remove(path));

    QString message;
    try {
        if (part == u"list") {
            // Each branch changes something first, since a save with nothing to change may skip
            // the write and would then not notice the loss. Id 6 follows the presets' 1 to 5.
            list.Add(std::make_unique<TPjSettings>(QStringLiteral("新規"), 6, pjtUser));
            list.Save(path);
        } else if (part == u"ports") {
            ports.Items(0)->SetPjSettingId(2);
            ports.Save(path);
        } else {
            env.SetModel(kModel_KTR_PV72C);
            env.Save(path);
        }
    } catch (const EIniFileError& e) {
        message = e.Message();
    }
    // The message stays empty when nothing was thrown, so this check also fails if the save went
    // through.
    QVERIFY2(message.startsWith(QStringLiteral("設定ファイルを書き込めません: ") +
                                QDir::toNativeSeparators(path) + " ("),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("削除または移動")), qPrintable(message));
    QVERIFY(!QFileInfo::exists(path));
}

// A file replaced since loading (restored from a backup, saved by another
// copy) is read again when saving: only what the caller owns changes, the
// rest of the file that is there now stays.
void TestSettingsFile::saveGoesIntoAReplacedFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    QVERIFY(DoProcess_CreateDefaultSettingsFile(path));
    TRsPortSettingsList ports;
    // Loaded from the default file, where both ports are 0 and five presets exist; none of that
    // may reach the replacement.
    ports.Load(path);
    const QByteArray replacement =
        "[System]\r\nModel=VORX-7QQ\r\n[PJ_01]\r\nID=9\r\nName=Backup\r\n"
        "[RsPortSettings]\r\nRsPort_1=0\r\nRsPort_2=0\r\n";
    const QString other = dir.filePath("backup.ini");
    WriteAll(other, replacement);
    // QFile::rename does not overwrite an existing file, so the old one has to go first.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(other, path));

    ports.Items(0)->SetPjSettingId(9);
    ports.Save(path);
    // Only the port's line differs, byte for byte: Model stays VORX-7QQ and PJ_02 to PJ_05 do not
    // come back. The replacement is copied first because replace changes the array it is called
    // on.
    QCOMPARE(ReadAll(path), QByteArray(replacement).replace("RsPort_1=0", "RsPort_1=9"));
}

// No test here opens a window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
