/*
 * Runs a modal probe of projector settings: one table row per setting of the list, a tick to
 * include it, and a button that assigns a matching one to an RS port. btnStartClick hands the
 * ticked settings to f_Probe and stays inside that call until the run ends, while f_Probe reports
 * back through DoProcess_ShowProbeProgress and DoProcess_ShowProbeRow. Probe rows and table rows
 * are numbered differently, and f_TableRowOf translates between them. Controls depend on
 * f_Probe.IsRunning(), so handlers that may fire during a run test it first. A finished run is
 * reported once through f_ProbeEnded, after it is known whether a match was taken.
 */
#include "form_PjProbe.h"

#include "CL_Funcs.h"
#include "CL_cls_PjSettings.h"
#include "DialogSeam.h"
#include "WindowPlacement.h"
#include "dm_IF_Pj.h"
#include "wf_Messages.h"
#include "wf_SettingIds.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kCaptionError = QStringLiteral("エラー");
// The two captions of btnCancel: reject() closes the dialog when idle and only stops the run while
// one is going.
const QString kClose = QStringLiteral("閉じる");
const QString kStop = QStringLiteral("中止");

// The answer's first bytes, as many as the longest command has; the tip and
// the log show all of it.
QString HexText(const TPjProbeRow& a_Row, qsizetype a_MaxBytes) {
    QString text = HexLogLine(QString(), a_Row.Answer.left(a_MaxBytes)).trimmed();
    // The mark stands for a cut made here as well as for an answer flagged as cut before it
    // arrived, so the longer tip text can end in it too.
    if (a_Row.AnswerCut || a_Row.Answer.size() > a_MaxBytes) {
        text += QStringLiteral(" …");
    }
    return text;
}

// The stored time-out, and for a match what taking it makes of it.
QString TimeoutText(const TPjProbeRow& a_Row) {
    // With 5 seconds stored and 3 suggested the cell reads "5 秒". With 2 stored and 5 suggested, a
    // match that is no preset reads "2 → 5 秒", and a preset or a row without a match "2 秒（推奨 5
    // 秒）".
    if (a_Row.SuggestedTimeout <= a_Row.CmdReceiveTimeout) {
        return QStringLiteral("%1 秒").arg(a_Row.CmdReceiveTimeout);
    }
    // A late answer cannot be taken: its time-out is only suggested.
    if (a_Row.IsPreset || !a_Row.IsMatch()) {
        return QStringLiteral("%1 秒（推奨 %2 秒）")
            .arg(a_Row.CmdReceiveTimeout)
            .arg(a_Row.SuggestedTimeout);
    }
    return QStringLiteral("%1 → %2 秒").arg(a_Row.CmdReceiveTimeout).arg(a_Row.SuggestedTimeout);
}

}  // namespace

