/*
 * Checks projector setting records, the list that owns them, and how that list is stored in an INI
 * file. Sections are named PJ_01, PJ_02 and so on by position in the list, not by ID, and Load
 * stops at the first missing number. The file tests save or load in a temporary directory, then
 * compare either a loaded list or the raw bytes, because a save must leave text it does not own
 * untouched. A save that fails must leave both the file and the list as they were.
 */
#include "CL_cls_PjSettings.h"
#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "TestFiles.h"

namespace {

// Builds a user record whose power-on command is derived from the ID, padded to two digits: ID 3
// gives "03,01". That lets a test tell whether a command moved along with its own record.
std::unique_ptr<TPjSettings> MakeSetting(const QString& a_Name, int a_Id) {
    auto item = std::make_unique<TPjSettings>(a_Name, a_Id, pjtUser);
    item->CmdList().PowerOn = QStringLiteral("%1,01").arg(a_Id, 2, 10, QLatin1Char('0'));
    return item;
}

// Returns the names in list order, which is also the order of the numbered sections in the file.
QStringList Names(const TPjSettingsList& a_List) {
    QStringList names;
    for (int i = 0; i < a_List.Count(); ++i) {
        names << a_List.Items(i)->PjSettingName();
    }
    return names;
}

}  // namespace

// There is no shared fixture: each slot makes its own list, and its QTemporaryDir deletes the
// files when the slot ends, also after a failed check.
class TestPjSettings : public QObject {
    Q_OBJECT
  private slots:
    void timingSetters_data();
    void timingSetters();
    void defaultsAndReadTemp();
    void clone();
    void lookups();
    void availableId();
    void roundTripAllKeys();
    void writesKeysInOrder();
    void missingAndMalformedKeys();
    void gapInNumbering();
    void deletionRenumbers();
    void emptyListKeepsForeignSections();
    void missingFileLoadsEmpty();
    void forgedNameIsRefused();
    void fullDiskKeepsTheFile();
};

void TestPjSettings::timingSetters_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    // The accepted range is 1 to 99. 0 and 100 lie just outside it, 1 and 99 are its ends, and a
    // value outside becomes 10 instead of being clamped to the nearest end.
    QTest::newRow("0") << 0 << 10;
    QTest::newRow("100") << 100 << 10;
    QTest::newRow("-5") << -5 << 10;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("99") << 99 << 99;
}

void TestPjSettings::timingSetters() {
    QFETCH(int, value);
    QFETCH(int, stored);
    TCmdSettings timing;
    // Both values start at 42, so a result of 10 shows that a rejected value resets the setting
    // and does not keep the previous one.
    timing.SetCmdResponseCheckInterval(42);
    timing.SetCmdReceiveTimeout(42);
    timing.SetCmdResponseCheckInterval(value);
    timing.SetCmdReceiveTimeout(value);
    QCOMPARE(timing.CmdResponseCheckInterval(), stored);
    QCOMPARE(timing.CmdReceiveTimeout(), stored);
}

void TestPjSettings::defaultsAndReadTemp() {
    const TPjSettings blank;
    QCOMPARE(blank.PjSettingType(), pjtUser);
    QCOMPARE(blank.PjSettingId(), 0);
    QVERIFY(blank.PjSettingName().isEmpty());
    QCOMPARE(blank.ComPortSettings().Baudrate(), br38400);
    QCOMPARE(blank.CmdSettings().CmdReceiveTimeout(), 10);
    QVERIFY(blank.CmdList().PowerStatusNotify_Running.isEmpty());

    const TPjSettings named("NEC", 4, pjtPreset);
    QCOMPARE(named.PjSettingName(), QStringLiteral("NEC"));
    QCOMPARE(named.PjSettingId(), 4);
    QCOMPARE(named.PjSettingType(), pjtPreset);
    QCOMPARE(named.CmdSettings().CmdResponseCheckInterval(), 10);

    // The temporary record for reading starts with port number 0 and a blank user record inside
    // it.
    TPjSettings_ReadTemp temp;
    QCOMPARE(temp.RsPortNum(), 0);
    QCOMPARE(temp.PjSettings().PjSettingId(), 0);
    QCOMPARE(temp.PjSettings().PjSettingType(), pjtUser);
}

