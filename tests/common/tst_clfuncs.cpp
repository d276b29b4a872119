/*
 * Checks the helpers that translate serial port values between enumeration, code, caption and
 * text, the readers that turn strings into numbers and flags, and the waits that keep Qt's events
 * running. Tests with a _data function run once per row of its table. The conversions are compared
 * with fixed values, including the fallback for input outside the known range. The wait tests use
 * the event loop of their own thread, with timers or a second thread as the source of events. They
 * check lower bounds with a clock and upper bounds with a timer that must not have fired, which
 * leaves room for slow machines.
 */
#include "CL_Funcs.h"
#include "CL_Types.h"
#include "CL_cls_PjSettings.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <thread>

class TestClFuncs : public QObject {
    Q_OBJECT
  private slots:
    void cmdStrWithComma_data();
    void cmdStrWithComma();
    void codeMappings();
    void baudRateFromStr_data();
    void baudRateFromStr();
    void comPortSettingsSetters();
    void waitMSecKeepsEventsRunning();
    void waitMSecReturnsAtItsDeadline_data();
    void waitMSecReturnsAtItsDeadline();
    void waitMSecHandlesEventsAsTheyCome_data();
    void waitMSecHandlesEventsAsTheyCome();
    void waitUntilEndsWithItsCondition_data();
    void waitUntilEndsWithItsCondition();
    void strictReaders();
};

void TestClFuncs::cmdStrWithComma_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pairs") << "505752204F4E"
                           << "50,57,52,20,4F,4E";
    // The two asterisks form one item, just as two hex digits do.
    QTest::newRow("wildcard") << "50**4E"
                              << "50,**,4E";
    // A single character left after complete pairs is lost: "505" gives 50 and drops the last 5.
    QTest::newRow("odd tail dropped") << "505"
                                      << "50";
    // Alone, a single character is kept, in contrast to the dropped tail above.
    QTest::newRow("single char") << "5"
                                 << "5";
    // A plus where a new item would begin is an item by itself.
    QTest::newRow("plus after pair") << "50+4E"
                                     << "50,+,4E";
    // Here the plus comes as the second character and closes the item "5+". The 0 is then an odd
    // tail and is dropped.
    QTest::newRow("plus completes item") << "5+0"
                                         << "5+";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("two chars") << "0D"
                               << "0D";
}

void TestClFuncs::cmdStrWithComma() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(GetCmdStr_WithComma(input), expected);
}

void TestClFuncs::codeMappings() {
    // Every mapping both ways, with its fallback for codes it does not know.
    QVERIFY(IsValidBaudRate(br9600) && IsValidBaudRate(br19200) && IsValidBaudRate(br38400));
    // These are members of the enumeration that the application doesn't accept, so being a
    // TBaudRate value isn't enough to be valid.
    for (TBaudRate rate : {brCustom, br4800, br14400, br57600, br115200, br256000}) {
        QVERIFY(!IsValidBaudRate(rate));
    }
    QCOMPARE(GetBaudRateCode(br9600), 0);
    QCOMPARE(GetBaudRateCode(br19200), 1);
    QCOMPARE(GetBaudRateCode(br38400), 2);
    // An unsupported rate shares the code of 38400, so the way back from code 2 can't restore
    // 115200.
    QCOMPARE(GetBaudRateCode(br115200), 2);
    QCOMPARE(GetBaudRate_FromCode(0), br9600);
    QCOMPARE(GetBaudRate_FromCode(1), br19200);
    QCOMPARE(GetBaudRate_FromCode(2), br38400);
    // Codes above and below the range both fall back to 38400.
    QCOMPARE(GetBaudRate_FromCode(7), br38400);
    QCOMPARE(GetBaudRate_FromCode(-1), br38400);

    QCOMPARE(GetParityCaption(prNone), QStringLiteral("なし"));
    QCOMPARE(GetParityCaption(prOdd), QStringLiteral("あり（奇数）"));
    QCOMPARE(GetParityCaption(prEven), QStringLiteral("あり（偶数）"));
    // A parity without a caption gives an empty string, not the caption of a neighbour.
    QCOMPARE(GetParityCaption(prMark), QString());
    QCOMPARE(GetParity_FromCode(0), prNone);
    QCOMPARE(GetParity_FromCode(1), prOdd);
    QCOMPARE(GetParity_FromCode(2), prEven);
    // An unknown code means no parity, on either side of the range.
    QCOMPARE(GetParity_FromCode(3), prNone);
    QCOMPARE(GetParity_FromCode(-1), prNone);

    // The flow control code is not the enumeration value.
    QCOMPARE(GetFlowControlCode(fcHardware), 1);
    QCOMPARE(GetFlowControlCode(fcNone), 0);
    // Software flow control has no code of its own and is reduced to 0, which reads back as none.
    QCOMPARE(GetFlowControlCode(fcSoftware), 0);
    QCOMPARE(GetFlowControl_FromCode(1), fcHardware);
    QCOMPARE(GetFlowControl_FromCode(0), fcNone);
    QCOMPARE(GetFlowControl_FromCode(2), fcNone);
    QCOMPARE(GetFlowControlCaption(fcHardware), QStringLiteral("あり（RTS/CTS）"));
    QCOMPARE(GetFlowControlCaption(fcNone), QStringLiteral("なし"));
    QCOMPARE(GetFlowControlCaption(fcSoftware), QString());

    QCOMPARE(GetBaudRateStr(br19200), QStringLiteral("19200"));
    QCOMPARE(GetBaudRateStr(brCustom), QStringLiteral("Custom"));
}

