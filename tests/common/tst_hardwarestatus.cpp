/*
 * Checks how command strings are decoded into hardware status objects and written back by
 * GetCmdStr and DisplayStr. Slots that need status objects build their own, so no state passes
 * from one to the next. Decoding is expected to run from left to right and to store as it goes,
 * which is why several checks read an object again after an exception, to pin which fields had
 * already changed. pipStat takes its cases from pipStat_data, and the last slot checks that Init
 * returns the combined status to its defaults.
 */
#include "CL_Types.h"
#include "CL_cls_HardwareStatus.h"

#include <QtTest>

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot with the same name before the suffix.
class TestHardwareStatus : public QObject {
    Q_OBJECT
  private slots:
    void dswStat();
    void codeHelpers();
    void gpioOutputStat();
    void hdmiOutputStat();
    void pipStat_data();
    void pipStat();
    void volumes();
    void initialState();
};

void TestHardwareStatus::dswStat() {
    TDswStat dsw;
    QCOMPARE(dsw.GetCmdStr(), QStringLiteral("00000000"));

    // The leftmost character belongs to DswBitStat[0], so 10100000 switches on elements 0 and 2.
    dsw.SetValue_ByCmdStr("10100000");
    QCOMPARE(dsw.GetCmdStr(), QStringLiteral("10100000"));
    QVERIFY(dsw.DswBitStat[0] && !dsw.DswBitStat[1] && dsw.DswBitStat[2]);

    // Wrong length: the error names the operation, nothing changes.
    try {
        dsw.SetValue_ByCmdStr("1111111");
        // QFAIL returns from the slot, so the checks below run only if the exception was thrown.
        QFAIL("length error expected");
    } catch (const EConvertError& e) {
        QCOMPARE(e.Message(), QStringLiteral("TDswStat.SetValue_ByCmdStr コマンド長エラー"));
    }
    QCOMPARE(dsw.GetCmdStr(), QStringLiteral("10100000"));

    dsw.SetValue_ByCmdStr("10100002");  // any digit 1-9 is on
    // GetCmdStr writes just 0 and 1, so the 2 in the last position comes back as 1 and the text is
    // not a literal round trip.
    QCOMPARE(dsw.GetCmdStr(), QStringLiteral("10100001"));

    // A non-digit stops the conversion; the switches before it are set.
    QVERIFY_THROWS_EXCEPTION(EConvertError, dsw.SetValue_ByCmdStr("0101X000"));
    // The state before was 10100001. 0101 replaces the first four switches, X stops the call at
    // index 4, and the last four keep 0001, which gives 01010001.
    QCOMPARE(dsw.GetCmdStr(), QStringLiteral("01010001"));
}

