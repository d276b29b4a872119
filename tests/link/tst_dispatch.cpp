// Frame extraction and answer dispatch of the device link, driven directly:
// bytes are appended and ticks run by hand, so the order is deterministic.
#include "CL_cls_HardwareStatus.h"
#include "CL_cls_PjSettings.h"
#include "dm_IF_ForHardware.h"

#include <QTemporaryDir>
#include <QtTest>

#include <new>
#include <stdexcept>

namespace {

// Wraps content in the ESC and CR that delimit a frame on the wire, so an 11-character content
// such as "@RUN =PWR 1" makes 13 bytes; the receive cap test relies on that size. The content must
// hold no CR, because the first CR after the opening ESC ends the frame. An ESC within it is
// allowed.
QByteArray Frame(const QByteArray& a_Content) {
    return '\x1b' + a_Content + '\r';
}

// Matched as a substring of the log lines, so the link may add text around it, but the wording
// itself has to stay the same as the link's.
const QString kDropLine = QStringLiteral("受信フレームが長すぎるため破棄しました");

// Throws the named kind of exception: a standard one, out of memory, or
// something that is no std::exception at all.
[[noreturn]] void Throw(const QString& a_Kind) {
    if (a_Kind == u"bad_alloc") {
        throw std::bad_alloc();
    }
    if (a_Kind == u"int") {
        throw 42;
    }
    // Fallback for every other kind, so a misspelled name in a data row would quietly run as the
    // standard exception case.
    throw std::runtime_error("callback failed");
}

// Every field of the status objects as text, so a test can check that an
// answer changed exactly what it should and nothing else.
QMap<QString, QString> Snapshot(const THardwareStatus& a_Status, const TCslBoxStatus& a_Csl) {
    // The keys are the names used in the "changes" column of runAnswers. A field without an entry
    // here can be altered by a wrong answer without any row noticing, so a new status field needs
    // a key as well.
    QMap<QString, QString> m;
    m["RunMode"] = QString::number(a_Status.RunMode());
    m["PowerStat"] = QString::number(a_Status.PowerStat());
    m["Gpio"] = a_Status.GpioOutpoutStat().GetCmdStr();
    m["Pjp0"] = QString::number(a_Status.PjPowerStatList()[0]);
    m["Pjp1"] = QString::number(a_Status.PjPowerStatList()[1]);
    for (int i = 0; i < 2; ++i) {
        const THdmiOutputStat& hop = a_Status.HdmiOutputStatList()[i];
        // The index is zero-based while the answers count channels from 1: "@RUN =HOP:1 31" shows
        // up as Hop0=3/1, input source 3 with blackout 1.
        m[QStringLiteral("Hop%1").arg(i)] =
            QStringLiteral("%1/%2").arg(int(hop.HdmiInputSourceNum)).arg(int(hop.Blackout));
        const TPiPStat& pip = a_Status.PiPStatList()[i];
        // Mode, sub source, the two views, size, X and Y in that order. "@RUN =PDS:2 3012340567"
        // therefore reads as Pip1=0/0/0/0/30/1234/567: the value splits into 30, 1234 and 0567,
        // and the leading fields keep what they had.
        m[QStringLiteral("Pip%1").arg(i)] = QStringLiteral("%1/%2/%3/%4/%5/%6/%7")
                                                .arg(int(pip.Mode))
                                                .arg(int(pip.SubSource))
                                                .arg(int(pip.Standard_View))
                                                .arg(int(pip.Division_View))
                                                .arg(pip.Size)
                                                .arg(pip.PositionX)
                                                .arg(pip.PositionY);
    }
    m["Aop"] = QString::number(a_Status.AudioOutputSelStat());
    m["Vli"] = a_Status.Volume_InputSource().DisplayStr();
    m["Vlm"] = a_Status.Volume_Mic().DisplayStr();
    m["Battery"] = QString::number(a_Csl.BatteryLevel());
    return m;
}

QMap<QString, QString> ReadTempSnapshot(const TPjSettings& a_Pj) {
    // Counterpart of Snapshot for the settings read back from a port; its keys are those of the
    // "changes" column in pjConfigAnswers. Enumerations are written as their integer values, so
    // the expected rows hold the stored enumerator and not the digit sent in the answer.
    QMap<QString, QString> m;
    m["Type"] = QString::number(a_Pj.PjSettingType());
    m["Id"] = QString::number(a_Pj.PjSettingId());
    m["Name"] = a_Pj.PjSettingName();
    m["Com"] = QStringLiteral("%1/%2/%3")
                   .arg(int(a_Pj.ComPortSettings().Baudrate()))
                   .arg(int(a_Pj.ComPortSettings().Parity()))
                   .arg(int(a_Pj.ComPortSettings().FlowControl()));
    m["Timing"] = QStringLiteral("%1/%2")
                      .arg(a_Pj.CmdSettings().CmdResponseCheckInterval())
                      .arg(a_Pj.CmdSettings().CmdReceiveTimeout());
    m["PON"] = a_Pj.CmdList().PowerOn;
    m["POF"] = a_Pj.CmdList().PowerOff;
    m["PRQ"] = a_Pj.CmdList().PowerStatusRequest;
    m["PNT0"] = a_Pj.CmdList().PowerStatusNotify_Standby;
    m["PNT1"] = a_Pj.CmdList().PowerStatusNotify_Running;
    return m;
}

// "Key=Value;Key=Value" -> expected changes.
QMap<QString, QString> Changes(const QString& a_Text) {
    QMap<QString, QString> m;
    // Empty parts are skipped, so a text ending in ";" can be joined with more pairs and an empty
    // text gives an empty map, which stands for "nothing changes".
    for (const QString& pair : a_Text.split(u';', Qt::SkipEmptyParts)) {
        // Only the first "=" separates, so a value may contain further ones. "POF=" gives the key
        // POF with an empty value, which is a real expectation and differs from leaving the key
        // out.
        const qsizetype eq = pair.indexOf(u'=');
        m[pair.left(eq)] = pair.mid(eq + 1);
    }
    return m;
}

}  // namespace

// Fixture for the link tests. Qt Test calls init() before and cleanup() after each test function
// and each of its data rows, so every row starts with a new link, untouched status objects and
// empty counters. A slot named like a test plus "_data" supplies its rows. Most tests call the
// link's slots directly; those that use QTRY macros let the real timer run.
class TestDispatch : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void openFailureText_data();
    void openFailureText();
    void accessHint_data();
    void accessHint();
    void extraction_data();
    void extraction();
    void timerRunsOnlyWithBytes();
    void burstInOneTick_data();
    void burstInOneTick();
    void receiveCapDropsOldest_data();
    void receiveCapDropsOldest();
    void receptionSurvivesThrowingCallback_data();
    void receptionSurvivesThrowingCallback();
    void unfinishedFrameCap_data();
    void unfinishedFrameCap();
    void flushHandlesQueuedFrames_data();
    void flushHandlesQueuedFrames();
    void runAnswers_data();
    void runAnswers();
    void pjConfigAnswers_data();
    void pjConfigAnswers();
    void ackRules_data();
    void ackRules();
    void controlCharRefused_data();
    void controlCharRefused();
    void bytesAboveAsciiRefused_data();
    void bytesAboveAsciiRefused();
    void cmdStrForSend_data();
    void cmdStrForSend();

  private:
    // The four objects are owned by the fixture and live for one row. The link works on the other
    // three through the pointers handed over in init().
    Tmod_IF_ForHardware* f_Link = nullptr;
    THardwareStatus* f_Status = nullptr;
    TCslBoxStatus* f_Csl = nullptr;
    TPjSettings_ReadTemp* f_ReadTemp = nullptr;
    // Lines written by the link, in order. A received frame appears as "->受 " followed by its
    // content, which lets the tests use the log as the record of what was handled.
    QStringList f_Log;
    // Counts calls of the refresh callback, which tells an answer that was accepted from one that
    // was refused even when neither changed the status.
    int f_Refreshes = 0;
};

