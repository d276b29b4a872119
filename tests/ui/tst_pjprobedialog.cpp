// "自動判定..." in the projector settings dialog, offscreen, against the
// projector stand-in on a pseudo-terminal of its own, chosen in the main
// window's port list as a user would.
#include "CL_cls_PjSettings.h"
#include "DefaultSettingsFile.h"
#include "IniFile.h"
#include "ProjectorSimulator.h"
#include "WorkRecord.h"
#include "cls_RsPortSettings.h"
#include "form_PjProbe.h"
#include "wf_Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "LogLines.h"
#include "ProgramUnderTest.h"
#include "TestFiles.h"

namespace {

// The user copy of EPSON in the test's library: id 6.
const QString kCopy = QStringLiteral("EPSON 会議室");

// Runs a_Act on the probe dialog that the next call opens.
void OnProbe(std::function<void(TFormPjProbe*)> a_Act) {
    QTimer::singleShot(0, [a_Act = std::move(a_Act)] {
        auto* probe = qobject_cast<TFormPjProbe*>(QApplication::activeModalWidget());
        QVERIFY(probe != nullptr);
        // What the window manager does with a new window.
        probe->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(probe));
        a_Act(probe);
        if (probe->isVisible() && !probe->Probe().IsRunning()) {
            probe->reject();
        }
    });
}

QString Cell(TFormPjProbe* a_Probe, int a_Row, int a_Column) {
    return a_Probe->lvProbeResult->item(a_Row, a_Column)->text();
}

