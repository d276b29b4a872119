/*
 * Provides a console that sends single test commands to the hardware and shows its status beside
 * them. The constructor builds the controls, loads the settings and then fills the lists and
 * status rows for the configured model; SetModules supplies the link, the status objects and the
 * message dialogs, each of which may be null. A press on "実行" gathers the controls of its group
 * into one call for DoProcess_Exec. FormShow sets the send buttons from the port state, while an
 * idle handler keeps the other controls in step with the current choices. Status texts are written
 * on the thread the dialog lives in.
 */
#include "form_CmdTest_ForHardware.h"

#include "CL_cls_HardwareStatus.h"
#include "DialogSeam.h"
#include "GroupItem.h"
#include "MyAppData.h"
#include "ThrottledCall.h"
#include "WindowPlacement.h"
#include "dm_IF_ForHardware.h"
#include "wf_CmdTest.h"
#include "wf_StatusRows.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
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
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

const QString kCaptionError = QStringLiteral("エラー");
// It stands last in each list built with it. Commands are told apart by their index in the list
// and not by this text, so moving it or adding entries changes what a choice means.
const QString kRequest = QStringLiteral("? 状態要求");

QPushButton* NewExecButton(QWidget* a_Parent, const char* a_Name) {
    auto* button = new QPushButton(QStringLiteral("実行"), a_Parent);
    button->setObjectName(QLatin1String(a_Name));
    button->setFixedWidth(64);
    return button;
}

QComboBox* NewList(QWidget* a_Parent, const char* a_Name, const QStringList& a_Items) {
    auto* list = new QComboBox(a_Parent);
    list->setObjectName(QLatin1String(a_Name));
    list->addItems(a_Items);
    // An empty list has no choice, index -1. Lists whose entries depend on the model are created
    // this way and filled later by Init_ModelLists.
    list->setCurrentIndex(a_Items.isEmpty() ? -1 : 0);
    return list;
}

QGroupBox* NewGroup(QWidget* a_Parent, const char* a_Name, const QString& a_Title) {
    auto* group = new QGroupBox(a_Title, a_Parent);
    group->setObjectName(QLatin1String(a_Name));
    return group;
}

constexpr int kTabColumnWidth = 361;

// Tighter than the style's default: every group of a tab has to fit in the
// window's height.
template <class TLayout>
TLayout* Compact(TLayout* a_Layout) {
    // The layout is returned with its own type, so a call can wrap the new expression and a grid
    // layout still offers its grid functions.
    a_Layout->setContentsMargins(6, 4, 6, 4);
    a_Layout->setSpacing(4);
    return a_Layout;
}

// The row that every group starts with: lists on the left, "実行" on the right.
QHBoxLayout* CommandRow(std::initializer_list<QWidget*> a_Lists, QPushButton* a_Exec) {
    // The row has no parent yet; the caller's addLayout takes ownership. The widgets in it already
    // belong to their group box.
    auto* row = new QHBoxLayout;
    for (QWidget* list : a_Lists) {
        row->addWidget(list);
    }
    row->addStretch();
    row->addWidget(a_Exec);
    return row;
}

void SetEnabled(const std::optional<bool>& a_Enabled, std::initializer_list<QWidget*> a_Controls) {
    // No value means "leave as it is", which is not the same as false: the controls keep the state
    // that something else gave them.
    if (!a_Enabled) {
        return;
    }
    for (QWidget* control : a_Controls) {
        control->setEnabled(*a_Enabled);
    }
}

// The controls placed directly in a frame; the frame keeps its own state.
void SetControlsEnabled(const std::optional<bool>& a_Enabled, QWidget* a_Frame) {
    if (!a_Enabled) {
        return;
    }
    // Frames nested in a_Frame count as controls here, but their contents are not visited. A
    // control enabled inside a disabled frame still shows as disabled until the frame is enabled
    // too.
    for (QWidget* control : a_Frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        control->setEnabled(*a_Enabled);
    }
}

TCmdTestList ListState(const QComboBox* a_List) {
    // An empty list gives -1 and a count of 0.
    return {a_List->currentIndex(), a_List->count()};
}

void FillList(QComboBox* a_List, const QStringList& a_Items) {
    // An earlier choice is lost: after filling, the first entry is selected, or none if there are
    // no entries.
    a_List->clear();
    a_List->addItems(a_Items);
    a_List->setCurrentIndex(a_Items.isEmpty() ? -1 : 0);
}

}  // namespace

// ---------------------------------------------------------------- spin field

TSpinEdit::TSpinEdit(int a_Min, int a_Max, int a_Value, int a_MaxLength, QWidget* a_Parent)
    : QAbstractSpinBox(a_Parent), f_Min(a_Min), f_Max(a_Max) {
    // The length limits what can be typed, not the value: two digits in a field of 20 to 99 can
    // still read 5.
    lineEdit()->setMaxLength(a_MaxLength);
    lineEdit()->setText(QString::number(std::clamp(a_Value, f_Min, f_Max)));
    // The width is measured from as many zeros as the field can hold, plus room for the arrows and
    // frame. A field of length 3 is thus as wide as "000" and 28 pixels.
    setMinimumWidth(fontMetrics().horizontalAdvance(QString(a_MaxLength, u'0')) + 28);
    setMaximumWidth(minimumWidth() + 16);
    // Connected after the first text is set, so creating a field does not report a change.
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::TextChange);
}

int TSpinEdit::Value() const {
    // No number is stored beside the text; each call reads the field anew. The range is not
    // applied here, so callers that need it must clamp the result, as stepBy does.
    return SpinValue_Read(lineEdit()->text(), f_Min);
}

void TSpinEdit::SetValue(int a_Value) {
    // The range is enforced here for values set by the program or the arrows. Setting a text equal
    // to the present one raises no change signal, which is what stops spinValue_Change from
    // calling itself without end.
    lineEdit()->setText(QString::number(std::clamp(a_Value, f_Min, f_Max)));
}

void TSpinEdit::stepBy(int a_Steps) {
    // The present value is brought into range before the step is added. If a field of 20 to 99
    // reads 5, one step up gives 21 and not 6; SetValue then clamps the other end, so a step up
    // from 99 stays at 99.
    SetValue(std::clamp(Value(), f_Min, f_Max) + a_Steps);
}