// Builds a complete link without opening a serial port. The status objects and both callbacks are
// attached before any byte arrives, since handling a frame writes to the log, the status and the
// refresh counter.
void TestDispatch::init() {
    f_Link = new Tmod_IF_ForHardware;
    f_Status = new THardwareStatus;
    f_Csl = new TCslBoxStatus;
    f_ReadTemp = new TPjSettings_ReadTemp;
    f_Log.clear();
    f_Refreshes = 0;
    f_Link->SetHardwareStatus(f_Status);
    f_Link->SetCslBoxStatus(f_Csl);
    f_Link->SetPjSettings_ReadTemp(f_ReadTemp);
    f_Link->SetLogWriter([this](const QString& a_Line) { f_Log << a_Line; });
    f_Link->SetRunningStatusRefresh([this] { ++f_Refreshes; });
}

// The link is deleted first because it works on the three objects that follow, and its timer may
// still be active when a row failed halfway.
void TestDispatch::cleanup() {
    delete f_Link;
    delete f_Status;
    delete f_Csl;
    delete f_ReadTemp;
}

// Rows may list more ticks than chunks. The extra ones run after the last arrival and show that
// nothing is handled twice, or that the remaining frames come out without new bytes.
void TestDispatch::extraction_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");  // arrivals, each followed by ticks
    QTest::addColumn<QStringList>("perTick");  // frames handled per tick, "|" between, "-" for none
    QTest::addColumn<QString>("rest");         // buffer left at the end

    const QByteArray pwr = Frame("@RUN =PWR 1");
    QTest::newRow("garbage dropped in the same tick")
        << QList<QByteArray>{"xy" + pwr} << QStringList{"@RUN =PWR 1", "-"} << "";
    QTest::newRow("waits for CR") << QList<QByteArray>{"\x1b@RUN =PWR 1", "\r"}
                                  << QStringList{"-", "@RUN =PWR 1"} << "";
    QTest::newRow("frame split three ways") << QList<QByteArray>{"\x1b@RUN", " =PW", "R 0\r"}
                                            << QStringList{"-", "-", "@RUN =PWR 0"} << "";
    // Without an ESC the text is no frame even though it ends in CR. It has to leave the buffer
    // too, which the empty "rest" checks.
    QTest::newRow("no ESC discarded")
        << QList<QByteArray>{"@RUN =PWR 1\r"} << QStringList{"-", "-"} << "";
    // An empty frame is dropped alone; the frame after it survives.
    QTest::newRow("empty frame") << QList<QByteArray>{"\x1b\r" + pwr}
                                 << QStringList{"@RUN =PWR 1", "-"} << "";
    QTest::newRow("two frames one read, one tick")
        << QList<QByteArray>{pwr + Frame("@RUN =AOP 2")}
        << QStringList{"@RUN =PWR 1|@RUN =AOP 2", "-"} << "";
    // Once a frame is open, a second ESC does not restart it; only CR ends it. Restarting would
    // yield "=PWR 1" instead of the whole content.
    QTest::newRow("ESC inside a frame is content")
        << QList<QByteArray>{"\x1b@RUN \x1b=PWR 1\r"} << QStringList{"@RUN \x1b=PWR 1"} << "";
    QTest::newRow("unfinished frame stays") << QList<QByteArray>{pwr + "\x1b@RUN =A"}
                                            << QStringList{"@RUN =PWR 1", "-"} << "\x1b@RUN =A";
    // The CR search resumes where it stopped; a CR that closes one frame and
    // the start of the next in the same read must both be seen.
    QTest::newRow("scan resumes across reads")
        << QList<QByteArray>{"\x1b@RUN", " =PWR 1", "\r\x1b@RUN =AOP", " 2\r\x1b@R"}
        << QStringList{"-", "-", "@RUN =PWR 1", "@RUN =AOP 2", "-"} << "\x1b@R";
    // The first frame takes 28 bytes with its CR at index 27, the second 13 bytes with its CR at
    // index 12. A search position kept from the first frame would lie beyond the end of the second
    // and miss its CR.
    QTest::newRow("long frame then short one, one read")
        << QList<QByteArray>{Frame("@RUN =VLI 0100200300400501") + Frame("@RUN =AOP 2")}
        << QStringList{"@RUN =VLI 0100200300400501|@RUN =AOP 2"} << "";
    // After the second tick "zz" is gone and the open frame has moved to the front of the buffer.
    // A search position that is not adjusted for the removed bytes would no longer fit the text.
    QTest::newRow("scan restarts after garbage")
        << QList<QByteArray>{"\x1b@RUN =PW", "R 1\rzz\x1b@RUN", " =AOP 1\r"}
        << QStringList{"-", "@RUN =PWR 1", "@RUN =AOP 1"} << "";
    QTest::newRow("garbage, empty frames and frames mixed, one read")
        << QList<QByteArray>{"zz" + pwr + "\x1b\r" + "q" + Frame("@RUN =AOP 2") + "\x1b@R"}
        << QStringList{"@RUN =PWR 1|@RUN =AOP 2", "-"} << "\x1b@R";
    // Each byte becomes the one character with the same code. Decoding as UTF-8 would replace
    // these two bytes and lose their values.
    QTest::newRow("high bytes map to Latin-1")
        << QList<QByteArray>{Frame("@RUN =XYZ \xff\x80")}
        << QStringList{QString::fromLatin1("@RUN =XYZ \xff\x80")} << "";
}

void TestDispatch::extraction() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, perTick);
    QFETCH(QString, rest);

    QStringList handled;
    int tick = 0;
    // Runs one tick by hand and records the frames it handled, found as the log lines added since
    // the call began. No event loop runs in this test, so the timer started by the append cannot
    // slip in a tick of its own.
    auto runTick = [&] {
        const qsizetype before = f_Log.size();
        f_Link->tmrRxBuffCheckTimer();
        QStringList frames;
        for (qsizetype i = before; i < f_Log.size(); ++i) {
            // Cuts the four characters of "->受 ", leaving the frame content.
            frames << f_Log[i].mid(4);
        }
        handled << (frames.isEmpty() ? QStringLiteral("-") : frames.join(u'|'));
        ++tick;
    };
    // Arrivals each get one tick, then the remaining ticks run.
    for (const QByteArray& chunk : chunks) {
        f_Link->DoProcess_AppendRxBytes(chunk);
        // A row may give fewer ticks than chunks, in which case the later chunks only fill the
        // buffer.
        if (tick < perTick.size()) {
            runTick();
        }
    }
    while (tick < perTick.size()) {
        runTick();
    }
    QCOMPARE(handled, perTick);
    QCOMPARE(f_Link->RxBuff(), rest);
    // The prefix was cut off unseen above, so this makes sure that each line really was a received
    // frame and no other message.
    for (const QString& line : f_Log) {
        QVERIFY(line.startsWith(QStringLiteral("->受 ")));
    }
}