void TestPjSettings::clone() {
    TPjSettings source("EPSON", 2, pjtPreset);
    // Each value set here differs from the default of a new record, so a field left out of the
    // copy would show up.
    source.ComPortSettings().SetBaudrate(br9600);
    source.ComPortSettings().SetParity(prOdd);
    source.ComPortSettings().SetFlowControl(fcHardware);
    source.CmdSettings().SetCmdResponseCheckInterval(5);
    source.CmdSettings().SetCmdReceiveTimeout(2);
    source.CmdList().PowerOn = "50,57";
    source.CmdList().PowerOff = "50,58";
    source.CmdList().PowerStatusRequest = "3F";
    source.CmdList().PowerStatusNotify_Standby = "30";
    source.CmdList().PowerStatusNotify_Running = "31,**";

    // A failed QCOMPARE returns only from this lambda: the test is marked as failed but the slot
    // goes on. The commands are compared with the current source, so call this before the source
    // is changed further down.
    auto check = [&source](const TPjSettings& copy) {
        QCOMPARE(copy.PjSettingId(), 2);
        QCOMPARE(copy.PjSettingName(), QStringLiteral("EPSON"));
        QCOMPARE(copy.PjSettingType(), pjtPreset);  // callers retype user copies
        QCOMPARE(copy.ComPortSettings().Baudrate(), br9600);
        QCOMPARE(copy.ComPortSettings().Parity(), prOdd);
        QCOMPARE(copy.ComPortSettings().FlowControl(), fcHardware);
        QCOMPARE(copy.CmdSettings().CmdResponseCheckInterval(), 5);
        QCOMPARE(copy.CmdSettings().CmdReceiveTimeout(), 2);
        QCOMPARE(copy.CmdList().PowerOn, source.CmdList().PowerOn);
        QCOMPARE(copy.CmdList().PowerOff, source.CmdList().PowerOff);
        QCOMPARE(copy.CmdList().PowerStatusRequest, source.CmdList().PowerStatusRequest);
        QCOMPARE(copy.CmdList().PowerStatusNotify_Standby,
                 source.CmdList().PowerStatusNotify_Standby);
        QCOMPARE(copy.CmdList().PowerStatusNotify_Running,
                 source.CmdList().PowerStatusNotify_Running);
    };

    std::unique_ptr<TPjSettings> created;
    // This overload creates the record and hands it over through the unique_ptr; the other one
    // fills a record that already exists.
    source.Clone(created);
    // Must come before check, which dereferences the pointer.
    QVERIFY(created != nullptr);
    QVERIFY(created.get() != &source);
    check(*created);

    // Into an existing record: same record, same part objects, new values.
    TPjSettings existing("old", 9, pjtRead);
    const TPjSettings* record = &existing;
    // The addresses are taken before the copy, because code holding a reference to one of these
    // parts must still see the same object, with new values, afterwards.
    const TMyComPortSettings* com = &existing.ComPortSettings();
    const TCmdSettings* timing = &existing.CmdSettings();
    const TCmdList* cmds = &existing.CmdList();
    source.Clone(existing);
    QCOMPARE(&existing, record);
    QCOMPARE(&existing.ComPortSettings(), com);
    QCOMPARE(&existing.CmdSettings(), timing);
    QCOMPARE(&existing.CmdList(), cmds);
    check(existing);

    // The copy is deep.
    source.CmdList().PowerOn = "FF";
    source.ComPortSettings().SetParity(prEven);
    QCOMPARE(existing.CmdList().PowerOn, QStringLiteral("50,57"));
    QCOMPARE(existing.ComPortSettings().Parity(), prOdd);
}

