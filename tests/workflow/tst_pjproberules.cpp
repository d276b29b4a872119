// The probe's rules on their own: matching, the wait and the suggestion,
// which settings share a send, when an answer is whole, taking a match.
#include "CL_CmdStr.h"
#include "CL_cls_PjSettings.h"
#include "wf_PjProbe.h"

#include <QtTest>

#include <memory>

#include "ProbeSettings.h"

// Checks the probe's decisions as plain function calls, with no link, port or running probe. Qt
// Test runs each data function first and then repeats the test of the same name once per row, so a
// column's name and type must agree with its fetch. The rules build on each other: command text
// becomes a byte pattern, patterns decide how far an answer has come, settings become planned
// rows, and a matched row may raise its setting's receive time-out. Settings are built afresh in
// each test, so the tests share no state and their order does not matter.
class TestPjProbeRules : public QObject {
    Q_OBJECT
  private slots:
    void patternMatching_data();
    void patternMatching();
    void waitAndSuggestionRules_data();
    void waitAndSuggestionRules();
    void planSendsEachRequestOnce();
    void planSkipsRequestsThatAreNoCommand_data();
    void planSkipsRequestsThatAreNoCommand();
    void answerState_data();
    void answerState();
    void takingTheSuggestion_data();
    void takingTheSuggestion();
};

// The two result columns exclude each other: "continues" means the bytes so far fit but the
// pattern needs more, so it is false once the match is whole.
void TestPjProbeRules::patternMatching_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<bool>("continues");
    QTest::newRow("equal") << "50,3D,0D" << QByteArray("P=\r") << true << false;
    QTest::newRow("wildcard takes any byte")
        << "50,**,0D" << QByteArray("P\xFF\r") << true << false;
    QTest::newRow("wildcard takes the asterisk too") << "**" << QByteArray("*") << true << false;
    QTest::newRow("one byte differs") << "50,3D,0D" << QByteArray("P=\n") << false << false;
    QTest::newRow("longer") << "50,3D" << QByteArray("P=\r") << false << false;
    // Two of three positions are filled and fit, the second through the wildcard, so only the
    // closing 0D is awaited.
    QTest::newRow("a start") << "50,**,0D" << QByteArray("P\x01") << false << true;
    QTest::newRow("a wrong start") << "50,3D,0D" << QByteArray("Q") << false << false;
    QTest::newRow("nothing yet") << "50" << QByteArray() << false << true;
    // Empty text still parses, but to a pattern without bytes. Matching it against an empty answer
    // must fail, or silence would count as a match.
    QTest::newRow("no command matches nothing") << "" << QByteArray() << false << false;
}

void TestPjProbeRules::patternMatching() {
    QFETCH(QString, pattern);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, matches);
    QFETCH(bool, continues);
    const std::optional<TCmdPattern> parsed = CmdStrToPattern(pattern);
    // On failure this leaves the test, which keeps the dereferences below from touching an empty
    // optional.
    QVERIFY(parsed.has_value());
    QCOMPARE(CmdPatternMatches(*parsed, bytes), matches);
    QCOMPARE(CmdPatternContinues(*parsed, bytes), continues);
}

// The wait is the stored seconds in milliseconds, capped at 3000; the suggestion is worked out
// from the answer time and is not bound by that cap.
void TestPjProbeRules::waitAndSuggestionRules_data() {
    QTest::addColumn<int>("storedSec");
    QTest::addColumn<int>("answerMSec");
    QTest::addColumn<int>("waitMSec");
    QTest::addColumn<int>("suggestedSec");
    // Twice the answer time plus half a second, rounded up; never lower.
    QTest::newRow("a quick answer keeps the stored") << 2 << 20 << 2000 << 2;
    // 2 x 750 + 500 = 2000 ms, exactly 2 s, so nothing is rounded up.
    QTest::newRow("just fits in 2 s") << 2 << 750 << 2000 << 2;
    // 2 x 751 + 500 = 2002 ms, which rounds up to 3 s.
    QTest::newRow("a millisecond more needs 3 s") << 1 << 751 << 1000 << 3;
    // 2 x 1800 + 500 = 4100 ms, so 5 s. With 10 s stored, the next row keeps the 10.
    QTest::newRow("a slow answer") << 2 << 1800 << 2000 << 5;
    QTest::newRow("never below the stored") << 10 << 1800 << 3000 << 10;
    QTest::newRow("the wait is capped") << 99 << 2900 << 3000 << 99;
    // 2 x 60000 + 500 = 120500 ms would be 121 s; the upper limit of 99 applies.
    QTest::newRow("at most 99") << 5 << 60000 << 3000 << 99;
}