TFormPjProbe::TFormPjProbe(TDialogSeam& a_Dialogs, Tmod_IF_Pj& a_Link, const QString& a_ComPort,
                           const TPjSettingsList& a_List, const QStringList& a_RsPorts,
                           int a_RsPortIndex, QWidget* a_Parent)
    : QDialog(a_Parent),
      f_Dialogs(a_Dialogs),
      f_Link(a_Link),
      f_ComPort(a_ComPort),
      f_List(a_List),
      f_Probe(a_Link, *this) {
    setWindowTitle(QStringLiteral("プロジェクター通信設定の自動判定"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    // The port name is filled in before kProbeRuleText is appended, so a percent sign in that text
    // is never taken for a place marker.
    txtRule = new QLabel(
        QStringLiteral("チェックした設定の状態要求を順に送り、応答を状態通知と比べます（%1 に接続"
                       "したプロジェクターへ。電源 ON/OFF は送りません）。")
                .arg(a_ComPort) +
            kProbeRuleText,
        this);
    txtRule->setWordWrap(true);
    // Port and setting names are the user's text, never markup.
    txtRule->setTextFormat(Qt::PlainText);
    layout->addWidget(txtRule);

    // Table row i is item i of the list for the whole life of the dialog. btnStartClick and
    // btnTakeClick look settings up by that number, so the rows must not be sorted or moved.
    lvProbeResult = new QTableWidget(a_List.Count(), kColCount, this);
    lvProbeResult->setHorizontalHeaderLabels(
        {QStringLiteral("設定名"), QStringLiteral("ボーレート"), QStringLiteral("結果"),
         QStringLiteral("応答時間"), QStringLiteral("受信タイムアウト"),
         QStringLiteral("応答（16進）")});
    lvProbeResult->verticalHeader()->hide();
    lvProbeResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvProbeResult->setSelectionMode(QAbstractItemView::SingleSelection);
    lvProbeResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvProbeResult->setTabKeyNavigation(false);
    lvProbeResult->horizontalHeader()->setSectionsClickable(false);
    lvProbeResult->horizontalHeader()->setStretchLastSection(true);
    QList<const TPjSettings*> all;
    for (int i = 0; i < a_List.Count(); ++i) {
        all << a_List.Items(i);
    }
    // Settings without a request show so before anything is sent.
    const QList<TPjProbeRow> planned = PlanProbe(all);
    for (int row = 0; row < lvProbeResult->rowCount(); ++row) {
        for (int column = 0; column < kColCount; ++column) {
            // QTableWidget returns null for a cell that was never given an item, and the later
            // code uses item() without a check; hence every cell is filled here.
            lvProbeResult->setItem(row, column, new QTableWidgetItem());
        }
        QTableWidgetItem* name = lvProbeResult->item(row, kColName);
        name->setText(planned[row].PjSettingName);
        name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
        name->setCheckState(Qt::Checked);
        // Name and baud rate are written only here. DoProcess_ShowRow leaves both columns alone,
        // so they outlast the clearing at the start of a run.
        lvProbeResult->item(row, kColBaudrate)
            ->setText(GetBaudRateStr(planned[row].ComPortSettings.Baudrate()));
        DoProcess_ShowRow(row, planned[row]);
    }
    // Every column as wide as the longest text it can get, header included
    // (a match's result is bold).
    QStringList outcomes;
    for (const TPjProbeOutcome outcome :
         {TPjProbeOutcome::Cancelled, TPjProbeOutcome::NoRequest, TPjProbeOutcome::BadCommand,
          TPjProbeOutcome::MatchStandby, TPjProbeOutcome::MatchRunning, TPjProbeOutcome::Mismatch,
          TPjProbeOutcome::NoAnswer, TPjProbeOutcome::LateAnswer}) {
        outcomes << ProbeOutcomeText(outcome);
    }
    // Indexed by column number, so the entries must follow the column order. The first is an empty
    // place for the name column, which the loop below skips; a new column before kColAnswer needs
    // an entry of its own.
    const QList<QStringList> longest{
        {},
        {QStringLiteral("38400")},
        outcomes,
        {QStringLiteral("9999 ms")},
        {QStringLiteral("99 秒（推奨 99 秒）"), QStringLiteral("99 → 99 秒")},
    };
    QFont bold = lvProbeResult->font();
    bold.setBold(true);
    const QFontMetrics cellMetrics(bold);
    const QFontMetrics headerMetrics = lvProbeResult->horizontalHeader()->fontMetrics();
    const int margin = 2 * lvProbeResult->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    // Gives the starting widths; the loop only ever widens them. The answer column is left out
    // because it stretches over the remaining space.
    lvProbeResult->resizeColumnsToContents();
    for (int column = kColBaudrate; column < kColAnswer; ++column) {
        int needed =
            headerMetrics.horizontalAdvance(lvProbeResult->horizontalHeaderItem(column)->text());
        for (const QString& text : longest[column]) {
            needed = std::max(needed, cellMetrics.horizontalAdvance(text));
        }
        lvProbeResult->setColumnWidth(
            column, std::max(lvProbeResult->columnWidth(column), needed + margin));
    }
    lvProbeResult->setColumnWidth(kColName, std::max(lvProbeResult->columnWidth(kColName), 160));
    layout->addWidget(lvProbeResult, 2);

    auto* progressRow = new QHBoxLayout;
    pbProbe = new QProgressBar(this);
    txtStatus = new QLabel(this);
    txtStatus->setTextFormat(Qt::PlainText);
    // A run that finds nothing says what to check next, over a few lines.
    txtStatus->setWordWrap(true);
    progressRow->addWidget(pbProbe, 1);
    progressRow->addWidget(txtStatus, 2);
    layout->addLayout(progressRow);

    txtTakeNote = new QLabel(this);
    txtTakeNote->setWordWrap(true);
    txtTakeNote->setTextFormat(Qt::PlainText);
    layout->addWidget(txtTakeNote);

    f_memoLog = new TLogPane(this);
    f_memoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(f_memoLog, 1);

    btnStart = new QPushButton(QStringLiteral("開始"), this);
    cmbRsPort = new QComboBox(this);
    cmbRsPort->addItems(a_RsPorts);
    // Keeps the index inside the list: with four ports, -1 becomes 0 and 9 becomes 3. With no
    // ports the bounds are 0 and 0, and the combo box stays without a selection.
    cmbRsPort->setCurrentIndex(std::clamp(a_RsPortIndex, 0, std::max(0, cmbRsPort->count() - 1)));
    btnTake = new QPushButton(QStringLiteral("割り当て"), this);
    btnCancel = new QPushButton(kClose, this);
    // As in the other dialogs: Enter on a focused button presses it, and
    // anywhere else that does not take it for itself closes.
    btnCancel->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnStart);
    bottom->addStretch();
    bottom->addWidget(new QLabel(QStringLiteral("割り当て先："), this));
    bottom->addWidget(cmbRsPort);
    bottom->addWidget(btnTake);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);

    connect(btnStart, &QPushButton::clicked, this, &TFormPjProbe::btnStartClick);
    connect(btnTake, &QPushButton::clicked, this, &TFormPjProbe::btnTakeClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFormPjProbe::reject);
    connect(lvProbeResult, &QTableWidget::itemSelectionChanged, this,
            &TFormPjProbe::DoProcess_UpdateGui);
    connect(cmbRsPort, &QComboBox::currentIndexChanged, this, &TFormPjProbe::DoProcess_UpdateGui);
    // Connected after the table is filled, so filling it does not fire. The signal comes for any
    // change of a cell, text, font and flags included, so the ticks are compared with the last
    // counted ones to react to real tick changes only.
    connect(lvProbeResult, &QTableWidget::itemChanged, this, [this] {
        if (!f_Probe.IsRunning() && TickedRows() != f_CountedTicks) {
            DoProcess_ShowRowsDone();
        }
    });
    resize(860, 600);
    DoProcess_ShowRowsDone();
    DoProcess_UpdateGui();
}

