/*
 * Runs the main window: it picks and opens the COM port, shows the projector settings assigned to
 * the device's serial ports, starts reads and writes, and keeps the log and the work record. After
 * the constructor it needs FormCreate to load the settings file, SetModules to tie in the device
 * link, and SetDialogs for the two dialogs. The library, the read-back list and the port
 * assignments are held here and lent by pointer to the transfer object, which reports back to this
 * window. Handlers change that state and call RequestEnabling; one queued pass then decides which
 * controls can be used.
 */
#include "form_Main.h"

#include "AppVersion.h"
#include "ComPort.h"
#include "Console.h"
#include "DialogSeam.h"
#include "GroupItem.h"
#include "IniFile.h"
#include "MenuBarKeys.h"
#include "MyAppData.h"
#include "PlainText.h"
#include "StatusLamp.h"
#include "TextFileSave.h"
#include "WindowPlacement.h"
#include "dm_IF_ForHardware.h"
#include "dm_IF_Pj.h"
#include "form_CmdTest_ForHardware.h"
#include "form_PjSettings.h"
#include "form_WorkRecord.h"
#include "wf_Compare.h"
#include "wf_MainView.h"
#include "wf_Messages.h"
#include "wf_SettingIds.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <cstdio>

namespace {

const QString kCaptionError = QStringLiteral("エラー");
const QString kCaptionInformation = QStringLiteral("情報");
const QString kCaptionConfirm = QStringLiteral("確認");
const QString kConfirmRead = QStringLiteral("対象機器から設定を読み込みますか？");
const QString kConfirmWrite = QStringLiteral("対象機器に設定を書き込みますか？");
const QString kListFull = QStringLiteral(
    "登録数の上限に達しています。\r\n追加する場合は、先にプロジェクター通信設定を削除してください"
    "。");

// The CTS lamp is polled, five times a second, and only while the port is connected.
constexpr int kCtsPollMSec = 200;
// Width of the value column when it stands alone. It is set again whenever the comparison column
// is hidden, since the stretching used beside that column changes the width.
constexpr int kValueColumnWidth = 440;
// Differing rows: bold and a dark red that reads on the default light base.
const QColor kDifferingColor(0xB0, 0x00, 0x00);

// A drop-down that lets the window refresh its items just before it opens,
// however it is opened (mouse, F4, Alt+Down).
class TRefreshingComboBox : public QComboBox {
  public:
    using QComboBox::QComboBox;
    // May stay empty; the list then opens with the items it has.
    std::function<void()> BeforePopup;
    void showPopup() override {
        if (BeforePopup) {
            BeforePopup();
        }
        // The base call comes last: it lays out the popup from the items present at that moment,
        // so a refresh after it would come too late for this opening.
        QComboBox::showPopup();
    }
};

// The height of a_Edit that shows a_Lines lines of its texts. Measured on
// a line with Japanese in it: the font that draws it may be taller than the
// edit's own.
int TextEditHeight(const QPlainTextEdit* a_Edit, int a_Lines) {
    QTextLayout layout(QStringLiteral("対象機器：50,57,52"), a_Edit->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // The frame and the document margin count twice, for top and bottom. With a line height of
    // 15.5, a frame of 1 and a margin of 4, three lines give 46.5 + 10 = 56.5, rounded up to 57,
    // plus one spare pixel: 58.
    return qCeil(a_Lines * line.height() +
                 2 * (a_Edit->frameWidth() + a_Edit->document()->documentMargin())) +
           1;
}

// Finds the group by the exact text of its first column and makes it only when no top-level item
// has that text, so all rows of one group share one heading.
QTreeWidgetItem* FindOrAddGroup(QTreeWidget* a_View, const QString& a_Group) {
    for (int i = 0; i < a_View->topLevelItemCount(); ++i) {
        if (a_View->topLevelItem(i)->text(0) == a_Group) {
            return a_View->topLevelItem(i);
        }
    }
    return NewGroupItem(a_View, a_Group);
}

}  // namespace

// Builds the controls only. Nothing reaches the device yet and the lamp timer is not started; that
// waits for SetModules and a connected port.
TFormMain::TFormMain(TDialogSeam& a_Dialogs, QWidget* a_Parent)
    : QMainWindow(a_Parent), f_Dialogs(a_Dialogs), tmrCtsLamp(new QTimer(this)) {
    Init_Controls();
    tmrCtsLamp->setInterval(kCtsPollMSec);
}

// Defined here, where form_WorkRecord.h is included: std::unique_ptr can delete an object only
// where its type is complete.
TFormMain::~TFormMain() = default;

// Builds the window from the port bar, the tab, the log and the menus, and connects the handlers
// last. The tab is built before memoLog exists, so nothing in Init_PortSettingsTab may write to
// the log.
void TFormMain::Init_Controls() {
    auto* central = new QWidget(this);
    auto* mainLayout = new QHBoxLayout(central);

    auto* left = new QWidget(central);
    // The left side keeps this width; the log has the only stretch in the row and takes whatever a
    // wider window adds.
    left->setFixedWidth(667);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);

    auto* grpComPort = new QGroupBox(QStringLiteral("COMポート"), left);
    auto* comLayout = new QHBoxLayout(grpComPort);
    auto* portList = new TRefreshingComboBox(grpComPort);
    // Each opening of the list rereads the ports first. DoProcess_RefreshComPortList itself leaves
    // the items alone when there is no source or the port is open.
    portList->BeforePopup = [this] { DoProcess_RefreshComPortList(); };
    cmbComPortList = portList;
    cmbComPortList->setMaxVisibleItems(10);
    cmbComPortList->setMinimumWidth(200);
    btnComPort_Open = new QPushButton(QStringLiteral("Open"), grpComPort);
    btnComPort_Close = new QPushButton(QStringLiteral("Close"), grpComPort);
    // Both buttons stay disabled until ApplicationEvents1Idle runs for a visible window that has
    // its link.
    btnComPort_Open->setEnabled(false);
    btnComPort_Close->setEnabled(false);
    ComLed_Conn = new TStatusLamp(QColor(0x30, 0xD0, 0x30), grpComPort);
    ComLed_Cts = new TStatusLamp(QColor(0xF0, 0xB0, 0x20), grpComPort);
    ComLed_Conn->setToolTip(QStringLiteral("接続"));
    ComLed_Cts->setToolTip(QStringLiteral("CTS"));
    comLayout->addWidget(cmbComPortList);
    comLayout->addWidget(btnComPort_Open);
    comLayout->addWidget(btnComPort_Close);
    comLayout->addWidget(ComLed_Conn);
    comLayout->addWidget(new QLabel(QStringLiteral("接続"), grpComPort));
    comLayout->addWidget(ComLed_Cts);
    comLayout->addWidget(new QLabel(QStringLiteral("CTS"), grpComPort));
    comLayout->addStretch();
    leftLayout->addWidget(grpComPort);

    pcMain = new QTabWidget(left);
    pcMain->addTab(Init_PortSettingsTab(), QStringLiteral("通信ポート設定"));
    leftLayout->addWidget(pcMain, 1);
    mainLayout->addWidget(left);

    memoLog = new TLogPane(central);
    // Long lines wrap: what to do about a port that will not open is at the
    // end of its line.
    memoLog->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mainLayout->addWidget(memoLog, 1);
    setCentralWidget(central);