void TestPjProbeRules::waitAndSuggestionRules() {
    QFETCH(int, storedSec);
    QFETCH(int, answerMSec);
    QFETCH(int, waitMSec);
    QFETCH(int, suggestedSec);
    QCOMPARE(ProbeWaitMSec(storedSec), waitMSec);
    QCOMPARE(SuggestedReceiveTimeout(storedSec, answerMSec), suggestedSec);
}

// SendRow holds the index of the row whose send serves this one: its own index if it sends itself,
// an earlier one if it shares, -1 if it is skipped.
void TestPjProbeRules::planSendsEachRequestOnce() {
    TPjSettingsList list;
    list.Add(Epson(QStringLiteral("EPSON")));
    list.Add(
        Setting(QStringLiteral("no request"), 2, br9600, QString(), kEpsonStandby, kEpsonRunning));
    // Same line and request, other notifications: one send, judged twice.
    list.Add(Setting(QStringLiteral("twin"), 3, br9600, kEpsonRequest,
                     QStringLiteral("50,57,52,3D,**,**,0D,3A"), QString()));
    list.Add(Epson(QStringLiteral("at 38400"), br38400));
    // The request is good and equals EPSON's, but one unreadable notification is enough to skip
    // the row, so it does not join row 0's send.
    list.Add(Setting(QStringLiteral("hand-edited"), 5, br9600, kEpsonRequest, QStringLiteral("5G"),
                     kEpsonRunning));
    list.Add(Epson(QStringLiteral("even parity")));
    // The index follows from the order of the Add calls; a setting inserted further up shifts it,
    // along with the expected values below.
    list.Items(5)->ComPortSettings().SetParity(prEven);
    list.Add(Epson(QStringLiteral("RTS/CTS")));
    list.Items(6)->ComPortSettings().SetFlowControl(fcHardware);
    list.Add(Setting(QStringLiteral("other request"), 8, br9600, QStringLiteral("50,57,52,3F"),
                     kEpsonStandby, kEpsonRunning));

    const QList<TPjProbeRow> rows = PlanProbe(Pointers(list));
    QCOMPARE(rows.size(), 8);
    QList<int> sendRows;
    QList<TPjProbeOutcome> outcomes;
    for (const TPjProbeRow& row : rows) {
        sendRows << row.SendRow;
        outcomes << row.Outcome;
    }
    // The extra parentheses keep the macro from splitting the braced list at its commas. Rows 3,
    // 5, 6 and 7 each differ from row 0 in one thing, speed, parity, flow control or request, and
    // so send for themselves.
    QCOMPARE(sendRows, (QList<int>{0, -1, 0, 3, -1, 5, 6, 7}));
    QCOMPARE(outcomes[1], TPjProbeOutcome::NoRequest);
    QCOMPARE(outcomes[4], TPjProbeOutcome::BadCommand);
    QCOMPARE(rows[2].Request, Bytes(kEpsonRequest));
    QCOMPARE(rows[0].WaitMSec, 1000);
}

void TestPjProbeRules::planSkipsRequestsThatAreNoCommand_data() {
    // Read leniently, each of these went out as something else.
    QTest::addColumn<QString>("request");
    QTest::newRow("one digit") << "D";
    QTest::newRow("three digits") << "00D";
    QTest::newRow("three digits, not zero") << "10D";
    QTest::newRow("hex prefix") << "0x0D";
    QTest::newRow("leading space") << " 0D";
    QTest::newRow("sixteen digits") << "FFFFFFFFFFFFFF0D";
    QTest::newRow("five bytes without commas") << "5057523F0D";
    // Each value is a proper byte by itself; it is their number that gets the request refused.
    QTest::newRow("40 values") << QStringList(40, "0D").join(u',');
}

// Both notifications are valid here, so the outcome can only come from the request.
void TestPjProbeRules::planSkipsRequestsThatAreNoCommand() {
    QFETCH(QString, request);
    TPjSettingsList list;
    list.Add(
        Setting(QStringLiteral("hand-edited"), 1, br9600, request, kEpsonStandby, kEpsonRunning));
    const QList<TPjProbeRow> rows = PlanProbe(Pointers(list));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].Outcome, TPjProbeOutcome::BadCommand);
    QCOMPARE(rows[0].SendRow, -1);
    QCOMPARE(ProbeOutcomeText(rows[0].Outcome), QStringLiteral("スキップ（コマンドが不正）"));
}

