// The window program asked to end by a signal (a logout, a shutdown, kill)
// while a write waits for the simulated device: a real signal to this
// process, which runs the main window as the program does.
#include "WindowStop.h"
#include "WorkRecord.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>

#include "ProgramUnderTest.h"

#include <signal.h>
#include <unistd.h>

class TestWindowStop : public QObject {
    Q_OBJECT
  private slots:
    void signalEndsTheDialogueFirst_data();
    void signalEndsTheDialogueFirst();
};

void TestWindowStop::signalEndsTheDialogueFirst_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestWindowStop::signalEndsTheDialogueFirst() {
    // As closing the window does: the device leaves its mode without update
    // and keeps what it held, and the entry is on the disk.
    QFETCH(int, signal);
    TProgramUnderTest app;
    QVERIFY2(app.OpenDevice(), qPrintable(app.Pty.ErrorString()));
    QVERIFY(app.Start());
    TWindowStop stop(*app.Form);
    stop.Install();
    app.Link->SetAnswerTimeoutMSec(30000);
    app.Form->show();
    app.Sim.SetStoredComField(1, QStringLiteral("031010505"));
    app.Form->btnComPort_OpenClick();
    app.Form->cmbPjSettingsList->setCurrentText(QStringLiteral("NEC"));
    QTest::mouseClick(app.Form->btnPjSettingsList_ItemChange, Qt::LeftButton);
    // The device does not answer the fourth step; the signal comes meanwhile.
    TSimFaults faults;
    faults.SilentOps = {QStringLiteral(">POF")};
    app.Sim.SetFaults(faults);
    connect(&app.Sim, &TDeviceSimulator::FrameReceived, this, [signal](const QString& a_Frame) {
        if (a_Frame.contains(u">POF")) {
            ::kill(::getpid(), signal);
        }
    });
    app.Dialogs.QueueYesNo(true);
    QElapsedTimer elapsed;
    elapsed.start();
    app.Form->btnRsPortSettings_WriteClick();
    QVERIFY2(elapsed.elapsed() < 20000, "the write sat out its answer time");
    QVERIFY(!app.Form->isVisible());
    QCOMPARE(app.Dialogs.Texts(TDialogKind::Error), QStringList());
    QTRY_COMPARE(app.Sim.RunMode(), QStringLiteral("RUN"));
    QCOMPARE(app.Sim.ReceivedFrames().last(), QStringLiteral("@RUN >PJC 2"));
    QCOMPARE(app.Sim.StoredComField(1), QStringLiteral("031010505"));
    const TWorkRecordRead record = ReadWorkRecord(app.Dir.path());
    QCOMPARE(record.Entries.size(), 1);
    QCOMPARE(record.Entries[0].Operation, TWorkOperation::Write);
    QCOMPARE(record.Entries[0].Setting, QStringLiteral("NEC"));
    QCOMPARE(record.Entries[0].Outcome, kWorkOutcomeCancelled);
}

QTEST_MAIN(TestWindowStop)
#include "tst_windowstop.moc"