    QMenu* menuFile = menuBar()->addMenu(QStringLiteral("ファイル"));
    menuFile_SaveLog = menuFile->addAction(QStringLiteral("ログを保存..."));
    menuFile_WorkRecord = menuFile->addAction(QStringLiteral("作業記録..."));
    QMenu* menuTools = menuBar()->addMenu(QStringLiteral("ツール"));
    menuTools_PjSettings = menuTools->addAction(QStringLiteral("プロジェクター通信設定..."));
    menuTools_CmdTest_ForHardware =
        menuTools->addAction(QStringLiteral("コマンドテスト（→対象機器）　※ オプション用..."));
    // The probe and the console are in these menus: reachable by Alt and F10.
    new TMenuBarKeys(menuBar());

    // The signal also comes when the program refills the list. Only a change outside the
    // refilling, and to a real item, counts as the operator's choice; index -1 means that nothing
    // is selected. The enabling rules depend on the selection either way, so they are requested in
    // all cases.
    connect(cmbComPortList, &QComboBox::currentIndexChanged, this, [this](int a_Index) {
        if (!f_FillingComPortList && a_Index >= 0) {
            f_PortChoice.Choose(cmbComPortList->itemText(a_Index));
        }
        RequestEnabling();
    });
    connect(btnComPort_Open, &QPushButton::clicked, this, &TFormMain::btnComPort_OpenClick);
    connect(btnComPort_Close, &QPushButton::clicked, this, &TFormMain::btnComPort_CloseClick);
    connect(menuFile_SaveLog, &QAction::triggered, this, &TFormMain::menuFile_SaveLogClick);
    connect(menuFile_WorkRecord, &QAction::triggered, this, &TFormMain::menuFile_WorkRecordClick);
    connect(menuTools_PjSettings, &QAction::triggered, this, &TFormMain::menuTools_PjSettingsClick);
    connect(menuTools_CmdTest_ForHardware, &QAction::triggered, this,
            &TFormMain::menuTools_CmdTest_ForHardwareClick);
    // Enter on a focused button presses it, as in the dialogs: outside a
    // dialog Qt's buttons take only Space.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // The search runs once and finds the buttons made so far, those of the tab included, since
        // pcMain already owns the tab. A button added to the window later needs its own call.
        button->setAutoDefault(true);
    }
    // A dialogue with the device shows its step here while it waits.
    statusBar()->setSizeGripEnabled(false);
    // 1264 x 726 is the client area between the menu bar and the status line.
    resize(1264, 726 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
}

// The tab is made without a parent; addTab in Init_Controls takes it over. Signals are connected
// at the end, after the port list has its first items, so that filling it runs no handler.
QWidget* TFormMain::Init_PortSettingsTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);

    auto* modelRow = new QHBoxLayout;
    modelRow->addWidget(new QLabel(QStringLiteral("対象機器："), tab));
    txt_Model = new QLabel(tab);
    // The model comes from the settings file.
    txt_Model->setTextFormat(Qt::PlainText);
    QFont bold = txt_Model->font();
    bold.setBold(true);
    txt_Model->setFont(bold);
    modelRow->addWidget(txt_Model);
    modelRow->addStretch();
    layout->addLayout(modelRow);

    auto* portRow = new QGridLayout;
    portRow->addWidget(new QLabel(QStringLiteral("通信ポート："), tab), 0, 0);
    cmbRsPortSettings_Port = new QComboBox(tab);
    // These two names stand only until DoProcess_ApplyModel replaces them with the ports of the
    // loaded model.
    cmbRsPortSettings_Port->addItems({QStringLiteral("RS-232C-1"), QStringLiteral("RS-232C-2")});
    btnRsPortSettings_Read = new QPushButton(QStringLiteral("対象機器から設定を読み込む"), tab);
    btnRsPortSettings_Write = new QPushButton(QStringLiteral("対象機器に設定を書き込む"), tab);
    txtEditDisabled = new QLabel(QStringLiteral("※ 登録外のため押下不可"), tab);
    txtEditDisabled->setFont(bold);
    txtEditDisabled->setStyleSheet(QStringLiteral("color: red;"));
    txtEditDisabled->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{
             cmbRsPortSettings_Port, btnRsPortSettings_Read, btnRsPortSettings_Write}) {
        w->setEnabled(false);
    }
    portRow->addWidget(cmbRsPortSettings_Port, 0, 1);
    portRow->addWidget(btnRsPortSettings_Read, 0, 2);
    portRow->addWidget(btnRsPortSettings_Write, 0, 3);
    portRow->addWidget(txtEditDisabled, 1, 3);
    portRow->setColumnStretch(4, 1);
    layout->addLayout(portRow);

    auto* grp = new QGroupBox(QStringLiteral("プロジェクター通信設定"), tab);
    auto* grpLayout = new QVBoxLayout(grp);
    auto* chooserRow = new QHBoxLayout;
    chooserRow->addWidget(new QLabel(QStringLiteral("設定名："), grp));
    cmbPjSettingsList = new QComboBox(grp);
    cmbPjSettingsList->setMinimumWidth(260);
    btnPjSettingsList_ItemChange = new QPushButton(QStringLiteral("変更"), grp);
    btnAddReadSettings = new QPushButton(QStringLiteral("読み込んだ設定を追加する"), grp);
    chooserRow->addWidget(cmbPjSettingsList);
    chooserRow->addWidget(btnPjSettingsList_ItemChange);
    chooserRow->addWidget(btnAddReadSettings);
    chooserRow->addStretch();
    grpLayout->addLayout(chooserRow);

    lvPjSettings = new QTreeWidget(grp);
    lvPjSettings->setColumnCount(3);
    lvPjSettings->setHeaderLabels(
        {QStringLiteral("設定項目"), QStringLiteral("設定値"), QString()});
    lvPjSettings->setColumnWidth(0, 180);
    lvPjSettings->setColumnWidth(1, kValueColumnWidth);
    // The library's values beside a read-back entry only.
    lvPjSettings->setColumnHidden(2, true);
    lvPjSettings->header()->setSectionsClickable(false);
    lvPjSettings->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPjSettings->setSelectionMode(QAbstractItemView::SingleSelection);
    lvPjSettings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvPjSettings->setRootIsDecorated(false);
    // The operator can neither open nor close a group, so the groups stay open as expandAll leaves
    // them.
    lvPjSettings->setItemsExpandable(false);
    lvPjSettings->setIndentation(12);
    lvPjSettings->setStyleSheet(QStringLiteral("QTreeWidget { color: silver; }"));
    // Rows of one group must stand next to each other in SettingsViewRows(). The other methods
    // number the rows by walking the tree group by group, and use that number as the index into
    // the table. With the groups A, B, A the tree would hold both A rows first, so that the tree's
    // row 1 would be the table's row 2 and values would land beside the wrong caption.
    for (const TSettingsViewRow& row : SettingsViewRows()) {
        new QTreeWidgetItem(FindOrAddGroup(lvPjSettings, row.Group),
                            {row.Caption, QString(), QString()});
    }
    lvPjSettings->expandAll();
    FitFirstColumn(lvPjSettings, 180);
    grpLayout->addWidget(lvPjSettings, 1);
    txtCompareNote = new QLabel(grp);
    txtCompareNote->setTextFormat(Qt::PlainText);
    txtCompareNote->setWordWrap(true);
    txtCompareNote->setVisible(false);
    grpLayout->addWidget(txtCompareNote);

    grpLayout->addWidget(new QLabel(QStringLiteral("コマンド内容："), grp));
    memoRsPortSettings_CmdStr = new QPlainTextEdit(grp);
    memoRsPortSettings_CmdStr->setReadOnly(true);
    // Three lines: beside the library's setting a differing command shows
    // with the library's and the bytes that differ.
    memoRsPortSettings_CmdStr->setMaximumHeight(TextEditHeight(memoRsPortSettings_CmdStr, 3));
    memoRsPortSettings_CmdStr->setStyleSheet(QStringLiteral("color: silver;"));
    grpLayout->addWidget(memoRsPortSettings_CmdStr);
    layout->addWidget(grp, 1);

    connect(btnRsPortSettings_Read, &QPushButton::clicked, this,
            &TFormMain::btnRsPortSettings_ReadClick);
    connect(btnRsPortSettings_Write, &QPushButton::clicked, this,
            &TFormMain::btnRsPortSettings_WriteClick);
    connect(btnPjSettingsList_ItemChange, &QPushButton::clicked, this,
            &TFormMain::btnPjSettingsList_ItemChangeClick);
    connect(btnAddReadSettings, &QPushButton::clicked, this, &TFormMain::btnAddReadSettingsClick);
    connect(cmbRsPortSettings_Port, &QComboBox::currentIndexChanged, this,
            &TFormMain::cmbRsPortSettings_PortChange);
    connect(cmbPjSettingsList, &QComboBox::currentIndexChanged, this,
            &TFormMain::cmbPjSettingsListChange);
    connect(lvPjSettings, &QTreeWidget::itemSelectionChanged, this,
            &TFormMain::lvPjSettingsSelectItem);
    // The enabling rules ask whether one of these two lists is dropped down. Opening and closing a
    // list changes no index, so the view's show and hide events are watched as well, in
    // eventFilter.
    for (QComboBox* list : {cmbRsPortSettings_Port, cmbPjSettingsList}) {
        connect(list, &QComboBox::currentIndexChanged, this, &TFormMain::RequestEnabling);
        list->view()->installEventFilter(this);
    }
    return tab;
}

