/*
 * Edits the library of projector settings in a modal dialog, over a working list inside f_Editor
 * that reaches the settings file when btnOkClick succeeds. Init_BeforeFormShow has to run before
 * each showing: it loads the list and fills the chooser and the controls. From then on data goes
 * two ways: DoProcess_ShowCurrent copies the current entry into the controls under f_Showing, and
 * the DoProcess_Store methods copy edits back. What is enabled comes from the editor and is
 * applied whenever the event loop goes idle. The command test and the probe borrow the link
 * f_IF_Pj and close a port left open before they start.
 */
#include "form_PjSettings.h"

#include "CL_Funcs.h"
#include "DialogSeam.h"
#include "IniFile.h"
#include "MyAppData.h"
#include "WindowPlacement.h"
#include "dm_IF_Pj.h"
#include "form_CmdEdit.h"
#include "form_PjProbe.h"
#include "wf_Messages.h"

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kCaptionError = QStringLiteral("エラー");
const QString kCaptionInformation = QStringLiteral("情報");
// The row order is a contract: DoProcess_ShowCurrent and DoProcess_StoreCmds write and read column
// 1 by the same positions, and btnCmdTestClick hands the row number to the editor. Row 2, for
// instance, is PowerStatusRequest in both directions. A caption moved here alone would put a
// command under the wrong heading.
const QStringList kCmdRowCaptions{QStringLiteral("状態制御（電源ON）"),
                                  QStringLiteral("状態制御（電源OFF）"), QStringLiteral("状態要求"),
                                  QStringLiteral("状態通知（スタンバイ）"),
                                  QStringLiteral("状態通知（通常動作中）")};

// Made hidden; DoProcess_ShowCurrent shows it while a preset is current. The parent owns the
// label.
QLabel* RedBoldLabel(const QString& a_Text, QWidget* a_Parent) {
    auto* label = new QLabel(a_Text, a_Parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setStyleSheet(QStringLiteral("color: red;"));
    label->setVisible(false);
    return label;
}

// A QSpinBox pulls a value outside its range to the nearest end, so a stored 120 would be shown as
// 99. The 10 stands until an entry is shown.
QSpinBox* SecondsBox(QWidget* a_Parent) {
    auto* box = new QSpinBox(a_Parent);
    box->setRange(1, 99);
    box->setValue(10);
    // Only the arrows change it.
    box->findChild<QLineEdit*>()->setReadOnly(true);
    return box;
}

}  // namespace

