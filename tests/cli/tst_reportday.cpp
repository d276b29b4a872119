// A scripted day with pjconfig-cli against the simulated box and projector:
// writes, read-backs, an erase, probes with and without an assignment, a
// write whose verify is stopped, a read that finds another setting. The
// handover report made from its record must say, for every port, what was
// last seen there.
#include "CL_cls_PjSettings.h"
#include "DefaultSettingsFile.h"
#include "DeviceSimulator.h"
#include "ProjectorSimulator.h"
#include "SimPtyEndpoint.h"
#include "WorkRecord.h"
#include "WorkReport.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <signal.h>

namespace {

// Without white space: where pdftotext breaks a line or spaces the columns
// is the layout's business, not the report's.
QString Squeezed(QString a_Text) {
    a_Text.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
    return a_Text;
}

}  // namespace

class TestReportDay : public QObject {
    Q_OBJECT
  private slots:
    void reportSaysWhatWasLastSeenOnEachPort();

  private:
    // pjconfig-cli with the day's settings file; a_OnFrame sees each frame
    // the box hears while it runs.
    int Run(const QStringList& a_Args,
            const std::function<void(QProcess&, const QString&)>& a_OnFrame = {});

    QTemporaryDir f_Dir;
    QString f_Ini;
    TDeviceSimulator f_Box;
    std::unique_ptr<TSimPtyEndpoint> f_BoxPty;
};

int TestReportDay::Run(const QStringList& a_Args,
                       const std::function<void(QProcess&, const QString&)>& a_OnFrame) {
    QProcess process;
    process.setProgram(QStringLiteral(PJ_CLI_PATH));
    process.setArguments(QStringList{"--ini", f_Ini} + a_Args);
    QMetaObject::Connection frames;
    if (a_OnFrame) {
        frames = connect(&f_Box, &TDeviceSimulator::FrameReceived, &process,
                         [&](const QString& a_Frame) { a_OnFrame(process, a_Frame); });
    }
    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    process.start();
    if (!process.waitForStarted(10000)) {
        return -1;
    }
    loop.exec();
    disconnect(frames);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        return -2;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        return -3;
    }
    return process.exitCode();
}