// Loads the settings file and fills the window from it; the link is not used, so this can run
// before SetModules. It must be done before the window is first shown with a link, because
// showEvent then hands over the model read here. On failure the operator has already seen a
// message when false is returned. An unreadable settings file is reported with its reason,
// anything else with a general text.
bool TFormMain::FormCreate(const QStringList& a_Arguments, const QString& a_ExeFullPath,
                           const QStringList& a_ComPorts) {
    try {
        QStringList notes = Init_AppFilePaths(a_ExeFullPath);
        f_IniFileFullPath = IniFileFullPath();
        f_Recorder.SetFolder(WorkRecordFolderOf(f_IniFileFullPath));
        f_Recorder.SetIniFile(f_IniFileFullPath);
        // In the log, and where a log is kept of the program's run.
        f_Recorder.SetReport([this](const QString& a_Text) {
            DoProcess_WriteDebugMemo(a_Text);
            std::fputs(ConsoleBytes(a_Text + u'\n').constData(), stderr);
            std::fflush(stderr);
        });
        f_DebugMode = IsDebugSwitch(a_Arguments);
        f_ApplicationTitle = QStringLiteral(PJCONFIG_PRODUCT_NAME);
        notes << DoProcess_LoadSettings(f_IniFileFullPath, f_EnvSettings, f_PjSettingsList,
                                        f_PjSettingsList_Read, f_RsPortSettingsList);
        // The notes on the paths come first, then those on loading, in the order they arose. They
        // are written once loading has gone through; when it throws, the message box tells the
        // reason instead.
        for (const QString& note : notes) {
            DoProcess_WriteDebugMemo(note);
        }
        f_Recorder.SetPlace(LoadWorkPlace(f_IniFileFullPath));
        f_IsComPortOpenBtnOn = false;
        DoProcess_UpdateCaption();
        pcMain->setCurrentIndex(0);
        QList<TComPortEntry> ports;
        for (const QString& name : a_ComPorts) {
            // Only the names are known at the start. Opening the list later brings whole entries
            // from f_ComPortSource.
            ports << TComPortEntry{name, {}, {}};
        }
        DoProcess_UpdateGui_cmbComPortList(ports);
        DoProcess_ApplyModel();
        // The chooser is filled before a port's setting is shown, since
        // DoProcess_ShowRsPortSettings selects among the chooser's items.
        DoProcess_RebuildPortSettingsView();
        // The id 0 stands for no assignment. The first port then leaves the chooser on the item
        // that the rebuild selected.
        if (f_RsPortSettingsList.Items(0)->PjSettingId() != 0) {
            DoProcess_ShowRsPortSettings(0);
        }
    } catch (const EIniFileError& e) {
        f_Dialogs.ShowError(WithFileReason(LoadSettingsFailedMessage(e), e.Message()),
                            kCaptionError);
        return false;
    } catch (...) {
        f_Dialogs.ShowError(kMsg_InitFailed, kCaptionError);
        return false;
    }
    RequestEnabling();
    return true;
}

// Ties the window to the device link and the projector link; both are used at once and must not be
// null. The two dialogs may be null here and follow through SetDialogs. Call it once only: every
// call would connect the port's and the timer's signals again, and make a new transfer object.
void TFormMain::SetModules(Tmod_IF_ForHardware* a_IF_ForHardware, TFormPjSettings* a_FormPjSettings,
                           TFormCmdTest_ForHardware* a_FormCmdTest, Tmod_IF_Pj* a_IF_Pj) {
    f_IF_ForHardware = a_IF_ForHardware;
    f_IF_Pj = a_IF_Pj;
    f_IF_Pj->SetLogWriter([this](const QString& a_Text) { DoProcess_WriteDebugMemo(a_Text); });

    // What the log line and a dialogue's message say to do once the port
    // went away: this window's own button.
    f_IF_ForHardware->SetPortLostAdvice(
        QStringLiteral("USB シリアルアダプターを差し直し、「%1」を押してください。")
            .arg(btnComPort_Open->text()));
    f_IF_ForHardware->SetLogWriter(
        [this](const QString& a_Text) { DoProcess_WriteDebugMemo(a_Text); });
    // The link gets pointers to members of this window, so it must not use them after the window
    // is gone. The console and the transfer object look at the same objects.
    f_IF_ForHardware->SetHardwareStatus(&f_HardwareStatus);
    f_IF_ForHardware->SetCslBoxStatus(&f_CslBoxStatus);
    f_IF_ForHardware->SetPjSettings_ReadTemp(&f_PjSettings_ReadTemp);
    TComPort* port = f_IF_ForHardware->ComPort1();
    connect(port, &TComPort::ConnectionChanged, this, [this](bool a_Connected) {
        // The lamp is more than display: ApplicationEvents1Idle takes its state as the answer to
        // whether the port is open. It must therefore be set on every change of the connection.
        ComLed_Conn->SetLit(a_Connected);
        RequestEnabling();
        if (a_Connected) {
            // Read once at the start, or the lamp would show nothing until the first tick, 200 ms
            // later.
            ComLed_Cts->SetLit(f_IF_ForHardware->ComPort1()->CTS());
            tmrCtsLamp->start();
        } else {
            // Stopped before the lamp goes out, so that no later tick asks a closed port and
            // lights it again.
            tmrCtsLamp->stop();
            ComLed_Cts->SetLit(false);
        }
    });
    connect(tmrCtsLamp, &QTimer::timeout, this,
            [this] { ComLed_Cts->SetLit(f_IF_ForHardware->ComPort1()->CTS()); });

    // The transfer object works on the very lists this window shows, not on copies. What a read
    // puts into them is there when the window is next told to show it.
    TSettingsTransferData data;
    data.Link = f_IF_ForHardware;
    data.HardwareStatus = &f_HardwareStatus;
    data.EnvSettings = &f_EnvSettings;
    data.PjSettings_ReadTemp = &f_PjSettings_ReadTemp;
    data.PjSettingsList_Read = &f_PjSettingsList_Read;
    data.PjSettingsList = &f_PjSettingsList;
    data.RsPortSettingsList = &f_RsPortSettingsList;
    TSettingsTransferHost& host = *this;
    f_Transfer = std::make_unique<TSettingsTransfer>(data, host);
    if (a_FormPjSettings != nullptr && a_FormCmdTest != nullptr) {
        SetDialogs(a_FormPjSettings, a_FormCmdTest);
    }
    RequestEnabling();
}