void TestClFuncs::baudRateFromStr_data() {
    QTest::addColumn<QString>("text");
    // The enumeration is carried as int, which QFETCH can handle without registering a type.
    QTest::addColumn<int>("expected");
    QTest::newRow("9600") << "9600" << int(br9600);
    QTest::newRow("19200") << "19200" << int(br19200);
    QTest::newRow("38400") << "38400" << int(br38400);
    // The text is read as a number before it is compared, so a leading zero makes no difference.
    QTest::newRow("number compared") << "09600" << int(br9600);
    // 4800 is in the enumeration but not among the accepted rates, so it ends at 38400 just like
    // text that is no number.
    QTest::newRow("unsupported") << "4800" << int(br38400);
    QTest::newRow("115200") << "115200" << int(br38400);
    QTest::newRow("not a number") << "abc" << int(br38400);
    QTest::newRow("empty") << "" << int(br38400);
}

void TestClFuncs::baudRateFromStr() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(int(GetBaudRate_FromStr(text)), expected);
}

void TestClFuncs::comPortSettingsSetters() {
    TMyComPortSettings settings;
    QCOMPARE(settings.Baudrate(), br38400);
    QCOMPARE(settings.Parity(), prNone);
    QCOMPARE(settings.FlowControl(), fcNone);

    settings.SetBaudrate(br19200);
    QCOMPARE(settings.Baudrate(), br19200);
    // Set while 19200 is stored, so the result shows that a rejected rate resets to 38400 and
    // doesn't leave the old value.
    settings.SetBaudrate(br115200);
    QCOMPARE(settings.Baudrate(), br38400);
    // Moves the rate away from the default first; otherwise the fallback on the next line would
    // not be visible.
    settings.SetBaudrate(br9600);
    settings.SetBaudrate(brCustom);
    QCOMPARE(settings.Baudrate(), br38400);

    settings.SetParity(prMark);  // stored unchanged
    settings.SetFlowControl(fcHardware);
    QCOMPARE(settings.Parity(), prMark);
    QCOMPARE(settings.FlowControl(), fcHardware);
    settings.Init();
    QCOMPARE(settings.Baudrate(), br38400);
    QCOMPARE(settings.Parity(), prNone);
    QCOMPARE(settings.FlowControl(), fcNone);
}

void TestClFuncs::waitMSecKeepsEventsRunning() {
    bool fired = false;
    // Due after 10 ms, so it is still pending across the zero wait and is handled in the 60 ms
    // one.
    QTimer::singleShot(10, this, [&fired] { fired = true; });
    WaitMSec(0);
    QVERIFY(!fired);  // a zero wait returns without running anything

    QElapsedTimer elapsed;
    elapsed.start();
    WaitMSec(60);
    QVERIFY(elapsed.elapsed() >= 60);
    QVERIFY(fired);
}