// Leaves the ticks to the timer itself. The QTRY macros spin the event loop until the condition
// holds or their time-out passes, so the test does not depend on how many ticks the work takes.
void TestDispatch::timerRunsOnlyWithBytes() {
    QVERIFY(!f_Link->IsRxBuffCheckRunning());
    f_Link->DoProcess_AppendRxBytes(Frame("@RUN =PWR 1") + Frame("@RUN =AOP 1") + "\x1b@RU");
    QVERIFY(f_Link->IsRxBuffCheckRunning());
    QTRY_COMPARE(f_Log.size(), 2);
    QCOMPARE(f_Link->LatestReceivedCmd(), QStringLiteral("@RUN =AOP 1"));
    QCOMPARE(f_Status->PowerStat(), psPowerOn);
    // Only an unfinished frame is left: the timer rests until bytes come.
    QTRY_VERIFY(!f_Link->IsRxBuffCheckRunning());
    // Completes the "\x1b@RU" left in the buffer to "@RUN =MOD PJC". This proves both that the
    // resting timer kept the partial frame and that new bytes start it again.
    f_Link->DoProcess_AppendRxBytes("N =MOD PJC\r");
    QTRY_COMPARE(f_Status->RunMode(), rmPjConfig);
    QTRY_VERIFY(!f_Link->IsRxBuffCheckRunning());
    QVERIFY(f_Link->RxBuff().isEmpty());
}

void TestDispatch::burstInOneTick_data() {
    QTest::addColumn<int>("sliceMSec");
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("oneTick");  // whether the first tick takes them all
    // A slice far longer than the burst needs: all of it in one tick.
    QTest::newRow("20000 frames, one slice") << 60000 << 20000 << true;
    QTest::newRow("3 frames, one slice") << 60000 << 3 << true;
    // A used-up slice hands the rest to the next ticks, still in order.
    QTest::newRow("500 frames, no slice") << 0 << 500 << false;
}

void TestDispatch::burstInOneTick() {
    QFETCH(int, sliceMSec);
    QFETCH(int, frames);
    QFETCH(bool, oneTick);
    // The slice is the time one tick may spend on frames. With 60000 ms it cannot reasonably run
    // out during the burst; with 0 it is used up at once, and the rest has to wait for further
    // ticks.
    f_Link->SetRxSliceMSec(sliceMSec);
    QByteArray burst;
    QStringList expected;
    for (int i = 0; i < frames; ++i) {
        // Alternating answers, each changing the status, plus junk between.
        const QByteArray frame = i % 2 == 0 ? "@RUN =AOP 2" : "@RUN =PWR 1";
        const QByteArray last = "@RUN =AOP 1";
        // Garbage goes in front of every seventh frame, beginning with the first. The final frame
        // selects output 1 while the earlier AOP frames select output 2, so the end status shows
        // whether the last one was handled last.
        burst +=
            (i % 7 == 0 ? QByteArray("zz") : QByteArray()) + Frame(i == frames - 1 ? last : frame);
        expected << QStringLiteral("->受 ") + QString::fromLatin1(i == frames - 1 ? last : frame);
    }
    burst += "\x1b@RUN =MO";
    f_Link->DoProcess_AppendRxBytes(burst);

    f_Link->tmrRxBuffCheckTimer();
    // Checks both directions: a row with a long slice must be finished after this tick, and the
    // row without a slice must not be, or the time limit would have no effect.
    QCOMPARE(f_Log.size() == frames, oneTick);
    int ticks = 1;
    // The bound ends the loop if a tick stops making progress, so such an error shows as a failed
    // comparison and not as a hang.
    while (f_Log.size() < frames && ticks < 10 * frames) {
        f_Link->tmrRxBuffCheckTimer();
        ++ticks;
    }
    QCOMPARE(f_Log, expected);
    // One refresh per frame, even if the frame repeats a value already set; calls are not merged
    // within a tick.
    QCOMPARE(f_Refreshes, frames);
    QCOMPARE(f_Link->LatestReceivedCmd(), QStringLiteral("@RUN =AOP 1"));
    QCOMPARE(f_Status->AudioOutputSelStat(), aoutOutput_1);
    QCOMPARE(f_Link->RxBuff(), QStringLiteral("\x1b@RUN =MO"));
    // Only the unfinished frame is left: nothing to tick for.
    QVERIFY(!f_Link->IsRxBuffCheckRunning());
}

void TestDispatch::receiveCapDropsOldest_data() {
    constexpr qsizetype cap = Tmod_IF_ForHardware::kMaxRxBuffChars;
    QTest::addColumn<qsizetype>("frames");  // 13-byte frames fed before any tick
    QTest::addColumn<int>("chunk");         // read size, 0: all in one read
    // The division rounds down, so this is the largest number of whole frames that fits and no
    // byte may be lost.
    QTest::newRow("up to the cap") << cap / 13 << 4096;
    // One frame more exceeds the cap by 1 to 13 bytes, the smallest overflow that whole frames can
    // make. Since 4096 is 315 * 13 + 1, the reads also cut frames at shifting places.
    QTest::newRow("one frame more, 4 KiB reads") << cap / 13 + 1 << 4096;
    QTest::newRow("3 x cap, 4 KiB reads") << 3 * cap / 13 << 4096;
    QTest::newRow("3 x cap, one read") << 3 * cap / 13 << 0;
}

// Fills the buffer past its cap before any tick, then checks three things: the size stays bounded,
// the loss is reported once with the exact byte count, and the frames that survive are the newest
// ones.
void TestDispatch::receiveCapDropsOldest() {
    constexpr qsizetype cap = Tmod_IF_ForHardware::kMaxRxBuffChars;
    QFETCH(qsizetype, frames);
    QFETCH(int, chunk);
    f_Link->SetRxSliceMSec(60000);
    // 13-byte frames numbered so that the survivors can be told apart; the
    // feed ends on a frame boundary.
    QByteArray feed;
    QStringList sent;
    for (int i = 0; i < frames; ++i) {
        // Seven fixed characters and four digits make 11, plus ESC and CR 13: frame 42 is "@RUN
        // =X0042". Padding keeps the length constant, on which the count of survivors below
        // depends.
        const QByteArray content = "@RUN =X" + QByteArray::number(i % 10000).rightJustified(4, '0');
        feed += Frame(content);
        sent << QString::fromLatin1(content);
    }
    const qsizetype fed = feed.size();
    qsizetype peak = 0;
    // With a chunk of 0 the step is the whole feed, so the loop runs once and mid(0, -1) passes
    // everything in one read.
    for (qsizetype at = 0; at<fed; at += chunk> 0 ? chunk : fed) {
        f_Link->DoProcess_AppendRxBytes(feed.mid(at, chunk > 0 ? chunk : -1));
        peak = std::max(peak, f_Link->RxBuffSize());
    }
    QVERIFY(peak <= cap);
    QVERIFY(f_Log.isEmpty());  // nothing logged while the backlog is there
    // Ticks until the buffer is empty; the limit of 100 turns a buffer that does not drain into a
    // failure of the check below.
    for (int i = 0; i < 100 && f_Link->RxBuffSize() > 0; ++i) {
        f_Link->tmrRxBuffCheckTimer();
    }
    QVERIFY(f_Link->RxBuff().isEmpty());

    // Nothing was taken out while feeding, so each byte beyond the cap must have been dropped,
    // whatever the read size was.
    const qsizetype dropped = std::max<qsizetype>(fed - cap, 0);
    const QStringList dropLines = f_Log.filter(QStringLiteral("古い受信データ"));
    if (dropped == 0) {
        QVERIFY(dropLines.isEmpty());
    } else {
        QCOMPARE(dropLines.size(), 1);
        // The space before the number is part of the match. It keeps a total of 100 from being
        // found at the end of 5100.
        QVERIFY2(dropLines[0].contains(QStringLiteral(" %1 バイト").arg(dropped)),
                 qPrintable(dropLines[0]));
    }
    // The newest frames survive whole and in order; a frame cut by the cap is
    // garbage.
    QStringList handled;
    for (const QString& line : std::as_const(f_Log)) {
        if (line.startsWith(QStringLiteral("->受 "))) {
            handled << line.mid(4);
        }
    }
    // The feed ends on a frame boundary, so the kept bytes are whole frames counted from the end,
    // plus perhaps the tail of a cut one. With a cap of 100 and 104 bytes fed, 4 are dropped and
    // 100 / 13 gives 7 frames in 91 bytes; the 9 bytes before them are garbage.
    const qsizetype survivors = std::min<qsizetype>(fed, cap) / 13;
    QCOMPARE(handled, sent.mid(sent.size() - survivors));

    // A later overflow is an episode of its own: one more line.
    f_Log.clear();
    // The bytes hold no ESC, so the tick discards them without logging a frame. The only line left
    // is the one for the 100 bytes over the cap.
    f_Link->DoProcess_AppendRxBytes(QByteArray(cap + 100, 'g'));
    f_Link->tmrRxBuffCheckTimer();
    QCOMPARE(f_Log.size(), 1);
    QVERIFY2(f_Log[0].contains(QStringLiteral(" 100 バイト")), qPrintable(f_Log[0]));
}