void TestHardwareStatus::codeHelpers() {
    QCOMPARE(TRunModeHelper::GetValue_FromCmdStr("RUN"), rmRunning);
    QCOMPARE(TRunModeHelper::GetValue_FromCmdStr("PJC"), rmPjConfig);
    QCOMPARE(TRunModeHelper::GetValue_FromCmdStr("CFG"), rmConfig);
    // Codes are case-sensitive, and an unknown or empty code gives rmNone instead of an exception.
    QCOMPARE(TRunModeHelper::GetValue_FromCmdStr("run"), rmNone);
    QCOMPARE(TRunModeHelper::GetValue_FromCmdStr(""), rmNone);
    QCOMPARE(TRunModeHelper::GetCaption(rmNone), QString());
    QCOMPARE(TRunModeHelper::GetCaption(rmRunning), QStringLiteral("通常動作中"));
    QCOMPARE(TRunModeHelper::GetCaption(rmPjConfig),
             QStringLiteral("プロジェクター通信設定モード"));
    QCOMPARE(TRunModeHelper::GetCaption(rmConfig), QStringLiteral("その他設定モード"));

    QCOMPARE(TPowerStatHelper::GetValue_FromCmdStr("0"), psStandby);
    QCOMPARE(TPowerStatHelper::GetValue_FromCmdStr("1"), psPowerOn);
    QCOMPARE(TPowerStatHelper::GetValue_FromCmdStr("2"), psNone);
    QCOMPARE(TPowerStatHelper::GetCaption(psStandby), QStringLiteral("システム電源OFF"));
    QCOMPARE(TPowerStatHelper::GetCaption(psPowerOn), QStringLiteral("システム電源ON"));
    QCOMPARE(TPowerStatHelper::GetCaption(psNone), QString());

    QCOMPARE(TGpioStatHelper::GetValue_FromCmdStr("0"), gpioBreak);
    QCOMPARE(TGpioStatHelper::GetValue_FromCmdStr("1"), gpioMake);
    QCOMPARE(TGpioStatHelper::GetValue_FromCmdStr("N"), gpioUseDisable);
    QCOMPARE(TGpioStatHelper::GetValue_FromCmdInt(0), gpioBreak);
    QCOMPARE(TGpioStatHelper::GetValue_FromCmdInt(1), gpioMake);
    QCOMPARE(TGpioStatHelper::GetValue_FromCmdInt(7), gpioUseDisable);
    QCOMPARE(TGpioStatHelper::GetCaption(gpioUseDisable), QStringLiteral("N"));

    QCOMPARE(TPjPowerStatHelper::GetValue_FromCmdStr("0"), pjpsStandby);
    QCOMPARE(TPjPowerStatHelper::GetValue_FromCmdStr("1"), pjpsRunning);
    // Here "2" is a code of its own with the value pjpsNone. Other text falls back to pjpsDisable,
    // unlike the run mode and power helpers, which fall back to their None value.
    QCOMPARE(TPjPowerStatHelper::GetValue_FromCmdStr("2"), pjpsNone);
    QCOMPARE(TPjPowerStatHelper::GetValue_FromCmdStr("3"), pjpsDisable);
    QCOMPARE(TPjPowerStatHelper::GetValue_FromCmdStr(""), pjpsDisable);
    QCOMPARE(TPjPowerStatHelper::GetCaption(pjpsStandby), QStringLiteral("電源OFF/スタンバイ"));
    QCOMPARE(TPjPowerStatHelper::GetCaption(pjpsRunning), QStringLiteral("通常動作中"));
    QCOMPARE(TPjPowerStatHelper::GetCaption(pjpsNone), QStringLiteral("その他"));
    QCOMPARE(TPjPowerStatHelper::GetCaption(pjpsDisable), QStringLiteral("使用不可"));

    QCOMPARE(TAudioOutputSelStatHelper::GetValue_FromCmdStr("1"), aoutOutput_1);
    QCOMPARE(TAudioOutputSelStatHelper::GetValue_FromCmdStr("2"), aoutOutput_2);
    QCOMPARE(TAudioOutputSelStatHelper::GetValue_FromCmdStr("3"), aoutNone);
}

void TestHardwareStatus::gpioOutputStat() {
    TGpioOutputStat gpio;
    // Six characters are written, but positions 4 and 6 have no stored output behind them and read
    // N even in the initial state.
    QCOMPARE(gpio.GetCmdStr(), QStringLiteral("000N0N"));
    QCOMPARE(gpio.DisplayStr(), QStringLiteral("0,0,0,N,0,N"));

    gpio.GetValue_FromCmdStr("10N0N1");  // position 6 is ignored
    QCOMPARE(gpio.MakeStat_Output_1, gpioMake);
    QCOMPARE(gpio.MakeStat_Output_2, gpioBreak);
    QCOMPARE(gpio.MakeStat_Output_3, gpioUseDisable);
    QCOMPARE(gpio.MakeStat_Output_5, gpioUseDisable);
    // Position 4 was given 0 and position 6 was given 1, yet both come back as N.
    QCOMPARE(gpio.GetCmdStr(), QStringLiteral("10NNNN"));

    gpio.GetValue_FromCmdStr("1");  // missing positions read as unusable
    QCOMPARE(gpio.GetCmdStr(), QStringLiteral("1NNNNN"));

    // Number 0 addresses all stored outputs at once: 1, 2, 3 and 5 go to 0, including those that
    // were N.
    gpio.SetStat(0, "0");
    QCOMPARE(gpio.GetCmdStr(), QStringLiteral("000N0N"));
    // Other numbers count from 1, matching the position in the command string. 5 and 2 take
    // effect, while 4 and 9 are ignored without an exception, so the result is 010N1N.
    gpio.SetStat(5, "1");
    gpio.SetStat(2, "1");
    gpio.SetStat(4, "1");  // not a stored output
    gpio.SetStat(9, "1");
    QCOMPARE(gpio.GetCmdStr(), QStringLiteral("010N1N"));
    gpio.Init();
    QCOMPARE(gpio.GetCmdStr(), QStringLiteral("000N0N"));
}