QValidator::State TSpinEdit::validate(QString&, int&) const {
    // Any text may stand in the field; the console checks it.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    // A value outside the range can only be stepped back towards it: below f_Min only up is
    // offered, above f_Max only down. At a limit the arrow that leads past it is disabled.
    const int value = Value();
    StepEnabled enabled = StepNone;
    if (value < f_Max) {
        enabled |= StepUpEnabled;
    }
    if (value > f_Min) {
        enabled |= StepDownEnabled;
    }
    return enabled;
}

void TSpinEdit::keyPressEvent(QKeyEvent* a_Event) {
    const QString text = a_Event->text();
    // Only a single printable character counts as typing. Backspace, Enter and the arrows, as well
    // as combinations with Ctrl or Alt, go on to the base class and keep their usual effect.
    const bool typed = text.size() == 1 && text[0].isPrint() &&
                       !(a_Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // isDigit alone is also true for full-width digits, so the code is limited to ASCII as well.
    // Signs and the decimal point may be typed; what they amount to is judged from the whole text
    // later.
    if (typed && !(text[0].isDigit() && text[0].unicode() < 0x80) && text != u"+" && text != u"-" &&
        text != u".") {
        QApplication::beep();
        // Accepting the event stops it here; otherwise the rejected key would travel on to the
        // parent widgets.
        a_Event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(a_Event);
}

// ---------------------------------------------------------------- creation

TFormCmdTest_ForHardware::TFormCmdTest_ForHardware(bool a_DebugMode, QWidget* a_Parent)
    : TFormCmdTest_ForHardware(a_DebugMode, a_Parent, IniFileFullPath()) {}

// The order of the steps matters. The controls must exist before anything writes to them, and the
// settings must be loaded before the model is asked for its rows, lists and caption. The path is a
// parameter so that a caller can name another settings file than the one from IniFileFullPath.
TFormCmdTest_ForHardware::TFormCmdTest_ForHardware(bool a_DebugMode, QWidget* a_Parent,
                                                   const QString& a_IniFileFullPath)
    : QDialog(a_Parent),
      f_memoLog(nullptr),
      f_StatusRefresh(new TThrottledCall(
          kStatusRefreshMSec, [this] { DoProcess_UpdateStatusTexts(); }, this)),
      f_DebugMode(a_DebugMode) {
    Init_Controls();

    // The debug tab is always built and only hidden, so the code that handles its button needs no
    // check for it. A hidden tab also keeps its index.
    pcCmdTest->setTabVisible(cttCslDebug, f_DebugMode);
    try {
        f_EnvSettings.Load(a_IniFileFullPath);
    } catch (...) {
        // The main window has just read the same file; should it fail now,
        // the console runs as the default model.
    }
    // The row numbers are held as text, in display order. Init_StatusRows builds one item for
    // each, and the two lists are used side by side from then on.
    f_ListItem_HardwareStatus = StatusRowList(f_EnvSettings.Model());
    Init_ModelLists();
    setWindowTitle(CmdTestModelView(f_EnvSettings.Model()).Caption);
    Init_StatusRows();

    // The signal comes each time the event loop of the constructing thread has nothing left to do
    // and is about to wait. The connection is kept so that the destructor can cut it.
    f_IdleConnection =
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                &TFormCmdTest_ForHardware::ApplicationEvents1Idle);
}

TFormCmdTest_ForHardware::~TFormCmdTest_ForHardware() {
    // Qt would cut the connection itself, but only in the QObject destructor, when the members of
    // this class are already gone. Doing it first keeps the idle handler from running on a partly
    // destroyed dialog.
    QObject::disconnect(f_IdleConnection);
}

void TFormCmdTest_ForHardware::SetModules(Tmod_IF_ForHardware* a_Link,
                                          const THardwareStatus* a_HardwareStatus,
                                          const TCslBoxStatus* a_CslBoxStatus,
                                          TDialogSeam* a_Dialogs) {
    // The pointers are kept as they are, so the objects must live as long as the dialog uses them.
    // A null link means no sending, a null status object leaves the status column alone, and null
    // dialogs drop the messages. FormShow reads the link, so this has to be called before the
    // dialog is shown.
    f_Link = a_Link;
    f_HardwareStatus = a_HardwareStatus;
    f_CslBoxStatus = a_CslBoxStatus;
    f_Dialogs = a_Dialogs;
}

void TFormCmdTest_ForHardware::Init_Controls() {
    QFont font(QStringLiteral("Meiryo UI"));
    // The size is in pixels to go with the fixed pixel sizes below. The font is set before the tab
    // column is measured, so that the measurement reflects it.
    font.setPixelSize(12);
    setFont(font);
    setWindowTitle(kCmdTestCaption_Option);

    auto* layout = new QHBoxLayout(this);
    // Narrow margins: the status list needs its two columns side by side.
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    pcCmdTest = new QTabWidget(this);
    pcCmdTest->setObjectName(QStringLiteral("pcCmdTest"));
    // The three functions return widgets without a parent; addTab makes them children of the tab
    // control, which then deletes them.
    tabRun_General = Init_RunGeneralTab();
    tabRun_Av = Init_RunAvTab();
    tabCslDebug = Init_CslDebugTab();
    // The order of these calls sets the tab indices, which have to agree with the ctt constants
    // used to hide or select a tab and with the active tab handed to CmdTestIdle.
    pcCmdTest->addTab(tabRun_General, QStringLiteral("動作全般"));
    pcCmdTest->addTab(tabRun_Av, QStringLiteral("映像 / 音声"));
    pcCmdTest->addTab(tabCslDebug, QStringLiteral("操作卓状態"));
    // 361 pixels in "Meiryo UI"; where that font is missing a wider one
    // stands in, and the column (and the window with it) grows as far as its
    // lines need.
    const int extra = std::max(pcCmdTest->minimumSizeHint().width() - kTabColumnWidth, 0);
    // With a least width of 400 the extra is 39: the column becomes 400 wide and the window below
    // 884 instead of 845, so the status list loses nothing. A smaller least width gives an extra
    // of 0.
    pcCmdTest->setFixedWidth(kTabColumnWidth + extra);
    layout->addWidget(pcCmdTest);

    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    lvHardwareStatus = new QTreeWidget(this);
    lvHardwareStatus->setObjectName(QStringLiteral("lvHardwareStatus"));
    lvHardwareStatus->setColumnCount(2);
    lvHardwareStatus->setHeaderLabels({QStringLiteral("項目"), QStringLiteral("状態")});
    lvHardwareStatus->setColumnWidth(0, 210);
    lvHardwareStatus->setColumnWidth(1, 250);
    lvHardwareStatus->header()->setSectionsClickable(false);
    lvHardwareStatus->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHardwareStatus->setSelectionMode(QAbstractItemView::SingleSelection);
    lvHardwareStatus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // These settings make the tree look like a flat list with headings: no arrows, no folding and
    // no indent. As the operator cannot open a group, the code has to call expandAll itself.
    lvHardwareStatus->setRootIsDecorated(false);
    lvHardwareStatus->setItemsExpandable(false);
    lvHardwareStatus->setIndentation(0);
    lvHardwareStatus->setFixedHeight(420);
    right->addWidget(lvHardwareStatus);

    f_memoLog = new TLogPane(this);
    f_memoLog->setObjectName(QStringLiteral("memoLog"));
    // Long lines wrap, as in the main window.
    f_memoLog->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    f_memoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The list above has a fixed height, so the log takes all height that is left.
    right->addWidget(f_memoLog, 1);
    layout->addLayout(right, 1);

    resize(845 + extra, 655);
}

TSpinEdit* TFormCmdTest_ForHardware::NewCheckedSpin(int a_Min, int a_Max, int a_Value,
                                                    int a_MaxLength, QWidget* a_Parent) {
    auto* spin = new TSpinEdit(a_Min, a_Max, a_Value, a_MaxLength, a_Parent);
    // Connected once the field has its first value, so only later changes are checked. The signal
    // comes with each change of the text and not just when the field is left, so a partly typed
    // entry is checked too.
    connect(spin, &TSpinEdit::TextChange, this, [this, spin] { spinValue_Change(spin); });
    return spin;
}

QWidget* TFormCmdTest_ForHardware::Init_RunGeneralTab() {
    // Built without a parent, which Init_Controls supplies through addTab. Each group follows one
    // pattern: lists and button, a command row, then any further fields; the buttons are connected
    // at the end.
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabRun_General"));
    auto* layout = Compact(new QVBoxLayout(tab));

    grpCmdTest_MOD = NewGroup(tab, "grpCmdTest_MOD", QStringLiteral("動作状態"));
    cmbMode_CmdType = NewList(grpCmdTest_MOD, "cmbMode_CmdType", {kRequest});
    btnMode_Exec = NewExecButton(grpCmdTest_MOD, "btnMode_Exec");
    auto* modLayout = Compact(new QVBoxLayout(grpCmdTest_MOD));
    modLayout->addLayout(CommandRow({cmbMode_CmdType}, btnMode_Exec));
    layout->addWidget(grpCmdTest_MOD);

    grpCmdTest_PWR = NewGroup(tab, "grpCmdTest_PWR", QStringLiteral("システム電源"));
    auto* pwrLayout = Compact(new QVBoxLayout(grpCmdTest_PWR));
    for (const QString& line :
         {QStringLiteral("※　DSW1にチェックを入れた状態で電源ONした場合、"),
          QStringLiteral("電源OFFができません。その場合は本体を再起動してください。")}) {
        // One line each, never wrapped: the tab column makes room for them.
        auto* warning = new QLabel(line, grpCmdTest_PWR);
        warning->setStyleSheet(QStringLiteral("color: red;"));
        pwrLayout->addWidget(warning);
    }
    cmbPower_CmdType =
        NewList(grpCmdTest_PWR, "cmbPower_CmdType",
                {QStringLiteral("> 0: 電源OFF"), QStringLiteral("> 1: 電源ON"), kRequest});
    btnPower_Exec = NewExecButton(grpCmdTest_PWR, "btnPower_Exec");
    pwrLayout->addLayout(CommandRow({cmbPower_CmdType}, btnPower_Exec));
    auto* dswLayout = new QGridLayout;
    dswLayout->addWidget(new QLabel(QStringLiteral("「> 電源ON」時のDSW："), grpCmdTest_PWR), 1, 0);
    for (int n = 1; n <= 8; ++n) {
        auto* label = new QLabel(QString::number(n), grpCmdTest_PWR);
        label->setAlignment(Qt::AlignCenter);
        QCheckBox* box = new QCheckBox(grpCmdTest_PWR);
        box->setObjectName(QStringLiteral("chkDsw_%1").arg(n));
        // Switch numbers start at 1 and array positions at 0, so "chkDsw_1" is in chkDsw[0]. In
        // the grid the number is used as the column, since column 0 holds the caption.
        chkDsw[n - 1] = box;
        dswLayout->addWidget(label, 0, n, Qt::AlignHCenter);
        dswLayout->addWidget(box, 1, n, Qt::AlignHCenter);
    }
    // The empty column after the last switch takes the spare width and keeps the boxes close
    // together.
    dswLayout->setColumnStretch(9, 1);
    pwrLayout->addLayout(dswLayout);
    layout->addWidget(grpCmdTest_PWR);

    grpCmdTest_GPO = NewGroup(tab, "grpCmdTest_GPO", QStringLiteral("接点出力端子"));
    auto* gpoLayout = Compact(new QVBoxLayout(grpCmdTest_GPO));
    // The numbering has a gap: the entry at index 4 is port 5. That is why btnGpo_ExecClick hands
    // over the entry's text instead of its index.
    cmbGpo_PortNum = NewList(
        grpCmdTest_GPO, "cmbGpo_PortNum",
        {QStringLiteral("0: 全て"), QStringLiteral("1: ポート1"), QStringLiteral("2: ポート2"),
         QStringLiteral("3: ポート3"), QStringLiteral("5: ポート5")});
    cmbGpo_CmdType = NewList(grpCmdTest_GPO, "cmbGpo_CmdType",
                             {QStringLiteral("> 0: ブレイク"), QStringLiteral("> 1: メイク"),
                              QStringLiteral("> 2: ワンショット"), kRequest});
    btnGpo_Exec = NewExecButton(grpCmdTest_GPO, "btnGpo_Exec");
    gpoLayout->addLayout(CommandRow({cmbGpo_PortNum, cmbGpo_CmdType}, btnGpo_Exec));
    auto* shotRow = new QHBoxLayout;
    // Three characters fit exactly the range up to 999, so digits alone cannot exceed it.
    spinGpo_1ShotTimeMSec = NewCheckedSpin(0, 999, 100, 3, grpCmdTest_GPO);
    spinGpo_1ShotTimeMSec->setObjectName(QStringLiteral("spinGpo_1ShotTimeMSec"));
    shotRow->addWidget(new QLabel(QStringLiteral("ワンショットの時間："), grpCmdTest_GPO));
    shotRow->addWidget(spinGpo_1ShotTimeMSec);
    shotRow->addWidget(new QLabel(QStringLiteral("ミリ秒"), grpCmdTest_GPO));
    shotRow->addStretch();
    gpoLayout->addLayout(shotRow);
    layout->addWidget(grpCmdTest_GPO);

    grpCmdTest_PJP = NewGroup(tab, "grpCmdTest_PJP", QStringLiteral("プロジェクター電源"));
    cmbPjPower_PortNum = NewList(grpCmdTest_PJP, "cmbPjPower_PortNum", {});
    // The list is still empty when the tab column is measured, since Init_ModelLists runs later.
    // The least width reserves room for its entries.
    cmbPjPower_PortNum->setMinimumWidth(120);
    cmbPjPower_CmdType =
        NewList(grpCmdTest_PJP, "cmbPjPower_CmdType",
                {QStringLiteral("> 0: 電源OFF"), QStringLiteral("> 1: 電源ON"), kRequest});
    btnPjPower_Exec = NewExecButton(grpCmdTest_PJP, "btnPjPower_Exec");
    auto* pjpLayout = Compact(new QVBoxLayout(grpCmdTest_PJP));
    pjpLayout->addLayout(CommandRow({cmbPjPower_PortNum, cmbPjPower_CmdType}, btnPjPower_Exec));
    layout->addWidget(grpCmdTest_PJP);

    layout->addStretch();

    connect(btnMode_Exec, &QPushButton::clicked, this,
            &TFormCmdTest_ForHardware::btnMode_ExecClick);
    connect(btnPower_Exec, &QPushButton::clicked, this,
            &TFormCmdTest_ForHardware::btnPower_ExecClick);
    connect(btnGpo_Exec, &QPushButton::clicked, this, &TFormCmdTest_ForHardware::btnGpo_ExecClick);
    connect(btnPjPower_Exec, &QPushButton::clicked, this,
            &TFormCmdTest_ForHardware::btnPjPower_ExecClick);
    return tab;
}

QWidget* TFormCmdTest_ForHardware::Init_RunAvTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabRun_Av"));
    auto* layout = Compact(new QVBoxLayout(tab));
    // Shared by two lists that place it differently. The HDMI list puts "> 0" in front, so source
    // 1 has index 1 and the request index 6; in the picture-in-picture list source 1 has index 0
    // and the request index 5.
    const QStringList sources{
        QStringLiteral("> 1: 入力ソース1"), QStringLiteral("> 2: 入力ソース2"),
        QStringLiteral("> 3: 入力ソース3"), QStringLiteral("> 4: 入力ソース4"),
        QStringLiteral("> 5: 入力ソース5")};

    grpCmdTest_HOP = NewGroup(tab, "grpCmdTest_HOP", QStringLiteral("HDMI出力"));
    auto* hopLayout = Compact(new QVBoxLayout(grpCmdTest_HOP));
    cmbHdmiOutput_PortNum = NewList(grpCmdTest_HOP, "cmbHdmiOutput_PortNum", {});
    cmbHdmiOutput_PortNum->setMinimumWidth(110);
    cmbHdmiOutput_CmdType =
        NewList(grpCmdTest_HOP, "cmbHdmiOutput_CmdType",
                QStringList{QStringLiteral("> 0: 未選択")} + sources + QStringList{kRequest});
    btnHdmiOutput_Exec = NewExecButton(grpCmdTest_HOP, "btnHdmiOutput_Exec");
    hopLayout->addLayout(
        CommandRow({cmbHdmiOutput_PortNum, cmbHdmiOutput_CmdType}, btnHdmiOutput_Exec));
    chkHdmiOutput_Blackout = new QCheckBox(QStringLiteral("ブラックアウト"), grpCmdTest_HOP);
    chkHdmiOutput_Blackout->setObjectName(QStringLiteral("chkHdmiOutput_Blackout"));
    hopLayout->addWidget(chkHdmiOutput_Blackout);
    layout->addWidget(grpCmdTest_HOP);

    grpCmdTest_PiP = NewGroup(tab, "grpCmdTest_PiP", QStringLiteral("Picture in Picture"));
    auto* pipLayout = Compact(new QVBoxLayout(grpCmdTest_PiP));
    cmbPiP_PortNum = NewList(grpCmdTest_PiP, "cmbPiP_PortNum", {});
    cmbPiP_PortNum->setMinimumWidth(110);
    cmbPiP_CmdType = NewList(grpCmdTest_PiP, "cmbPiP_CmdType", sources + QStringList{kRequest});
    btnPiP_Exec = NewExecButton(grpCmdTest_PiP, "btnPiP_Exec");
    pipLayout->addLayout(CommandRow({cmbPiP_PortNum, cmbPiP_CmdType}, btnPiP_Exec));
    rdoPiP_StandardMode = new QRadioButton(QStringLiteral("通常モード"), grpCmdTest_PiP);
    rdoPiP_StandardMode->setObjectName(QStringLiteral("rdoPiP_StandardMode"));
    // Both radio buttons have the same parent, so Qt lets only one be checked. Starting with this
    // one gives the idle handler a definite mode from the first pass.
    rdoPiP_StandardMode->setChecked(true);
    pipLayout->addWidget(rdoPiP_StandardMode);
    // The frame is a sibling of its radio button, not its parent, so disabling the frame's
    // contents leaves the button usable for switching back.
    grpPiP_StandardMode = NewGroup(grpCmdTest_PiP, "grpPiP_StandardMode", QString());
    auto* standardLayout = Compact(new QGridLayout(grpPiP_StandardMode));
    chkPiP_Enable = new QCheckBox(QStringLiteral("表示"), grpPiP_StandardMode);
    chkPiP_Enable->setObjectName(QStringLiteral("chkPiP_Enable"));
    // No change check on these three: they are put right when "実行" is pressed.
    spinPiP_Size = new TSpinEdit(20, 99, 25, 2, grpPiP_StandardMode);
    spinPiP_Size->setObjectName(QStringLiteral("spinPiP_Size"));
    spinPiP_PositionX = new TSpinEdit(0, 1920, 1920, 4, grpPiP_StandardMode);
    spinPiP_PositionX->setObjectName(QStringLiteral("spinPiP_PositionX"));
    spinPiP_PositionY = new TSpinEdit(0, 1080, 1080, 4, grpPiP_StandardMode);
    spinPiP_PositionY->setObjectName(QStringLiteral("spinPiP_PositionY"));
    standardLayout->addWidget(chkPiP_Enable, 0, 0);
    standardLayout->addWidget(new QLabel(QStringLiteral("サイズ（％）："), grpPiP_StandardMode), 0,
                              1, Qt::AlignRight);
    standardLayout->addWidget(spinPiP_Size, 0, 2);
    standardLayout->addWidget(new QLabel(QStringLiteral("X座標（px）："), grpPiP_StandardMode), 1,
                              0, Qt::AlignRight);
    standardLayout->addWidget(spinPiP_PositionX, 1, 1);
    standardLayout->addWidget(new QLabel(QStringLiteral("Y座標（px）："), grpPiP_StandardMode), 1,
                              2, Qt::AlignRight);
    standardLayout->addWidget(spinPiP_PositionY, 1, 3);
    standardLayout->setColumnStretch(4, 1);
    pipLayout->addWidget(grpPiP_StandardMode);
    rdoPiP_DivisionMode = new QRadioButton(QStringLiteral("分割モード"), grpCmdTest_PiP);
    rdoPiP_DivisionMode->setObjectName(QStringLiteral("rdoPiP_DivisionMode"));
    pipLayout->addWidget(rdoPiP_DivisionMode);
    grpPiP_DivisionMode = NewGroup(grpCmdTest_PiP, "grpPiP_DivisionMode", QString());
    auto* divisionLayout = Compact(new QHBoxLayout(grpPiP_DivisionMode));
    // The index of the entry is sent as the division setting, so the order of these texts must be
    // kept.
    cmbPiP_Division =
        NewList(grpPiP_DivisionMode, "cmbPiP_Division",
                {QStringLiteral("分割表示なし"), QStringLiteral("2分割表示：サブソース右"),
                 QStringLiteral("2分割表示：サブソース左")});
    divisionLayout->addWidget(cmbPiP_Division);
    divisionLayout->addStretch();
    pipLayout->addWidget(grpPiP_DivisionMode);
    layout->addWidget(grpCmdTest_PiP);

    grpCmdTest_AOP = NewGroup(tab, "grpCmdTest_AOP", QStringLiteral("音声出力"));
    cmbAudioOutput_CmdType = NewList(grpCmdTest_AOP, "cmbAudioOutput_CmdType", {});
    cmbAudioOutput_CmdType->setMinimumWidth(130);
    btnAudioOutput_Exec = NewExecButton(grpCmdTest_AOP, "btnAudioOutput_Exec");
    auto* aopLayout = Compact(new QVBoxLayout(grpCmdTest_AOP));
    aopLayout->addLayout(CommandRow({cmbAudioOutput_CmdType}, btnAudioOutput_Exec));
    layout->addWidget(grpCmdTest_AOP);

    const QStringList volumeItems{QStringLiteral("> 音量設定"), kRequest};
    grpCmdTest_VLI = NewGroup(tab, "grpCmdTest_VLI", QStringLiteral("入力ソース音量"));
    auto* vliLayout = Compact(new QVBoxLayout(grpCmdTest_VLI));
    cmbVol_InputSource_CmdType = NewList(grpCmdTest_VLI, "cmbVol_InputSource_CmdType", volumeItems);
    btnVol_InputSource_Exec = NewExecButton(grpCmdTest_VLI, "btnVol_InputSource_Exec");
    vliLayout->addLayout(CommandRow({cmbVol_InputSource_CmdType}, btnVol_InputSource_Exec));
    // The label above its five fields: side by side they would not fit.
    vliLayout->addWidget(new QLabel(QStringLiteral("入力1～5音量："), grpCmdTest_VLI));
    auto* vliRow = new QHBoxLayout;
    for (int n = 1; n <= 5; ++n) {
        // The fields lie in the array from position 0, while their names count from 1:
        // "spinVol_InputSource_1" is spinVol_InputSource[0].
        TSpinEdit* spin = NewCheckedSpin(0, 100, 0, 3, grpCmdTest_VLI);
        spin->setObjectName(QStringLiteral("spinVol_InputSource_%1").arg(n));
        spinVol_InputSource[n - 1] = spin;
        vliRow->addWidget(spin);
    }
    vliRow->addStretch();
    vliLayout->addLayout(vliRow);
    chkVol_InputSource_Mute = new QCheckBox(QStringLiteral("ミュート"), grpCmdTest_VLI);
    chkVol_InputSource_Mute->setObjectName(QStringLiteral("chkVol_InputSource_Mute"));
    vliLayout->addWidget(chkVol_InputSource_Mute);
    layout->addWidget(grpCmdTest_VLI);

    grpCmdTest_VLM = NewGroup(tab, "grpCmdTest_VLM", QStringLiteral("マイク音量"));
    auto* vlmLayout = Compact(new QVBoxLayout(grpCmdTest_VLM));
    cmbVol_Mic_CmdType = NewList(grpCmdTest_VLM, "cmbVol_Mic_CmdType", volumeItems);
    btnVol_Mic_Exec = NewExecButton(grpCmdTest_VLM, "btnVol_Mic_Exec");
    vlmLayout->addLayout(CommandRow({cmbVol_Mic_CmdType}, btnVol_Mic_Exec));
    auto* vlmRow = new QHBoxLayout;
    spinVol_Mic = NewCheckedSpin(0, 100, 0, 3, grpCmdTest_VLM);
    spinVol_Mic->setObjectName(QStringLiteral("spinVol_Mic"));
    chkVol_Mic_Mute = new QCheckBox(QStringLiteral("ミュート"), grpCmdTest_VLM);
    chkVol_Mic_Mute->setObjectName(QStringLiteral("chkVol_Mic_Mute"));
    vlmRow->addWidget(new QLabel(QStringLiteral("マイク音量："), grpCmdTest_VLM));
    vlmRow->addWidget(spinVol_Mic);
    vlmRow->addSpacing(12);
    vlmRow->addWidget(chkVol_Mic_Mute);
    vlmRow->addStretch();
    vlmLayout->addLayout(vlmRow);
    layout->addWidget(grpCmdTest_VLM);

    layout->addStretch();

    connect(btnHdmiOutput_Exec, &QPushButton::clicked, this,
            &TFormCmdTest_ForHardware::btnHdmiOutput_ExecClick);
    connect(btnPiP_Exec, &QPushButton::clicked, this, &TFormCmdTest_ForHardware::btnPiP_ExecClick);
    connect(btnAudioOutput_Exec, &QPushButton::clicked, this,
            &TFormCmdTest_ForHardware::btnAudioOutput_ExecClick);
    connect(btnVol_InputSource_Exec, &QPushButton::clicked, this,
            &TFormCmdTest_ForHardware::btnVol_InputSource_ExecClick);
    connect(btnVol_Mic_Exec, &QPushButton::clicked, this,
            &TFormCmdTest_ForHardware::btnVol_Mic_ExecClick);
    // The clicked signal comes from the operator only. The idle handler also sets these buttons,
    // and with toggled that would lead back into the idle handler.
    connect(rdoPiP_StandardMode, &QRadioButton::clicked, this,
            &TFormCmdTest_ForHardware::rdoPiP_ModeClick);
    connect(rdoPiP_DivisionMode, &QRadioButton::clicked, this,
            &TFormCmdTest_ForHardware::rdoPiP_ModeClick);
    return tab;
}