void TestDispatch::receptionSurvivesThrowingCallback_data() {
    QTest::addColumn<QString>("thrower");
    QTest::addColumn<QString>("kind");
    // Crosses both callbacks with all three kinds. The int matters because a handler for
    // std::exception alone would let it through.
    for (const char* thrower : {"log writer", "refresh"}) {
        for (const char* kind : {"runtime_error", "bad_alloc", "int"}) {
            QTest::addRow("%s, %s", thrower, kind) << thrower << kind;
        }
    }
}

// An exception from a callback must cost at most the frame being handled: the frame queued behind
// it, the timer and later arrivals have to keep working.
void TestDispatch::receptionSurvivesThrowingCallback() {
    QFETCH(QString, thrower);
    QFETCH(QString, kind);
    // The first call of the callback throws, every later one works.
    bool thrown = false;
    // Holds "thrown" by reference, so the copies of this lambda stored in the link and the check
    // below share one flag.
    const auto throwOnce = [&thrown, kind] {
        if (!thrown) {
            thrown = true;
            Throw(kind);
        }
    };
    if (thrower == u"log writer") {
        f_Link->SetLogWriter([this, throwOnce](const QString& a_Line) {
            // The line is stored before the throw, so the log still contains the frame whose
            // handling failed and the full log can be compared at the end.
            f_Log << a_Line;
            throwOnce();
        });
    } else {
        f_Link->SetRunningStatusRefresh([this, throwOnce] {
            ++f_Refreshes;
            throwOnce();
        });
    }
    // Besides hiding the warning, this makes the test fail if the warning does not appear, so the
    // link may not swallow the exception silently.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("received frame not handled"));

    // Left to the real timer, as in the running program.
    f_Link->DoProcess_AppendRxBytes(Frame("@RUN =MOD PJC") + Frame("@RUN =PWR 0"));
    // Waits for the effect of the second frame. The run mode from the first is deliberately not
    // checked, as the exception may have cut its handling short.
    QTRY_COMPARE(f_Status->PowerStat(), psStandby);
    QVERIFY(thrown);
    QTRY_VERIFY(f_Link->RxBuff().isEmpty());
    // Bytes that come later still restart the extraction.
    f_Link->DoProcess_AppendRxBytes(Frame("@RUN =AOP 2"));
    QTRY_COMPARE(f_Status->AudioOutputSelStat(), aoutOutput_2);
    // Each frame is logged exactly once, so the failed one is not tried again. The extra
    // parentheses keep the commas of the list from being read as macro arguments.
    QCOMPARE(f_Log, (QStringList{"->受 @RUN =MOD PJC", "->受 @RUN =PWR 0", "->受 @RUN =AOP 2"}));
    QCOMPARE(f_Link->LatestReceivedCmd(), QStringLiteral("@RUN =AOP 2"));
    QTRY_VERIFY(!f_Link->IsRxBuffCheckRunning());
}

void TestDispatch::unfinishedFrameCap_data() {
    constexpr qsizetype cap = Tmod_IF_ForHardware::kMaxUnfinishedFrameChars;
    QTest::addColumn<qsizetype>("length");  // ESC and what follows it, no CR
    QTest::addColumn<int>("chunk");         // read size, 0: all in one read
    QTest::addColumn<int>("dropLines");
    QTest::newRow("at the cap, one read") << cap << 0 << 0;
    QTest::newRow("one over, one read") << cap + 1 << 0 << 1;
    QTest::newRow("at the cap, 32-byte reads") << cap << 32 << 0;
    // Only one line is expected although three times the cap arrives. After the drop the remaining
    // bytes have no ESC in front, so they are plain garbage and do not open another frame that
    // could overflow.
    QTest::newRow("3 x cap, 32-byte reads") << 3 * cap << 32 << 1;
    QTest::newRow("1 MiB, 4 KiB reads") << qsizetype(1024 * 1024) << 4096 << 1;
}

void TestDispatch::unfinishedFrameCap() {
    QFETCH(qsizetype, length);
    QFETCH(int, chunk);
    QFETCH(int, dropLines);
    // The ESC counts towards the length, hence one "A" less than the row says.
    const QByteArray big = '\x1b' + QByteArray(length - 1, 'A');
    qsizetype peak = 0;
    for (qsizetype at = 0; at<big.size(); at += chunk> 0 ? chunk : big.size()) {
        f_Link->DoProcess_AppendRxBytes(big.mid(at, chunk > 0 ? chunk : -1));
        f_Link->tmrRxBuffCheckTimer();
        // Measured after the tick, since the limit on an unfinished frame is checked here at that
        // point; an append on its own may exceed it for a moment.
        peak = std::max(peak, f_Link->RxBuff().size());
    }
    QVERIFY(peak <= Tmod_IF_ForHardware::kMaxUnfinishedFrameChars);
    QCOMPARE(f_Log.filter(kDropLine).size(), dropLines);
    // Together with the line above this means that nothing but the drop was logged, in particular
    // no frame.
    QCOMPARE(f_Log.size(), dropLines);
    // The line after it is read as usual: what is left of a dropped frame is
    // garbage in front of the next ESC; a frame at the cap is still a frame.
    f_Link->DoProcess_AppendRxBytes("\r" + Frame("@RUN =PWR 0"));
    for (int i = 0; i < 3; ++i) {
        f_Link->tmrRxBuffCheckTimer();
    }
    QCOMPARE(f_Status->PowerStat(), psStandby);
    QVERIFY(f_Link->RxBuff().isEmpty());
    const qsizetype frames = f_Log.filter(QRegularExpression("^->受 ")).size();
    // At the cap, the CR sent above completes the row of "A" as a frame, and the PWR frame makes
    // two. After a drop the same CR ends nothing, so only the PWR frame is counted.
    QCOMPARE(frames, dropLines == 0 ? 2 : 1);
}