// Builds the controls once; no entry is loaded here. The signals are connected last, so filling
// the lists and setting first values does not run the handlers.
TFormPjSettings::TFormPjSettings(TDialogSeam& a_Dialogs, QWidget* a_Parent)
    : QDialog(a_Parent), f_Dialogs(a_Dialogs) {
    setWindowTitle(QStringLiteral("プロジェクター通信設定"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("設定名："), this));
    cmbPjSettingsList = new QComboBox(this);
    cmbPjSettingsList->setMinimumWidth(260);
    btnAdd = new QPushButton(QStringLiteral("追加..."), this);
    btnDel = new QPushButton(QStringLiteral("削除"), this);
    txtEditDeleted = RedBoldLabel(QStringLiteral("※ プリセットのため削除不可"), this);
    // The row keeps the red label's room while it is hidden: its width does
    // not jump between a preset and a user entry, and the dialog's least
    // width has room for all of it (squeezed below that, "追加..." would
    // cover the chooser's arrow).
    QSizePolicy keepsRoom = txtEditDeleted->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    txtEditDeleted->setSizePolicy(keepsRoom);
    top->addWidget(cmbPjSettingsList);
    top->addWidget(btnAdd);
    top->addWidget(btnDel);
    top->addWidget(txtEditDeleted);
    top->addStretch();
    // Up here with the library's own actions: it works on every entry, and
    // the main panel below is inert while a preset is shown.
    btnProbe = new QPushButton(QStringLiteral("自動判定..."), this);
    btnProbe->setToolTip(
        QStringLiteral("接続したプロジェクターに各設定の状態要求を送り、応答する設定を探します"));
    top->addWidget(btnProbe);
    layout->addLayout(top);

    // The controls that edit an entry sit under this one widget, because disabling a parent
    // disables its children: one setEnabled makes a preset inert, whatever the state of the single
    // controls.
    panelMain = new QWidget(this);
    auto* panel = new QVBoxLayout(panelMain);
    panel->setContentsMargins(0, 0, 0, 0);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("設定名："), panelMain));
    edtPjSettingName = new QLineEdit(panelMain);
    btnPjSettingNameEdit = new QPushButton(QStringLiteral("設定名編集"), panelMain);
    txtEditDisabled = RedBoldLabel(QStringLiteral("※ プリセットのため編集不可"), panelMain);
    // Enter there is "確定", not the default button: a name typed and
    // confirmed by Enter must not throw the opening's work away.
    edtPjSettingName->installEventFilter(this);
    nameRow->addWidget(edtPjSettingName, 1);
    nameRow->addWidget(btnPjSettingNameEdit);
    txtEditDisabled->setSizePolicy(keepsRoom);
    nameRow->addWidget(txtEditDisabled);
    panel->addLayout(nameRow);

    auto* basic = new QGroupBox(QStringLiteral("基本設定"), panelMain);
    auto* basicGrid = new QGridLayout(basic);
    cmbBaudrate = new QComboBox(basic);
    // The texts are the values: GetBaudRate_FromStr parses them, and DoProcess_ShowCurrent looks
    // them up by what GetBaudRateStr returns.
    cmbBaudrate->addItems({"9600", "19200", "38400"});
    cmbParity = new QComboBox(basic);
    // In the order of the file's codes, which the lists' indexes are.
    cmbParity->addItems({GetParityCaption(GetParity_FromCode(0)),
                         GetParityCaption(GetParity_FromCode(1)),
                         GetParityCaption(GetParity_FromCode(2))});
    cmbFlowControl = new QComboBox(basic);
    cmbFlowControl->addItems({GetFlowControlCaption(GetFlowControl_FromCode(0)),
                              GetFlowControlCaption(GetFlowControl_FromCode(1))});
    basicGrid->addWidget(new QLabel(QStringLiteral("ボーレート："), basic), 0, 0);
    basicGrid->addWidget(cmbBaudrate, 0, 1);
    basicGrid->addWidget(new QLabel(QStringLiteral("bps"), basic), 0, 2);
    basicGrid->addWidget(new QLabel(QStringLiteral("パリティビット："), basic), 1, 0);
    basicGrid->addWidget(cmbParity, 1, 1);
    basicGrid->addWidget(new QLabel(QStringLiteral("フロー制御："), basic), 2, 0);
    basicGrid->addWidget(cmbFlowControl, 2, 1);
    basicGrid->setColumnStretch(3, 1);
    panel->addWidget(basic);

    auto* timing = new QGroupBox(QStringLiteral("コマンド設定"), panelMain);
    auto* timingGrid = new QGridLayout(timing);
    edtCmdResponseCheckInterval = SecondsBox(timing);
    edtCmdReceieveTimeout = SecondsBox(timing);
    timingGrid->addWidget(new QLabel(QStringLiteral("疎通確認時のコマンド送信間隔："), timing), 0,
                          0);
    timingGrid->addWidget(edtCmdResponseCheckInterval, 0, 1);
    timingGrid->addWidget(new QLabel(QStringLiteral("秒"), timing), 0, 2);
    timingGrid->addWidget(new QLabel(QStringLiteral("コマンド受信タイムアウト："), timing), 1, 0);
    timingGrid->addWidget(edtCmdReceieveTimeout, 1, 1);
    timingGrid->addWidget(new QLabel(QStringLiteral("秒"), timing), 1, 2);
    timingGrid->setColumnStretch(3, 1);
    panel->addWidget(timing);

    auto* cmds = new QGroupBox(QStringLiteral("電源状態関連コマンド設定"), panelMain);
    auto* cmdsLayout = new QVBoxLayout(cmds);
    lvCmdList = new QTableWidget(static_cast<int>(kCmdRowCaptions.size()), 2, cmds);
    lvCmdList->setHorizontalHeaderLabels(
        {QStringLiteral("コマンド種別"), QStringLiteral("コマンド")});
    lvCmdList->verticalHeader()->hide();
    lvCmdList->setColumnWidth(0, 150);
    lvCmdList->setColumnWidth(1, 450);
    lvCmdList->horizontalHeader()->setStretchLastSection(true);
    lvCmdList->setShowGrid(true);
    lvCmdList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvCmdList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvCmdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the buttons, not round the cells.
    lvCmdList->setTabKeyNavigation(false);
    // Both cells of a row get their item now, since the rest of the class calls item(row, 0) and
    // item(row, 1) without a null check, and a QTableWidget cell that was never set has no item.
    for (int row = 0; row < kCmdRowCaptions.size(); ++row) {
        lvCmdList->setItem(row, 0, new QTableWidgetItem(kCmdRowCaptions[row]));
        lvCmdList->setItem(row, 1, new QTableWidgetItem());
    }
    FitFirstColumn(lvCmdList, 150);
    cmdsLayout->addWidget(lvCmdList);
    btnCmdEdit = new QPushButton(QStringLiteral("編集..."), cmds);
    btnCmdTest = new QPushButton(QStringLiteral("コマンドテスト（→プロジェクター）"), cmds);
    auto* cmdButtons = new QHBoxLayout;
    cmdButtons->addWidget(btnCmdEdit);
    cmdButtons->addWidget(btnCmdTest);
    cmdButtons->addStretch();
    cmdsLayout->addLayout(cmdButtons);
    panel->addWidget(cmds);

    f_memoLog = new TLogPane(panelMain);
    f_memoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    panel->addWidget(f_memoLog, 1);
    layout->addWidget(panelMain, 1);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    // Enter on a focused button presses that button; anywhere else that
    // does not take Enter itself it closes without saving.
    btnCancel->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);

    connect(btnAdd, &QPushButton::clicked, this, &TFormPjSettings::btnAddClick);
    connect(btnDel, &QPushButton::clicked, this, &TFormPjSettings::btnDelClick);
    connect(btnProbe, &QPushButton::clicked, this, &TFormPjSettings::btnProbeClick);
    connect(btnPjSettingNameEdit, &QPushButton::clicked, this,
            &TFormPjSettings::btnPjSettingNameEditClick);
    connect(btnCmdEdit, &QPushButton::clicked, this, &TFormPjSettings::btnCmdEditClick);
    connect(btnCmdTest, &QPushButton::clicked, this, &TFormPjSettings::btnCmdTestClick);
    connect(btnOk, &QPushButton::clicked, this, &TFormPjSettings::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // currentIndexChanged also fires when code moves the list, not just the user. Code that
    // refills the chooser therefore blocks its signals, and the parameter controls below rely on
    // f_Showing instead.
    connect(cmbPjSettingsList, &QComboBox::currentIndexChanged, this,
            &TFormPjSettings::cmbPjSettingsListChange);
    for (QComboBox* list : {cmbBaudrate, cmbParity, cmbFlowControl}) {
        connect(list, &QComboBox::currentIndexChanged, this,
                &TFormPjSettings::DoProcess_StoreParams);
    }
    for (QSpinBox* box : {edtCmdResponseCheckInterval, edtCmdReceieveTimeout}) {
        connect(box, &QSpinBox::valueChanged, this, &TFormPjSettings::DoProcess_StoreParams);
    }
    resize(720, 680);
}