void TestHardwareStatus::hdmiOutputStat() {
    THdmiOutputStat hdmi;
    // The first character is the input source and the second the blackout flag.
    hdmi.GetValue_FromCmdStr("31");
    QCOMPARE(hdmi.HdmiInputSourceNum, hinSource_3);
    QCOMPARE(hdmi.Blackout, true);

    hdmi.GetValue_FromCmdStr("X0");  // source falls back to none
    QCOMPARE(hdmi.HdmiInputSourceNum, hinNone);
    QCOMPARE(hdmi.Blackout, false);

    hdmi.Blackout = true;
    // The source digit is present but the blackout digit is missing, so the call throws halfway
    // and Blackout keeps the true set above.
    QVERIFY_THROWS_EXCEPTION(EConvertError, hdmi.GetValue_FromCmdStr("4"));
    QCOMPARE(hdmi.HdmiInputSourceNum, hinSource_4);  // stored before the error
    QCOMPARE(hdmi.Blackout, true);

    hdmi.GetValue_FromCmdStr("70");  // out of the enumeration: kept as the number
    // Code that switches on HdmiInputSourceNum can therefore meet a value that has no enumerator.
    QCOMPARE(int(hdmi.HdmiInputSourceNum), 7);
}

void TestHardwareStatus::pipStat_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("view");
    QTest::addColumn<int>("division");
    // Holds Size, PositionX and PositionY in that order; pipStat builds its list the same way.
    QTest::addColumn<QList<int>>("sizePos");

    // Starting from a state that differs from the defaults in every field.
    const QList<int> start{50, 100, 200};
    // 2 is the source and 1 the view flag. Division view, size and position are not part of this
    // command and keep their starting values.
    QTest::newRow("PIP") << QString::fromUtf16(kCmdFmt_RunPiP) << "21" << int(pmStandard) << 2
                         << true << int(dsSubLeft) << start;
    // An unreadable view flag becomes false; it neither throws nor keeps the starting true.
    QTest::newRow("PIP bad view") << QString::fromUtf16(kCmdFmt_RunPiP) << "2X" << int(pmStandard)
                                  << 2 << false << int(dsSubLeft) << start;
    // The digits split as 30, 1234 and 0567: two for the size, then four for each coordinate. The
    // source is not in this command and stays 1.
    QTest::newRow("PDS") << QString::fromUtf16(kCmdFmt_RunPDS) << "3012340567" << int(pmDivision)
                         << 1 << true << int(dsSubLeft) << QList<int>{30, 1234, 567};
    // 2A is no number, so the size becomes 25, not the starting 50. The coordinates after it are
    // still read.
    QTest::newRow("PDS fallbacks")
        << QString::fromUtf16(kCmdFmt_RunPDS) << "2A19201080" << int(pmDivision) << 1 << true
        << int(dsSubLeft) << QList<int>{25, 1920, 1080};
    // Missing coordinates become 1920 and 1080, not the starting 100 and 200.
    QTest::newRow("PDS short") << QString::fromUtf16(kCmdFmt_RunPDS) << "40" << int(pmDivision) << 1
                               << true << int(dsSubLeft) << QList<int>{40, 1920, 1080};
    // 2 is the source, the middle 1 selects the split and the final 2 puts it on the left; a final
    // 1 means right, as in the next row.
    QTest::newRow("SSC split left") << QString::fromUtf16(kCmdFmt_RunSSC) << "212"
                                    << int(pmDivision) << 2 << true << int(dsSubLeft) << start;
    QTest::newRow("SSC split right") << QString::fromUtf16(kCmdFmt_RunSSC) << "411"
                                     << int(pmDivision) << 4 << true << int(dsSubRight) << start;
    // N in the middle selects the standard mode and clears the division view.
    QTest::newRow("SSC standard") << QString::fromUtf16(kCmdFmt_RunSSC) << "2N0" << int(pmStandard)
                                  << 2 << true << int(dsNone) << start;
    // A middle 0 gives dsNone whatever side the last digit names, and the mode stays pmDivision.
    QTest::newRow("SSC split off") << QString::fromUtf16(kCmdFmt_RunSSC) << "302" << int(pmDivision)
                                   << 3 << true << int(dsNone) << start;
    // A format that is not recognised changes nothing, so the expected values are the starting
    // state.
    QTest::newRow("other type") << "@RUN =HOP:%d %d%d"
                                << "212" << int(pmDivision) << 1 << true << int(dsSubLeft) << start;
}