// The quiet rows show that the wait wakes by itself, and the busy row that a stream of events
// neither ends it early nor gets ignored.
void TestClFuncs::waitMSecReturnsAtItsDeadline_data() {
    QTest::addColumn<int>("msec");
    QTest::addColumn<bool>("heartbeat");
    // Nothing else due: only the wait itself can end the sleep.
    QTest::newRow("quiet 1 ms") << 1 << false;
    QTest::newRow("quiet 25 ms") << 25 << false;
    QTest::newRow("busy answer poll step") << 100 << true;
}

void TestClFuncs::waitMSecReturnsAtItsDeadline() {
    QFETCH(int, msec);
    QFETCH(bool, heartbeat);
    // A wait that slept until the next event would only end with this one.
    bool lateEvent = false;
    QTimer late;
    late.setSingleShot(true);
    connect(&late, &QTimer::timeout, this, [&lateEvent] { lateEvent = true; });
    // Due 3 s after the deadline, for example at 3025 ms for the 25 ms row. A wait that overslept
    // to this event sets the flag, while ordinary lateness on a busy machine doesn't.
    late.start(msec + 3000);
    // A 5 ms heartbeat: the wait has to keep handling it, not just once.
    int beats = 0;
    QTimer beat;
    connect(&beat, &QTimer::timeout, this, [&beats] { ++beats; });
    // In the quiet rows this timer must stay off, because its events would wake the wait.
    if (heartbeat) {
        beat.start(5);
    }

    QElapsedTimer elapsed;
    elapsed.start();
    WaitMSec(msec);
    const qint64 took = elapsed.elapsed();
    QVERIFY2(took >= msec, qPrintable(QString::number(took)));
    QVERIFY(!lateEvent);
    if (heartbeat) {
        // More than once: how often a loaded machine (Wine's timers under
        // CI) lets a 5 ms timer fire is no figure of the wait's.
        QVERIFY2(beats >= 2, qPrintable(QString::number(beats)));
    }
}

void TestClFuncs::waitMSecHandlesEventsAsTheyCome_data() {
    QTest::addColumn<QString>("source");
    QTest::newRow("timer") << "timer";
    QTest::newRow("posted from another thread") << "thread";
    QTest::newRow("nested wait") << "nested";
}

void TestClFuncs::waitMSecHandlesEventsAsTheyCome() {
    QFETCH(QString, source);
    // Four times the 20 ms after which the event comes, so it has to be handled in the middle of
    // the wait and not at its end.
    constexpr int kWaitMSec = 80;
    QElapsedTimer elapsed;
    elapsed.start();
    // -1 marks that the handler never ran, since elapsed() gives no negative value.
    qint64 handledAt = -1;
    const auto handle = [&handledAt, &elapsed] { handledAt = elapsed.elapsed(); };

    QTimer trigger;
    trigger.setSingleShot(true);
    std::thread poster;
    if (source == u"timer") {
        connect(&trigger, &QTimer::timeout, this, handle);
        trigger.start(20);
    } else if (source == u"thread") {
        // Nothing else is due in this thread: only the posted call can wake it.
        poster = std::thread([this, handle] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Queued to this object, so the handler runs in the test's thread and handledAt is
            // written there, not in the posting thread.
            QMetaObject::invokeMethod(this, handle, Qt::QueuedConnection);
        });
    } else {
        // A handler that waits itself, as a transaction inside a frame handler would.
        connect(&trigger, &QTimer::timeout, this, [&handle] {
            // The inner wait ends at about 20 + 30 = 50 ms, inside the outer 80 ms, so the outer
            // one must go on afterwards to its own deadline.
            WaitMSec(30);
            handle();
        });
        trigger.start(20);
    }
    WaitMSec(kWaitMSec);
    // Taken before the join, so time spent waiting for the thread isn't counted as the wait's.
    const qint64 took = elapsed.elapsed();
    if (poster.joinable()) {
        poster.join();
        // If the call was posted too late for the wait to handle it, it is still queued and refers
        // to locals of this function. It must be removed before they go out of scope.
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    }
    QVERIFY2(handledAt >= 0, "event not handled during the wait");
    // Handled before the wait returned, not just by its end.
    QVERIFY(handledAt < took);
    QVERIFY(took >= kWaitMSec);
}