void TestDispatch::flushHandlesQueuedFrames_data() {
    QTest::addColumn<QByteArray>("queued");
    QTest::addColumn<QStringList>("handled");

    // Far more than the 1 ms timer takes before the flush gives up waiting;
    // only the last frame sets output 1.
    QByteArray backlog;
    QStringList backlogFrames;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray frame = i % 2 == 0 ? "@RUN =AOP 2" : "@RUN =PWR 1";
        backlog += Frame(frame);
        backlogFrames << QString::fromLatin1(frame);
    }
    backlog += Frame("@RUN =AOP 1");
    backlogFrames << "@RUN =AOP 1";
    // The tail must vanish in the flush. If it stayed, the next bytes from the device would be
    // joined to half an old answer.
    QTest::newRow("3001 frames, unfinished tail") << backlog + "\x1b@RUN =PW" << backlogFrames;
    QTest::newRow("3001 frames, nothing behind") << backlog << backlogFrames;

    QByteArray messy;
    QStringList messyFrames;
    for (int i = 0; i < 1500; ++i) {
        const QByteArray frame = i == 1499 ? "@RUN =AOP 1" : "@RUN =MOD PJC";
        // Each frame has garbage before it and an empty frame behind it, so the flush has to skip
        // both kinds 1500 times without losing or repeating a real frame.
        messy += "zz" + Frame(frame) + "\x1b\r";
        messyFrames << QString::fromLatin1(frame);
    }
    QTest::newRow("garbage and empty frames between") << messy + "\x1b@RUN =MOD RU" << messyFrames;
}

// The flush must handle complete frames still waiting in the buffer, not throw them away, because
// they carry the device's latest state. Only afterwards are the unfinished rest and the memory of
// received answers cleared.
void TestDispatch::flushHandlesQueuedFrames() {
    QFETCH(QByteArray, queued);
    QFETCH(QStringList, handled);
    f_Link->DoProcess_AppendRxBytes(queued);
    f_Link->DoProcess_FlushRxBuff();

    QVERIFY(f_Link->RxBuff().isEmpty());
    QStringList seen;
    for (const QString& line : std::as_const(f_Log)) {
        seen << line.mid(4);
    }
    // The sizes are compared first so that a lost frame is reported by its count before the lists
    // are compared item by item.
    QCOMPARE(seen.size(), handled.size());
    QCOMPARE(seen, handled);
    QCOMPARE(f_Status->AudioOutputSelStat(), aoutOutput_1);  // the latest state
    // The acknowledgement wait starts clean: nothing queued before counts.
    QVERIFY(f_Link->LatestReceivedCmd().isEmpty());
    // AOP and MOD answers were among the queued frames, so a flush that kept them would
    // acknowledge a command not sent yet.
    QVERIFY(!f_Link->WaitAck(QStringLiteral("=AOP")));
    QVERIFY(!f_Link->WaitAck(QStringLiteral("=MOD")));
    QVERIFY(!f_Link->IsRxBuffCheckRunning());
}

// "changes" lists the snapshot entries an answer alters, and an empty text means none. "refreshes"
// is 1 when the answer was processed to the end, even if it had no effect, and 0 when it was
// refused or broke off.
void TestDispatch::runAnswers_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<int>("refreshes");

    const QString a = "KTR-PV71A";
    QTest::newRow("MOD") << a << "@RUN =MOD PJC"
                         << "RunMode=2" << 1;
    QTest::newRow("MOD tag ignores case") << a << "@RUN =mod RUN"
                                          << "RunMode=1" << 1;
    QTest::newRow("address ignores case") << a << "@run =PWR 1"
                                          << "PowerStat=1" << 1;
    // The tag ignores case but the value does not: "run" matches no mode, so the mode becomes 0
    // and the answer still counts as handled.
    QTest::newRow("MOD value case-sensitive") << a << "@RUN =MOD run"
                                              << "RunMode=0" << 1;
    QTest::newRow("MOD value cut to 3") << a << "@RUN =MOD PJCX"
                                        << "RunMode=2" << 1;
    QTest::newRow("PWR") << a << "@RUN =PWR 0"
                         << "PowerStat=0" << 1;
    // Only the first two of the six positions carry over. The 0 in the fourth and the 1 in the
    // sixth read back as N.
    QTest::newRow("GPO") << a << "@RUN =GPO:0 10N0N1"
                         << "Gpio=10NNNN" << 1;
    // How many digits are used depends on the model set before. This one fills both list entries,
    // "10" giving 1 and 0; the next row shows that a missing second digit is stored as 3.
    QTest::newRow("PJP 71A") << a << "@RUN =PJP:0 10"
                             << "Pjp0=1;Pjp1=0" << 1;
    QTest::newRow("PJP 71A one digit") << a << "@RUN =PJP:0 2"
                                       << "Pjp0=2;Pjp1=3" << 1;
    // With this model and the next only the first digit counts and the second list entry stays as
    // it was.
    QTest::newRow("PJP 72B") << "KTR-PV72B"
                             << "@RUN =PJP:0 10"
                             << "Pjp0=1" << 1;
    QTest::newRow("PJP 72C") << "KTR-PV72C"
                             << "@RUN =PJP:0 01"
                             << "Pjp0=0" << 1;
    // A model outside the ones above, or no model at all, leaves the power list alone, yet the
    // answer still triggers a refresh.
    QTest::newRow("PJP VORX") << "VORX-7QQ"
                              << "@RUN =PJP:0 10"
                              << "" << 1;
    QTest::newRow("PJP no model") << ""
                                  << "@RUN =PJP:0 10"
                                  << "" << 1;
    QTest::newRow("PJP empty value") << a << "@RUN =PJP:0"
                                     << "" << 1;
    QTest::newRow("HOP 1") << a << "@RUN =HOP:1 31"
                           << "Hop0=3/1" << 1;
    QTest::newRow("HOP 2") << a << "@RUN =HOP:2 20"
                           << "Hop1=2/0" << 1;
    QTest::newRow("HOP other channel") << a << "@RUN =HOP:3 11"
                                       << "" << 1;
    // Values are stored as they are read, with no undo: source 4 is already set when the missing
    // blackout digit stops the handling. The refresh is skipped although the status has changed.
    QTest::newRow("HOP bad blackout") << a << "@RUN =HOP:1 4"
                                      << "Hop0=4/0" << 0;
    QTest::newRow("PIP") << a << "@RUN =PIP:1 31"
                         << "Pip0=0/3/1/0/25/1920/1080" << 1;
    QTest::newRow("PDS keeps mode") << a << "@RUN =PDS:2 3012340567"
                                    << "Pip1=0/0/0/0/30/1234/567" << 1;
    QTest::newRow("SSC") << a << "@RUN =SSC:2 212"
                         << "Pip1=1/2/0/2/25/1920/1080" << 1;
    QTest::newRow("AOP") << a << "@RUN =AOP 2"
                         << "Aop=2" << 1;
    // Five volumes of three digits and one mute digit: 010 020 030 040 050 1.
    QTest::newRow("VLI") << a << "@RUN =VLI 0100200300400501"
                         << "Vli=10,20,30,40,50（ミュート＝ON）" << 1;
    // Here the mute digit is missing. The five volumes stay stored and the refresh is left out, as
    // in the HOP row with the bad blackout.
    QTest::newRow("VLI partial then error") << a << "@RUN =VLI 001002003004005"
                                            << "Vli=1,2,3,4,5（ミュート＝OFF）" << 0;
    QTest::newRow("VLM") << a << "@RUN =VLM 0991"
                         << "Vlm=99（ミュート＝ON）" << 1;
    QTest::newRow("unknown tag") << a << "@RUN =XYZ 1"
                                 << "" << 1;
    QTest::newRow("request echo") << a << "@RUN ?PWR"
                                  << "" << 0;
    QTest::newRow("no second field") << a << "@RUN"
                                     << "" << 0;
    // Fields are separated by single spaces, so two spaces produce an empty second field and push
    // "=PWR" to the third place, where it is not looked for.
    QTest::newRow("empty second field") << a << "@RUN  =PWR 1"
                                        << "" << 0;
    QTest::newRow("other address") << a << "@XYZ =PWR 1"
                                   << "" << 0;
    QTest::newRow("VLT") << a << "@CSL =VLT 0075"
                         << "Battery=75" << 1;
    QTest::newRow("VLT bad") << a << "@CSL =VLT 00X5"
                             << "" << 0;
    QTest::newRow("CSL other tag") << a << "@CSL =ABC 1"
                                   << "" << 1;
}

