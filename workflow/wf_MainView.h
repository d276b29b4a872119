#pragma once

// What the main window shows and enables, worked out without widgets: the
// items of the setting chooser, the rows of the settings view, the enabling
// rules, the log line, the start-up of the settings. The window only copies
// these into its controls.

#include <QDateTime>
#include <QString>
#include <QStringList>

class EIniFileError;
class TEnvSettings;
class TPjSettings;
class TPjSettingsList;
class TRsPortSettingsList;

// ---- start-up ------------------------------------------------------------

// "/debug" in any letter case switches debug mode on; nothing else does.
bool IsDebugSwitch(const QStringList& a_Arguments);

// "<product>（Ver.a.b.c.d）".
QString MainWindowCaption(const QString& a_ProductName, const QString& a_FileVersion);

// Whether the start-up's reset of the port assignments goes into the file:
// a command that only reads never writes the file.
enum class TCorrectionSave { ToFile, InMemoryOnly };

// Creates the settings file with the defaults when nothing stands at its
// path, then loads the model, the settings list and the port assignments,
// makes the two blank read-back entries and resets assignments that name no
// setting (saving the file when that changed something and a_Save allows).
// Raises on any failure to create or read the file, and on a file that is
// no settings file (CheckIsSettingsFile); the caller ends the program with
// one message (LoadSettingsFailedMessage). A reset that cannot be saved is
// kept in memory only: the returned lines for the log say so (and say whose
// file a save left it).
QStringList DoProcess_LoadSettings(const QString& a_IniFileFullPath, TEnvSettings& a_EnvSettings,
                                   TPjSettingsList& a_PjSettingsList,
                                   TPjSettingsList& a_PjSettingsList_Read,
                                   TRsPortSettingsList& a_RsPortSettingsList,
                                   TCorrectionSave a_Save = TCorrectionSave::ToFile);
// The message above the error's own line: the file could not be read (or
// is none of ours), or it could not be created.
const QString& LoadSettingsFailedMessage(const EIniFileError& a_Error);

// ---- model-dependent presentation -----------------------------------------

struct TModelPresentation {
    QStringList RsPorts;  // items of the port selector
    bool CmdTestMenuVisible = true;
    QString CmdTestMenuCaption;
};
TModelPresentation ModelPresentation(const QString& a_Model);

// ---- setting chooser and settings view ------------------------------------

inline const QString kChooserNoSetting = QStringLiteral("未設定");

// "未設定", the registered names in list order, then the names of the
// read-back entries that hold a setting, port 1's first.
QStringList PjSettingsChooserItems(const TPjSettingsList& a_PjSettingsList,
                                   const TPjSettingsList& a_PjSettingsList_Read);
// An index past the registered settings shows a read-back entry.
bool IsReadBackIndex(int a_ChooserIndex, const TPjSettingsList& a_PjSettingsList);
// The setting a chooser item stands for; null for "未設定" or an unknown name.
const TPjSettings* ChooserSetting(int a_ChooserIndex, const QString& a_ChooserText,
                                  const TPjSettingsList& a_PjSettingsList,
                                  const TPjSettingsList& a_PjSettingsList_Read);

struct TSettingsViewRow {
    QString Group;
    QString Caption;
    bool IsCommand = false;  // its value goes to the command memo when selected
};
// The ten rows of the settings view, in order.
const QList<TSettingsViewRow>& SettingsViewRows();
// The ten value texts for a setting; all empty for none.
QStringList SettingsViewValues(const TPjSettings* a_PjSettings);

// ---- enabling rules --------------------------------------------------------

struct TMainEnablingInput {
    // A port of the COM port list is selected: none when the list is empty or
    // the chosen port went away.
    bool PortChosen = false;
    bool PortOpen = false;
    bool DropDownOpen = false;  // the port selector's or the chooser's list is open
    int ChooserIndex = 0;
    int RegisteredCount = 0;  // entries of the settings list
    int AssignedId = 0;       // saved assignment of the selected RS port
    int ChooserId = 0;        // id of the chooser's setting, 0 for "未設定"
};
struct TMainEnabling {
    bool Open = false;
    bool Close = false;
    bool Change = false;
    bool Write = false;
    bool AddReadSettings = false;
    bool PortSelector = false;
    bool Read = false;
    // The red "※ 登録外のため押下不可": shown, hidden, or left as it is while
    // a drop-down list is open.
    enum class TWarning { Show, Hide, Keep } Warning = TWarning::Keep;
};
TMainEnabling MainEnabling(const TMainEnablingInput& a_In);

// ---- log --------------------------------------------------------------------

// "[yyyy/mm/dd HH:NN:SS.zzz] text", one line whatever the text holds: its
// control characters come escaped (EscapeControls), as on the command line.
QString FormatLogLine(const QDateTime& a_Time, const QString& a_Text);

// The log line of a given moment, as FormatLogLine writes it, with the part
// down to the second made once per second: a chatty device brings hundreds of
// lines a second, and each conversion to local time looks at the system's
// time zone file again.
class TLogLineClock {
  public:
    QString Format(qint64 a_MSecsSinceEpoch, const QString& a_Text);
    QString FormatNow(const QString& a_Text);

  private:
    qint64 f_Second = 0;
    QString f_Prefix;  // "[yyyy/mm/dd HH:NN:SS." of f_Second; empty at first
};
