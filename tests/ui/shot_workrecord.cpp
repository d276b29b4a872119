// "作業記録" over a morning's work in three rooms: the picture of
// docs/work-record.png. With a folder as its argument it leaves the sample
// record there (for the report's picture) and ends. Not a test and not part
// of the program.
#include "DialogSeam.h"
#include "WorkRecord.h"
#include "form_WorkRecord.h"
#include "wf_WorkRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Turns the steps table into one entry per row and appends them to a_Folder in table order,
// through AppendWorkRecord. Both ways through main() use it, so the report's picture and the
// window's show the same work.
void AddSampleRecord(const QString& a_Folder) {
    // The first item has to stay the rate: the differing read below overwrites Params[0] with
    // another one.
    const QStringList sony{QStringLiteral("38400 bps"), QStringLiteral("偶数"),
                           QStringLiteral("なし"), QStringLiteral("5 秒"), QStringLiteral("2 秒")};
    const QStringList sonyCmds{
        QStringLiteral("A9,17,2E,00,00,00,3F,9A"), QStringLiteral("A9,17,2F,00,00,00,3F,9A"),
        QStringLiteral("A9,01,02,01,00,00,03,9A"), QStringLiteral("A9,01,02,02,00,00,03,9A"),
        QStringLiteral("A9,01,02,02,00,03,03,9A")};
    const QStringList epson{QStringLiteral("9600 bps"), QStringLiteral("なし"),
                            QStringLiteral("なし"), QStringLiteral("5 秒"), QStringLiteral("3 秒")};
    const QStringList epsonCmds{
        QStringLiteral("50,57,52,20,4F,4E,0D"), QStringLiteral("50,57,52,20,4F,46,46,0D"),
        QStringLiteral("50,57,52,3F,0D"), QStringLiteral("50,57,52,3D,30,30,0D,3A"),
        QStringLiteral("50,57,52,3D,30,31,0D,3A")};
    // A fixed start keeps the picture the same on each run. main() also finds its row by a time
    // counted from here, so a change here needs one there.
    const QDateTime start(QDate(2026, 3, 4), QTime(9, 12));
    // One row of the sample. Minutes counts from start, Epson picks between the two sets of values
    // above, and Equal matters only for a finished Read or WriteVerify.
    struct TStep {
        int Minutes;
        const char16_t* Place;
        int RsPort;
        TWorkOperation Operation;
        bool Epson;
        const char16_t* Outcome;
        bool Equal;
    };
    const TStep steps[] = {
        {0, u"3F 会議室A", 1, TWorkOperation::Read, false, u"成功", false},
        {3, u"3F 会議室A", 1, TWorkOperation::WriteVerify, false, u"成功", true},
        {9, u"3F 会議室B", 1, TWorkOperation::Probe, true, u"成功", false},
        {12, u"3F 会議室B", 1, TWorkOperation::Write, true,
         u"書き込みに失敗しました。\r\n設定値の送信に失敗しました。（2-3）", false},
        {14, u"3F 会議室B", 1, TWorkOperation::Write, true, u"成功", false},
        {15, u"3F 会議室B", 1, TWorkOperation::Read, true, u"成功", true},
        {22, u"3F 会議室B", 2, TWorkOperation::Read, true, u"キャンセル", false},
        {28, u"4F 研修室", 0, TWorkOperation::Probe, false, u"一致する設定はありません。", false},
        {31, u"4F 研修室", 1, TWorkOperation::Write, false, u"成功", false},
        {32, u"4F 研修室", 2, TWorkOperation::WriteVerify, true, u"成功", true},
    };
    for (const TStep& step : steps) {
        TWorkRecordEntry entry;
        // Minutes 12 gives 720 seconds, so the failed write is stamped 09:24:00.
        entry.Time = start.addSecs(step.Minutes * 60);
        entry.Place = QString::fromUtf16(step.Place);
        entry.Model = QStringLiteral("KTR-PV71A");
        entry.ComPort = QStringLiteral("COM3");
        entry.RsPort = step.RsPort;
        entry.Operation = step.Operation;
        entry.Setting = step.Epson ? QStringLiteral("EPSON 会議室") : QStringLiteral("Sony");
        entry.Params = step.Epson ? epson : sony;
        entry.Commands = step.Epson ? epsonCmds : sonyCmds;
        entry.Outcome = QString::fromUtf16(step.Outcome);
        // Only operations that read the device back have something to compare. Outcome is filled
        // in before IsDone() is asked.
        if ((step.Operation == TWorkOperation::Read ||
             step.Operation == TWorkOperation::WriteVerify) &&
            entry.IsDone()) {
            entry.ComparedWith = entry.Setting;
            entry.Equal = step.Equal;
            // Only the first row gets here, a Sony one, and the literals are written for it: the
            // entry was compared with Sony but holds 19200 bps instead of 38400. An EPSON row with
            // Equal false would need its own values.
            if (!step.Equal) {
                entry.Setting = QStringLiteral("ライブラリにない設定");
                entry.Differences = {QStringLiteral("ID"), QStringLiteral("Baudrate")};
                entry.ComparedWith = QStringLiteral("Sony");
                entry.Params[0] = QStringLiteral("19200 bps");
            }
        }
        // A failed write keeps its setting, parameters and commands, since they say what was being
        // sent.
        if (!entry.IsDone() && step.Operation != TWorkOperation::Write) {
            // A read that did not finish, a probe without a match: nothing
            // found to name.
            entry.Setting.clear();
            entry.Params.clear();
            entry.Commands.clear();
        }
        // An empty string means the entry was written. A failure is printed and the remaining rows
        // are still tried.
        const QString failure = AppendWorkRecord(a_Folder, entry);
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(failure));
        }
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (!args.isEmpty()) {
        AddSampleRecord(args.first());
        return 0;
    }
    // Declared before the recorder and the form, so the folder is removed only after both are
    // gone.
    QTemporaryDir dir;
    AddSampleRecord(dir.path());
    TScriptedDialogs dialogs;
    TWorkRecorder recorder;
    recorder.SetFolder(dir.path());
    recorder.SetPlace(QStringLiteral("4F 研修室"));
    TFormWorkRecord form(dialogs, recorder, {});
    // The sample has to be in the folder by now, as this fills the list that the loop below
    // searches.
    form.DoProcess_Load();
    form.resize(1260, 700);
    form.move(10, 10);
    form.show();
    // The failed write chosen: its message whole below the list.
    for (int row = 0; row < form.lvRecord->model()->rowCount(); ++row) {
        const QModelIndex index = form.lvRecord->model()->index(row, 0);
        // Both the outcome kind and the time must match. If neither row nor time fits any more,
        // the loop ends without selecting anything and without a message.
        if (index.data(TWorkRecordTableModel::kOutcomeKindRole).toInt() ==
                static_cast<int>(TWorkOutcomeKind::Failed) &&
            index.data().toString().endsWith(QStringLiteral("09:24:00"))) {
            form.lvRecord->setCurrentIndex(index);
            break;
        }
    }
    // Returns once the window is closed; the temporary folder goes when main() ends.
    return QApplication::exec();
}