void TestClFuncs::waitUntilEndsWithItsCondition_data() {
    QTest::addColumn<QString>("source");  // what makes the condition hold
    QTest::newRow("timer") << "timer";
    QTest::newRow("posted from another thread") << "thread";
    QTest::newRow("already held") << "before";
    QTest::newRow("never") << "never";
}

void TestClFuncs::waitUntilEndsWithItsCondition() {
    QFETCH(QString, source);
    constexpr int kWaitMSec = 5000;
    // In the "before" row the condition holds from the start, and neither the timer nor the thread
    // is used.
    bool held = source == u"before";
    QTimer trigger;
    trigger.setSingleShot(true);
    connect(&trigger, &QTimer::timeout, this, [&held] { held = true; });
    std::thread poster;
    if (source == u"timer") {
        trigger.start(20);
    } else if (source == u"thread") {
        // Nothing else is due in this thread: only the posted call can wake it.
        poster = std::thread([this, &held] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            QMetaObject::invokeMethod(
                this, [&held] { held = true; }, Qt::QueuedConnection);
        });
    }
    // Due long before the deadline: the wait is over before it, or it sat
    // the deadline out.
    bool sat = false;
    QTimer marker;
    marker.setSingleShot(true);
    connect(&marker, &QTimer::timeout, this, [&sat] { sat = true; });
    // Fires at 2500 ms, half of the 5 s deadline, so a condition that holds after 20 ms must end
    // the wait long before it.
    marker.start(kWaitMSec / 2);
    // The "never" row has to reach its deadline, so it gets a short one of 60 ms, far below the
    // marker.
    const int waitMSec = source == u"never" ? 60 : kWaitMSec;

    QElapsedTimer elapsed;
    elapsed.start();
    const bool result = WaitMSecUntil(waitMSec, [&held] { return held; });
    const qint64 took = elapsed.elapsed();
    if (poster.joinable()) {
        // A std::thread that is still joinable when destroyed terminates the program, so it is
        // joined before the checks, which may return early.
        poster.join();
    }
    // The return value tells a condition that held from a deadline that passed.
    QCOMPARE(result, source != u"never");
    QVERIFY(!sat);
    if (source == u"never") {
        QVERIFY2(took >= waitMSec, qPrintable(QString::number(took)));
    }
}

void TestClFuncs::strictReaders() {
    // Positions count from 1: four characters from the third of "2519201080" are "1920". A start
    // past the end gives an empty string and no error.
    QCOMPARE(CopyPos("2519201080", 3, 4), QStringLiteral("1920"));
    QCOMPARE(CopyPos("25", 3, 4), QString());
    QCOMPARE(StrToIntStrict("007"), 7);
    QCOMPARE(StrToIntStrict("-12"), -12);
    // The strict reader takes nothing but a complete number: empty text, trailing letters, a
    // leading space and a value too large for int all throw.
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToIntStrict(""));
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToIntStrict("1A"));
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToIntStrict(" 1"));
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToIntStrict("99999999999"));
    QCOMPARE(StrToBoolStrict("0"), false);
    QCOMPARE(StrToBoolStrict("1"), true);
    // Any non-zero digit tried here counts as true, not just 1.
    QCOMPARE(StrToBoolStrict("9"), true);
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToBoolStrict(""));
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToBoolStrict("N"));
    // The Def readers take the same kind of bad input without throwing and return a default, which
    // is false when none is given.
    QCOMPARE(StrToBoolDef("N"), false);
    QCOMPARE(StrToBoolDef("5"), true);
    QCOMPARE(StrToIntDef(u"x", 25), 25);
}

// Sets up a QCoreApplication without a GUI, which the timers and queued calls above need.
QTEST_GUILESS_MAIN(TestClFuncs)
#include "tst_clfuncs.moc"