// Needs SetModules first, because both links are passed on to the dialogs here. Both dialogs must
// be given. Until this has run, the menu handlers return without doing anything.
void TFormMain::SetDialogs(TFormPjSettings* a_FormPjSettings,
                           TFormCmdTest_ForHardware* a_FormCmdTest) {
    f_FormPjSettings = a_FormPjSettings;
    f_FormCmdTest = a_FormCmdTest;
    // The port is passed as a function, not as a name, so the dialog gets the selection of the
    // moment it asks.
    f_FormPjSettings->SetModules(f_IF_Pj, [this] { return ComPortNum(); });
    f_FormPjSettings->SetProbeEnded(
        [this](const TPjProbe& a_Probe, TPjProbe::TResult a_Result, int a_RsPortIndex) {
            // A probe that did not reach the port leaves no work record. For the others the
            // zero-based port index becomes a port number: index 1 is port 2, and -1 becomes 0.
            if (!ProbeReachedPort(a_Probe, a_Result)) {
                return;
            }
            // Against a port only when its match was assigned there; else the
            // entry belongs to the place alone.
            TWorkRecordEntry entry = f_Recorder.NewEntry(
                TWorkOperation::Probe, f_EnvSettings.Model(), ComPortNum(), a_RsPortIndex + 1);
            SetProbeRecord(entry, a_Probe, a_Result, f_PjSettingsList);
            DoProcess_AppendWorkRecord(entry);
        });
    // The console sends through the link and shows the status objects;
    // answers refresh its list only while it shows.
    f_FormCmdTest->SetModules(f_IF_ForHardware, &f_HardwareStatus, &f_CslBoxStatus, &f_Dialogs);
    f_IF_ForHardware->SetRunningStatusRefresh([this] {
        // Asked at each answer, not once: the console is only hidden when closed and may be shown
        // again at any time.
        if (f_FormCmdTest->isVisible()) {
            f_FormCmdTest->RequestStatusRefresh();
        }
    });
}

// Centres only on the change from hidden to shown, and before the base class shows the window, so
// it does not jump on the screen. Calling it for a window already in sight leaves it where the
// operator moved it.
void TFormMain::setVisible(bool a_Visible) {
    if (a_Visible && !isVisible()) {
        CentreOnScreen(this);
    }
    QMainWindow::setVisible(a_Visible);
}

void TFormMain::showEvent(QShowEvent* a_Event) {
    QMainWindow::showEvent(a_Event);
    // Passes requested before the window was visible did nothing, so the rules have to be asked
    // for again here.
    RequestEnabling();
    // Done at the first show that finds a link. A window shown before SetModules does not use up
    // this one chance; the next show event makes up for it.
    if (!f_FirstShown && f_IF_ForHardware != nullptr) {
        f_FirstShown = true;
        f_IF_ForHardware->SetEnvSetting(f_EnvSettings.Model());
        // The first thing to do is choosing the port: the keys go there,
        // whichever control the style would put first.
        cmbComPortList->setFocus(Qt::OtherFocusReason);
    }
}

void TFormMain::closeEvent(QCloseEvent* a_Event) {
    // A dialogue waiting for the device ends at once, without a message; the
    // window never refuses to close.
    if (f_Transfer && f_Transfer->IsRunning()) {
        f_Transfer->Cancel();
        f_IF_ForHardware->CloseComPort();
    }
    // The record window is no child of this one: it goes with it all the same.
    if (f_FormWorkRecord) {
        f_FormWorkRecord->close();
    }
    a_Event->accept();
}

// ---------------------------------------------------------------- COM port

void TFormMain::SetComPortSource(TComPortSource a_Source) {
    // The source is only stored here; it is first called when the operator opens the list.
    f_ComPortSource = std::move(a_Source);
    // An empty list must stay openable, or a port plugged in later could
    // never be offered.
    cmbComPortList->setEnabled(cmbComPortList->count() > 0 || f_ComPortSource);
}

// Refills the list from a_ComPorts. f_PortChoice gets the new names and says which index to
// select, so the choice does not depend on what the list showed before. A line for the log, if
// there is one, is written only after the list is complete again.
void TFormMain::DoProcess_UpdateGui_cmbComPortList(const QList<TComPortEntry>& a_ComPorts) {
    const TPortChoice::TResult choice =
        f_PortChoice.DoProcess_Reread(ComPortEntryNames(a_ComPorts));
    // The items change, not the operator's choice.
    f_FillingComPortList = true;
    cmbComPortList->clear();
    for (const TComPortEntry& entry : a_ComPorts) {
        cmbComPortList->addItem(entry.Name);
        const QString tip = ComPortToolTip(entry);
        // Escaping comes before the line breaks are put in. The other way round the break tags
        // would be escaped as well and would stand in the tooltip as text.
        if (!tip.isEmpty()) {
            // Escaped: a driver's text must not pass for markup.
            cmbComPortList->setItemData(
                cmbComPortList->count() - 1,
                QStringLiteral("<qt>") +
                    tip.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) +
                    QStringLiteral("</qt>"),
                Qt::ToolTipRole);
        }
    }
    cmbComPortList->setEnabled(!a_ComPorts.isEmpty() || f_ComPortSource);
    // Still under the flag: QComboBox selects the first item added to an empty list by itself, and
    // both that and this line send the change signal. Clearing the flag earlier would store the
    // program's selection as the operator's.
    cmbComPortList->setCurrentIndex(choice.Index);
    f_FillingComPortList = false;
    if (!choice.LogLine.isEmpty()) {
        DoProcess_WriteDebugMemo(choice.LogLine);
    }
}

void TFormMain::DoProcess_RefreshComPortList() {
    // The open port's name stays what it was opened with.
    if (!f_ComPortSource || (f_IF_ForHardware != nullptr && f_IF_ForHardware->IsPortOpen())) {
        return;
    }
    DoProcess_UpdateGui_cmbComPortList(f_ComPortSource());
}

QString TFormMain::ComPortNum() const {
    return cmbComPortList->currentText();
}

// Opens the selected port with fixed settings: 38400 baud, no parity, hardware flow control.
// f_IsComPortOpenBtnOn keeps the result and means that the operator wants the port open. Closing
// the port for the settings dialog leaves it set, which is how DoProcess_ShowPjSettingsForm knows
// to open the port again.
bool TFormMain::DoProcess_ComPortOpen() {
    f_ComSettings.SetBaudrate(br38400);
    f_ComSettings.SetParity(prNone);
    f_ComSettings.SetFlowControl(fcHardware);
    f_IsComPortOpenBtnOn = f_IF_ForHardware->OpenComPort(ComPortNum(), f_ComSettings);
    return f_IsComPortOpenBtnOn;
}

void TFormMain::btnComPort_OpenClick() {
    DoProcess_ComPortOpen();
}

void TFormMain::btnComPort_CloseClick() {
    f_IF_ForHardware->CloseComPort();
    // Only this button withdraws the wish for an open port; with the flag cleared, closing the
    // settings dialog opens nothing.
    f_IsComPortOpenBtnOn = false;
}

// ---------------------------------------------------------------- model

