// A read-back setting beside the library's: the view's rows and marks, the
// setting assigned to the port, and the keys the command line prints.
#include "CL_cls_PjSettings.h"
#include "SampleSettings.h"
#include "cls_RsPortSettings.h"
#include "wf_Compare.h"
#include "wf_MainView.h"

#include <QtTest>

#include <memory>

namespace {

// The read-back entry of a port holding the sample user setting, as the
// read names it.
std::unique_ptr<TPjSettings> ReadBackOfSample(int a_Port) {
    // The clone comes first so that the name and type set below are the ones that stay. The id 7
    // and the port and command values come with the clone, so an unchanged library sample compares
    // as equal.
    auto read = std::make_unique<TPjSettings>();
    SampleUserSetting()->Clone(*read);
    read->SetPjSettingName(QStringLiteral("<ポート%1から読み込んだ設定>").arg(a_Port));
    read->SetPjSettingType(pjtRead);
    return read;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot with
// the same name without that ending runs once for each row.
class TestCompare : public QObject {
    Q_OBJECT
  private slots:
    void viewRows_data();
    void viewRows();
    void assignedSettingOfThePort();
    void deviceKeys_data();
    void deviceKeys();
    void rowDetail_data();
    void rowDetail();
};

void TestCompare::viewRows_data() {
    // The numbers 0 and 4 are also view row indexes: 0 is the baud rate and 4 the receive
    // time-out.
    QTest::addColumn<int>("change");  // of the library setting; -1 none, -2 unassigned
    QTest::addColumn<QList<int>>("marked");
    QTest::newRow("equal") << -1 << QList<int>{};
    QTest::newRow("rate differs") << 0 << QList<int>{0};
    // Change 4 alters two values, the time-out in row 4 and the status request command in row 7,
    // hence two marks.
    QTest::newRow("time-out and a command differ") << 4 << QList<int>{4, 7};
    QTest::newRow("unassigned") << -2 << QList<int>{};
}

void TestCompare::viewRows() {
    QFETCH(int, change);
    QFETCH(QList<int>, marked);
    const auto read = ReadBackOfSample(1);
    const auto library = SampleUserSetting();
    if (change == 0) {
        library->ComPortSettings().SetBaudrate(br38400);
    } else if (change == 4) {
        library->CmdSettings().SetCmdReceiveTimeout(3);
        library->CmdList().PowerStatusRequest = QStringLiteral("50,3F");
    }
    // The raw pointer only borrows the setting. library owns it until the test ends, and null
    // stands for a port with no assignment.
    const TPjSettings* assigned = change == -2 ? nullptr : library.get();

    const TReadBackComparison comparison = CompareReadBack(*read, assigned);
    QCOMPARE(comparison.Header, change == -2 ? QStringLiteral("未設定") : kSampleUserSettingName);
    QCOMPARE(comparison.Rows.size(), SettingsViewRows().size());
    // The expected texts come from the view itself, so the comparison has to keep the view's row
    // order and wording. For a null setting the view gives empty texts.
    const QStringList device = SettingsViewValues(read.get());
    const QStringList others = SettingsViewValues(assigned);
    // Row indexes are collected in rising order, so the marked lists must be rising too. With
    // nothing assigned no row may be marked, although the device's texts differ from the empty
    // ones.
    QList<int> got;
    for (qsizetype i = 0; i < comparison.Rows.size(); ++i) {
        QCOMPARE(comparison.Rows[i].Device, device[i]);
        QCOMPARE(comparison.Rows[i].Library, others[i]);
        if (comparison.Rows[i].Differs) {
            got << static_cast<int>(i);
        }
    }
    QCOMPARE(got, marked);
    if (change == 0) {
        QCOMPARE(comparison.Rows[0].Device, QStringLiteral("9600 bps"));
        QCOMPARE(comparison.Rows[0].Library, QStringLiteral("38400 bps"));
    }
    if (change == -2) {
        for (const TComparedRow& row : comparison.Rows) {
            QVERIFY(row.Library.isEmpty());
        }
    }
}

// The position of an entry in readBack gives the port, and the port's id gives the library
// setting: entry 1, port 1, id 7, library item 1. The comparison is by pointer, so the list's own
// object must come back, not a copy.
void TestCompare::assignedSettingOfThePort() {
    TPjSettingsList library;
    library.Add(std::make_unique<TPjSettings>(QStringLiteral("Sony"), 1, pjtPreset));
    library.Add(SampleUserSetting());  // id 7
    TPjSettingsList readBack;
    readBack.Init_ByBlankItem(2);
    TRsPortSettingsList rsPorts;
    // Id 0 means unassigned, so entry 0 has to give null.
    rsPorts.Add(std::make_unique<TRsPortSettings>())->SetPjSettingId(0);
    rsPorts.Add(std::make_unique<TRsPortSettings>())->SetPjSettingId(7);

    QCOMPARE(AssignedSettingOf(readBack.Items(1), readBack, library, rsPorts), library.Items(1));
    QCOMPARE(AssignedSettingOf(readBack.Items(0), readBack, library, rsPorts), nullptr);
    // A registered setting is no read-back entry of any port.
    QCOMPARE(AssignedSettingOf(library.Items(1), readBack, library, rsPorts), nullptr);
    QCOMPARE(AssignedSettingOf(nullptr, readBack, library, rsPorts), nullptr);
    rsPorts.Items(1)->SetPjSettingId(99);  // an id no setting has
    QCOMPARE(AssignedSettingOf(readBack.Items(1), readBack, library, rsPorts), nullptr);
}

void TestCompare::deviceKeys_data() {
    QTest::addColumn<bool>("deviceHoldsNone");
    QTest::addColumn<int>("change");
    QTest::addColumn<QStringList>("lines");  // key, device's, library's
    // The two names differ here, yet no line is expected: the name is not a compared key.
    QTest::newRow("equal, names aside") << false << 0 << QStringList{};
    QTest::newRow("rate and parity")
        << false << 1 << QStringList{"Baudrate\t9600\t38400", "Parity\t2\t0"};
    // The device's command is empty, which leaves two tabs in a row before the 30.
    QTest::newRow("another id and a command")
        << false << 2 << QStringList{"ID\t7\t3", "Cmd_PowerStatusNotify_Running\t\t30"};
    // Without a device setting only the id is reported, as 0 against 7. The library's rate and
    // commands give no lines of their own.
    QTest::newRow("device holds none") << true << 0 << QStringList{"ID\t0\t7"};
}

void TestCompare::deviceKeys() {
    QFETCH(bool, deviceHoldsNone);
    QFETCH(int, change);
    QFETCH(QStringList, lines);
    const auto read = ReadBackOfSample(2);
    const auto library = SampleUserSetting();
    if (change == 1) {
        library->ComPortSettings().SetBaudrate(br38400);
        library->ComPortSettings().SetParity(prNone);
    } else if (change == 2) {
        library->SetPjSettingId(3);
        library->CmdList().PowerStatusNotify_Running = QStringLiteral("30");
    }
    QStringList got;
    // The order counts as well, since whole lists are compared: Baudrate has to come before
    // Parity.
    for (const TKeyDifference& d :
         CompareDeviceKeys(deviceHoldsNone ? nullptr : read.get(), *library)) {
        got << d.Key + u'\t' + d.Device + u'\t' + d.Library;
    }
    QCOMPARE(got, lines);
}

void TestCompare::rowDetail_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("command");
    QTest::addColumn<QString>("difference");  // the last line; empty: none
    // Byte positions count from 1, so the last of six bytes is byte 6.
    QTest::newRow("last byte") << "02,00,00,00,00,03"
                               << "02,00,00,00,00,02" << true << QStringLiteral("違い：6 バイト目");
    QTest::newRow("two bytes") << "02,01,00,00,00,03"
                               << "02,00,00,00,00,02" << true
                               << QStringLiteral("違い：2, 6 バイト目");
    // Byte 2 differs in value (01 against 00). From byte 3 on only the library has data, so the
    // rest is given as a start position with both lengths, 2 and 3.
    QTest::newRow("shorter, one differs") << "02,01"
                                          << "02,00,00" << true
                                          << QStringLiteral(
                                                 "違い：2 バイト目、3 バイト目から（2 バイトと 3 "
                                                 "バイト）");
    // An empty command counts as 0 bytes, so the difference starts at byte 1.
    QTest::newRow("none on the device")
        << ""
        << "50,3F" << true << QStringLiteral("違い：1 バイト目から（0 バイトと 2 バイト）");
    QTest::newRow("not a command") << "9600 bps"
                                   << "38400 bps" << false << QString();
}

void TestCompare::rowDetail() {
    QFETCH(QString, device);
    QFETCH(QString, library);
    QFETCH(bool, command);
    QFETCH(QString, difference);
    const QStringList lines =
        ComparedRowDetail({device, library, true}, QStringLiteral("NEC"), command).split(u'\n');
    // value() gives an empty string for a missing line, so output that is too short fails the
    // comparison instead of reading past the list.
    QCOMPARE(lines.value(0), QStringLiteral("対象機器：") +
                                 (device.isEmpty() ? QStringLiteral("（なし）") : device));
    QCOMPARE(lines.value(1), QStringLiteral("NEC：") + library);
    QCOMPARE(lines.value(2), difference);
    // The size tells a missing difference line from an empty one, which value(2) alone cannot do.
    QCOMPARE(lines.size(), difference.isEmpty() ? 2 : 3);
}

QTEST_GUILESS_MAIN(TestCompare)
#include "tst_compare.moc"