// Catches a run not yet reported when the dialog is destroyed without passing through done(). The
// members are still alive at this point, so the callback can read f_Probe.
TFormPjProbe::~TFormPjProbe() {
    DoProcess_RecordRun();
}

// Accepting and rejecting both end here. The run is reported before QDialog::done hides the dialog
// and emits its signals.
void TFormPjProbe::done(int a_Result) {
    DoProcess_RecordRun();
    QDialog::done(a_Result);
}

// Called from several places, yet reports each run once: the flag is cleared before the callback,
// so a call made from within it finds nothing left to report.
void TFormPjProbe::DoProcess_RecordRun() {
    if (!f_RunToRecord) {
        return;
    }
    f_RunToRecord = false;
    if (f_ProbeEnded) {
        f_ProbeEnded(f_Probe, f_RunResult, f_TakenRsPortIndex);
    }
}

void TFormPjProbe::setVisible(bool a_Visible) {
    // Only the step from hidden to shown places the dialog; a further setVisible(true) leaves it
    // where the user moved it.
    if (a_Visible && !isVisible()) {
        CentreOnScreen(this);
    }
    QDialog::setVisible(a_Visible);
}

void TFormPjProbe::showEvent(QShowEvent* a_Event) {
    QDialog::showEvent(a_Event);
    // With the focus here, Enter starts a run although btnCancel is the default button.
    btnStart->setFocus();
}