QWidget* TFormCmdTest_ForHardware::Init_CslDebugTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabCslDebug"));
    auto* layout = Compact(new QVBoxLayout(tab));
    grpCmdTest_VLT = NewGroup(tab, "grpCmdTest_VLT", QStringLiteral("電池残量"));
    cmbBatteryLevel_CmdType = NewList(grpCmdTest_VLT, "cmbBatteryLevel_CmdType", {kRequest});
    btnBatteryLevel_Exec = NewExecButton(grpCmdTest_VLT, "btnBatteryLevel_Exec");
    auto* vltLayout = Compact(new QVBoxLayout(grpCmdTest_VLT));
    vltLayout->addLayout(CommandRow({cmbBatteryLevel_CmdType}, btnBatteryLevel_Exec));
    layout->addWidget(grpCmdTest_VLT);
    layout->addStretch();
    connect(btnBatteryLevel_Exec, &QPushButton::clicked, this,
            &TFormCmdTest_ForHardware::btnBatteryLevel_ExecClick);
    return tab;
}

void TFormCmdTest_ForHardware::Init_ModelLists() {
    // Relies on the settings being loaded already. All four lists are emptied and filled again, so
    // they match the model even if they held something before.
    const TCmdTestModelView view = CmdTestModelView(f_EnvSettings.Model());
    FillList(cmbPjPower_PortNum, view.PjPowerPortNum);
    FillList(cmbHdmiOutput_PortNum, view.HdmiOutputPortNum);
    FillList(cmbPiP_PortNum, view.PiPPortNum);
    FillList(cmbAudioOutput_CmdType, view.AudioOutputCmdType);
    if (!view.AudioOutputEnabled) {
        // Nothing later changes the list's own state, so it stays disabled. The button is set
        // again by FormShow, from the value that CmdTestExecEnabling gives for the same model.
        cmbAudioOutput_CmdType->setEnabled(false);
        btnAudioOutput_Exec->setEnabled(false);
    }
}