void TestDispatch::runAnswers() {
    QFETCH(QString, model);
    QFETCH(QString, frame);
    QFETCH(QString, changes);
    QFETCH(int, refreshes);

    if (!model.isEmpty()) {
        // Set before the snapshot is taken, so that whatever the model changes belongs to the
        // starting state and not to the answer.
        f_Link->SetEnvSetting(model);
    }
    QMap<QString, QString> expected = Snapshot(*f_Status, *f_Csl);
    const QMap<QString, QString> delta = Changes(changes);
    for (auto it = delta.begin(); it != delta.end(); ++it) {
        // Catches a misspelled key in a data row by name. Without it the key would be added to the
        // map and show only as a difference in size.
        QVERIFY2(expected.contains(it.key()), qPrintable(it.key()));
        expected[it.key()] = it.value();
    }
    // Passes the bare content without ESC and CR, skipping the buffer, so these rows test the
    // interpretation alone.
    f_Link->DoProcess_ReceivedCmd(frame);
    QCOMPARE(Snapshot(*f_Status, *f_Csl), expected);
    QCOMPARE(f_Refreshes, refreshes);
    // Holds for the refused frames as well: each one is remembered and logged before anyone knows
    // whether it makes sense.
    QCOMPARE(f_Link->LatestReceivedCmd(), frame);
    QCOMPARE(f_Log, QStringList{QStringLiteral("->受 ") + frame});
}

void TestDispatch::pjConfigAnswers_data() {
    QTest::addColumn<int>("rsPort");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("changes");

    const QString read1 = "Type=2;Name=<ポート1から読み込んだ設定>;";
    // The value splits into 01 2 0 1 01 01: setting id, baud rate, parity, flow control, check
    // interval and receive timeout. The digits are codes, so baud digit 2 is stored as 10 and flow
    // digit 1 as 0.
    QTest::newRow("COM") << 1 << "@PJC:1 =COM 012010101" << read1 + "Id=1;Com=10/0/0;Timing=1/1";
    QTest::newRow("COM full") << 1 << "@PJC:1 =COM 030211005"
                              << read1 + "Id=3;Com=7/2/0;Timing=10/5";
    // The answer names port 1 while the read waits for port 2, so it may not touch the settings
    // being collected.
    QTest::newRow("COM other port") << 2 << "@PJC:1 =COM 012010101"
                                    << "";
    // Id 00 may stand alone: the serial values and timings then take the defaults 10/0/0 and
    // 10/10.
    QTest::newRow("COM no setting")
        << 1 << "@PJC:1 =COM 00" << read1 + "Id=0;Com=10/0/0;Timing=10/10";
    QTest::newRow("COM id 9") << 1 << "@PJC:1 =COM 090011020"
                              << read1 + "Id=9;Com=7/0/0;Timing=10/20";
    // Decimal, as written: hex would turn 10 into 16 and 16 into 22.
    QTest::newRow("COM id 10") << 1 << "@PJC:1 =COM 101000000"
                               << read1 + "Id=10;Com=9/0/2;Timing=10/10";
    QTest::newRow("COM id 16")
        << 2 << "@PJC:2 =COM 162201099"
        << "Type=2;Name=<ポート2から読み込んだ設定>;Id=16;Com=10/2/2;Timing=10/99";
    QTest::newRow("COM bad digit") << 1 << "@PJC:1 =COM 01X010101"
                                   << "";
    // Id, baud rate and parity are there but flow control is not. Nothing is stored, not even the
    // readable part, unlike the run answers that keep partial values.
    QTest::newRow("COM short") << 1 << "@PJC:1 =COM 0121"
                               << "";
    // Unlike the serial digits, unreadable timing does not spoil the answer. "AB" is no number, so
    // both times fall back to 10 while id 5 and the serial values are stored.
    QTest::newRow("COM timing fallback")
        << 1 << "@PJC:1 =COM 05000AB" << read1 + "Id=5;Com=7/0/2;Timing=10/10";
    // The first two digits are the decimal count, then follow that many pairs: 06 and 50 57 52 20
    // 4F 4E, stored with commas between them.
    QTest::newRow("PON") << 1 << "@PJC:1 =PON 06505752204F4E"
                         << "Type=2;PON=50,57,52,20,4F,4E";
    QTest::newRow("POF empty") << 1 << "@PJC:1 =POF 00"
                               << "Type=2;POF=";
    QTest::newRow("PRQ wildcard") << 1 << "@PJC:1 =PRQ 0350**4E"
                                  << "Type=2;PRQ=50,**,4E";
    QTest::newRow("PNT standby") << 1 << "@PJC:1 =PNT:0 03123456"
                                 << "Type=2;PNT0=12,34,56";
    QTest::newRow("PNT running") << 1 << "@PJC:1 =PNT:1 0130"
                                 << "Type=2;PNT1=30";
    // The channel is a valid number but has no command of its own, so only the type changes. A
    // channel that is no number, as in the next row, changes nothing.
    QTest::newRow("PNT other channel sets type") << 1 << "@PJC:1 =PNT:2 0130"
                                                 << "Type=2";
    QTest::newRow("PNT bad channel") << 1 << "@PJC:1 =PNT:x 0130"
                                     << "";
    // A command is the count and that many hex values, nothing else.
    QTest::newRow("PON not hex") << 1 << "@PJC:1 =PON 06GHIJKLMN"
                                 << "";
    // The count says 8 but only four pairs follow.
    QTest::newRow("POF fewer values than counted") << 1 << "@PJC:1 =POF 0850575220"
                                                   << "";
    QTest::newRow("PRQ half a value") << 1 << "@PJC:1 =PRQ 0550575"
                                      << "";
    QTest::newRow("PNT more values than counted") << 1 << "@PJC:1 =PNT:0 013031"
                                                  << "";
    QTest::newRow("PON count not decimal") << 1 << "@PJC:1 =PON 0A30"
                                           << "";
    // Well formed, with 66 digits for 33 values, and refused for its length alone; 32 values are
    // the most that cmdStrForSend below tries.
    QTest::newRow("PON 33 values") << 1 << "@PJC:1 =PON 33" + QString(66, u'F') << "";
    QTest::newRow("COM id no number") << 1 << "@PJC:1 =COM X12010101"
                                      << "";
    QTest::newRow("address case") << 1 << "@pjc:1 =PON 0130"
                                  << "";  // port reads as -1
    QTest::newRow("request echo") << 1 << "@PJC:1 ?COM"
                                  << "";
    // The expected port is 0 on purpose: if a missing number were read as 0 it would match here
    // and the settings would change.
    QTest::newRow("no port number") << 0 << "@PJC =COM 012010101"
                                    << "";
}

void TestDispatch::pjConfigAnswers() {
    QFETCH(int, rsPort);
    QFETCH(QString, frame);
    QFETCH(QString, changes);

    // The port has to be known before the answer comes, as it decides whether the answer is meant
    // for this read.
    f_ReadTemp->SetRsPortNum(rsPort);
    QMap<QString, QString> expected = ReadTempSnapshot(f_ReadTemp->PjSettings());
    const QMap<QString, QString> delta = Changes(changes);
    for (auto it = delta.begin(); it != delta.end(); ++it) {
        QVERIFY2(expected.contains(it.key()), qPrintable(it.key()));
        expected[it.key()] = it.value();
    }
    f_Link->DoProcess_ReceivedCmd(frame);
    QCOMPARE(ReadTempSnapshot(f_ReadTemp->PjSettings()), expected);
    QCOMPARE(f_Refreshes, 0);  // no window follows a read-back answer
}

