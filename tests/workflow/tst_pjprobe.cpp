// Whole runs of the probe against the projector stand-in on a pseudo-terminal,
// through the real direct link and port code.
#include "CL_CmdStr.h"
#include "CL_cls_PjSettings.h"
#include "DefaultSettingsFile.h"
#include "ProjectorSimulator.h"
#include "SimLine.h"
#include "SimPtyEndpoint.h"
#include "dm_IF_Pj.h"
#include "wf_Messages.h"
#include "wf_PjProbe.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "ProbeSettings.h"

namespace {

QStringList MatchedNames(const TPjProbe& a_Probe) {
    QStringList names;
    for (const int row : a_Probe.MatchedRows()) {
        names << a_Probe.Rows()[row].PjSettingName;
    }
    return names;
}

// Records what the run shows.
class TRecordingHost : public TPjProbeHost {
  public:
    QList<int> Shown;

    void DoProcess_ShowProbeProgress(int, int, int) override {}
    void DoProcess_ShowProbeRow(int a_Row, const TPjProbeRow&) override { Shown << a_Row; }
};

// A projector on a pty, and the program's direct link to it.
struct TProjectorLine {
    QTemporaryDir Dir;
    std::unique_ptr<TProjectorSimulator> Sim;
    TSimPtyEndpoint Pty;
    Tmod_IF_Pj Link;
    TRecordingHost Host;
    TPjProbe Probe{Link, Host};
    QStringList Log;

    // Plays a_Setting; false (with a failed check) when it cannot.
    bool Start(const TPjSettings& a_Setting) {
        TSimProjector projector;
        QString error;
        if (!SimProjectorFromSetting(a_Setting, projector, error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        Sim = std::make_unique<TProjectorSimulator>(projector);
        Pty.AttachSimulator(Sim.get());
        Link.SetLogWriter([this](const QString& a_Text) { Log << a_Text; });
        return Pty.Start(Dir.filePath(QStringLiteral("projector")));
    }
    TPjProbe::TResult Run(const TPjSettingsList& a_List) {
        return Probe.DoProcess_Probe(Pty.PortPath(), Pointers(a_List));
    }
};

}  // namespace

class TestPjProbe : public QObject {
    Q_OBJECT
  private slots:
    void eachResultKind_data();
    void eachResultKind();
    void eachPresetNamesItself_data();
    void eachPresetNamesItself();
    void eachRowJudgedWithinItsOwnWait();
    void lateAnswerNamesItsOwnSetting_data();
    void lateAnswerNamesItsOwnSetting();
    void quietWaitLetsTheNextSendGoAtOnce();
    void cancelStopsAtOnce();
    void portThatWillNotOpen();
    void lostPortEndsTheRun();
};

void TestPjProbe::eachResultKind_data() {
    QTest::addColumn<int>("kind");  // how the projector or the setting is off
    QTest::addColumn<TPjProbeOutcome>("outcome");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("sent");
    enum { kWell, kRunning, kWrongByte, kSilent, kWrongSpeed, kNoRequest, kWildcard };
    const QByteArray standby = Bytes(kEpsonStandby);
    const QByteArray request = Bytes(kEpsonRequest);
    QTest::newRow("match, standby")
        << int(kWell) << TPjProbeOutcome::MatchStandby << standby << request;
    QTest::newRow("match, running")
        << int(kRunning) << TPjProbeOutcome::MatchRunning << Bytes(kEpsonRunning) << request;
    QTest::newRow("one wrong byte") << int(kWrongByte) << TPjProbeOutcome::Mismatch
                                    << Bytes("50,57,52,3D,30,30,0D,C5") << request;
    QTest::newRow("silent") << int(kSilent) << TPjProbeOutcome::NoAnswer << QByteArray() << request;
    // Read at 38400 what went out at 9600: the stand-in heard the request
    // anyway, the answer is garbage.
    QTest::newRow("wrong speed") << int(kWrongSpeed) << TPjProbeOutcome::Mismatch
                                 << BytesAtLineSpeed(standby, 9600, 38400, TSimParity::None)
                                 << request;
    QTest::newRow("no request: skipped, nothing sent")
        << int(kNoRequest) << TPjProbeOutcome::NoRequest << QByteArray() << QByteArray();
    // The stand-in fills "**" with 00; the setting's own "**" takes it.
    QTest::newRow("wildcard") << int(kWildcard) << TPjProbeOutcome::MatchStandby
                              << QByteArray("\x02\x00\x30\x03", 4) << Bytes("02,51,03");
}

void TestPjProbe::eachResultKind() {
    QFETCH(int, kind);
    QFETCH(TPjProbeOutcome, outcome);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, sent);
    enum { kWell, kRunning, kWrongByte, kSilent, kWrongSpeed, kNoRequest, kWildcard };
    const auto wildcard = [] {
        return Setting(QStringLiteral("W"), 9, br19200, QStringLiteral("02,51,03"),
                       QStringLiteral("02,**,30,03"), QStringLiteral("02,**,31,03"));
    };
    TProjectorLine line;
    QVERIFY(line.Start(kind == kWildcard ? *wildcard() : *Epson(QStringLiteral("EPSON"))));
    TSimProjectorFaults faults;
    faults.WrongByte = kind == kWrongByte;
    faults.Silent = kind == kSilent;
    line.Sim->SetFaults(faults);
    line.Sim->SetRunning(kind == kRunning);