// Escape, the title bar's close button and btnCancel all arrive here. During a run the dialog must
// stay, because btnStartClick is still waiting in DoProcess_Probe and uses the members afterwards;
// so the first press stops the run and a later one closes.
void TFormPjProbe::reject() {
    if (f_Probe.IsRunning()) {
        f_Probe.Cancel();
        return;
    }
    QDialog::reject();
}

void TFormPjProbe::btnStartClick() {
    if (f_Probe.IsRunning()) {
        return;
    }
    // The run before is left: assigned nowhere.
    DoProcess_RecordRun();
    QList<const TPjSettings*> settings;
    // Maps probe rows to table rows: with ticks on table rows 0, 2 and 5 it becomes {0, 2, 5}, and
    // probe row 1 is table row 2. It is filled in step with the settings passed to the probe.
    f_TableRowOf.clear();
    for (int row = 0; row < lvProbeResult->rowCount() && row < f_List.Count(); ++row) {
        if (lvProbeResult->item(row, kColName)->checkState() == Qt::Checked) {
            settings << f_List.Items(row);
            f_TableRowOf << row;
        }
    }
    if (settings.isEmpty()) {
        txtStatus->setText(QStringLiteral("判定する設定にチェックを付けてください。"));
        return;
    }
    // Must come before the rows are cleared: each changed cell fires itemChanged while the probe
    // is not yet running, and equal ticks keep that handler from recounting. It also keeps this
    // run's count on the bar afterwards, until a tick changes.
    f_CountedTicks = TickedRows();
    // Results of an earlier run go, of unticked rows too, and with them the
    // choice: they would pass for this run's.
    lvProbeResult->clearSelection();
    for (int row = 0; row < lvProbeResult->rowCount(); ++row) {
        DoProcess_ShowRow(row, TPjProbeRow());
    }
    const QList<TPjProbeRow> fresh = PlanProbe(settings);
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        DoProcess_ShowRow(f_TableRowOf[i], fresh[i]);
    }
    txtTakeNote->clear();
    btnCancel->setText(kStop);
    DoProcess_UpdateGui();

    // Returns only when the run is over. Events are handled meanwhile, which is how the stop
    // button gets through.
    const TPjProbe::TResult result = f_Probe.DoProcess_Probe(f_ComPort, settings);
    // The report waits until the outcome is settled: a match taken, another run started, or the
    // dialog closed.
    f_RunToRecord = true;
    f_RunResult = result;

    btnCancel->setText(kClose);
    // Asked for whatever the result, so matches found before a stop can still be taken.
    const QList<int> matched = f_Probe.MatchedRows();
    switch (result) {
        case TPjProbe::TResult::Done:
            txtStatus->setText(
                matched.isEmpty()
                    ? QStringLiteral("完了：") + kMsg_ProbeNoMatch
                    : QStringLiteral("完了：%1 件の設定が一致しました。").arg(matched.size()));
            break;
        case TPjProbe::TResult::Cancelled:
            txtStatus->setText(QStringLiteral("中止しました。"));
            break;
        case TPjProbe::TResult::Failed:
            txtStatus->setText(QStringLiteral("送信できませんでした。"));
            f_Dialogs.ShowError(f_Probe.FailureText(), kCaptionError);
            break;
        case TPjProbe::TResult::Busy:
            break;
    }
    if (!matched.isEmpty()) {
        // Offered in one step: the first match chosen, "割り当て" focused.
        lvProbeResult->selectRow(f_TableRowOf[matched.first()]);
    }
    // Needed before the focus moves, since a disabled button cannot take it. After a run without a
    // match, this is also what enables btnStart and the tick boxes again.
    DoProcess_UpdateGui();
    (matched.isEmpty() ? btnCancel : btnTake)->setFocus();
}