void TestReportDay::reportSaysWhatWasLastSeenOnEachPort() {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) {
        QFAIL("pdftotext is needed (poppler-utils; scripts/setup.sh installs it)");
    }
    f_Ini = f_Dir.filePath(QStringLiteral("pjconfig.ini"));
    QVERIFY(DoProcess_CreateDefaultSettingsFile(f_Ini));
    f_BoxPty = std::make_unique<TSimPtyEndpoint>(&f_Box);
    QVERIFY2(f_BoxPty->Start(f_Dir.filePath(QStringLiteral("box"))),
             qPrintable(f_BoxPty->ErrorString()));
    const QString box = f_BoxPty->PortPath();
    TPjSettingsList library;
    library.Load(f_Ini);
    TSimProjector epson;
    QString error;
    QVERIFY2(SimProjectorFromSetting(*library.GetItem(QStringLiteral("EPSON")), epson, error),
             qPrintable(error));
    TProjectorSimulator projector(epson);
    TSimPtyEndpoint projectorPty(&projector);
    QVERIFY2(projectorPty.Start(f_Dir.filePath(QStringLiteral("projector"))),
             qPrintable(projectorPty.ErrorString()));
    const QString pj = projectorPty.PortPath();

    // Room A: EPSON written to port 1 and read back; port 2 erased and read
    // back empty; the projector probed, then probed and assigned to port 2.
    const QString a = QStringLiteral("3F 会議室A");
    QCOMPARE(Run({"write", "--port", box, "1", "--setting", "EPSON", "--place", a}), 0);
    QCOMPARE(Run({"read", "--port", box, "1", "--place", a}), 0);
    QCOMPARE(Run({"write", "--port", box, "2", "--setting", "未設定", "--place", a}), 0);
    QCOMPARE(Run({"read", "--port", box, "2", "--place", a}), 0);
    QCOMPARE(Run({"probe", "--port", pj, "--setting", "EPSON", "--place", a}), 0);
    QCOMPARE(Run({"probe", "--port", pj, "--setting", "EPSON", "--assign", "2", "--place", a}), 0);
    // Room B: NEC written with --verify, stopped once the box took it;
    // Sony written to port 2, then found changed by hand.
    const QString b = QStringLiteral("3F 会議室B");
    TSimFaults slow;
    slow.AnswerDelayMSec = 300;
    f_Box.SetFaults(slow);
    QCOMPARE(Run({"write", "--port", box, "1", "--setting", "NEC", "--verify", "--place", b},
                 [](QProcess& a_Process, const QString& a_Frame) {
                     if (a_Frame == QStringLiteral("@RUN >PJC 1")) {
                         ::kill(pid_t(a_Process.processId()), SIGINT);
                     }
                 }),
             128 + SIGINT);
    f_Box.SetFaults({});
    QCOMPARE(Run({"write", "--port", box, "2", "--setting", "Sony", "--place", b}), 0);
    f_Box.SetStoredCmdField(2, QStringLiteral("PON"), QStringLiteral("0150"));
    QCOMPARE(Run({"read", "--port", box, "2", "--place", b}), 0);

    const TWorkRecordRead record = ReadWorkRecord(f_Dir.path());
    QCOMPARE(record.Warnings, QStringList());
    QCOMPARE(record.Entries.size(), 9);
    const QList<TWorkRecordEntry>& e = record.Entries;
    QCOMPARE(e[2].Operation, TWorkOperation::Erase);
    QCOMPARE(e[4].RsPort, 0);  // a probe that assigned nothing
    QCOMPARE(e[5].RsPort, 2);
    QVERIFY(e[6].Committed);
    QCOMPARE(e[8].Setting, QStringLiteral("ライブラリにない設定"));
    const auto at = [&e, &box](int a_Index) {
        return QStringLiteral("%1（COM: %2）").arg(WorkReportTimeText(e[a_Index].Time), box);
    };
    const auto time = [&e](int a_Index) { return WorkReportTimeText(e[a_Index].Time); };
    // Place by place, port by port: the heading and the lines under it.
    const QList<QPair<QString, QList<QStringList>>> expected{
        {a,
         {{"RS-232C-1　設定: EPSON（KTR-PV71A）", "書き込み: " + at(0),
           "確認: 読み込みで確認済み（" + time(1) + "）"},
          {"RS-232C-2　設定なし（KTR-PV71A）", "削除: " + at(2),
           "確認: 読み込みで確認済み（" + time(3) + "）"}}},
        {b,
         {{"RS-232C-1　設定: NEC（KTR-PV71A）", "書き込み: " + at(6),
           "確認: 未確認（書き込み後の確認は完了していません）"},
          {"RS-232C-2　設定: ライブラリにない設定（KTR-PV71A）", "読み込み: " + at(8),
           "以前の書き込み「Sony」（" + time(7) + "）は、この読み込みの内容と異なります。"}}},
    };
    const QList<TPlaceState> places = WorkPlaceStates(record.Entries);
    QCOMPARE(places.size(), expected.size());
    for (qsizetype p = 0; p < places.size(); ++p) {
        QCOMPARE(places[p].Place, expected[p].first);
        QCOMPARE(places[p].Ports.size(), expected[p].second.size());
        for (qsizetype i = 0; i < places[p].Ports.size(); ++i) {
            const TPortState& port = places[p].Ports[i];
            QCOMPARE(QStringList{WorkPortStateHeading(port)} + WorkPortStateLines(port),
                     expected[p].second[i]);
        }
    }

    // The report says the same, each line in its port's block (its values
    // between the heading and the lines).
    const QString pdf = f_Dir.filePath(QStringLiteral("report.pdf"));
    QCOMPARE(Run({"record", "--pdf", pdf}), 0);
    QProcess text;
    text.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString report = Squeezed(QString::fromUtf8(text.readAllStandardOutput()));
    for (const auto& [place, ports] : expected) {
        QVERIFY2(report.contains(Squeezed(QStringLiteral("場所: ") + place)), qPrintable(place));
        for (const QStringList& block : ports) {
            qsizetype at = report.indexOf(Squeezed(block[0]));
            const qsizetype next = report.indexOf(QStringLiteral("RS-232C-"), at + 1);
            for (const QString& line : block.mid(1)) {
                at = at < 0 ? -1 : report.indexOf(Squeezed(line), at);
                QVERIFY2(at >= 0 && (next < 0 || at < next),
                         qPrintable(line + QStringLiteral("\n--\n") + report));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestReportDay)
#include "tst_reportday.moc"