void TestDispatch::ackRules_data() {
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QString>("ack");
    QTest::addColumn<bool>("acknowledged");

    // "%d" in the expected text stands for the channel number, so one pattern accepts both PNT:0
    // and PNT:1.
    QTest::newRow("PNT 0") << QStringList{"@PJC:1 =PNT:0 03123456"} << "=PNT:%d" << true;
    QTest::newRow("PNT 1") << QStringList{"@PJC:1 =PNT:1 00"} << "=PNT:%d" << true;
    // The port is not compared: an answer for another port acknowledges the step although
    // pjConfigAnswers shows that its values are ignored.
    QTest::newRow("COM other port") << QStringList{"@PJC:2 =COM 00"} << "=COM" << true;
    QTest::newRow("MOD any mode") << QStringList{"@RUN =MOD RUN"} << "=MOD" << true;
    // Stricter than the handling of answers, which takes "=mod" as MOD.
    QTest::newRow("case-sensitive") << QStringList{"@RUN =mod PJC"} << "=MOD" << false;
    // The operation is looked for in the second field, so a frame consisting of it alone has
    // nothing to compare.
    QTest::newRow("single field") << QStringList{"=MOD"} << "=MOD" << false;
    QTest::newRow("short op compared whole") << QStringList{"@RUN =MO"} << "=MOD" << false;
    QTest::newRow("other answer") << QStringList{"@PJC:1 =PON 00"} << "=COM" << false;
    // Acknowledgements are remembered apart from the latest frame. Comparing the latest frame
    // alone would miss this one, since PWR arrived after it.
    QTest::newRow("ack then another frame")
        << QStringList{"@RUN =MOD PJC", "@RUN =PWR 1"} << "=MOD" << true;
}

void TestDispatch::ackRules() {
    QFETCH(QStringList, frames);
    QFETCH(QString, ack);
    QFETCH(bool, acknowledged);

    f_Link->DoProcess_ReceivedCmd("@RUN =MOD PJC");  // before the flush: forgotten
    f_Link->DoProcess_FlushRxBuff();
    QVERIFY(f_Link->LatestReceivedCmd().isEmpty());
    for (const QString& frame : frames) {
        f_Link->DoProcess_ReceivedCmd(frame);
    }
    // The port is closed, so a missing acknowledgement fails after one poll
    // instead of the full answer time-out.
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(f_Link->WaitAck(ack), acknowledged);
    // The lower limit holds for both outcomes: even an acknowledgement already received is
    // reported only after a wait of 100 ms or more.
    QVERIFY(elapsed.elapsed() >= 100);
    QVERIFY(elapsed.elapsed() < 1000);
}

void TestDispatch::controlCharRefused_data() {
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("ack");
    // Every control character, in each kind of value in turn: the serial
    // settings, a command, a notification command.
    // "~" stands for the character.
    const QString frames[] = {QStringLiteral("@PJC:1 =COM 01~010101"),
                              QStringLiteral("@PJC:1 =PON 0241~42"),
                              QStringLiteral("@PJC:1 =PNT:1 01~30")};
    const QString acks[] = {QStringLiteral("=COM"), QStringLiteral("=PON"),
                            QStringLiteral("=PNT:%d")};
    QList<char16_t> controls;
    for (char16_t c = 0; c < 0x20; ++c) {
        controls << c;
    }
    controls << 0x7F;
    // The 33 characters are spread over the three kinds by index, 11 for each. CR, at index 13,
    // falls to the PON answer because 13 % 3 is 1.
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QString control(QChar(controls[i]));
        QTest::addRow("0x%02X", unsigned(controls[i]))
            << QString(frames[i % 3]).replace(u'~', control) << acks[i % 3];
    }
}

void TestDispatch::controlCharRefused() {
    QFETCH(QString, frame);
    QFETCH(QString, ack);
    f_ReadTemp->SetRsPortNum(1);
    const QMap<QString, QString> before = ReadTempSnapshot(f_ReadTemp->PjSettings());
    f_Link->DoProcess_FlushRxBuff();
    // Handed over directly and not as bytes: a CR sent through the buffer would end the frame
    // early and the value check would not see it.
    f_Link->DoProcess_ReceivedCmd(frame);
    QCOMPARE(ReadTempSnapshot(f_ReadTemp->PjSettings()), before);
    // Two lines, first the frame as received and then the complaint, so the log shows which answer
    // was refused.
    QCOMPARE(f_Log, (QStringList{QStringLiteral("->受 ") + frame,
                                 Tmod_IF_ForHardware::MalformedAnswerLogText()}));
    // The step waiting for it fails as unanswered.
    QVERIFY(!f_Link->WaitAck(ack));

    // The same answer without the character is taken.
    f_Link->DoProcess_FlushRxBuff();
    // Proves that the character alone caused the refusal. The flush before it clears what was
    // remembered, so the acknowledgement below can come only from this second answer.
    f_Link->DoProcess_ReceivedCmd(frame.remove(QRegularExpression("[\\x00-\\x1f\\x7f]")));
    QVERIFY(f_Link->WaitAck(ack));
    QVERIFY(ReadTempSnapshot(f_ReadTemp->PjSettings()) != before);
}

void TestDispatch::bytesAboveAsciiRefused_data() {
    // The values are ASCII: digits, hex pairs and "*". A byte from 0x80 up
    // (C1 controls, or bytes that are no text at all) would be stored as the
    // Latin-1 character of its code. "~" stands for the bytes.
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("ack");
    const QString frames[] = {QStringLiteral("@PJC:1 =COM 01~010101"),
                              QStringLiteral("@PJC:1 =PON 0441~42"),
                              QStringLiteral("@PJC:1 =PNT:0 02~")};
    const QString acks[] = {QStringLiteral("=COM"), QStringLiteral("=PON"),
                            QStringLiteral("=PNT:%d")};
    for (char16_t c = 0x80; c <= 0x9F; ++c) {
        // The code picks the kind, so neighbouring codes land in different ones: 0x80 is 128, and
        // 128 % 3 gives 2, the PNT answer.
        const int i = c % 3;
        QTest::addRow("C1 0x%02X", unsigned(c))
            << QString(frames[i]).replace(u'~', QString(2, QChar(c))) << acks[i];
    }
    const struct {
        const char* Name;
        QByteArray Bytes;
    } others[] = {{"no-break space", "\xA0"},
                  {"Latin-1 letter", "\xE9"},
                  {"byte 0xFF", "\xFF"},
                  {"UTF-8 that is no text", "\xC3\x28\xFF"},
                  {"UTF-8 letter", "\xC3\xA9"}};
    for (const auto& other : others) {
        // These few samples run against every kind, unlike the C1 codes, which get one kind each.
        for (int i = 0; i < 3; ++i) {
            QTest::addRow("%s in %s", other.Name, qPrintable(acks[i]))
                << QString(frames[i]).replace(u'~', QString::fromLatin1(other.Bytes)) << acks[i];
        }
    }
}