void TestPjSettings::lookups() {
    TPjSettingsList list;
    QCOMPARE(list.MaxCount(), 16);
    QCOMPARE(list.GetUsedMaxId(), 0);
    // The list takes ownership and returns a plain pointer to the stored record. The pointer
    // serves for the identity checks below and must not be deleted.
    TPjSettings* first = list.Add(MakeSetting("Sony", 3));
    list.Add(MakeSetting("sony", 7));
    // Add does not refuse an ID that is already in use, so lookups by ID have to cope with
    // repeats.
    TPjSettings* twin = list.Add(MakeSetting("Twin", 3));

    QCOMPARE(list.GetUsedMaxId(), 7);
    QVERIFY(list.IsExists(QStringLiteral("Sony")));
    QVERIFY(!list.IsExists(QStringLiteral("Sony ")));  // no trimming
    QVERIFY(!list.IsExists(QStringLiteral("SONY")));   // case matters
    QVERIFY(list.IsExists(7));
    QVERIFY(!list.IsExists(4));
    QVERIFY(list.IsExists(twin));
    // Same name and ID as the first record, but the pointer overload compares identity, not
    // content.
    const TPjSettings stranger("Sony", 3, pjtUser);
    QVERIFY(!list.IsExists(&stranger));

    // Repeated ids: the first in list order wins.
    QCOMPARE(list.GetItem(3), first);
    QCOMPARE(list.GetItemIndex(3), 0);
    QCOMPARE(list.GetItemIndex(7), 1);
    QCOMPARE(list.GetItem(QStringLiteral("sony"))->PjSettingId(), 7);
    QCOMPARE(list.GetId(QStringLiteral("Twin")), 3);

    // A failed lookup gives 0 for an ID, -1 for an index and a null pointer for an item. 0 is also
    // the ID of blank records, so it does not identify one.
    QCOMPARE(list.GetId(QStringLiteral("none")), 0);
    QCOMPARE(list.GetItemIndex(5), -1);
    QVERIFY(list.GetItem(5) == nullptr);
    QVERIFY(list.GetItem(QStringLiteral("none")) == nullptr);

    // Appends two blank records to the three present, at indexes 3 and 4. Both have ID 0, so the
    // search for 0 finds index 3.
    list.Init_ByBlankItem(2);
    QCOMPARE(list.Count(), 5);
    QCOMPARE(list.Items(4)->PjSettingId(), 0);
    QCOMPARE(list.GetItemIndex(0), 3);

    // 5 equals the count and is the first index past the end. The exception must come before
    // anything is removed, as the count checked below is still 5.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Delete(5));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Delete(-1));
    QCOMPARE(list.Count(), 5);

    // Hand-edited negative ids: the largest of them, not 0.
    TPjSettingsList negative;
    negative.Add(MakeSetting("a", -5));
    negative.Add(MakeSetting("b", -3));
    negative.Add(MakeSetting("c", -7));
    QCOMPARE(negative.GetUsedMaxId(), -3);
}

void TestPjSettings::availableId() {
    TPjSettingsList list;
    QCOMPARE(list.GetAvailablePjSettingId(), 1);
    // The lowest unused ID is wanted, not the highest plus one: with 1, 2 and 4 taken the answer
    // is 3, not 5.
    for (int id : {1, 2, 4}) {
        list.Add(MakeSetting(QString::number(id), id));
    }
    QCOMPARE(list.GetAvailablePjSettingId(), 3);
    list.Clear();
    // The IDs are added in falling order, so the answer cannot depend on a sorted list. With all
    // sixteen taken, 0 reports that none is free.
    for (int id = 16; id >= 1; --id) {
        list.Add(MakeSetting(QString::number(id), id));
    }
    QCOMPARE(list.GetAvailablePjSettingId(), 0);
}