void TFormMain::DoProcess_ApplyModel() {
    const TModelPresentation presentation = ModelPresentation(f_EnvSettings.Model());
    txt_Model->setText(f_EnvSettings.Model());
    // Refilling would otherwise run cmbRsPortSettings_PortChange and switch the view to a port
    // nobody chose. As the signals are held back, the enabling rules have to be requested by hand
    // at the end.
    const QSignalBlocker blocker(cmbRsPortSettings_Port);
    cmbRsPortSettings_Port->clear();
    cmbRsPortSettings_Port->addItems(presentation.RsPorts);
    cmbRsPortSettings_Port->setCurrentIndex(0);
    menuTools_CmdTest_ForHardware->setVisible(presentation.CmdTestMenuVisible);
    menuTools_CmdTest_ForHardware->setText(presentation.CmdTestMenuCaption);
    RequestEnabling();
}

// ---------------------------------------------------------------- idle

bool TFormMain::IsDropDownOpen() const {
    return cmbRsPortSettings_Port->view()->isVisible() || cmbPjSettingsList->view()->isVisible();
}

const TPjSettings* TFormMain::ChooserSetting() const {
    // The scope operator picks the free function; a plain name would find this method itself. The
    // result may be null, when the chooser stands on no setting, and callers have to allow for
    // that.
    return ::ChooserSetting(cmbPjSettingsList->currentIndex(), cmbPjSettingsList->currentText(),
                            f_PjSettingsList, f_PjSettingsList_Read);
}

// Many changes end in one pass: the first request queues a call, and further ones return until it
// has begun. Refilling a list that signals three changes thus runs the rules once, after the
// handler at work has finished and the state has settled.
void TFormMain::RequestEnabling() {
    if (f_EnablingRequested) {
        return;
    }
    f_EnablingRequested = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rules run, so that a request made during them queues a new pass
            // and is not lost.
            f_EnablingRequested = false;
            ApplicationEvents1Idle();
        },
        Qt::QueuedConnection);
}

bool TFormMain::eventFilter(QObject* a_Watched, QEvent* a_Event) {
    // The event itself is passed on untouched. The rules run later from the queue, when
    // IsDropDownOpen() sees the list's final state.
    if (a_Event->type() == QEvent::Show || a_Event->type() == QEvent::Hide) {
        RequestEnabling();
    }
    return QMainWindow::eventFilter(a_Watched, a_Event);
}

// Collects the state of the window, lets MainEnabling decide, and applies the answer; the rules
// themselves are not kept here. While the window is hidden or has no link, the controls stay as
// they are. Mostly reached through RequestEnabling, but also called directly where the result is
// needed at once.
void TFormMain::ApplicationEvents1Idle() {
    if (!isVisible() || f_IF_ForHardware == nullptr) {
        return;
    }
    TMainEnablingInput in;
    in.PortChosen = cmbComPortList->currentIndex() >= 0;
    in.PortOpen = ComLed_Conn->IsLit();
    in.DropDownOpen = IsDropDownOpen();
    in.ChooserIndex = cmbPjSettingsList->currentIndex();
    in.RegisteredCount = f_PjSettingsList.Count();
    const int port = cmbRsPortSettings_Port->currentIndex();
    // With no port selected the index is -1, which must not reach the list; 0 then stands for no
    // assignment, as it does for an empty chooser below.
    in.AssignedId = port >= 0 ? f_RsPortSettingsList.Items(port)->PjSettingId() : 0;
    const TPjSettings* chosen = ChooserSetting();
    in.ChooserId = chosen != nullptr ? chosen->PjSettingId() : 0;
    const TMainEnabling out = MainEnabling(in);

    btnComPort_Open->setEnabled(out.Open);
    btnComPort_Close->setEnabled(out.Close);
    btnPjSettingsList_ItemChange->setEnabled(out.Change);
    btnRsPortSettings_Write->setEnabled(out.Write);
    // Keep leaves the label as the last pass set it, whether shown or hidden.
    if (out.Warning != TMainEnabling::TWarning::Keep) {
        txtEditDisabled->setVisible(out.Warning == TMainEnabling::TWarning::Show);
    }
    btnAddReadSettings->setEnabled(out.AddReadSettings);
    cmbRsPortSettings_Port->setEnabled(out.PortSelector);
    btnRsPortSettings_Read->setEnabled(out.Read);
}

// ---------------------------------------------------------------- log

void TFormMain::DoProcess_WriteDebugMemo(const QString& a_LogStr) {
    // Another thread waits until the GUI thread has added the line, so its lines keep their order.
    // It must not hold anything the GUI thread may be waiting for, or both stand still. The GUI
    // thread takes the direct way, since a blocking call to itself would never return.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, a_LogStr] { DoProcess_AppendLogLine(a_LogStr); },
            Qt::BlockingQueuedConnection);
        return;
    }
    DoProcess_AppendLogLine(a_LogStr);
}

void TFormMain::DoProcess_AppendLogLine(const QString& a_LogStr) {
    // The pane is chosen for each line as it is written. A line that comes while a dialog shows
    // goes to the dialog's pane only, and is not repeated in the main log.
    VisibleLogPane()->AppendLine(f_LogLineClock.FormatNow(a_LogStr));
}

TLogPane* TFormMain::VisibleLogPane() const {
    if (f_FormCmdTest != nullptr && f_FormCmdTest->isVisible()) {
        return f_FormCmdTest->memoLog();
    }
    if (f_FormPjSettings != nullptr && f_FormPjSettings->isVisible()) {
        return f_FormPjSettings->ActiveLogPane();
    }
    return memoLog;
}

void TFormMain::menuFile_SaveLogClick() {
    // Taken now: lines that come while the dialog is open are not in the file.
    const QString text = VisibleLogPane()->Text();
    // The proposed name carries the time down to the second, so that saving again later does not
    // propose the same file.
    QString path =
        QDir(LogSaveFolder())
            .filePath(
                QStringLiteral("pjconfig_log_%1.txt")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
    if (!f_Dialogs.AskSaveFileName(QStringLiteral("ログを保存"),
                                   QStringLiteral("テキストファイル (*.txt);;すべてのファイル (*)"),
                                   path)) {
        return;
    }
    QString note;
    const QString reason = SaveTextFile(path, text, &note);
    // An empty reason means that the file was saved; only then does a note matter. The note goes
    // to the log after the text was taken, so the saved file does not contain it.
    if (!reason.isEmpty()) {
        f_Dialogs.ShowError(
            WithFileReason(QStringLiteral("ログをファイル %1 に保存できませんでした。")
                               .arg(QDir::toNativeSeparators(path)),
                           reason),
            kCaptionError);
    } else if (!note.isEmpty()) {
        DoProcess_WriteDebugMemo(QStringLiteral("ログファイルの") + note);
    }
}

// ---------------------------------------------------------------- read / write

int TFormMain::RsPortIndex() const {
    // Counts from 0, and is -1 with no selection. Texts and work records use the port number,
    // which is one higher.
    return cmbRsPortSettings_Port->currentIndex();
}

void TFormMain::ShowErrorMessage(const QString& a_Text) {
    f_Dialogs.ShowError(a_Text, kCaptionError);
}

void TFormMain::ShowInformationMessage(const QString& a_Text) {
    f_Dialogs.ShowInformation(a_Text, kCaptionInformation);
}

// f_Transfer exists whenever this runs from the button: the button is enabled only once a link is
// set, and SetModules makes the transfer object in the same call.
void TFormMain::btnRsPortSettings_ReadClick() {
    // While a dialogue waits for the device, a second one starts nothing.
    if (f_Transfer->IsRunning()) {
        return;
    }
    if (f_Dialogs.AskYesNo(kConfirmRead, kCaptionConfirm)) {
        f_Transfer->DoProcess_ReadRsPortSettings();
    }
}

void TFormMain::btnRsPortSettings_WriteClick() {
    // Asked before the question, so the operator does not confirm a write that would not start.
    if (f_Transfer->IsRunning()) {
        return;
    }
    // "未設定" erases the device's setting: the question says so.
    const QString question =
        f_Transfer->WriteErases() ? EraseConfirmText(RsPortIndex() + 1) : kConfirmWrite;
    if (f_Dialogs.AskYesNo(question, kCaptionConfirm)) {
        f_Transfer->DoProcess_WriteRsPortSettings();
    }
}

// A text shows a step; an empty text ends the display. Qt stacks override cursors, and
// f_BusyCursor makes one set match one restore: three steps and an empty text set the cursor once
// and restore it once. Without the flag, two cursors would be left on the stack.
void TFormMain::DoProcess_ShowProgress(const QString& a_Text) {
    if (a_Text.isEmpty()) {
        statusBar()->clearMessage();
        if (f_BusyCursor) {
            QApplication::restoreOverrideCursor();
            f_BusyCursor = false;
        }
        return;
    }
    if (!f_BusyCursor) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        f_BusyCursor = true;
    }
    statusBar()->showMessage(a_Text);
}