// The link is borrowed, not owned, and may be null: the test and the probe then do nothing. The
// port is kept as a function and asked at each test or probe, so a port chosen later in the main
// window is picked up.
void TFormPjSettings::SetModules(Tmod_IF_Pj* a_IF_Pj, std::function<QString()> a_ComPortNum) {
    f_IF_Pj = a_IF_Pj;
    f_ComPortNum = std::move(a_ComPortNum);
}

// Kept until btnProbeClick hands them to the probe dialog, so they have to be set before the probe
// is started.
void TFormPjSettings::SetRsPorts(const QStringList& a_RsPorts, int a_RsPortIndex) {
    f_RsPorts = a_RsPorts;
    f_RsPortIndex = a_RsPortIndex;
}

// f_Probe is set just for the time probe.exec() runs, so a log line written from that nested event
// loop lands in the pane on top.
TLogPane* TFormPjSettings::ActiveLogPane() const {
    return f_Probe != nullptr ? f_Probe->memoLog() : f_memoLog;
}

// Leftovers of the last opening go first, then the list is loaded, then the controls are filled
// from it. When loading fails it returns before the controls are filled.
bool TFormPjSettings::Init_BeforeFormShow(const TPjSettings* a_PjSettings_Read,
                                          int a_Type_Open_PjSetting_From) {
    // A match taken in an earlier opening must not be handed to the caller again after this one.
    f_ComSettings = TMyComPortSettings();
    f_ProbeAssignment = TPjProbeAssignment();
    // Never smaller than at opening, nor than its rows need: below that
    // Qt squeezes the controls over each other.
    setMinimumSize(size().expandedTo(layout()->minimumSize()));
    // expandedTo takes the larger of each dimension: a 720 x 680 window whose layout needs 760 x
    // 600 gets 760 x 680 as its minimum and is brought to that size here.
    resize(size().expandedTo(minimumSize()));
    try {
        // In mode 1 the read-back copy is appended as the current entry.
        f_Editor.Init(IniFileFullPath(), a_PjSettings_Read, a_Type_Open_PjSetting_From);
    } catch (const EIniFileError& e) {
        f_Dialogs.ShowError(
            QStringLiteral("設定ファイルを読み込めませんでした。\r\n") + e.Message(),
            kCaptionError);
        return false;
    }
    // Besides emptying the boxes this drops the command row selected in the last opening, which
    // DoProcess_ShowCurrent leaves as it is when there is a current entry.
    DoProcess_ClearEditors();
    DoProcess_FillChooser(f_Editor.Current());
    DoProcess_ShowCurrent();
    // The idle signal is not connected until showEvent, so the enabling is set by hand for the
    // time before.
    ApplicationEvents1Idle();
    return true;
}