void TestPjSettings::roundTripAllKeys() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    WriteAll(path, {});  // saves go into an existing file

    TPjSettingsList list;
    // The ID is 12 although the record goes into section PJ_01, and the name holds non-ASCII
    // characters that must survive the file encoding.
    TPjSettings* a = list.Add(std::make_unique<TPjSettings>("プロジェクターＡ", 12, pjtPreset));
    a->ComPortSettings().SetBaudrate(br19200);
    a->ComPortSettings().SetParity(prEven);
    a->ComPortSettings().SetFlowControl(fcHardware);
    a->CmdSettings().SetCmdResponseCheckInterval(99);
    a->CmdSettings().SetCmdReceiveTimeout(1);
    a->CmdList().PowerOn = "50,57,52,20,4F,4E,0D";
    a->CmdList().PowerOff = "50,**,0D";
    a->CmdList().PowerStatusRequest = "3F";
    a->CmdList().PowerStatusNotify_Standby = "30,30";
    a->CmdList().PowerStatusNotify_Running = "30,31";
    list.Add(std::make_unique<TPjSettings>("B", 2, pjtUser));
    list.Save(path);

    TPjSettingsList loaded;
    loaded.Add(MakeSetting("stale", 1));  // Load replaces the contents
    loaded.Load(path);
    QCOMPARE(loaded.Count(), 2);
    const TPjSettings& b = *loaded.Items(0);
    QCOMPARE(b.PjSettingId(), 12);
    QCOMPARE(b.PjSettingName(), QStringLiteral("プロジェクターＡ"));
    QCOMPARE(b.PjSettingType(), pjtPreset);
    QCOMPARE(b.ComPortSettings().Baudrate(), br19200);
    QCOMPARE(b.ComPortSettings().Parity(), prEven);
    QCOMPARE(b.ComPortSettings().FlowControl(), fcHardware);
    QCOMPARE(b.CmdSettings().CmdResponseCheckInterval(), 99);
    QCOMPARE(b.CmdSettings().CmdReceiveTimeout(), 1);
    // The pointer a is still valid here because the first list, which owns the record, is alive
    // until the slot ends.
    QCOMPARE(b.CmdList().PowerOn, a->CmdList().PowerOn);
    QCOMPARE(b.CmdList().PowerOff, a->CmdList().PowerOff);
    QCOMPARE(b.CmdList().PowerStatusRequest, a->CmdList().PowerStatusRequest);
    QCOMPARE(b.CmdList().PowerStatusNotify_Standby, a->CmdList().PowerStatusNotify_Standby);
    QCOMPARE(b.CmdList().PowerStatusNotify_Running, a->CmdList().PowerStatusNotify_Running);
    QCOMPARE(loaded.Items(1)->PjSettingName(), QStringLiteral("B"));
    // The second record was left at its defaults, so hardware flow control from the section before
    // must not carry over.
    QCOMPARE(loaded.Items(1)->ComPortSettings().FlowControl(), fcNone);
}

void TestPjSettings::writesKeysInOrder() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    WriteAll(path, {});  // saves go into an existing file
    TPjSettingsList list;
    TPjSettings* item = list.Add(std::make_unique<TPjSettings>("Sony", 1, pjtPreset));
    item->ComPortSettings().SetParity(prEven);
    item->CmdSettings().SetCmdResponseCheckInterval(5);
    item->CmdSettings().SetCmdReceiveTimeout(2);
    item->CmdList().PowerOn = "A9,17";
    list.Save(path);
    // Pins the exact bytes: thirteen keys in fixed order with CRLF line ends. Parity, type and
    // flow control are stored as enumeration numbers, the baud rate as the rate itself, and empty
    // commands still get their key.
    QCOMPARE(ReadAll(path), QByteArray("[PJ_01]\r\n"
                                       "ID=1\r\n"
                                       "Name=Sony\r\n"
                                       "Type=0\r\n"
                                       "Baudrate=38400\r\n"
                                       "Parity=2\r\n"
                                       "FlowControl=0\r\n"
                                       "CmdResponseCheckInterval=5\r\n"
                                       "CmdReceiveTimeout=2\r\n"
                                       "Cmd_PowerOn=A9,17\r\n"
                                       "Cmd_PowerOff=\r\n"
                                       "Cmd_PowerStatusRequest=\r\n"
                                       "Cmd_PowerStatusNotify_Standby=\r\n"
                                       "Cmd_PowerStatusNotify_Running=\r\n"));
}

void TestPjSettings::missingAndMalformedKeys() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    // The first section gives every key it has an unusable value, the second mixes a bad rate with
    // a valid type, and the third leaves out most keys. None of this may stop the load or drop a
    // record.
    WriteAll(path,
             "[PJ_01]\r\nID=x\r\nType=7\r\nBaudrate=115200\r\nParity=3\r\nFlowControl=2\r\n"
             "CmdResponseCheckInterval=abc\r\nCmdReceiveTimeout=0\r\n"
             "[PJ_02]\r\nBaudrate=abc\r\nType=2\r\n"
             "[PJ_03]\r\nID=5\r\nFlowControl=1\r\nBaudrate=09600\r\n");
    TPjSettingsList list;
    list.Load(path);
    QCOMPARE(list.Count(), 3);
    const TPjSettings& first = *list.Items(0);
    QCOMPARE(first.PjSettingId(), 0);
    // The default name uses the section number, not the ID: the third section has ID=5 but is
    // named with 3.
    QCOMPARE(first.PjSettingName(), QStringLiteral("プロジェクター設定 1"));
    QCOMPARE(first.PjSettingType(), pjtUser);  // out of range
    QCOMPARE(first.ComPortSettings().Baudrate(), br38400);
    QCOMPARE(first.ComPortSettings().Parity(), prNone);
    QCOMPARE(first.ComPortSettings().FlowControl(), fcNone);
    QCOMPARE(first.CmdSettings().CmdResponseCheckInterval(), 10);
    QCOMPARE(first.CmdSettings().CmdReceiveTimeout(), 10);
    QVERIFY(first.CmdList().PowerOn.isEmpty());
    QCOMPARE(list.Items(1)->ComPortSettings().Baudrate(), br38400);
    QCOMPARE(list.Items(1)->PjSettingType(), pjtRead);
    QCOMPARE(list.Items(2)->PjSettingName(), QStringLiteral("プロジェクター設定 3"));
    QCOMPARE(list.Items(2)->PjSettingType(), pjtUser);
    QCOMPARE(list.Items(2)->ComPortSettings().FlowControl(), fcHardware);
    // 09600 is read as a number and then matched, so the leading zero does no harm.
    QCOMPARE(list.Items(2)->ComPortSettings().Baudrate(), br9600);
    // The three sections hold 8, 3 and 4 lines, 15 in total. Defaults filled in by Load stay in
    // memory.
    QCOMPARE(ReadAll(path).count("\r\n"), 15);  // loading never writes
}