void TFormMain::DoProcess_WriteLog(const QString& a_Text) {
    DoProcess_WriteDebugMemo(a_Text);
}

// Records a finished dialogue, successful or not. A write is recorded with the assigned setting
// even when it failed or was cancelled; a read gets its content only when it succeeded, as the
// collected data means nothing otherwise. The outcome is added in both cases. a_RsPortNum counts
// from 1, so port 2 is item 1 of the assignments.
void TFormMain::DoProcess_TransferEnded(bool a_IsWrite, int a_RsPortNum,
                                        const QString& a_FailureText, bool a_Cancelled) {
    TWorkRecordEntry entry =
        f_Recorder.NewEntry(a_IsWrite ? TWorkOperation::Write : TWorkOperation::Read,
                            f_EnvSettings.Model(), ComPortNum(), a_RsPortNum);
    // The saved assignment: what a write sends, what a read is compared with.
    const TPjSettings* assigned =
        f_PjSettingsList.GetItem(f_RsPortSettingsList.Items(a_RsPortNum - 1)->PjSettingId());
    if (a_IsWrite) {
        SetRecordWrite(entry, assigned);
    } else if (a_FailureText.isEmpty() && !a_Cancelled) {
        const TPjSettings& collected = f_PjSettings_ReadTemp.PjSettings();
        // The id 0 means that the device returned no setting; the record is then given null, not
        // an empty setting.
        const TPjSettings* read = collected.PjSettingId() != 0 ? &collected : nullptr;
        SetRecordRead(entry, read, assigned, f_PjSettingsList);
    }
    SetRecordOutcome(entry, a_FailureText, a_Cancelled);
    DoProcess_AppendWorkRecord(entry);
}

void TFormMain::DoProcess_AppendWorkRecord(const TWorkRecordEntry& a_Entry) {
    // At once, not when the file watch tells: the message box that follows
    // would hold it back.
    if (f_Recorder.Append(a_Entry) && f_FormWorkRecord) {
        f_FormWorkRecord->DoProcess_Follow();
    }
}

void TFormMain::DoProcess_UpdateCaption() {
    setWindowTitle(CaptionWithPlace(
        MainWindowCaption(f_ApplicationTitle, QStringLiteral(PJCONFIG_FILE_VERSION)),
        f_Recorder.Place()));
}

// Saves the place and then shows it in the caption. When saving fails, the caption keeps the old
// place, and false tells the caller that nothing was taken over.
bool TFormMain::DoProcess_SetWorkPlace(const QString& a_Place) {
    try {
        const QString note = f_Recorder.ChangePlace(f_IniFileFullPath, a_Place);
        if (!note.isEmpty()) {
            DoProcess_WriteDebugMemo(note);
        }
    } catch (const EIniFileError& e) {
        ShowErrorMessage(WithFileReason(kMsg_SaveFailed, e.Message()));
        return false;
    }
    DoProcess_UpdateCaption();
    return true;
}

void TFormMain::menuFile_WorkRecordClick() {
    // The record window is made at the first use and kept. Later calls only bring its list up to
    // date, and leave it where the operator has put it.
    if (!f_FormWorkRecord) {
        f_FormWorkRecord = std::make_unique<TFormWorkRecord>(
            f_Dialogs, f_Recorder,
            [this](const QString& a_Place) { return DoProcess_SetWorkPlace(a_Place); });
        f_FormWorkRecord->DoProcess_Load();
        // Beside this window, its port and read/write controls in sight.
        QRect keep = frameGeometry();
        // The area to keep free ends half a button height below the write button. With the
        // button's top at 300 and a height of 24 that is 300 + 24 + 12 = 336.
        keep.setBottom(btnRsPortSettings_Write->mapToGlobal(QPoint(0, 0)).y() +
                       btnRsPortSettings_Write->height() + btnRsPortSettings_Write->height() / 2);
        PlaceBeside(f_FormWorkRecord.get(), this, keep, QSize(800, 400));
    } else {
        f_FormWorkRecord->DoProcess_Follow();
    }
    f_FormWorkRecord->show();
    f_FormWorkRecord->raise();
    f_FormWorkRecord->activateWindow();
}

void TFormMain::DoProcess_ShowReadSettings(int a_RsPortNum) {
    // The read-back list has one place for each port, in port order: port 2 is item 1. A place
    // with the id 0 holds no setting.
    const TPjSettings* read = f_PjSettingsList_Read.Items(a_RsPortNum - 1);
    // An earlier read-back of the port leaves the chooser with it.
    DoProcess_UpdateGui_cmbPjSettingsList();
    if (read->PjSettingId() == 0) {
        // Nothing under "対象機器" to compare: the view is empty and says why.
        DoProcess_UpdateGui_lvPjSettings(nullptr);
        // The note is set only after the view was emptied, because that step clears and hides the
        // note itself.
        txtCompareNote->setStyleSheet(QString());
        txtCompareNote->setText(NoSettingReadNote(RsPortName(a_RsPortNum)));
        txtCompareNote->setVisible(true);
        return;
    }
    DoProcess_SelectGui_cmbPjSettingsList(read);
    // Shown explicitly although selecting usually does it: the selection goes by name and signals
    // nothing when the index stays the same. This call makes sure that the view has the setting
    // just read.
    DoProcess_UpdateGui_lvPjSettings(read);
}

// ---------------------------------------------------------------- the tab

void TFormMain::DoProcess_UpdateGui_cmbPjSettingsList() {
    const QStringList items = PjSettingsChooserItems(f_PjSettingsList, f_PjSettingsList_Read);
    {
        const QSignalBlocker blocker(cmbPjSettingsList);
        cmbPjSettingsList->clear();
        cmbPjSettingsList->addItems(items);
        cmbPjSettingsList->setMaxVisibleItems(static_cast<int>(items.size()));
        // Leaves no item selected while signals are still blocked. Qt has already selected item 0
        // during the filling, so selecting it again would signal nothing; from -1, the call after
        // the block is a real change and runs the preview once.
        cmbPjSettingsList->setCurrentIndex(-1);
    }
    cmbPjSettingsList->setCurrentIndex(0);
    // The same index may name another setting now.
    RequestEnabling();
}

// Selects the item of a_PjSettings, or the first item for null and for a setting that is in
// neither list. Membership goes by pointer but the search goes by name, so callers that need this
// very setting in view also call DoProcess_UpdateGui_lvPjSettings.
void TFormMain::DoProcess_SelectGui_cmbPjSettingsList(const TPjSettings* a_PjSettings) {
    if (a_PjSettings == nullptr || (!f_PjSettingsList.IsExists(a_PjSettings) &&
                                    !f_PjSettingsList_Read.IsExists(a_PjSettings))) {
        cmbPjSettingsList->setCurrentIndex(0);
        return;
    }
    // Equal names: the last item with the name ends up selected.
    for (int i = 0; i < cmbPjSettingsList->count(); ++i) {
        if (cmbPjSettingsList->itemText(i) == a_PjSettings->PjSettingName()) {
            cmbPjSettingsList->setCurrentIndex(i);
        }
    }
}

