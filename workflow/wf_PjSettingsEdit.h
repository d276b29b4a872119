#pragma once

// The projector settings dialog's working state and rules, without
// widgets: the working list loaded at each opening, the current entry, the
// name-edit mode, the deleted ids, the name checks and which controls may
// act. The dialog copies this into its controls.

#include "CL_cls_PjSettings.h"
#include "wf_Messages.h"
#include "wf_NameCheck.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

inline const QString kMsg_ConfirmName = QStringLiteral("設定名を確定してください。");

// What the dialog's controls may do, worked out from the state.
struct TPjSettingsEnabling {
    bool Chooser = false;
    bool Add = false;
    bool Del = false;
    bool NameBox = false;
    bool NameEditButton = false;
    bool NameEditConfirms = false;  // caption "確定" instead of "設定名編集"
    bool Params = false;            // the lists, spin boxes and command list
    bool CmdEdit = false;
    bool CmdTest = false;
    bool Probe = false;        // "自動判定...": the whole library, presets included
    bool PresetShown = false;  // both red labels; the main panel inert
};

class TPjSettingsEditor {
  public:
    // Opening: fresh working objects, the list loaded from the file (raises
    // EIniFileError), the first entry current; in mode 1 a user copy of
    // a_PjSettings_Read is appended, made current, and waits for its name.
    void Init(const QString& a_IniFileFullPath, const TPjSettings* a_PjSettings_Read,
              int a_Type_Open_PjSetting_From);

    TPjSettingsList& PjSettingsList() { return f_PjSettingsList; }
    const TPjSettingsList& PjSettingsList() const { return f_PjSettingsList; }
    int Type_Open_PjSetting_From() const { return f_Type_Open_PjSetting_From; }
    const QList<int>& DeletedIdList() const { return f_DeletedIdList; }
    bool PjSettingNameEditing() const { return f_PjSettingNameEditing; }
    void SetPjSettingNameEditing(bool a_On) { f_PjSettingNameEditing = a_On; }

    // -1 with an empty list.
    int CurrentIndex() const { return f_CurrentIndex; }
    TPjSettings* Current() const;
    bool IsPresetCurrent() const;
    // Another entry chosen: an unconfirmed name is dropped.
    void SelectIndex(int a_Index);

    // "追加...": the name passed the full check; appended and made current.
    void Add(const QString& a_Name);
    // "削除" after the confirmation: the current entry goes, its id is noted
    // once, the first entry becomes current.
    void DeleteCurrent();
    // "設定名編集"/"確定" with the name box's text: empty when done (the mode
    // toggles or the name is taken), else the message, the mode stays on.
    QString DoProcess_NameEdit(const QString& a_Text);
    // "OK": the message when it cannot close yet, else saves (raises
    // EIniFileError; the dialog then stays open) and returns empty.
    QString DoProcess_Ok(const QString& a_IniFileFullPath) const;
    // The last save's line for the log (whose file it now is), or empty.
    const QString& SaveNote() const { return f_SaveNote; }

    // The bytes the direct test sends for command a_CmdIndex (TCmdList's
    // order) of the current entry. A text that is no command text gives
    // nothing and the error message in a_Refusal; without an entry, nothing
    // and no message.
    std::optional<QByteArray> TestCmdBytes(int a_CmdIndex, QString& a_Refusal) const;

    // a_SelectedCmdRows: how many command rows are selected, a_CmdRow the
    // selected one.
    TPjSettingsEnabling Enabling(int a_SelectedCmdRows, int a_CmdRow) const;

  private:
    TPjSettingsList f_PjSettingsList;
    QList<int> f_DeletedIdList;
    int f_CurrentIndex = -1;
    int f_Type_Open_PjSetting_From = 0;
    bool f_PjSettingNameEditing = false;
    mutable QString f_SaveNote;
};