// Repeats the conditions under which DoProcess_UpdateGui enables the button, then maps the probe
// row back to its setting in the list.
void TFormPjProbe::btnTakeClick() {
    const int row = SelectedProbeRow();
    if (f_Probe.IsRunning() || row < 0 || !f_Probe.Rows()[row].IsMatch()) {
        return;
    }
    // The assignment keeps only the id: it must name this setting alone.
    const QString idProblem = PjSettingIdProblem(f_List, *f_List.Items(f_TableRowOf[row]));
    if (!idProblem.isEmpty()) {
        f_Dialogs.ShowError(idProblem, kCaptionError);
        return;
    }
    // Both are set before accept(), which leads through done() to DoProcess_RecordRun, where the
    // port index is passed on.
    f_TakenRow = row;
    f_TakenRsPortIndex = cmbRsPort->currentIndex();
    accept();
}

// Gives the index into f_Probe.Rows(), not the table row: with f_TableRowOf {0, 2, 5}, selecting
// table row 2 gives 1 and table row 3, which was not probed, gives -1. Differing sizes mean that
// map and results belong to different runs, as after a start with nothing ticked, and also give
// -1.
int TFormPjProbe::SelectedProbeRow() const {
    const QList<QTableWidgetItem*> selected = lvProbeResult->selectedItems();
    if (selected.isEmpty() || f_Probe.Rows().size() != f_TableRowOf.size()) {
        return -1;
    }
    return static_cast<int>(f_TableRowOf.indexOf(selected.first()->row()));
}

void TFormPjProbe::DoProcess_UpdateGui() {
    const bool running = f_Probe.IsRunning();
    btnStart->setEnabled(!running);
    const int row = SelectedProbeRow();
    // The test of row has to precede the access, as -1 is the normal value when nothing usable is
    // selected.
    const bool takeable = !running && row >= 0 && f_Probe.Rows()[row].IsMatch();
    btnTake->setEnabled(takeable && cmbRsPort->count() > 0);
    cmbRsPort->setEnabled(!running && cmbRsPort->count() > 1);
    for (int r = 0; r < lvProbeResult->rowCount(); ++r) {
        QTableWidgetItem* name = lvProbeResult->item(r, kColName);
        const Qt::ItemFlags flags = name->flags();
        // Ticks are locked during a run so that they keep showing what was sent to the probe.
        // Removing the flag leaves the check state itself as it is.
        name->setFlags(running ? flags & ~Qt::ItemIsUserCheckable
                               : flags | Qt::ItemIsUserCheckable);
    }
    if (!takeable) {
        txtTakeNote->clear();
        return;
    }
    const TPjProbeRow& chosen = f_Probe.Rows()[row];
    // Both texts go in with one arg() call: a setting name that contains "%2" stays as typed,
    // where chained calls would replace it with the port.
    txtTakeNote->setText(QStringLiteral("［割り当て］で「%1」を %2 に割り当て、設定を保存します。")
                             .arg(chosen.PjSettingName, cmbRsPort->currentText()) +
                         ProbeTakeNote(chosen));
}

// The rows come in ascending order, so two results can be compared directly to see whether the
// ticks differ.
QList<int> TFormPjProbe::TickedRows() const {
    QList<int> rows;
    for (int row = 0; row < lvProbeResult->rowCount(); ++row) {
        if (lvProbeResult->item(row, kColName)->checkState() == Qt::Checked) {
            rows << row;
        }
    }
    return rows;
}