void TestDispatch::bytesAboveAsciiRefused() {
    QFETCH(QString, frame);
    QFETCH(QString, ack);
    f_ReadTemp->SetRsPortNum(1);
    const QMap<QString, QString> before = ReadTempSnapshot(f_ReadTemp->PjSettings());
    f_Link->DoProcess_FlushRxBuff();
    // Takes the whole way through the buffer, which the control character test cannot do. None of
    // the inserted bytes is ESC or CR, so the frame arrives complete, and toLatin1() turns each
    // character back into the byte it was made from.
    f_Link->DoProcess_AppendRxBytes(Frame(frame.toLatin1()));
    f_Link->tmrRxBuffCheckTimer();
    QCOMPARE(ReadTempSnapshot(f_ReadTemp->PjSettings()), before);
    QCOMPARE(f_Log, (QStringList{QStringLiteral("->受 ") + frame,
                                 Tmod_IF_ForHardware::MalformedAnswerLogText()}));
    QVERIFY(!f_Link->WaitAck(ack));
}

void TestDispatch::cmdStrForSend_data() {
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("field");
    // The reverse of the PON answer in pjConfigAnswers: commas are removed and the number of items
    // goes in front as two decimal digits.
    QTest::newRow("six bytes") << "50,57,52,20,4F,4E"
                               << "06505752204F4E";
    QTest::newRow("wildcard") << "50,**,4E"
                              << "0350**4E";
    // Splitting an empty text gives one empty item, so the count must come from a separate case:
    // "00", not "01".
    QTest::newRow("empty") << ""
                           << "00";
    QTest::newRow("one byte") << "0D"
                              << "010D";
    // Four items lie between and after the commas, two of them empty. The count includes those but
    // they add no digits, which gives 04 followed by 50 and 4E.
    QTest::newRow("empty items count") << "50,,4E,"
                                       << "04504E";
    // Shows that the count is decimal: 32 items are written as "32", where hex would give "20".
    QTest::newRow("32 items") << QStringList(32, "FF").join(u',') << "32" + QString(64, u'F');
}

void TestDispatch::cmdStrForSend() {
    QFETCH(QString, cmd);
    QFETCH(QString, field);
    QCOMPARE(Tmod_IF_ForHardware::GetCmdStr_ForSend(cmd), field);
}

void TestDispatch::openFailureText_data() {
    // The line reads as the rest of the log: Japanese first, the system's
    // English text kept as the detail, a full stop at the end.
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("line");
    QTest::newRow("missing") << int(QSerialPort::DeviceNotFoundError) << "No such file or directory"
                             << QString()
                             << QStringLiteral(
                                    "通信ポート /dev/ttyUSB0 を開けませんでした: "
                                    "ポートが見つかりません"
                                    "（詳細: No such file or directory）。");
    QTest::newRow("denied, with the hint")
        << int(QSerialPort::PermissionError) << "Permission denied"
        << "hint"
        << QStringLiteral(
               "通信ポート /dev/ttyUSB0 を開けませんでした: "
               "ポートを使う権限がないか、他のプログラムが使用中です"
               "（詳細: Permission denied）。hint。");
    // The hint already ends in a full stop, so none is added and the line is the same as in the
    // row before.
    QTest::newRow("a hint that ends itself")
        << int(QSerialPort::PermissionError) << "Permission denied"
        << "hint。"
        << QStringLiteral(
               "通信ポート /dev/ttyUSB0 を開けませんでした: "
               "ポートを使う権限がないか、他のプログラムが使用中です"
               "（詳細: Permission denied）。hint。");
    // A reason that is already Japanese takes the place of the general explanation and is not
    // repeated as a detail in brackets.
    QTest::newRow("already Japanese")
        << int(QSerialPort::OpenError) << "受信の設定ができません" << QString()
        << QStringLiteral(
               "通信ポート /dev/ttyUSB0 を開けませんでした: "
               "受信の設定ができません。");
    // With neither a reason nor a hint the line ends after the first statement, without a dangling
    // colon or empty brackets.
    QTest::newRow("no reason") << int(QSerialPort::UnknownError) << QString() << QString()
                               << QStringLiteral("通信ポート /dev/ttyUSB0 を開けませんでした。");
}

void TestDispatch::openFailureText() {
    QFETCH(int, error);
    QFETCH(QString, reason);
    QFETCH(QString, hint);
    QFETCH(QString, line);
    // The error travels through the table as an int and is cast back here. The function is static
    // and needs no open port.
    QCOMPARE(Tmod_IF_ForHardware::ComPortOpenFailureText(
                 "/dev/ttyUSB0", static_cast<QSerialPort::SerialPortError>(error), reason, hint),
             line);
}

void TestDispatch::accessHint_data() {
    // Octal file modes. Joining the group helps only if it may both read and write, so 0640 and
    // 0620 count as closed to it, just like 0600.
    QTest::addColumn<int>("mode");    // of the file standing in for the device
    QTest::addColumn<bool>("group");  // whether joining its group is the advice
    QTest::newRow("group may read and write") << 0660 << true;
    QTest::newRow("owner only") << 0600 << false;
    QTest::newRow("group may only read") << 0640 << false;
    QTest::newRow("group may only write") << 0620 << false;
}

void TestDispatch::accessHint() {
#if defined(Q_OS_WIN)
    // Windows: a port is denied while another program has it; no group helps.
    const QString hint = Tmod_IF_ForHardware::ComPortAccessHint(QStringLiteral("COM5"));
    QVERIFY2(hint.contains(QStringLiteral("他のプログラムが使用中")) &&
                 !hint.contains(QStringLiteral("グループ")),
             qPrintable(hint));
#elif !defined(Q_OS_LINUX)
    QSKIP("the access hint is for Linux device files and Windows ports");
#else
    QFETCH(int, mode);
    QFETCH(bool, group);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("ttyUSB0");
    QFile device(path);
    QVERIFY(device.open(QIODevice::WriteOnly));
    device.close();
    QFile::Permissions permissions;
    const QFile::Permission bits[] = {QFile::ReadOwner, QFile::WriteOwner, QFile::ExeOwner,
                                      QFile::ReadGroup, QFile::WriteGroup, QFile::ExeGroup,
                                      QFile::ReadOther, QFile::WriteOther, QFile::ExeOther};
    // Walks the mode from the highest bit down: 0400 >> 0 is owner read, 0400 >> 8 is 0001,
    // execute for others. For 0660 the indexes 0, 1, 3 and 4 hit, which are read and write for
    // owner and group. The order of the array must match this.
    for (int i = 0; i < 9; ++i) {
        if (mode & (0400 >> i)) {
            permissions |= bits[i];
        }
    }
    // Set explicitly after creating the file, because the mode of a new file depends on the umask
    // of whoever runs the test.
    QVERIFY(device.setPermissions(permissions));
    const QFileInfo info(path);

    const QString hint = Tmod_IF_ForHardware::ComPortAccessHint(path);
    if (group) {
        // The group is whatever the temporary file received, so the expected text is built from
        // the file and not from a fixed name.
        QCOMPARE(hint, QStringLiteral("使用するにはグループ %1 に参加してください"
                                      "（sudo usermod -aG %1 $USER の後、ログインし直す）")
                           .arg(info.group()));
    } else {
        QCOMPARE(hint,
                 QStringLiteral("このポートを開けるのは所有者 %1 だけです").arg(info.owner()));
    }
    // A port that cannot be looked at gets the usual group.
    QVERIFY(Tmod_IF_ForHardware::ComPortAccessHint(dir.filePath("missing"))
                .contains(QStringLiteral("グループ dialout")));
#endif
}

// Starts the tests with a core application: the timer tests need its event loop, but no display is
// required.
QTEST_GUILESS_MAIN(TestDispatch)
#include "tst_dispatch.moc"