// Centred just on the change from hidden to shown: a repeated setVisible(true) must not pull back
// a window the user has moved. It happens before the base call, so the dialog does not appear
// first and jump after.
void TFormPjSettings::setVisible(bool a_Visible) {
    if (a_Visible && !isVisible()) {
        CentreOnScreen(this);
    }
    QDialog::setVisible(a_Visible);
}

// aboutToBlock comes when the event loop has worked off its events and is about to wait, so the
// enabling follows whatever a handler changed without that handler asking for it. The connection
// is kept so that hideEvent can cut exactly this one.
void TFormPjSettings::showEvent(QShowEvent* a_Event) {
    QDialog::showEvent(a_Event);
    f_IdleConnection =
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                &TFormPjSettings::ApplicationEvents1Idle);
    ApplicationEvents1Idle();
    // After the enabling above, because setFocus has no effect on a disabled box.
    if (f_Editor.PjSettingNameEditing()) {
        edtPjSettingName->setFocus();
    }
}

// The dialog object outlives a showing; without this, each new showing would add one more
// connection and the idle work would go on while hidden.
void TFormPjSettings::hideEvent(QHideEvent* a_Event) {
    QObject::disconnect(f_IdleConnection);
    QDialog::hideEvent(a_Event);
}

// Returning true ends the key press at the box, so QDialog does not see it. Both the main Enter
// key (Key_Return) and the keypad's (Key_Enter) count, but just while a name is being edited;
// otherwise the key takes its normal way.
bool TFormPjSettings::eventFilter(QObject* a_Watched, QEvent* a_Event) {
    if (a_Watched == edtPjSettingName && a_Event->type() == QEvent::KeyPress &&
        f_Editor.PjSettingNameEditing()) {
        const int key = static_cast<QKeyEvent*>(a_Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnPjSettingNameEditClick();
            return true;
        }
    }
    return QDialog::eventFilter(a_Watched, a_Event);
}

// accept() and reject() both end here, so this covers OK, Cancel, Escape and the title bar. After
// btnCmdTestClick the port is still open, waiting for an answer.
void TFormPjSettings::done(int a_Result) {
    // However the dialog closes, the test port does not stay open.
    if (f_IF_Pj != nullptr && f_IF_Pj->IsPortOpen()) {
        f_IF_Pj->CloseComPort();
    }
    QDialog::done(a_Result);
}

// ---------------------------------------------------------------- showing