// Leaves only the rows named ticked.
void TickOnly(TFormPjProbe* a_Probe, const QStringList& a_Names) {
    QTableWidget* table = a_Probe->lvProbeResult;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* name = table->item(row, TFormPjProbe::kColName);
        name->setCheckState(a_Names.contains(name->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

}  // namespace

class TestPjProbeDialog : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void buttonEnabling();
    void namesEachPreset_data();
    void namesEachPreset();
    void takingAMatchAssignsAndSaves();
    void escapeCancelsTheRun();
    void noMatchSaysWhatToCheck();
    void portThatWillNotOpen();
    void secondRunKeepsNoEarlierMatch();

  private:
    // The presets (time-outs of a_TimeoutSec) and kCopy (1 s); the
    // stand-in plays a_Name with a_Faults, its port chosen in the main window.
    void Start(const QString& a_Name, const TSimProjectorFaults& a_Faults = {},
               int a_TimeoutSec = 1);
    void OpenSettings();

    std::unique_ptr<TProgramUnderTest> f_App;
    std::unique_ptr<TProjectorSimulator> f_Sim;
    std::unique_ptr<TSimPtyEndpoint> f_Pty;
};

void TestPjProbeDialog::init() {
    f_App = std::make_unique<TProgramUnderTest>();
    QVERIFY2(f_App->OpenDevice(), qPrintable(f_App->Pty.ErrorString()));
}

void TestPjProbeDialog::cleanup() {
    if (f_App && f_App->PjSettings && f_App->PjSettings->isVisible()) {
        f_App->PjSettings->reject();
    }
    f_App.reset();
    f_Pty.reset();
    f_Sim.reset();
}

void TestPjProbeDialog::Start(const QString& a_Name, const TSimProjectorFaults& a_Faults,
                              int a_TimeoutSec) {
    const QString ini = f_App->IniPath();
    QVERIFY(DoProcess_CreateDefaultSettingsFile(ini));
    TPjSettingsList list;
    list.Load(ini);
    for (int i = 0; i < list.Count(); ++i) {
        list.Items(i)->CmdSettings().SetCmdReceiveTimeout(a_TimeoutSec);
    }
    std::unique_ptr<TPjSettings> copy;
    list.GetItem(QStringLiteral("EPSON"))->Clone(copy);
    copy->SetPjSettingName(kCopy);
    copy->SetPjSettingId(6);
    copy->SetPjSettingType(pjtUser);
    copy->CmdSettings().SetCmdReceiveTimeout(1);
    list.Add(std::move(copy));
    list.Save(ini);

    TSimProjector projector;
    QString error;
    QVERIFY2(SimProjectorFromSetting(*list.GetItem(a_Name), projector, error), qPrintable(error));
    f_Sim = std::make_unique<TProjectorSimulator>(projector);
    f_Sim->SetFaults(a_Faults);
    f_Pty = std::make_unique<TSimPtyEndpoint>(f_Sim.get());
    QVERIFY2(f_Pty->Start(f_App->Dir.filePath("projector")), qPrintable(f_Pty->ErrorString()));

    QVERIFY(f_App->Start());
    f_App->Form->cmbComPortList->addItem(f_Pty->PortPath());
    f_App->Form->cmbComPortList->setCurrentIndex(f_App->Form->cmbComPortList->count() - 1);
    AgeFile(ini);
}

void TestPjProbeDialog::OpenSettings() {
    // As the main window opens it: the model's two RS ports, the first chosen.
    f_App->PjSettings->SetRsPorts({QStringLiteral("RS-232C-1"), QStringLiteral("RS-232C-2")}, 0);
    QVERIFY(f_App->PjSettings->Init_BeforeFormShow(nullptr, 0));
    f_App->PjSettings->show();
    f_App->PjSettings->ApplicationEvents1Idle();
}

void TestPjProbeDialog::buttonEnabling() {
    Start(QStringLiteral("EPSON"));
    OpenSettings();
    TFormPjSettings* settings = f_App->PjSettings.get();
    // Unlike the direct test, also with a preset shown: the whole library.
    QCOMPARE(settings->cmbPjSettingsList->currentText(), QStringLiteral("Sony"));
    QVERIFY(!settings->btnCmdTest->isEnabled());
    QVERIFY(settings->btnProbe->isEnabled());
    // Not while a name is being typed: taking a match saves.
    settings->cmbPjSettingsList->setCurrentIndex(5);
    settings->btnPjSettingNameEditClick();
    settings->ApplicationEvents1Idle();
    QVERIFY(!settings->btnProbe->isEnabled());
    settings->reject();

    // Nor when adding a read-back entry (mode 1).
    TPjSettings read(QStringLiteral("read"), 9, pjtRead);
    QVERIFY(settings->Init_BeforeFormShow(&read, 1));
    settings->show();
    settings->ApplicationEvents1Idle();
    QVERIFY(!settings->btnProbe->isEnabled());
    settings->reject();
}

void TestPjProbeDialog::namesEachPreset_data() {
    QTest::addColumn<QString>("preset");
    for (const char* name : {"Sony", "EPSON", "RICOH", "NEC", "Panasonic"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestPjProbeDialog::namesEachPreset() {
    QFETCH(QString, preset);
    TSimProjectorFaults faults;
    faults.AnswerDelayMSec = 40;
    Start(preset, faults);
    OpenSettings();
    QStringList matched;
    OnProbe([&](TFormPjProbe* a_Probe) {
        QCOMPARE(a_Probe->lvProbeResult->rowCount(), 6);
        QCOMPARE(QApplication::focusWidget(), a_Probe->btnStart);
        // The counter counts rows ticked, not requests sent.
        QCOMPARE(a_Probe->pbProbe->text(), QStringLiteral("0 / 6"));
        TickOnly(a_Probe, {"Sony", "EPSON"});
        QCOMPARE(a_Probe->pbProbe->text(), QStringLiteral("0 / 2"));
        TickOnly(a_Probe, {"Sony", "EPSON", "RICOH", "NEC", "Panasonic", kCopy});
        QTest::mouseClick(a_Probe->btnStart, Qt::LeftButton);
        // Six rows, though the copy went out with EPSON in five requests.
        QCOMPARE(a_Probe->pbProbe->text(), QStringLiteral("6 / 6"));
        QCOMPARE(a_Probe->btnCancel->text(), QStringLiteral("閉じる"));
        for (int row = 0; row < 6; ++row) {
            const QString result = Cell(a_Probe, row, TFormPjProbe::kColResult);
            if (result == QStringLiteral("応答なし")) {
                continue;
            }
            QCOMPARE(result, QStringLiteral("一致（待機中）"));
            matched << Cell(a_Probe, row, TFormPjProbe::kColName);
            const int msec = Cell(a_Probe, row, TFormPjProbe::kColTime).section(u' ', 0, 0).toInt();
            // From the send, at least the delay; well within the 1 s wait.
            QVERIFY2(msec >= 39 && msec < 1000, qPrintable(QString::number(msec)));
        }
        // The first match is offered: selected, "割り当て" focused.
        QVERIFY(a_Probe->btnTake->isEnabled());
        QCOMPARE(QApplication::focusWidget(), a_Probe->btnTake);
        QCOMPARE(a_Probe->lvProbeResult->currentRow(),
                 f_App->PjSettings->Editor().PjSettingsList().GetItemIndex(
                     f_App->PjSettings->Editor().PjSettingsList().GetId(preset)));
    });
    f_App->PjSettings->btnProbeClick();
    const QStringList expected =
        preset == QLatin1String("EPSON") ? QStringList{preset, kCopy} : QStringList{preset};
    QCOMPARE(matched, expected);
    // Closed without taking anything: nothing written, the port closed.
    QVERIFY(f_App->PjSettings->isVisible());
    QVERIFY(!f_App->IF_Pj->IsPortOpen());
    QVERIFY(!WasWritten(f_App->IniPath()));
}

void TestPjProbeDialog::takingAMatchAssignsAndSaves() {
    // Answers after 700 ms: the copy's 1 s is raised to 2 s on taking it.
    TSimProjectorFaults faults;
    faults.AnswerDelayMSec = 700;
    Start(QStringLiteral("EPSON"), faults);
    OpenSettings();
    QStringList probeLog;
    f_App->PjSettings->hide();
    f_App->Form->show();
    // Its activation done before the dialogs come, as with a real desktop.
    QVERIFY(QTest::qWaitForWindowActive(f_App->Form.get()));
    // From the menu, as the user opens it.
    QTimer::singleShot(0, [&] {
        OnProbe([&](TFormPjProbe* a_Probe) {
            TickOnly(a_Probe, {kCopy, QStringLiteral("Sony")});
            QTest::mouseClick(a_Probe->btnStart, Qt::LeftButton);
            QCOMPARE(Cell(a_Probe, 5, TFormPjProbe::kColTimeout), QStringLiteral("1 → 2 秒"));
            QCOMPARE(Cell(a_Probe, 1, TFormPjProbe::kColResult), QString());  // not ticked
            a_Probe->cmbRsPort->setCurrentIndex(1);
            QVERIFY2(a_Probe->txtTakeNote->text().contains(QStringLiteral(
                         "「EPSON 会議室」を RS-232C-2 に割り当て、設定を保存します。")),
                     qPrintable(a_Probe->txtTakeNote->text()));
            probeLog = LogTexts(a_Probe->memoLog());
            QCOMPARE(QApplication::focusWidget(), a_Probe->btnTake);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        f_App->PjSettings->btnProbeClick();
    });
    f_App->Form->menuTools_PjSettingsClick();

    // Every byte logged in the probe's own pane, as the direct test logs.
    QVERIFY(probeLog.contains(QStringLiteral("送-> 50 57 52 3F 0D ")));
    QVERIFY(probeLog.contains(QStringLiteral("->受 50 57 52 3D 30 30 0D 3A ")));
    QVERIFY(
        !LogTexts(f_App->PjSettings->memoLog()).contains(QStringLiteral("送-> 50 57 52 3F 0D ")));
    // Taken: the settings dialog saved and closed, the port assigned at once.
    QCOMPARE(f_App->PjSettings->result(), int(QDialog::Accepted));
    QVERIFY(WasWritten(f_App->IniPath()));
    TRsPortSettingsList rsPorts;
    rsPorts.Load(f_App->IniPath());
    QCOMPARE(rsPorts.Items(1)->PjSettingId(), 6);
    QCOMPARE(rsPorts.Items(0)->PjSettingId(), 0);
    TPjSettingsList list;
    list.Load(f_App->IniPath());
    QCOMPARE(list.GetItem(kCopy)->CmdSettings().CmdReceiveTimeout(), 2);
    QCOMPARE(f_App->Form->RsPortSettingsList().Items(1)->PjSettingId(), 6);
    QCOMPARE(f_App->Form->cmbRsPortSettings_Port->currentIndex(), 1);
    QCOMPARE(f_App->Form->cmbPjSettingsList->currentText(), kCopy);
    QVERIFY(LogTexts(f_App->Form->memoLog)
                .last()
                .startsWith(QStringLiteral(
                    "自動判定の結果、「EPSON 会議室」を RS-232C-2 に割り当てました。")));
    // Only status requests went out.
    QCOMPARE(f_Sim->ReceivedRaw(), QByteArray("\xA9\x01\x02\x01\x00\x00\x03\x9A"
                                              "PWR?\r",
                                              13));
    // Recorded against the port its match was assigned to, not the one the
    // box showed when the run ended.
    const QList<TWorkRecordEntry> entries = ReadWorkRecord(f_App->Dir.path()).Entries;
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].Operation, TWorkOperation::Probe);
    QCOMPARE(entries[0].Setting, kCopy);
    QCOMPARE(entries[0].RsPort, 2);
}

void TestPjProbeDialog::escapeCancelsTheRun() {
    TSimProjectorFaults faults;
    faults.Silent = true;
    Start(QStringLiteral("EPSON"), faults, 2);
    OpenSettings();
    qint64 stopMSec = -1;
    OnProbe([&](TFormPjProbe* a_Probe) {
        QElapsedTimer sinceEscape;
        QTimer::singleShot(300, [&] {
            QCOMPARE(a_Probe->btnCancel->text(), QStringLiteral("中止"));
            QVERIFY(f_App->IF_Pj->IsPortOpen());
            sinceEscape.start();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        QTest::mouseClick(a_Probe->btnStart, Qt::LeftButton);
        stopMSec = sinceEscape.elapsed();
        // Stopped, still showing what there is.
        QVERIFY(a_Probe->isVisible());
        QVERIFY(!f_App->IF_Pj->IsPortOpen());
        QCOMPARE(Cell(a_Probe, 0, TFormPjProbe::kColResult), QStringLiteral("中止"));
        QCOMPARE(Cell(a_Probe, 5, TFormPjProbe::kColResult), QStringLiteral("中止"));
        QCOMPARE(a_Probe->txtStatus->text(), QStringLiteral("中止しました。"));
        QCOMPARE(a_Probe->btnCancel->text(), QStringLiteral("閉じる"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!a_Probe->isVisible());
    });
    f_App->PjSettings->btnProbeClick();
    // Not the 2 s wait sat out.
    QVERIFY2(stopMSec >= 0 && stopMSec < 1500, qPrintable(QString::number(stopMSec)));
    QCOMPARE(f_Sim->ReceivedRaw(), QByteArray("\xA9\x01\x02\x01\x00\x00\x03\x9A", 8));
    QTest::qWait(100);
    QCOMPARE(f_Sim->ReceivedRaw().size(), 8);
    QVERIFY(!WasWritten(f_App->IniPath()));
    QVERIFY(f_App->PjSettings->isVisible());
}

void TestPjProbeDialog::noMatchSaysWhatToCheck() {
    TSimProjectorFaults faults;
    faults.WrongByte = true;
    Start(QStringLiteral("RICOH"), faults);
    OpenSettings();
    OnProbe([](TFormPjProbe* a_Probe) {
        TickOnly(a_Probe, {"RICOH"});
        QTest::mouseClick(a_Probe->btnStart, Qt::LeftButton);
        QCOMPARE(Cell(a_Probe, 2, TFormPjProbe::kColResult), QStringLiteral("応答あり・不一致"));
        QCOMPARE(a_Probe->txtStatus->text(), QStringLiteral("完了：") + kMsg_ProbeNoMatch);
        QCOMPARE(a_Probe->pbProbe->text(), QStringLiteral("1 / 1"));
        QCOMPARE(QApplication::focusWidget(), a_Probe->btnCancel);
    });
    f_App->PjSettings->btnProbeClick();
}

void TestPjProbeDialog::portThatWillNotOpen() {
    Start(QStringLiteral("EPSON"));
    f_App->Form->cmbComPortList->addItem(f_App->Dir.filePath("no-such-port"));
    f_App->Form->cmbComPortList->setCurrentIndex(f_App->Form->cmbComPortList->count() - 1);
    OpenSettings();
    OnProbe([](TFormPjProbe* a_Probe) { QTest::mouseClick(a_Probe->btnStart, Qt::LeftButton); });
    f_App->PjSettings->btnProbeClick();
    // Which port, and the system's reason.
    const QStringList errors = f_App->Dialogs.Texts(TDialogKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(kMsg_PjSendFailed + QStringLiteral("\r\n通信ポート ") +
                                       f_App->Dir.filePath("no-such-port") +
                                       QStringLiteral(" を開けませんでした: ")),
             qPrintable(errors.first()));
    QVERIFY(!WasWritten(f_App->IniPath()));
}

void TestPjProbeDialog::secondRunKeepsNoEarlierMatch() {
    // A match of the first run, then unticked: the second run that matches
    // nothing must not leave it bold and chosen.
    Start(QStringLiteral("EPSON"));
    OpenSettings();
    OnProbe([&](TFormPjProbe* a_Probe) {
        TickOnly(a_Probe, {QStringLiteral("EPSON")});
        QTest::mouseClick(a_Probe->btnStart, Qt::LeftButton);
        QCOMPARE(Cell(a_Probe, 1, TFormPjProbe::kColResult), QStringLiteral("一致（待機中）"));
        QCOMPARE(a_Probe->lvProbeResult->currentRow(), 1);
        TickOnly(a_Probe, {QStringLiteral("Sony")});
        QTest::mouseClick(a_Probe->btnStart, Qt::LeftButton);
        QCOMPARE(Cell(a_Probe, 1, TFormPjProbe::kColResult), QString());
        QVERIFY(!a_Probe->lvProbeResult->item(1, TFormPjProbe::kColResult)->font().bold());
        QVERIFY(a_Probe->lvProbeResult->selectedItems().isEmpty());
        QVERIFY(!a_Probe->btnTake->isEnabled());
        a_Probe->reject();
    });
    f_App->PjSettings->btnProbeClick();
    QVERIFY(!WasWritten(f_App->IniPath()));
    // Each run recorded once left, neither against a port: nothing was
    // assigned.
    const QList<TWorkRecordEntry> entries = ReadWorkRecord(f_App->Dir.path()).Entries;
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].Setting, QStringLiteral("EPSON"));
    QCOMPARE(entries[0].RsPort, 0);
    QCOMPARE(entries[1].Outcome, QStringLiteral("一致する設定はありません。"));
    QCOMPARE(entries[1].RsPort, 0);
}

QTEST_MAIN(TestPjProbeDialog)
#include "tst_pjprobedialog.moc"