void TestHardwareStatus::pipStat() {
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(int, mode);
    QFETCH(int, source);
    QFETCH(bool, view);
    QFETCH(int, division);
    QFETCH(QList<int>, sizePos);

    TPiPStat pip;
    // The rows rely on exactly these starting values, so change them together with the
    // expectations in pipStat_data.
    pip.Mode = pmDivision;
    pip.SubSource = hinSource_1;
    pip.Standard_View = true;
    pip.Division_View = dsSubLeft;
    pip.Size = 50;
    pip.PositionX = 100;
    pip.PositionY = 200;

    pip.GetValue_FromCmdStr(type, value);
    QCOMPARE(int(pip.Mode), mode);
    QCOMPARE(int(pip.SubSource), source);
    QCOMPARE(pip.Standard_View, view);
    QCOMPARE(int(pip.Division_View), division);
    // The extra parentheses stop the macro from splitting the braced list at its commas.
    QCOMPARE((QList<int>{pip.Size, pip.PositionX, pip.PositionY}), sizePos);
}

void TestHardwareStatus::volumes() {
    TVolume_InputSource vli;
    // Five volumes of three digits and one mute digit make sixteen characters: 010, 020, 030, 040,
    // 050 and 1.
    vli.GetValue_FromCmdStr("0100200300400501");
    QCOMPARE(vli.DisplayStr(), QStringLiteral("10,20,30,40,50（ミュート＝ON）"));

    // Fifteen characters: all volumes stored, then the missing mute digit
    // ends the decoding.
    vli.Mute = true;
    QVERIFY_THROWS_EXCEPTION(EConvertError, vli.GetValue_FromCmdStr("001002003004005"));
    QCOMPARE(vli.DisplayStr(), QStringLiteral("1,2,3,4,5（ミュート＝ON）"));

    // A bad third volume: the first two are stored, the rest keep their values.
    QVERIFY_THROWS_EXCEPTION(EConvertError, vli.GetValue_FromCmdStr("0090080X70060050"));
    // The third field is 0X7. 9 and 8 are already stored by then, while 3, 4, 5 and the mute flag
    // remain from the call before.
    QCOMPARE(vli.DisplayStr(), QStringLiteral("9,8,3,4,5（ミュート＝ON）"));

    TVolume_Mute mic;
    QCOMPARE(mic.DisplayStr(), QStringLiteral("0（ミュート＝OFF）"));
    mic.GetValue_FromCmdStr("0701");
    QCOMPARE(mic.Vol, 70);
    QCOMPARE(mic.Mute, true);
    // The three digits fill the volume, then the missing mute digit throws, so Vol is new and Mute
    // is old.
    QVERIFY_THROWS_EXCEPTION(EConvertError, mic.GetValue_FromCmdStr("100"));
    QCOMPARE(mic.Vol, 100);
    QCOMPARE(mic.Mute, true);
    // Here the volume itself cannot be read, so nothing is stored.
    QVERIFY_THROWS_EXCEPTION(EConvertError, mic.GetValue_FromCmdStr("A000"));
    QCOMPARE(mic.Vol, 100);
}

void TestHardwareStatus::initialState() {
    THardwareStatus status;
    QCOMPARE(status.RunMode(), rmNone);
    QCOMPARE(status.PowerStat(), psNone);
    QCOMPARE(status.PjPowerStatList()[0], pjpsDisable);
    QCOMPARE(status.PjPowerStatList()[1], pjpsDisable);
    QCOMPARE(status.PiPStatList()[1].PositionX, 1920);

    // One value in each of six parts is moved off its default, so that Init has something to undo
    // in each of them.
    status.SetRunMode(rmPjConfig);
    status.PjPowerStatList()[1] = pjpsRunning;
    status.HdmiOutputStatList()[0].Blackout = true;
    status.PiPStatList()[1].Size = 60;
    status.Volume_Mic().Vol = 5;
    status.GpioOutpoutStat().SetStat(0, "1");
    status.Init();
    QCOMPARE(status.RunMode(), rmNone);
    QCOMPARE(status.PjPowerStatList()[1], pjpsDisable);
    QCOMPARE(status.HdmiOutputStatList()[0].Blackout, false);
    QCOMPARE(status.PiPStatList()[1].Size, 25);
    QCOMPARE(status.Volume_Mic().Vol, 0);
    QCOMPARE(status.GpioOutpoutStat().GetCmdStr(), QStringLiteral("000N0N"));

    TCslBoxStatus csl;
    QCOMPARE(csl.BatteryLevel(), 0);
    QCOMPARE(csl.DswStat().GetCmdStr(), QStringLiteral("00000000"));
}

// Runs under a QCoreApplication, so no display is needed. The .moc include must follow because the
// Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestHardwareStatus)
#include "tst_hardwarestatus.moc"