void TFormPjSettings::DoProcess_FillChooser(const TPjSettings* a_PjSettings) {
    // Rebuilds the chooser from the working list and selects a_PjSettings in it, or nothing for
    // null. The entry is found by its id, since its index shifts when others are removed.
    const TPjSettingsList& list = f_Editor.PjSettingsList();
    // clear(), the first addItem and setCurrentIndex would report index changes, and
    // cmbPjSettingsListChange would move the editor in the middle of the refill.
    const QSignalBlocker blocker(cmbPjSettingsList);
    cmbPjSettingsList->clear();
    for (int i = 0; i < list.Count(); ++i) {
        cmbPjSettingsList->addItem(list.Items(i)->PjSettingName());
    }
    // Long enough for the whole library without scrolling, and at least 1 for an empty list.
    cmbPjSettingsList->setMaxVisibleItems(std::max(1, list.Count()));
    const int index = a_PjSettings != nullptr ? list.GetItemIndex(a_PjSettings->PjSettingId()) : -1;
    cmbPjSettingsList->setCurrentIndex(index);
    // With the signals blocked the editor has to be moved by hand. SelectIndex drops name editing,
    // so the flag is put back: a refill is not the user choosing another entry.
    if (index >= 0 && index != f_Editor.CurrentIndex()) {
        const bool editing = f_Editor.PjSettingNameEditing();
        f_Editor.SelectIndex(index);
        f_Editor.SetPjSettingNameEditing(editing);
    }
}

// f_Showing is raised meanwhile so that the index changes below are not stored into the current
// entry as 9600 and the first parity. The two seconds boxes keep their values.
void TFormPjSettings::DoProcess_ClearEditors() {
    f_Showing = true;
    edtPjSettingName->clear();
    cmbBaudrate->setCurrentIndex(0);
    cmbParity->setCurrentIndex(0);
    cmbFlowControl->setCurrentIndex(0);
    for (int row = 0; row < lvCmdList->rowCount(); ++row) {
        lvCmdList->item(row, 1)->setText(QString());
    }
    lvCmdList->clearSelection();
    f_Showing = false;
}

// Copies the current entry into the controls. Callers change the editor's current entry first and
// call this after.
void TFormPjSettings::DoProcess_ShowCurrent() {
    const TPjSettings* current = f_Editor.Current();
    // DoProcess_ClearEditors lowers f_Showing at its end, so this branch comes before the flag is
    // raised here. The panel's enabling is left to the idle pass.
    if (current == nullptr) {
        DoProcess_ClearEditors();
        txtEditDeleted->setVisible(false);
        txtEditDisabled->setVisible(false);
        return;
    }
    f_Showing = true;
    const bool preset = current->PjSettingType() == pjtPreset;
    edtPjSettingName->setText(current->PjSettingName());
    txtEditDeleted->setVisible(preset);
    txtEditDisabled->setVisible(preset);
    panelMain->setEnabled(!preset);
    const TMyComPortSettings& com = current->ComPortSettings();
    // findText gives -1 for a value the list does not offer, and the list then shows nothing.
    // Parity and flow control match by text because the same caption functions filled the lists.
    cmbBaudrate->setCurrentIndex(cmbBaudrate->findText(GetBaudRateStr(com.Baudrate())));
    cmbParity->setCurrentIndex(cmbParity->findText(GetParityCaption(com.Parity())));
    cmbFlowControl->setCurrentIndex(
        cmbFlowControl->findText(GetFlowControlCaption(com.FlowControl())));
    edtCmdResponseCheckInterval->setValue(current->CmdSettings().CmdResponseCheckInterval());
    edtCmdReceieveTimeout->setValue(current->CmdSettings().CmdReceiveTimeout());
    const TCmdList& cmds = current->CmdList();
    // Same order as kCmdRowCaptions; a sixth command would need a caption there, a value here and
    // a line in DoProcess_StoreCmds.
    const QStringList values{cmds.PowerOn, cmds.PowerOff, cmds.PowerStatusRequest,
                             cmds.PowerStatusNotify_Standby, cmds.PowerStatusNotify_Running};
    for (int row = 0; row < values.size(); ++row) {
        lvCmdList->item(row, 1)->setText(values[row]);
    }
    f_Showing = false;
}