void TFormMain::DoProcess_UpdateGui_lvPjSettings(const TPjSettings* a_PjSettings) {
    const QStringList values = SettingsViewValues(a_PjSettings);
    int row = 0;
    for (int g = 0; g < lvPjSettings->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = lvPjSettings->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            // The row number runs on across the groups and matches the order of
            // SettingsViewRows(). A missing value gives an empty text, not an access past the end.
            group->child(i)->setText(1, values.value(row++));
        }
    }
    // Comes after the value column is filled, because the tooltips are built from its text.
    DoProcess_UpdateGui_lvPjSettings_Compared(a_PjSettings);
    lvPjSettings->clearSelection();
    lvPjSettings->setCurrentItem(nullptr);
    memoRsPortSettings_CmdStr->clear();
}

// Shows the library's values beside a_PjSettings when that is an entry of the read-back list, and
// otherwise takes the comparison away. The same loop serves both: without a comparison it clears
// the texts, tooltips and colours that an earlier one left.
void TFormMain::DoProcess_UpdateGui_lvPjSettings_Compared(const TPjSettings* a_PjSettings) {
    const bool readBack = a_PjSettings != nullptr && f_PjSettingsList_Read.IsExists(a_PjSettings);
    lvPjSettings->setColumnHidden(2, !readBack);
    // Beside each other the two value columns share the pane, so that both
    // are whole in sight without scrolling sideways.
    QHeaderView* header = lvPjSettings->header();
    header->setSectionResizeMode(1, readBack ? QHeaderView::Stretch : QHeaderView::Interactive);
    header->setSectionResizeMode(2, readBack ? QHeaderView::Stretch : QHeaderView::Interactive);
    if (!readBack) {
        lvPjSettings->setColumnWidth(1, kValueColumnWidth);
    }
    // Emptied first, since lvPjSettingsSelectItem reads it later and must not find the comparison
    // of an earlier setting.
    f_Comparison = {};
    if (readBack) {
        f_Comparison = CompareReadBack(
            *a_PjSettings, AssignedSettingOf(a_PjSettings, f_PjSettingsList_Read, f_PjSettingsList,
                                             f_RsPortSettingsList));
    }
    // Whose values each column holds: the device's beside the library's.
    lvPjSettings->headerItem()->setText(1,
                                        readBack ? kCompareDeviceHeader : QStringLiteral("設定値"));
    lvPjSettings->headerItem()->setText(2, f_Comparison.Header);
    txtCompareNote->setVisible(readBack);
    txtCompareNote->setText(readBack ? ComparisonNote(f_Comparison) : QString());
    txtCompareNote->setStyleSheet(
        readBack && f_Comparison.HasLibrary &&
                std::any_of(f_Comparison.Rows.cbegin(), f_Comparison.Rows.cend(),
                            [](const TComparedRow& a_Row) { return a_Row.Differs; })
            ? QStringLiteral("color: %1;").arg(kDifferingColor.name())
            : QString());
    int row = 0;
    for (int g = 0; g < lvPjSettings->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = lvPjSettings->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem* item = group->child(i);
            // Without a comparison the list is empty and value() returns a default row, which
            // resets this item to its plain look.
            const TComparedRow compared = f_Comparison.Rows.value(row);
            item->setText(2, compared.Library);
            // A long command is cut in its column: the tooltip has it whole,
            // and beside the other value where they differ.
            const QString detail = compared.Differs
                                       ? ComparedRowDetail(compared, f_Comparison.Header,
                                                           SettingsViewRows().value(row).IsCommand)
                                       : QString();
            for (int column = 1; column < 3; ++column) {
                item->setToolTip(column,
                                 PlainToolTip(detail.isEmpty() ? item->text(column) : detail));
            }
            ++row;
            QFont font = lvPjSettings->font();
            font.setBold(compared.Differs);
            for (int column = 0; column < 3; ++column) {
                item->setFont(column, font);
                // The empty QVariant removes the item's own colour, so the row falls back to the
                // colour of the view.
                item->setData(column, Qt::ForegroundRole,
                              compared.Differs ? QVariant(QBrush(kDifferingColor)) : QVariant());
            }
        }
    }
}

void TFormMain::DoProcess_ShowRsPortSettings(int a_PortIndex) {
    const TPjSettings* setting =
        f_PjSettingsList.GetItem(f_RsPortSettingsList.Items(a_PortIndex)->PjSettingId());
    // Selecting alone is not enough: two ports with the same setting leave the index unchanged,
    // and then no signal updates the view. A port without an assignment gives null, which selects
    // the first item and empties the view.
    DoProcess_SelectGui_cmbPjSettingsList(setting);
    DoProcess_UpdateGui_lvPjSettings(setting);
    memoRsPortSettings_CmdStr->clear();
}

void TFormMain::DoProcess_RebuildPortSettingsView() {
    DoProcess_UpdateGui_cmbPjSettingsList();
    DoProcess_UpdateGui_lvPjSettings(ChooserSetting());
    memoRsPortSettings_CmdStr->clear();
}

void TFormMain::cmbRsPortSettings_PortChange(int a_Index) {
    if (a_Index >= 0) {
        DoProcess_ShowRsPortSettings(a_Index);
    }
}

void TFormMain::cmbPjSettingsListChange(int) {
    // Only a preview: the assignment changes with "変更".
    DoProcess_UpdateGui_lvPjSettings(ChooserSetting());
}

void TFormMain::lvPjSettingsSelectItem() {
    memoRsPortSettings_CmdStr->clear();
    const QList<QTreeWidgetItem*> selected = lvPjSettings->selectedItems();
    // A group heading has no parent and no command, so the command field stays empty.
    if (selected.isEmpty() || selected.first()->parent() == nullptr) {
        return;
    }
    QTreeWidgetItem* item = selected.first();
    const int groupIndex = lvPjSettings->indexOfTopLevelItem(item->parent());
    int row = item->parent()->indexOfChild(item);
    // Turns the place in the tree into the running row number used by the value lists. For the
    // second item of the third group, with 3 and 4 items in the groups before it, that is 1 + 3 +
    // 4 = 8.
    for (int g = 0; g < groupIndex; ++g) {
        row += lvPjSettings->topLevelItem(g)->childCount();
    }
    if (SettingsViewRows().value(row).IsCommand) {
        // Beside the library's setting a differing command shows both, whole.
        const TComparedRow compared = f_Comparison.Rows.value(row);
        memoRsPortSettings_CmdStr->setPlainText(
            compared.Differs ? ComparedRowDetail(compared, f_Comparison.Header, true)
                             : item->text(1));
    }
}

void TFormMain::btnPjSettingsList_ItemChangeClick() {
    // Null means the entry for no setting; it needs no check of its id and is assigned as 0, which
    // clears the port.
    const TPjSettings* chosen = ChooserSetting();
    // The assignment keeps only the id: it must name the chosen setting alone.
    const QString idProblem =
        chosen != nullptr ? PjSettingIdProblem(f_PjSettingsList, *chosen) : QString();
    if (!idProblem.isEmpty()) {
        f_Dialogs.ShowError(idProblem, kCaptionError);
        return;
    }
    if (!DoProcess_AssignPjSetting(cmbRsPortSettings_Port->currentIndex(),
                                   chosen != nullptr ? chosen->PjSettingId() : 0)) {
        return;
    }
    // "変更" has nothing more to do now: the next step is the write, where
    // there is one; the focus must not fall to no control.
    ApplicationEvents1Idle();
    // The direct call above has just brought the write button up to date. The pass queued by
    // DoProcess_AssignPjSetting would run only after this handler, and isEnabled() would still
    // give the old answer here.
    QWidget* next = btnRsPortSettings_Write->isEnabled()
                        ? static_cast<QWidget*>(btnRsPortSettings_Write)
                        : cmbPjSettingsList;
    next->setFocus(Qt::TabFocusReason);
}