void TestPjProbeRules::answerState_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QStringList>("notifications");
    QTest::addColumn<TProbeAnswerState>("state");
    const QStringList epson{kEpsonStandby, kEpsonRunning};
    QTest::newRow("nothing") << QByteArray() << false << epson << TProbeAnswerState::Waiting;
    QTest::newRow("the start of one")
        << QByteArray("PWR=0") << false << epson << TProbeAnswerState::Waiting;
    QTest::newRow("a whole one") << QByteArray("PWR=01\r:") << false << epson
                                 << TProbeAnswerState::Complete;
    // The last byte fits neither notification, so waiting for a particular ending is pointless.
    QTest::newRow("nothing it can become")
        << QByteArray("PWR=02") << false << epson << TProbeAnswerState::Settling;
    // The two bytes already match the first pattern but are also a start of the second, so the
    // answer is not yet called complete.
    QTest::newRow("a whole one that may grow into another")
        << QByteArray("\x02\x30") << false << QStringList{"02,30", "02,30,31"}
        << TProbeAnswerState::Settling;
    // Uncut, these bytes would be the start of a notification and give Waiting; the cut flag
    // overrides that.
    QTest::newRow("more than is kept")
        << QByteArray("PWR") << true << epson << TProbeAnswerState::Settling;
}

void TestPjProbeRules::answerState() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, cut);
    QFETCH(QStringList, notifications);
    QFETCH(TProbeAnswerState, state);
    QList<TCmdPattern> patterns;
    for (const QString& text : notifications) {
        // value() throws on text that does not parse, so the rows must hold well-formed
        // notifications.
        patterns << CmdStrToPattern(text).value();
    }
    QCOMPARE(ProbeAnswerState(answer, cut, patterns), state);
}

void TestPjProbeRules::takingTheSuggestion_data() {
    QTest::addColumn<bool>("preset");
    QTest::addColumn<int>("answerMSec");
    QTest::addColumn<TProbeTimeoutTake>("take");
    QTest::addColumn<int>("timeoutAfter");
    QTest::addColumn<QString>("note");
    // 2 x 30 + 500 = 560 ms would need only 1 s, so the stored 2 s stays.
    QTest::newRow("quick answer") << false << 30 << TProbeTimeoutTake::Unchanged << 2
                                  << "コマンド受信タイムアウトは 2 秒のままです。";
    QTest::newRow("slow answer, user setting")
        << false << 1800 << TProbeTimeoutTake::Raised << 5
        << "コマンド受信タイムアウトを 2 秒から 5 秒にします。";
    // A preset is never changed, but the note still names the 5 s worked out from the answer.
    QTest::newRow("slow answer, preset")
        << true << 1800 << TProbeTimeoutTake::PresetKept << 2
        << "プリセットのため、コマンド受信タイムアウトは 2 秒のままです（推奨 5 秒）。";
}

void TestPjProbeRules::takingTheSuggestion() {
    QFETCH(bool, preset);
    QFETCH(int, answerMSec);
    QFETCH(TProbeTimeoutTake, take);
    QFETCH(int, timeoutAfter);
    QFETCH(QString, note);
    std::unique_ptr<TPjSettings> setting = Epson(QStringLiteral("EPSON"), br9600, 2);
    // Must come before planning: the note is worded from the row alone, yet differs for a preset,
    // so the row has to pick up the type here.
    setting->SetPjSettingType(preset ? pjtPreset : pjtUser);
    TPjProbeRow row = PlanProbe({setting.get()}).first();
    // Outcome, answer time and suggestion are filled in by hand, standing for what a run would
    // have found.
    row.Outcome = TPjProbeOutcome::MatchStandby;
    row.AnswerMSec = answerMSec;
    row.SuggestedTimeout = SuggestedReceiveTimeout(row.CmdReceiveTimeout, answerMSec);
    QCOMPARE(ProbeTakeNote(row), note);
    QCOMPARE(TakeSuggestedTimeout(*setting, row), take);
    QCOMPARE(setting->CmdSettings().CmdReceiveTimeout(), timeoutAfter);
    // Only a match is taken.
    row.Outcome = TPjProbeOutcome::Mismatch;
    // For the preset the same call gave PresetKept a moment ago; only the outcome has changed
    // since, so it is checked before the setting's type.
    QCOMPARE(TakeSuggestedTimeout(*setting, row), TProbeTimeoutTake::Unchanged);
}

QTEST_GUILESS_MAIN(TestPjProbeRules)
#include "tst_pjproberules.moc"