void TFormPjProbe::DoProcess_ShowRowsDone() {
    // Rows, not sends: settings that share a request count one each, and a
    // setting without one counts as soon as it is skipped.
    int total = 0;
    int done = 0;
    // Before the first run the map is empty and there are no results to count.
    if (f_Probe.IsRunning() || !f_TableRowOf.isEmpty()) {
        total = static_cast<int>(f_Probe.Rows().size());
        for (const TPjProbeRow& row : f_Probe.Rows()) {
            // Cancelled rows are left out, so a run of five stopped after three stays at "3 / 5".
            if (row.Outcome != TPjProbeOutcome::NotProbed &&
                row.Outcome != TPjProbeOutcome::Cancelled) {
                ++done;
            }
        }
    }
    if (!f_Probe.IsRunning()) {
        const QList<int> ticked = TickedRows();
        // On opening, nothing has been counted yet, so all ticked rows appear as "0 / n". After a
        // run of five, removing one tick turns "5 / 5" into "0 / 4".
        if (ticked != f_CountedTicks) {
            // Ticks changed since the last run: the next run's rows.
            f_CountedTicks = ticked;
            total = static_cast<int>(ticked.size());
            done = 0;
        }
    }
    // A range of 0 to 0 would turn QProgressBar into a moving busy bar; the text below still shows
    // the real total.
    pbProbe->setRange(0, std::max(1, total));
    pbProbe->setValue(done);
    pbProbe->setFormat(QStringLiteral("%1 / %2").arg(done).arg(total));
}

void TFormPjProbe::DoProcess_ShowProbeProgress(int a_SendsDone, int a_SendCount, int a_Row) {
    Q_UNUSED(a_SendsDone)
    Q_UNUSED(a_SendCount)
    DoProcess_ShowRowsDone();
    // A negative row stands for no particular setting and leaves the status text unchanged.
    if (a_Row >= 0) {
        txtStatus->setText(
            QStringLiteral("「%1」を確認しています…").arg(f_Probe.Rows()[a_Row].PjSettingName));
    }
    // This call locks the controls for the run: the one in btnStartClick comes before the probe is
    // running.
    DoProcess_UpdateGui();
}

void TFormPjProbe::DoProcess_ShowProbeRow(int a_Row, const TPjProbeRow& a_Result) {
    // A probe row outside the map becomes -1, which DoProcess_ShowRow ignores.
    DoProcess_ShowRow(f_TableRowOf.value(a_Row, -1), a_Result);
    DoProcess_ShowRowsDone();
}

// Takes a table row, unlike DoProcess_ShowProbeRow, and rewrites every result cell, so nothing of
// an earlier result remains. A default TPjProbeRow serves to clear a row.
void TFormPjProbe::DoProcess_ShowRow(int a_TableRow, const TPjProbeRow& a_Result) {
    if (a_TableRow < 0 || a_TableRow >= lvProbeResult->rowCount()) {
        return;
    }
    QTableWidgetItem* result = lvProbeResult->item(a_TableRow, kColResult);
    result->setText(ProbeOutcomeText(a_Result.Outcome));
    QFont font = result->font();
    font.setBold(a_Result.IsMatch());
    result->setFont(font);
    // A negative time means that none was measured and leaves the cell empty; 0 is a real value
    // and shows as "0 ms".
    lvProbeResult->item(a_TableRow, kColTime)
        ->setText(a_Result.AnswerMSec >= 0 ? QStringLiteral("%1 ms").arg(a_Result.AnswerMSec)
                                           : QString());
    lvProbeResult->item(a_TableRow, kColTimeout)->setText(TimeoutText(a_Result));
    QTableWidgetItem* answer = lvProbeResult->item(a_TableRow, kColAnswer);
    answer->setText(HexText(a_Result, kMaxCmdValues));
    answer->setToolTip(HexText(a_Result, kProbeMaxAnswerBytes));
    // A long answer wraps onto lines of its own rather than hide; a short
    // one keeps the row as high as the others.
    lvProbeResult->resizeRowToContents(a_TableRow);
    lvProbeResult->setRowHeight(a_TableRow,
                                std::max(lvProbeResult->rowHeight(a_TableRow),
                                         lvProbeResult->verticalHeader()->defaultSectionSize()));
}