// Sets the assignment in memory and saves it to the settings file; both hold the same afterwards,
// since a failed save puts the former id back. a_PortIndex must be a valid index, which the
// callers see to. Returns false after the operator has been told.
bool TFormMain::DoProcess_AssignPjSetting(int a_PortIndex, int a_PjSettingId) {
    TRsPortSettings* assignment = f_RsPortSettingsList.Items(a_PortIndex);
    const int previous = assignment->PjSettingId();
    assignment->SetPjSettingId(a_PjSettingId);
    try {
        const QString note = f_RsPortSettingsList.Save(f_IniFileFullPath);
        if (!note.isEmpty()) {
            DoProcess_WriteDebugMemo(note);
        }
    } catch (const EIniFileError& e) {
        // What the file does not hold is not the assignment.
        assignment->SetPjSettingId(previous);
        f_Dialogs.ShowError(WithFileReason(kMsg_SaveFailed, e.Message()), kCaptionError);
        DoProcess_WriteDebugMemo(e.Message());
        return false;
    }
    RequestEnabling();
    return true;
}

// Takes over the match the projector test found. Everything is checked before anything changes: a
// setting missing from the library, an id that is not usable, or a port outside the list ends it
// without a message.
void TFormMain::DoProcess_AssignProbeMatch(const TPjProbeAssignment& a_Assignment) {
    const TPjSettings* setting = f_PjSettingsList.GetItem(a_Assignment.PjSettingId);
    if (setting == nullptr || !PjSettingIdProblem(f_PjSettingsList, *setting).isEmpty() ||
        a_Assignment.RsPortIndex < 0 ||
        a_Assignment.RsPortIndex >= cmbRsPortSettings_Port->count()) {
        return;
    }
    // The port is selected first, so that the log text below names the right one. The view still
    // shows the port's former assignment now; DoProcess_ShowPjSettingsForm shows it anew
    // afterwards.
    cmbRsPortSettings_Port->setCurrentIndex(a_Assignment.RsPortIndex);
    if (DoProcess_AssignPjSetting(a_Assignment.RsPortIndex, setting->PjSettingId())) {
        // The projector is on the PC's port now; the device gets it later.
        DoProcess_WriteDebugMemo(
            QStringLiteral("自動判定の結果、「%1」を %2 に割り当てました。対象機器につなぎ直し、"
                           "［対象機器に設定を書き込む］で書き込んでください。")
                .arg(setting->PjSettingName(), cmbRsPortSettings_Port->currentText()));
    }
}

void TFormMain::btnAddReadSettingsClick() {
    // Checked before the port is closed and the dialog opened, so a full library interrupts
    // nothing.
    if (f_PjSettingsList.Count() >= f_PjSettingsList.MaxCount()) {
        f_Dialogs.ShowInformation(kListFull, kCaptionInformation);
        return;
    }
    // Looked up by the chooser's text, and in the read-back list only, so a library setting of the
    // same name is not taken.
    const TPjSettings* read = f_PjSettingsList_Read.GetItem(cmbPjSettingsList->currentText());
    if (f_IF_ForHardware->IsPortOpen()) {
        f_IF_ForHardware->CloseComPort();
    }
    DoProcess_ShowPjSettingsForm(read, 1);
}

// ---------------------------------------------------------------- menu

void TFormMain::menuTools_PjSettingsClick() {
    // Null until SetDialogs has run.
    if (f_FormPjSettings == nullptr) {
        return;
    }
    // The dialog's projector test may open the same COM port.
    if (f_IF_ForHardware->IsPortOpen()) {
        f_IF_ForHardware->CloseComPort();
    }
    DoProcess_ShowPjSettingsForm(nullptr, 0);
}

void TFormMain::menuTools_CmdTest_ForHardwareClick() {
    // The dialogs come just after the window's first paint.
    if (f_FormCmdTest == nullptr) {
        return;
    }
    // The port stays as it is, unlike with the settings dialog, because the console sends through
    // the same link. The call returns when the console is closed; until then the log lines go to
    // its own pane.
    f_FormCmdTest->exec();
}

// Runs the settings dialog and takes over what it saved. Callers close the port before; it is
// opened again at the end even when the dialog was cancelled or did not open at all.
void TFormMain::DoProcess_ShowPjSettingsForm(const TPjSettings* a_PjSettings_Read,
                                             int a_Type_Open_PjSetting_From) {
    if (f_FormPjSettings == nullptr) {
        return;
    }
    // The port the dialog starts with must be a real one, so an index of -1 becomes 0.
    f_FormPjSettings->SetRsPorts(ModelPresentation(f_EnvSettings.Model()).RsPorts,
                                 std::max(0, cmbRsPortSettings_Port->currentIndex()));
    if (f_FormPjSettings->Init_BeforeFormShow(a_PjSettings_Read, a_Type_Open_PjSetting_From) &&
        f_FormPjSettings->exec() == QDialog::Accepted) {
        if (!f_FormPjSettings->SaveNote().isEmpty()) {
            DoProcess_WriteDebugMemo(f_FormPjSettings->SaveNote());
        }
        try {
            // The library is read back from the file that the dialog saved. Deleted ids are then
            // taken out of the port assignments, before the view below looks settings up by those
            // ids.
            f_PjSettingsList.Load(f_IniFileFullPath);
            if (!f_FormPjSettings->DeletedIdList().isEmpty()) {
                QString note;
                f_RsPortSettingsList.CorrectPjSettingId(f_FormPjSettings->DeletedIdList(),
                                                        f_IniFileFullPath, &note);
                if (!note.isEmpty()) {
                    DoProcess_WriteDebugMemo(note);
                }
            }
        } catch (const EIniFileError& e) {
            // The settings are saved; a port of the file may still name a
            // deleted one, which the next start resets. The view and the
            // link come back all the same.
            f_Dialogs.ShowError(WithFileReason(kMsg_SaveFailed, e.Message()), kCaptionError);
            DoProcess_WriteDebugMemo(e.Message());
        }
        // The order matters. The rebuild fills the chooser from the new library, the match of a
        // test may then assign a setting that was only just registered, and the last call shows
        // the port as it stands after both.
        DoProcess_RebuildPortSettingsView();
        DoProcess_AssignProbeMatch(f_FormPjSettings->ProbeAssignment());
        DoProcess_ShowRsPortSettings(std::max(0, cmbRsPortSettings_Port->currentIndex()));
    }
    // The library and the assignments may have changed under the rules.
    RequestEnabling();
    // The port the user opened is opened again; a failure here is none of
    // the user's doing, so the log says whose it was and what to do.
    if (f_IsComPortOpenBtnOn && !DoProcess_ComPortOpen()) {
        // Reached only when the port was wanted and did not open. The failed attempt has also
        // cleared f_IsComPortOpenBtnOn, so closing the dialog the next time does not try again
        // until the operator has opened the port.
        DoProcess_WriteDebugMemo(
            QStringLiteral(
                "プロジェクター通信設定を閉じたため通信ポート %1 を自動で開き直しましたが、"
                "開けませんでした。USB アダプターなどをつなぎ直してから［Open］を押して"
                "ください。")
                .arg(ComPortNum()));
    }
}