void TestPjSettings::gapInNumbering() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    // PJ_03 is absent, so loading ends after two records and PJ_04 is not seen.
    WriteAll(path, "[PJ_01]\r\nName=one\r\n[PJ_02]\r\nName=two\r\n[PJ_04]\r\nName=four\r\n");
    TPjSettingsList list;
    list.Load(path);
    QCOMPARE(Names(list), (QStringList{"one", "two"}));

    // The third record is saved as PJ_03 and closes the gap. The old PJ_04 then follows without a
    // break, so the next load returns four records.
    list.Add(MakeSetting("three", 3));
    list.Save(path);
    const TIniFileImage ini = TIniFileImage::FromBytes(ReadAll(path));
    QCOMPARE(ini.ReadString("PJ_04", "Name", ""), QStringLiteral("four"));  // beyond the gap
    list.Load(path);
    QCOMPARE(Names(list), (QStringList{"one", "two", "three", "four"}));

    // Growing into a section beyond a gap rewrites only the keys the list
    // owns there.
    WriteAll(path, "[PJ_01]\r\nName=one\r\n[PJ_03]\r\nName=old\r\nNote=kept\r\n");
    // Only PJ_01 is loaded, as PJ_02 is missing. After two additions the third record lands in the
    // existing PJ_03, which still has a key the list does not know.
    list.Load(path);
    list.Add(MakeSetting("two", 2));
    list.Add(MakeSetting("three", 3));
    list.Save(path);
    const TIniFileImage after = TIniFileImage::FromBytes(ReadAll(path));
    QCOMPARE(after.ReadString("PJ_03", "Name", ""), QStringLiteral("three"));
    QCOMPARE(after.ReadString("PJ_03", "Note", ""), QStringLiteral("kept"));
    // The thirteen keys of a record plus the kept Note.
    QCOMPARE(after.Keys("PJ_03").size(), 14);
}

void TestPjSettings::deletionRenumbers() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    WriteAll(path, {});  // saves go into an existing file
    TPjSettingsList list;
    list.Add(MakeSetting("first", 1));
    list.Add(MakeSetting("second", 2));
    list.Add(MakeSetting("third", 3));
    list.Save(path);

    // The third record moves up to PJ_02 and keeps its ID 3 and command 03,01. The old PJ_03 has
    // to disappear from the file, or the next load would read that record twice.
    list.Delete(1);
    list.Save(path);
    const TIniFileImage ini = TIniFileImage::FromBytes(ReadAll(path));
    QCOMPARE(ini.Sections(), (QStringList{"PJ_01", "PJ_02"}));
    QCOMPARE(ini.ReadString("PJ_02", "Name", ""), QStringLiteral("third"));
    QCOMPARE(ini.ReadInteger("PJ_02", "ID", 0), 3);
    QCOMPARE(ini.ReadString("PJ_02", "Cmd_PowerOn", ""), QStringLiteral("03,01"));
}

