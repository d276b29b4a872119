/*
 * Holds a working list loaded from an ini file; edits change it in memory and reach the file only
 * when DoProcess_Ok saves. Init starts a session, and the other methods mostly act on the entry at
 * f_CurrentIndex, reached through Current(). The name-edit flag ties them together: while it is
 * set, DoProcess_Ok refuses to save and Enabling turns off adding, deleting and probing.
 */
#include "wf_PjSettingsEdit.h"

#include "CL_CmdStr.h"

void TPjSettingsEditor::Init(const QString& a_IniFileFullPath, const TPjSettings* a_PjSettings_Read,
                             int a_Type_Open_PjSetting_From) {
    f_PjSettingNameEditing = false;
    f_DeletedIdList.clear();
    f_Type_Open_PjSetting_From = 0;
    f_PjSettingsList.Load(a_IniFileFullPath);
    f_CurrentIndex = f_PjSettingsList.Count() > 0 ? 0 : -1;
    f_Type_Open_PjSetting_From = a_Type_Open_PjSetting_From;
    if (a_PjSettings_Read != nullptr) {
        auto copy = std::make_unique<TPjSettings>();
        a_PjSettings_Read->Clone(*copy);
        // Whatever id, name and type came with the clone are replaced before it joins the list, so
        // it enters as an unnamed user entry with an id picked from the list as loaded.
        copy->SetPjSettingId(f_PjSettingsList.GetAvailablePjSettingId());
        copy->SetPjSettingName(QString());
        copy->SetPjSettingType(pjtUser);
        f_PjSettingsList.Add(std::move(copy));
        f_CurrentIndex = f_PjSettingsList.Count() - 1;
        f_PjSettingNameEditing = true;  // it must be named before "OK"
    }
}

// Checks the index against the list at each call, so -1 or an index past the end gives nullptr and
// callers need to test only the pointer.
TPjSettings* TPjSettingsEditor::Current() const {
    return f_CurrentIndex >= 0 && f_CurrentIndex < f_PjSettingsList.Count()
               ? f_PjSettingsList.Items(f_CurrentIndex)
               : nullptr;
}

bool TPjSettingsEditor::IsPresetCurrent() const {
    return Current() != nullptr && Current()->PjSettingType() == pjtPreset;
}

void TPjSettingsEditor::SelectIndex(int a_Index) {
    f_PjSettingNameEditing = false;
    f_CurrentIndex = a_Index >= 0 && a_Index < f_PjSettingsList.Count() ? a_Index : -1;
}

void TPjSettingsEditor::Add(const QString& a_Name) {
    f_PjSettingsList.Add(
        std::make_unique<TPjSettings>(a_Name, f_PjSettingsList.GetAvailablePjSettingId(), pjtUser));
    f_CurrentIndex = f_PjSettingsList.Count() - 1;
}

void TPjSettingsEditor::DeleteCurrent() {
    const TPjSettings* current = Current();
    if (current == nullptr) {
        return;
    }
    // The id is noted before Delete, because current points into the list and must not be used
    // once its entry is gone.
    if (!f_DeletedIdList.contains(current->PjSettingId())) {
        f_DeletedIdList.append(current->PjSettingId());
    }
    f_PjSettingsList.Delete(f_CurrentIndex);
    f_CurrentIndex = f_PjSettingsList.Count() > 0 ? 0 : -1;
}

QString TPjSettingsEditor::DoProcess_NameEdit(const QString& a_Text) {
    TPjSettings* current = Current();
    if (current == nullptr) {
        return {};
    }
    // The first call only switches the mode on and ignores a_Text; the next call checks the text
    // and takes it.
    if (!f_PjSettingNameEditing) {
        f_PjSettingNameEditing = true;
        return {};
    }
    // An unchanged name gets the format check alone: the entry itself is in the list, so a check
    // against the list could meet its own name.
    const bool changed = a_Text != current->PjSettingName();
    const QString error =
        changed ? PjSettingNameError(a_Text, f_PjSettingsList) : PjSettingNameFormatError(a_Text);
    if (!error.isEmpty()) {
        return error;
    }
    current->SetPjSettingName(a_Text);
    f_PjSettingNameEditing = false;
    return {};
}

QString TPjSettingsEditor::DoProcess_Ok(const QString& a_IniFileFullPath) const {
    if (f_PjSettingNameEditing) {
        return kMsg_ConfirmName;
    }
    // Cleared before Save, so that a save that raises leaves no note from an earlier one.
    f_SaveNote.clear();
    f_SaveNote = f_PjSettingsList.Save(a_IniFileFullPath);
    return {};
}

std::optional<QByteArray> TPjSettingsEditor::TestCmdBytes(int a_CmdIndex,
                                                          QString& a_Refusal) const {
    a_Refusal.clear();
    const TPjSettings* current = Current();
    if (current == nullptr) {
        return std::nullopt;
    }
    // Each value would still reach the projector as some byte ("1FF" as
    // 0xFF), but not as the text says: refused as a write into the device is.
    const QString& text = current->CmdList().Item(a_CmdIndex);
    if (!IsValidCmdStr(text)) {
        a_Refusal = QStringLiteral("コマンド送信に失敗しました。\r\n") +
                    CmdNotSendableText(current->PjSettingName(), a_CmdIndex);
        return std::nullopt;
    }
    return CmdStrToBytes(text);
}

TPjSettingsEnabling TPjSettingsEditor::Enabling(int a_SelectedCmdRows, int a_CmdRow) const {
    TPjSettingsEnabling e;
    const bool mode0 = f_Type_Open_PjSetting_From == 0;
    // Without an entry nothing acts on one.
    const bool editable = Current() != nullptr && !IsPresetCurrent();
    e.PresetShown = IsPresetCurrent();
    e.Chooser = mode0;
    e.Add = mode0 && !f_PjSettingNameEditing;
    e.Del = mode0 && !f_PjSettingNameEditing && editable;
    e.NameBox = f_PjSettingNameEditing && Current() != nullptr;
    e.NameEditButton = editable;
    e.NameEditConfirms = f_PjSettingNameEditing;
    e.Params = editable;
    e.CmdEdit = editable && a_SelectedCmdRows == 1;
    // Only command indexes 0 to 2 can be tested: with row 3 alone selected on a user entry,
    // CmdEdit is true but CmdTest false.
    e.CmdTest = editable && a_SelectedCmdRows == 1 && a_CmdRow >= 0 && a_CmdRow <= 2;
    // Taking a match saves the list, which a name being typed would stop.
    e.Probe = mode0 && !f_PjSettingNameEditing && f_PjSettingsList.Count() > 0;
    return e;
}