void TFormCmdTest_ForHardware::Init_StatusRows() {
    lvHardwareStatus->clear();
    // Clearing the tree deletes its items, so the pointers kept to them have to go at the same
    // time.
    f_StatusItems.clear();
    const QStringList headers = StatusGroupHeaders();
    // One slot for each group, null until a row needs it. A group without rows for this model
    // therefore gets no heading.
    QList<QTreeWidgetItem*> groups(headers.size(), nullptr);
    for (const QString& number : std::as_const(f_ListItem_HardwareStatus)) {
        const TStatusRowDef& row = StatusRowCatalogue().at(number.toInt());
        // A reference to the slot, so that the heading created below is stored in groups and found
        // again by the next row of the same group.
        QTreeWidgetItem*& group = groups[row.Group];
        if (group == nullptr) {
            group = NewGroupItem(lvHardwareStatus, headers[row.Group]);
        }
        auto* item = new QTreeWidgetItem(group, {row.Caption, QString()});
        // The battery row stays in the list, out of sight unless in debug mode.
        item->setHidden(!IsStatusRowShown(row.Row, f_DebugMode));
        // Hidden rows are added as well. Position n here must belong to entry n of
        // f_ListItem_HardwareStatus, because DoProcess_UpdateStatusTexts finds the item through
        // that position.
        f_StatusItems << item;
    }
    for (QTreeWidgetItem* group : std::as_const(groups)) {
        if (group == nullptr) {
            continue;
        }
        // A group whose rows are all hidden would leave a bare heading, so the heading is hidden
        // with them. This can happen to the battery row's group outside debug mode.
        bool anyShown = false;
        for (int i = 0; i < group->childCount(); ++i) {
            anyShown = anyShown || !group->child(i)->isHidden();
        }
        group->setHidden(!anyShown);
    }
    lvHardwareStatus->expandAll();
}