// Asks the editor what may be done in its present state and applies the whole answer, so the
// handlers need not keep the enabling in step. It runs before each wait of the event loop while
// the dialog shows, so it must stay cheap and must not open message boxes.
void TFormPjSettings::ApplicationEvents1Idle() {
    const int row = SelectedCmdRow();
    // Without a selected command row this passes 0 and -1; with row 3 selected, 1 and 3.
    const TPjSettingsEnabling e = f_Editor.Enabling(row >= 0 ? 1 : 0, row);
    cmbPjSettingsList->setEnabled(e.Chooser);
    btnAdd->setEnabled(e.Add);
    btnDel->setEnabled(e.Del);
    btnProbe->setEnabled(e.Probe);
    edtPjSettingName->setEnabled(e.NameBox);
    btnPjSettingNameEdit->setEnabled(e.NameEditButton);
    // One button has both roles: its text tells which one btnPjSettingNameEditClick plays on the
    // next press.
    btnPjSettingNameEdit->setText(e.NameEditConfirms ? QStringLiteral("確定")
                                                     : QStringLiteral("設定名編集"));
    for (QWidget* w : std::initializer_list<QWidget*>{cmbBaudrate, cmbParity, cmbFlowControl,
                                                      edtCmdResponseCheckInterval,
                                                      edtCmdReceieveTimeout, lvCmdList}) {
        w->setEnabled(e.Params);
    }
    btnCmdEdit->setEnabled(e.CmdEdit);
    btnCmdTest->setEnabled(e.CmdTest);
    // This outranks the flags set above: a child of a disabled panel is disabled even where its
    // own flag says enabled.
    panelMain->setEnabled(!e.PresetShown);
}

// Rows are selected whole, so a selected row gives items of that one row and the first is enough.
// -1 means no selection.
int TFormPjSettings::SelectedCmdRow() const {
    const QList<QTableWidgetItem*> selected = lvCmdList->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->row();
}

// ---------------------------------------------------------------- editing

void TFormPjSettings::cmbPjSettingsListChange(int a_Index) {
    // An unconfirmed name is dropped.
    f_Editor.SelectIndex(a_Index);
    // Also overwrites what was typed in the name box with the stored name.
    DoProcess_ShowCurrent();
}

// Copies all five parameter controls into the current entry, whichever of them changed. The
// f_Showing check matters because DoProcess_ShowCurrent fills one control after another: going
// from an entry with 9600 and no parity to one with 19200 and even parity, the baud rate is set
// first, and its signal would store the old parity into the new entry.
void TFormPjSettings::DoProcess_StoreParams() {
    TPjSettings* current = f_Editor.Current();
    if (f_Showing || current == nullptr) {
        return;
    }
    TMyComPortSettings& com = current->ComPortSettings();
    // -1 means the entry holds a value this list cannot show; it is left as it was rather than
    // replaced.
    if (cmbBaudrate->currentIndex() >= 0) {
        com.SetBaudrate(GetBaudRate_FromStr(cmbBaudrate->currentText()));
    }
    if (cmbParity->currentIndex() >= 0) {
        com.SetParity(GetParity_FromCode(cmbParity->currentIndex()));
    }
    if (cmbFlowControl->currentIndex() >= 0) {
        com.SetFlowControl(GetFlowControl_FromCode(cmbFlowControl->currentIndex()));
    }
    // A spin box has a value at all times, so there is no empty case to skip here.
    current->CmdSettings().SetCmdResponseCheckInterval(edtCmdResponseCheckInterval->value());
    current->CmdSettings().SetCmdReceiveTimeout(edtCmdReceieveTimeout->value());
}

// Reads the commands from the table, which stands between the edit dialog and the entry. All five
// rows are copied, not just the edited one; the others still hold the entry's own values and come
// back unchanged.
void TFormPjSettings::DoProcess_StoreCmds() {
    TPjSettings* current = f_Editor.Current();
    if (current == nullptr) {
        return;
    }
    TCmdList& cmds = current->CmdList();
    cmds.PowerOn = lvCmdList->item(0, 1)->text();
    cmds.PowerOff = lvCmdList->item(1, 1)->text();
    cmds.PowerStatusRequest = lvCmdList->item(2, 1)->text();
    cmds.PowerStatusNotify_Standby = lvCmdList->item(3, 1)->text();
    cmds.PowerStatusNotify_Running = lvCmdList->item(4, 1)->text();
}