void TestPjSettings::emptyListKeepsForeignSections() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    // The comment, the spaces around the equals sign, the trailing space and the blank line would
    // be lost if the file were rebuilt from parsed values, so the save has to keep the original
    // text.
    const QByteArray foreign =
        "; written by hand\r\n[System]\r\nModel=KTR-PV72B\r\nExtra = kept as is \r\n\r\n";
    const QByteArray tail = "[RsPortSettings]\r\nRsPort_1=3\r\nRsPort_2=0\r\n[Other]\r\nx=1\r\n";
    // The PJ sections sit between foreign ones, and PJ_05 lies beyond the gap at 3, so it counts
    // as foreign too.
    WriteAll(path, foreign + "[PJ_01]\r\nID=3\r\nUnknownKey=1\r\n\r\n[PJ_02]\r\nID=4\r\n" + tail +
                       "[PJ_05]\r\nID=9\r\n");

    TPjSettingsList list;
    list.Load(path);
    QCOMPARE(list.Count(), 2);
    list.Clear();
    list.Save(path);
    // Every PJ section up to the gap is gone; everything else is byte for byte.
    QCOMPARE(ReadAll(path), foreign + tail + "[PJ_05]\r\nID=9\r\n");

    // Writing entries again puts them back; the foreign text stays untouched.
    list.Add(MakeSetting("again", 1));
    list.Save(path);
    const QByteArray after = ReadAll(path);
    // The new PJ_01 goes after the existing text, even after PJ_05. Section order in the file does
    // not matter for loading, which goes by number.
    QVERIFY(after.startsWith(foreign + tail + "[PJ_05]\r\nID=9\r\n"));
    list.Load(path);
    QCOMPARE(Names(list), QStringList{"again"});
}

void TestPjSettings::missingFileLoadsEmpty() {
    QTemporaryDir dir;
    const QString path = dir.filePath("absent.ini");
    TPjSettingsList list;
    // The record is there to show that a missing file empties the list and does not leave the old
    // contents in place.
    list.Add(MakeSetting("x", 1));
    list.Load(path);
    QCOMPARE(list.Count(), 0);
    QVERIFY(!QFile::exists(path));
}

void TestPjSettings::forgedNameIsRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    WriteAll(path, {});  // saves go into an existing file
    TPjSettingsList list;
    list.Add(MakeSetting("first", 1));
    list.Save(path);
    const QByteArray before = ReadAll(path);

    // Written as is, the line breaks would end the Name line and open a section PJ_02, which the
    // next load would take for a second record.
    list.Items(0)->SetPjSettingName(QStringLiteral("x\r\n[PJ_02]\r\nID=9\r\nName=forged"));
    QVERIFY_THROWS_EXCEPTION(EIniFileError, list.Save(path));
    // The refusal has to come before the file is touched. The list in memory still holds the odd
    // name until it is loaded again.
    QCOMPARE(ReadAll(path), before);
    list.Load(path);
    QCOMPARE(Names(list), QStringList{"first"});
}

void TestPjSettings::fullDiskKeepsTheFile() {
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath("pjconfig.ini");
    WriteAll(path, {});  // saves go into an existing file
    TPjSettingsList list;
    list.Add(MakeSetting("first", 1));
    list.Save(path);
    const QByteArray before = ReadAll(path);
    // Each section takes more than 200 bytes, so sixteen exceed the limit of 2048 set below, while
    // the single record saved above fits.
    for (int id = 2; id <= 16; ++id) {
        list.Add(MakeSetting(QStringLiteral("entry %1").arg(id), id));
    }
    {
        // The inner block ends the limit before the later save, which has to succeed.
        TFileSizeLimit limit(2048);
        // Without an active limit the save would go through, and the expected exception would
        // never come.
        QVERIFY(limit.IsActive());
        QVERIFY_THROWS_EXCEPTION(EIniFileError, list.Save(path));
    }
    QCOMPARE(ReadAll(path), before);
    QCOMPARE(list.Count(), 16);
    // The failed save cost neither the old file nor the records in memory, so the same list can
    // simply be saved again once there is room.
    list.Save(path);
    TPjSettingsList reread;
    reread.Load(path);
    QCOMPARE(reread.Count(), 16);
#else
    // On other platforms the test is reported as skipped, not as passed.
    QSKIP("needs a file-size limit");
#endif
}

// Needs no GUI. As this source declares a Q_OBJECT class, the .moc include has to stay below it.
QTEST_GUILESS_MAIN(TestPjSettings)
#include "tst_pjsettings.moc"