// ---------------------------------------------------------------- showing and idle

void TFormCmdTest_ForHardware::setVisible(bool a_Visible) {
    // Only a change from hidden to visible centres the window; showing it again while open does
    // not undo a move by the operator.
    if (a_Visible && !isVisible()) {
        CentreOnScreen(this);
    }
    QDialog::setVisible(a_Visible);
}

void TFormCmdTest_ForHardware::keyPressEvent(QKeyEvent* a_Event) {
    // The console has neither an Escape nor a default button: Escape does
    // not close it, and Enter sends a command only from its own focused
    // "実行" button, never from a list or a field.
    const int key = a_Event->key();
    if (a_Event->matches(QKeySequence::Cancel) || key == Qt::Key_Escape || key == Qt::Key_Enter ||
        key == Qt::Key_Return) {
        // Returning without calling QDialog avoids its own handling, which would close the dialog
        // on Escape and could press a button on Enter.
        a_Event->ignore();
        return;
    }
    QDialog::keyPressEvent(a_Event);
}

void TFormCmdTest_ForHardware::showEvent(QShowEvent* a_Event) {
    QDialog::showEvent(a_Event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored. It must not send the operator back to the first tab.
    if (!a_Event->spontaneous()) {
        FormShow();
    }
}

void TFormCmdTest_ForHardware::FormShow() {
    lvHardwareStatus->expandAll();
    pcCmdTest->setCurrentIndex(cttRun_General);
    // While the modal console is open the port cannot change, so the port
    // state is looked at only here.
    const TCmdTestExecEnabling enabling =
        CmdTestExecEnabling(f_EnvSettings.Model(), f_Link != nullptr && f_Link->IsPortOpen());
    // A missing link counts as a closed port. The three results are separate because audio output
    // and picture-in-picture can differ from the common commands; a result without a value leaves
    // its buttons alone.
    SetEnabled(enabling.Common,
               {btnMode_Exec, btnPower_Exec, btnGpo_Exec, btnPjPower_Exec, btnHdmiOutput_Exec,
                btnVol_InputSource_Exec, btnVol_Mic_Exec, btnBatteryLevel_Exec});
    SetEnabled(enabling.AudioOutput, {btnAudioOutput_Exec});
    SetEnabled(enabling.PiP, {btnPiP_Exec});
}

void TFormCmdTest_ForHardware::ApplicationEvents1Idle() {
    // The signal belongs to the whole thread and not to this window, so it also arrives while the
    // console is hidden.
    if (!isVisible()) {
        return;
    }
    // The handler works in three steps: read the controls into one structure, let CmdTestIdle
    // decide, apply the answer. No decision is taken from a control changed halfway through the
    // pass.
    TCmdTestIdleInput in;
    in.Model = f_EnvSettings.Model();
    in.ActiveTab = pcCmdTest->currentIndex();
    in.PowerCmdIndex = cmbPower_CmdType->currentIndex();
    in.GpoCmd = ListState(cmbGpo_CmdType);
    in.PjPowerCmd = ListState(cmbPjPower_CmdType);
    in.HdmiOutputCmd = ListState(cmbHdmiOutput_CmdType);
    in.PiPCmd = ListState(cmbPiP_CmdType);
    in.PiPStandardMode = rdoPiP_StandardMode->isChecked();
    in.VolInputSourceCmd = ListState(cmbVol_InputSource_CmdType);
    in.VolMicCmd = ListState(cmbVol_Mic_CmdType);
    const TCmdTestIdle out = CmdTestIdle(in);

    // This runs after every burst of events, so repeating it has to cost little. Enabling a
    // control that is already enabled does nothing and raises no new events, which lets the loop
    // come to rest.
    SetEnabled(out.Dsw, {chkDsw[0], chkDsw[1], chkDsw[2], chkDsw[3], chkDsw[4], chkDsw[5],
                         chkDsw[6], chkDsw[7]});
    SetEnabled(out.GpoPortNum, {cmbGpo_PortNum});
    SetEnabled(out.Gpo1ShotTime, {spinGpo_1ShotTimeMSec});
    SetEnabled(out.PjPowerPortNum, {cmbPjPower_PortNum});

    SetEnabled(out.HdmiOutputBlackout, {chkHdmiOutput_Blackout});
    if (out.PiPGroup) {
        grpCmdTest_PiP->setEnabled(*out.PiPGroup);
        // A model without picture-in-picture shows the group grey as a whole.
        if (!*out.PiPGroup && !grpCmdTest_PiP->autoFillBackground()) {
            // The auto-fill flag set at the end of this block also marks the colouring as done.
            // Without that test each pass would set the palette anew, and the events it causes
            // would bring on the next pass.
            QPalette palette = grpCmdTest_PiP->palette();
            palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
            // Greyed texts stay readable on it.
            for (const QPalette::ColorRole role :
                 {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
                palette.setColor(QPalette::Disabled, role, QColor(0x70, 0x70, 0x70));
            }
            grpCmdTest_PiP->setPalette(palette);
            grpCmdTest_PiP->setAutoFillBackground(true);
        }
    }
    // The count is tested so that a list already emptied is not cleared again on each pass.
    if (out.ClearPiPCmdType && cmbPiP_CmdType->count() > 0) {
        cmbPiP_CmdType->clear();
    }
    // The send button and both radio buttons are direct children of this group, so a value here
    // also replaces the state that FormShow gave to btnPiP_Exec.
    SetControlsEnabled(out.PiPGroupControls, grpCmdTest_PiP);
    SetControlsEnabled(out.PiPStandardControls, grpPiP_StandardMode);
    SetControlsEnabled(out.PiPDivisionControls, grpPiP_DivisionMode);
    // The input was read before this switch, so whatever depends on the mode follows on the next
    // pass.
    if (out.SelectStandardMode) {
        rdoPiP_StandardMode->setChecked(true);
        rdoPiP_DivisionMode->setChecked(false);
    }
    // This has to come after the setting for the whole group, which covers the same radio button
    // and would otherwise overwrite the particular answer.
    SetEnabled(out.PiPDivisionModeRadio, {rdoPiP_DivisionMode});
    SetEnabled(out.VolInputSource,
               {spinVol_InputSource[0], spinVol_InputSource[1], spinVol_InputSource[2],
                spinVol_InputSource[3], spinVol_InputSource[4], chkVol_InputSource_Mute});
    SetEnabled(out.VolMic, {spinVol_Mic, chkVol_Mic_Mute});
}

void TFormCmdTest_ForHardware::rdoPiP_ModeClick() {
    // The two buttons exclude each other already; the frames follow at once.
    if (rdoPiP_StandardMode->isChecked()) {
        rdoPiP_DivisionMode->setChecked(false);
    } else if (rdoPiP_DivisionMode->isChecked()) {
        rdoPiP_StandardMode->setChecked(false);
    }
    ApplicationEvents1Idle();
}

// ---------------------------------------------------------------- spin fields

void TFormCmdTest_ForHardware::spinValue_Change(TSpinEdit* a_Spin) {
    // The raw text is checked and not Value(), so that an entry which is no number can be
    // recognised as such.
    const TSpinCheck check = SpinValue_Check(a_Spin->Edit()->text());
    // The message appears while the refused text is still in the field; the correction follows
    // once ShowError returns. Without dialogs the field is corrected silently.
    if (check.ShowMessage && f_Dialogs != nullptr) {
        f_Dialogs->ShowError(SpinValue_Message(a_Spin->MaxValue()), kCaptionError);
    }
    // Storing rewrites the text when the range clamps it; the check then
    // runs again on the new text and passes.
    if (check.Value) {
        // With a range of 0 to 100 and a value of 150, SetValue writes "100". That change runs
        // this method once more; if it then gets 100, the text stays the same, no signal follows
        // and the chain ends.
        a_Spin->SetValue(*check.Value);
    }
}

// ---------------------------------------------------------------- "実行"

void TFormCmdTest_ForHardware::DoProcess_Exec(const TCmdTestCall& a_Call) {
    // A refused or failed send shows nothing: the log tells what went out.
    if (f_Link != nullptr) {
        DoProcess_CmdTestCall(*f_Link, a_Call);
    }
}

void TFormCmdTest_ForHardware::btnMode_ExecClick() {
    DoProcess_Exec(CmdTestCall_Mode(cmbMode_CmdType->currentIndex()));
}

void TFormCmdTest_ForHardware::btnPower_ExecClick() {
    std::array<bool, 8> dsw{};
    for (std::size_t i = 0; i < dsw.size(); ++i) {
        // Position 0 holds switch 1. The switches are read for each power command, whichever entry
        // is chosen, and CmdTestCall_Power receives them along with the index.
        dsw[i] = chkDsw[i]->isChecked();
    }
    DoProcess_Exec(CmdTestCall_Power(cmbPower_CmdType->currentIndex(), dsw));
}

void TFormCmdTest_ForHardware::btnGpo_ExecClick() {
    // The one-shot time is passed with each of the commands, not just with the one-shot entry.
    DoProcess_Exec(CmdTestCall_Gpo(cmbGpo_CmdType->currentIndex(), cmbGpo_PortNum->currentText(),
                                   spinGpo_1ShotTimeMSec->Value()));
}

void TFormCmdTest_ForHardware::btnPjPower_ExecClick() {
    // The port goes by its index here, unlike in btnGpo_ExecClick. If the model's list is empty,
    // the index is -1.
    DoProcess_Exec(CmdTestCall_PjPower(cmbPjPower_CmdType->currentIndex(),
                                       cmbPjPower_PortNum->currentIndex()));
}

void TFormCmdTest_ForHardware::btnHdmiOutput_ExecClick() {
    DoProcess_Exec(CmdTestCall_HdmiOutput(cmbHdmiOutput_CmdType->currentIndex(),
                                          cmbHdmiOutput_PortNum->currentIndex(),
                                          chkHdmiOutput_Blackout->isChecked()));
}

void TFormCmdTest_ForHardware::btnPiP_ExecClick() {
    // First of all, a status request included: the three fields are put right.
    for (TSpinEdit* spin : {spinPiP_Size, spinPiP_PositionX, spinPiP_PositionY}) {
        // The corrected number is written back into the field before Value() is read below, so the
        // operator sees the same figures that go into the call.
        spin->SetValue(PiPSpin_Normalise(spin->Edit()->text(), spin->MinValue(), spin->MaxValue()));
    }
    TPiPControls controls;
    // The fields of both modes are filled in whichever is active; StandardMode tells
    // CmdTestCall_PiP which one was chosen.
    controls.CmdIndex = cmbPiP_CmdType->currentIndex();
    controls.PortIndex = cmbPiP_PortNum->currentIndex();
    controls.StandardMode = rdoPiP_StandardMode->isChecked();
    controls.Enable = chkPiP_Enable->isChecked();
    controls.DivisionIndex = cmbPiP_Division->currentIndex();
    controls.Size = spinPiP_Size->Value();
    controls.PositionX = spinPiP_PositionX->Value();
    controls.PositionY = spinPiP_PositionY->Value();
    DoProcess_Exec(CmdTestCall_PiP(controls));
}

void TFormCmdTest_ForHardware::btnAudioOutput_ExecClick() {
    // The entries of this list depend on the model, so the index alone does not say which command
    // is meant; the model goes along with it.
    DoProcess_Exec(
        CmdTestCall_AudioOutput(f_EnvSettings.Model(), cmbAudioOutput_CmdType->currentIndex()));
}

void TFormCmdTest_ForHardware::btnVol_InputSource_ExecClick() {
    // All five volumes and the one mute box travel in a single call, so changing one input also
    // passes on what the other four fields show. Position 0 is input 1.
    std::array<int, 5> volumes{};
    for (int i = 0; i < 5; ++i) {
        volumes[i] = spinVol_InputSource[i]->Value();
    }
    DoProcess_Exec(CmdTestCall_InputVolume(cmbVol_InputSource_CmdType->currentIndex(), volumes,
                                           chkVol_InputSource_Mute->isChecked()));
}

void TFormCmdTest_ForHardware::btnVol_Mic_ExecClick() {
    DoProcess_Exec(CmdTestCall_MicVolume(cmbVol_Mic_CmdType->currentIndex(), spinVol_Mic->Value(),
                                         chkVol_Mic_Mute->isChecked()));
}

void TFormCmdTest_ForHardware::btnBatteryLevel_ExecClick() {
    DoProcess_Exec(CmdTestCall_BatteryLevel(cmbBatteryLevel_CmdType->currentIndex()));
}

// ---------------------------------------------------------------- status list

void TFormCmdTest_ForHardware::DoProcess_UpdateGui_lvHardwareStatus_RunningStatus() {
    // Widgets may be touched only on the thread they live in. Another thread hands the update over
    // and waits for it, so it cannot alter the status objects while they are read. The dialog's
    // thread must not be waiting for that caller at the same time, or both would stand still. A
    // blocking call from the own thread would also lock up, hence the test.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { DoProcess_UpdateStatusTexts(); }, Qt::BlockingQueuedConnection);
        return;
    }
    DoProcess_UpdateStatusTexts();
}

void TFormCmdTest_ForHardware::RequestStatusRefresh() {
    if (QThread::currentThread() != thread()) {
        // A call from another thread bypasses the throttle, which is used only on the dialog's own
        // thread, and returns when the texts are up to date.
        DoProcess_UpdateGui_lvHardwareStatus_RunningStatus();
        return;
    }
    f_StatusRefresh->Request();
}

void TFormCmdTest_ForHardware::DoProcess_UpdateStatusTexts() {
    // Until SetModules has supplied both objects there is nothing to show, and the status column
    // stays as it is.
    if (f_HardwareStatus == nullptr || f_CslBoxStatus == nullptr) {
        return;
    }
    for (const int row : StatusRefreshRows(f_EnvSettings.Model())) {
        // The row number is turned into a position, and that position picks the item. If the
        // model's list is "3", "7", then row 7 is found at position 1 and its text goes to
        // f_StatusItems[1].
        const qsizetype position = f_ListItem_HardwareStatus.indexOf(QString::number(row));
        if (position < 0) {
            continue;  // not a row of this model
        }
        // Column 1 is the status; the caption in column 0 is set once when the rows are built.
        // Hidden rows are updated like the others.
        f_StatusItems[position]->setText(1, StatusRowText(row, *f_HardwareStatus, *f_CslBoxStatus));
    }
}