void TFormPjSettings::btnAddClick() {
    // Checked first, so that the user does not type a name for an entry the list has no room for.
    if (f_Editor.PjSettingsList().Count() >= f_Editor.PjSettingsList().MaxCount()) {
        f_Dialogs.ShowInformation(kMsg_ListFull, kCaptionInformation);
        return;
    }
    // Asks again until a name passes or the user cancels. name is declared inside the loop, so
    // each round starts from an empty text and not from the refused one.
    for (;;) {
        QString name;
        if (!f_Dialogs.InputText(QStringLiteral("プロジェクター設定の追加"),
                                 QStringLiteral("設定名："), name)) {
            return;
        }
        const QString error = PjSettingNameError(name, f_Editor.PjSettingsList());
        if (error.isEmpty()) {
            f_Editor.Add(name);
            DoProcess_FillChooser(f_Editor.Current());
            DoProcess_ShowCurrent();
            return;
        }
        f_Dialogs.ShowInformation(error, kCaptionInformation);
    }
}

// The name in the question is the chooser's text, which is the entry's confirmed name and not what
// may be half typed in the name box.
void TFormPjSettings::btnDelClick() {
    if (f_Editor.Current() == nullptr ||
        !f_Dialogs.AskYesNo(QStringLiteral("「") + cmbPjSettingsList->currentText() +
                                QStringLiteral("」を削除しますか？"),
                            QStringLiteral("確認"))) {
        return;
    }
    f_Editor.DeleteCurrent();
    // Which entry is current after the deletion is the editor's choice. When none is left the
    // chooser is emptied with its signals blocked, as clear() would report index -1; otherwise it
    // is refilled and follows the editor.
    if (f_Editor.Current() == nullptr) {
        const QSignalBlocker blocker(cmbPjSettingsList);
        cmbPjSettingsList->clear();
        DoProcess_ClearEditors();
    } else {
        DoProcess_FillChooser(f_Editor.Current());
    }
    DoProcess_ShowCurrent();
}

// Serves both steps: the first press opens the name box for editing, the second confirms what was
// typed. The mode is read before the call because DoProcess_NameEdit moves it on.
void TFormPjSettings::btnPjSettingNameEditClick() {
    const bool wasEditing = f_Editor.PjSettingNameEditing();
    const QString error = f_Editor.DoProcess_NameEdit(edtPjSettingName->text());
    // A refused name stays in the box, so the user can correct it instead of typing it again.
    if (!error.isEmpty()) {
        f_Dialogs.ShowInformation(error, kCaptionInformation);
        return;
    }
    if (wasEditing) {
        // The chooser lists the names, so a changed one has to be put there too.
        DoProcess_FillChooser(f_Editor.Current());
        DoProcess_ShowCurrent();
    } else {
        // The idle pass would enable the box as well, but not before this handler is done, and
        // setFocus needs an enabled widget now.
        edtPjSettingName->setEnabled(true);
        edtPjSettingName->setFocus();
    }
}

// Edits one command by way of the table cell: the new text goes into the cell, and
// DoProcess_StoreCmds takes it from there into the entry. Without a selected row nothing happens.
void TFormPjSettings::btnCmdEditClick() {
    const int row = SelectedCmdRow();
    if (row < 0) {
        return;
    }
    TFormCmdEdit edit(f_Dialogs, this);
    edit.Init(lvCmdList->item(row, 0)->text(), lvCmdList->item(row, 1)->text());
    edit.exec();
    // Decided by the edit dialog's own flag, not by the result of exec().
    if (edit.IsCmdStrModified()) {
        lvCmdList->item(row, 1)->setText(edit.ModifiedCmdStr());
        DoProcess_StoreCmds();
    }
}