    TPjSettingsList list;
    list.Add(kind == kWildcard     ? wildcard()
             : kind == kWrongSpeed ? Epson(QStringLiteral("EPSON"), br38400)
                                   : Epson(QStringLiteral("EPSON")));
    if (kind == kNoRequest) {
        list.Items(0)->CmdList().PowerStatusRequest.clear();
    }
    QCOMPARE(line.Run(list), TPjProbe::TResult::Done);
    const TPjProbeRow& row = line.Probe.Rows().at(0);
    QCOMPARE(row.Outcome, outcome);
    QCOMPARE(row.Answer, answer);
    QCOMPARE(row.AnswerMSec >= 0, !answer.isEmpty());
    QCOMPARE(line.Host.Shown, QList<int>{0});
    QCOMPARE(line.Sim->ReceivedRaw(), sent);
    QVERIFY(!line.Link.IsPortOpen());
    if (!sent.isEmpty()) {
        // Logged as the direct test logs: what went out, then what came.
        QVERIFY(line.Log.contains(HexLogLine(QStringLiteral("送-> "), sent)));
        QCOMPARE(line.Log.contains(HexLogLine(QStringLiteral("->受 "), answer)), !answer.isEmpty());
    }
}

void TestPjProbe::eachPresetNamesItself_data() {
    QTest::addColumn<QString>("preset");
    for (const char* name : {"Sony", "EPSON", "RICOH", "NEC", "Panasonic"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestPjProbe::eachPresetNamesItself() {
    QFETCH(QString, preset);
    constexpr int kDelayMSec = 40;
    TPjSettingsList list;
    BuildPresetList(list);
    // A user copy of EPSON shares its line and bytes: it goes out once and
    // matches with it.
    std::unique_ptr<TPjSettings> copy;
    list.GetItem(QStringLiteral("EPSON"))->Clone(copy);
    copy->SetPjSettingName(QStringLiteral("EPSON copy"));
    copy->SetPjSettingId(6);
    copy->SetPjSettingType(pjtUser);
    list.Add(std::move(copy));
    // The silent ones cost their wait each; 1 s rather than 2 keeps it short.
    for (int i = 0; i < list.Count(); ++i) {
        list.Items(i)->CmdSettings().SetCmdReceiveTimeout(1);
    }
    TProjectorLine line;
    QVERIFY(line.Start(*list.GetItem(preset)));
    TSimProjectorFaults faults;
    faults.AnswerDelayMSec = kDelayMSec;
    line.Sim->SetFaults(faults);

    QCOMPARE(line.Run(list), TPjProbe::TResult::Done);
    const QStringList expected = preset == QLatin1String("EPSON")
                                     ? QStringList{preset, QStringLiteral("EPSON copy")}
                                     : QStringList{preset};
    QCOMPARE(MatchedNames(line.Probe), expected);
    for (const TPjProbeRow& row : line.Probe.Rows()) {
        if (row.IsMatch()) {
            QCOMPARE(row.Outcome, TPjProbeOutcome::MatchStandby);
            // From the send, at least the delay; within the row's wait (the
            // benchmark measures it closely).
            QVERIFY2(row.AnswerMSec >= kDelayMSec - 1 && row.AnswerMSec < row.WaitMSec,
                     qPrintable(QString::number(row.AnswerMSec)));
        } else {
            QCOMPARE(row.Outcome, TPjProbeOutcome::NoAnswer);
        }
    }
    // Every request once, in the library's order, and nothing else: no power
    // command ever went out.
    QByteArray requests;
    for (int i = 0; i < 5; ++i) {
        requests += Bytes(list.Items(i)->CmdList().PowerStatusRequest);
    }
    QCOMPARE(line.Sim->ReceivedRaw(), requests);
    QVERIFY(!line.Sim->IsRunning());
    QCOMPARE(line.Host.Shown.size(), list.Count());
}

void TestPjProbe::eachRowJudgedWithinItsOwnWait() {
    // One send for two settings; the answer comes after 1.3 s: too late for
    // the 1 s time-out, in time for the 3 s wait of the other.
    TPjSettingsList list;
    list.Add(Epson(QStringLiteral("1 s"), br9600, 1));
    list.Add(Epson(QStringLiteral("10 s"), br9600, 10));
    TProjectorLine line;
    QVERIFY(line.Start(*list.Items(0)));
    TSimProjectorFaults faults;
    faults.AnswerDelayMSec = 1300;
    line.Sim->SetFaults(faults);
    QCOMPARE(line.Run(list), TPjProbe::TResult::Done);
    const TPjProbeRow& quick = line.Probe.Rows()[0];
    const TPjProbeRow& patient = line.Probe.Rows()[1];
    // Too late for the 1 s: said so, with a time-out that would have waited.
    QCOMPARE(quick.Outcome, TPjProbeOutcome::LateAnswer);
    QVERIFY2(quick.AnswerMSec >= 1299, qPrintable(QString::number(quick.AnswerMSec)));
    QCOMPARE(quick.SuggestedTimeout, SuggestedReceiveTimeout(1, quick.AnswerMSec));
    QVERIFY(!quick.IsMatch());
    QCOMPARE(patient.Outcome, TPjProbeOutcome::MatchStandby);
    QCOMPARE(patient.WaitMSec, kProbeWaitCapMSec);
    QVERIFY2(patient.AnswerMSec >= 1299 && patient.AnswerMSec < kProbeWaitCapMSec,
             qPrintable(QString::number(patient.AnswerMSec)));
    QCOMPARE(patient.SuggestedTimeout, 10);
    QCOMPARE(line.Sim->ReceivedRaw(), Bytes(kEpsonRequest));
}

void TestPjProbe::lateAnswerNamesItsOwnSetting_data() {
    QTest::addColumn<int>("delayMSec");
    QTest::addColumn<int>("nextSends");  // of the next setting's request
    // EPSON waits 1 s. Soon after its wait: heard while the line must go
    // quiet before the next send. Later: it lands in the next setting's wait,
    // whose match is then sent again to make sure, and is not confirmed.
    QTest::newRow("before the line is quiet") << 1200 << 1;
    QTest::newRow("in the next setting's wait") << 1000 + kProbeQuietBeforeSendMSec + 300 << 2;
}

void TestPjProbe::lateAnswerNamesItsOwnSetting() {
    // The next setting's request is one the projector ignores, but its
    // notifications are EPSON's: EPSON's late answer must not make it a match.
    QFETCH(int, delayMSec);
    QFETCH(int, nextSends);
    TPjSettingsList list;
    list.Add(Epson(QStringLiteral("EPSON")));
    list.Add(Setting(QStringLiteral("ignored request"), 21, br9600,
                     QStringLiteral("50,57,52,21,0D"), kEpsonStandby, kEpsonRunning));
    TProjectorLine line;
    QVERIFY(line.Start(*list.Items(0)));
    TSimProjectorFaults faults;
    faults.AnswerDelayMSec = delayMSec;
    line.Sim->SetFaults(faults);
    QCOMPARE(line.Run(list), TPjProbe::TResult::Done);
    const TPjProbeRow& epson = line.Probe.Rows()[0];
    const TPjProbeRow& other = line.Probe.Rows()[1];
    QCOMPARE(line.Probe.MatchedRows(), QList<int>());
    QCOMPARE(other.Outcome, TPjProbeOutcome::NoAnswer);
    QCOMPARE(epson.Outcome, TPjProbeOutcome::LateAnswer);
    QCOMPARE(ProbeOutcomeText(epson.Outcome), QStringLiteral("応答が遅れました"));
    // Measured from EPSON's own send, at least the delay.
    QVERIFY2(epson.AnswerMSec >= delayMSec - 1, qPrintable(QString::number(epson.AnswerMSec)));
    QCOMPARE(epson.SuggestedTimeout, SuggestedReceiveTimeout(1, epson.AnswerMSec));
    QVERIFY(epson.SuggestedTimeout > 1);
    QCOMPARE(line.Sim->ReceivedRaw().count("PWR!\r"), nextSends);
    QCOMPARE(line.Log
                 .filter(QStringLiteral("自動判定: EPSON → 応答が遅れました（%1 ms）。コマンド受信"
                                        "タイムアウトを %2 秒以上にしてください")
                             .arg(epson.AnswerMSec)
                             .arg(epson.SuggestedTimeout))
                 .size(),
             1);
}

void TestPjProbe::quietWaitLetsTheNextSendGoAtOnce() {
    // EPSON's wait of 1 s is quiet throughout, so its last half second counts
    // as the quiet spell before the next send, which goes out at once. The
    // next setting speaks another protocol (RICOH's notifications) and its
    // request is one the projector ignores: EPSON's answer, 400 ms after its
    // wait, comes during the next setting's wait and is EPSON's late answer,
    // not the next setting's.
    constexpr int kDelayMSec = 1400;
    TPjSettingsList list;
    list.Add(Epson(QStringLiteral("EPSON")));
    list.Add(Setting(QStringLiteral("other protocol"), 21, br9600, QStringLiteral("50,57,52,21,0D"),
                     QStringLiteral("3D,53,50,53,3A,30,0D"),
                     QStringLiteral("3D,53,50,53,3A,35,0D")));
    TProjectorLine line;
    QVERIFY(line.Start(*list.Items(0)));
    TSimProjectorFaults faults;
    faults.AnswerDelayMSec = kDelayMSec;
    line.Sim->SetFaults(faults);
    // What the projector had heard when its answer went out.
    QByteArray heardBeforeAnswer;
    QObject::connect(line.Sim.get(), &TProjectorSimulator::AnswerSent, line.Sim.get(),
                     [&] { heardBeforeAnswer = line.Sim->ReceivedRaw(); });
    QCOMPARE(line.Run(list), TPjProbe::TResult::Done);
    QCOMPARE(heardBeforeAnswer, Bytes(kEpsonRequest) + Bytes(QStringLiteral("50,57,52,21,0D")));
    const TPjProbeRow& epson = line.Probe.Rows()[0];
    const TPjProbeRow& other = line.Probe.Rows()[1];
    QCOMPARE(other.Outcome, TPjProbeOutcome::NoAnswer);
    QCOMPARE(other.Answer, QByteArray());
    QCOMPARE(epson.Outcome, TPjProbeOutcome::LateAnswer);
    QCOMPARE(epson.Answer, Bytes(kEpsonStandby));
    // Measured from EPSON's own send.
    QVERIFY2(epson.AnswerMSec >= kDelayMSec - 1, qPrintable(QString::number(epson.AnswerMSec)));
    QCOMPARE(epson.SuggestedTimeout, SuggestedReceiveTimeout(1, epson.AnswerMSec));
    QCOMPARE(line.Sim->ReceivedRaw().count("PWR!\r"), 1);
    QCOMPARE(line.Log.filter(QStringLiteral("自動判定: EPSON → 応答が遅れました")).size(), 1);
    QCOMPARE(line.Log.filter(QStringLiteral("自動判定: other protocol → 応答なし")).size(), 1);
    QCOMPARE(line.Host.Shown.count(0), 2);  // its wait's outcome, then the late answer
}

void TestPjProbe::cancelStopsAtOnce() {
    TPjSettingsList list;
    list.Add(Epson(QStringLiteral("first"), br9600, 3));
    list.Add(Epson(QStringLiteral("second"), br19200, 3));
    TProjectorLine line;
    QVERIFY(line.Start(*list.Items(0)));
    TSimProjectorFaults faults;
    faults.Silent = true;
    line.Sim->SetFaults(faults);
    QElapsedTimer sinceCancel;
    QTimer::singleShot(300, [&] {
        QVERIFY(line.Link.IsPortOpen());
        sinceCancel.start();
        line.Probe.Cancel();
    });
    QCOMPARE(line.Run(list), TPjProbe::TResult::Cancelled);
    // At once, not at the end of the 3 s wait.
    QVERIFY2(sinceCancel.isValid() && sinceCancel.elapsed() < 2000,
             qPrintable(QString::number(sinceCancel.elapsed())));
    QVERIFY(!line.Link.IsPortOpen());
    QVERIFY(!line.Probe.IsRunning());
    for (const TPjProbeRow& row : line.Probe.Rows()) {
        QCOMPARE(row.Outcome, TPjProbeOutcome::Cancelled);
    }
    // Nothing more went out, then or later.
    QTest::qWait(200);
    QCOMPARE(line.Sim->ReceivedRaw(), Bytes(kEpsonRequest));
}

void TestPjProbe::portThatWillNotOpen() {
    TPjSettingsList list;
    list.Add(Epson(QStringLiteral("EPSON")));
    list.Add(Setting(QStringLiteral("no request"), 2, br9600, QString(), QString(), QString()));
    Tmod_IF_Pj link;
    TRecordingHost host;
    TPjProbe probe(link, host);
    QTemporaryDir dir;
    QCOMPARE(probe.DoProcess_Probe(dir.filePath(QStringLiteral("no-such-port")), Pointers(list)),
             TPjProbe::TResult::Failed);
    // Which port, and the system's reason for it.
    QVERIFY2(probe.FailureText().startsWith(kMsg_PjSendFailed +
                                            QStringLiteral("\r\n通信ポート %1 を開けませんでした: ")
                                                .arg(dir.filePath(QStringLiteral("no-such-port")))),
             qPrintable(probe.FailureText()));
    QCOMPARE(host.Shown, QList<int>{1});  // only the skipped one has a result
    QCOMPARE(probe.Rows()[0].Outcome, TPjProbeOutcome::NotProbed);
}

void TestPjProbe::lostPortEndsTheRun() {
    TPjSettingsList list;
    list.Add(Epson(QStringLiteral("EPSON"), br9600, 3));
    TProjectorLine line;
    QVERIFY(line.Start(*list.Items(0)));
    TSimProjectorFaults faults;
    faults.Silent = true;
    line.Sim->SetFaults(faults);
    QTimer::singleShot(200, [&] { line.Pty.HangUp(); });
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(line.Run(list), TPjProbe::TResult::Failed);
    // Not at the end of its 3 s wait.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(line.Probe.FailureText(), kMsg_PjSendFailed);
    QVERIFY(!line.Link.IsPortOpen());
}

QTEST_GUILESS_MAIN(TestPjProbe)
#include "tst_pjprobe.moc"