// Sends the selected row's command with the parameters the controls show. The order is: build the
// bytes, close the port, set the parameters, open, send.
void TFormPjSettings::btnCmdTestClick() {
    const int row = SelectedCmdRow();
    if (row < 0 || f_IF_Pj == nullptr) {
        return;
    }
    // Refused before the port is touched.
    QString refusal;
    // No bytes and an empty refusal text means stop without a message.
    const std::optional<QByteArray> bytes = f_Editor.TestCmdBytes(row, refusal);
    if (!bytes) {
        if (!refusal.isEmpty()) {
            f_Dialogs.ShowError(refusal, kCaptionError);
        }
        return;
    }
    // The port may still be open from the last test with other parameters; it is closed so that
    // OpenComPort starts with the present ones.
    if (f_IF_Pj->IsPortOpen()) {
        f_IF_Pj->CloseComPort();
    }
    // The parameters as the lists show them now.
    f_ComSettings.SetBaudrate(cmbBaudrate->currentIndex() >= 0
                                  ? GetBaudRate_FromStr(cmbBaudrate->currentText())
                                  : br9600);
    f_ComSettings.SetParity(GetParity_FromCode(cmbParity->currentIndex()));
    f_ComSettings.SetFlowControl(GetFlowControl_FromCode(cmbFlowControl->currentIndex()));
    // Without a port function an empty name is passed. A failed opening is reported and ends the
    // test before anything is sent.
    if (!f_IF_Pj->OpenComPort(f_ComPortNum ? f_ComPortNum() : QString(), f_ComSettings)) {
        f_Dialogs.ShowError(kMsg_PjSendFailed, kCaptionError);
        return;
    }
    f_IF_Pj->SendTestCmd(*bytes);
    // The port stays open for the projector's answer.
}

// Runs the probe dialog on top of this one and, when a match is taken, does the rest itself:
// time-out, current entry, chooser, save and close. Closing the probe without a choice leaves the
// library as it was.
void TFormPjSettings::btnProbeClick() {
    // Asks the editor and not the button, as the handler is public and can be called without a
    // click.
    if (f_IF_Pj == nullptr || !f_Editor.Enabling(0, -1).Probe) {
        return;
    }
    // The probe opens the port for itself, setting by setting.
    if (f_IF_Pj->IsPortOpen()) {
        f_IF_Pj->CloseComPort();
    }
    // The probe dialog keeps a reference to the working list, so the list has to stay in place
    // until exec() returns.
    TFormPjProbe probe(f_Dialogs, *f_IF_Pj, f_ComPortNum ? f_ComPortNum() : QString(),
                       f_Editor.PjSettingsList(), f_RsPorts, f_RsPortIndex, this);
    probe.SetProbeEnded(f_ProbeEnded);
    // Set around exec() for ActiveLogPane and cleared right after it: probe lives on the stack,
    // and the pointer would dangle once this method returns.
    f_Probe = &probe;
    probe.exec();
    f_Probe = nullptr;
    if (probe.result() != QDialog::Accepted || probe.TakenRow() < 0) {
        return;
    }
    // A reference into probe, valid to the end of this method. The entry is looked up by the id in
    // the row and not by the row's position, as the probe may have run over just the ticked part
    // of the list.
    const TPjProbeRow& taken = probe.Probe().Rows().at(probe.TakenRow());
    TPjSettings* setting = f_Editor.PjSettingsList().GetItem(taken.PjSettingId);
    if (setting == nullptr) {
        return;
    }
    // Changed before btnOkClick, so the save includes it.
    TakeSuggestedTimeout(*setting, taken);
    // When DoProcess_FillChooser moves the editor it restores the name editing flag. Moving the
    // editor here first means the index already matches there, and a name left unconfirmed is
    // dropped before the save.
    f_Editor.SelectIndex(f_Editor.PjSettingsList().GetItemIndex(setting->PjSettingId()));
    DoProcess_FillChooser(setting);
    DoProcess_ShowCurrent();
    // Set before the save, so it is there for the caller once accept() has closed the dialog. If
    // the save is refused the dialog stays open and the value is kept.
    f_ProbeAssignment = {setting->PjSettingId(), probe.TakenRsPortIndex()};
    // Taken in one step: saved and closed as "OK" does; the caller assigns.
    btnOkClick();
}

// Three ways out: a message means the editor refused, an exception means the settings file failed,
// and an empty message means saved. accept() is reached in the last case alone, so a caller that
// gets Accepted can rely on the save having gone through.
void TFormPjSettings::btnOkClick() {
    try {
        const QString message = f_Editor.DoProcess_Ok(IniFileFullPath());
        if (!message.isEmpty()) {
            f_Dialogs.ShowInformation(message, kCaptionInformation);
            return;
        }
    } catch (const EIniFileError& e) {
        // Not saved: the dialog stays open and the file as it was.
        f_Dialogs.ShowError(WithFileReason(kMsg_SaveFailed, e.Message()), kCaptionError);
        return;
    }
    accept();
}
