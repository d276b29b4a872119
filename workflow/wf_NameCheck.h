#pragma once

// The checks a projector setting's name must pass before it is stored, as
// the settings dialog makes them. Each function returns the message of the
// first check that fails (shown with the caption "情報"), or an empty text
// when the name is accepted.

#include <QString>

class TPjSettingsList;

inline const QString kNameCheck_Empty =
    QStringLiteral("未入力、またはスペースのみの場合は登録できません。");
inline const QString kNameCheck_OuterBlank =
    QStringLiteral("設定名の前後に半角スペースは使用できません。");
inline const QString kNameCheck_ControlChar = QStringLiteral("設定名に制御文字は使用できません。");
inline const QString kNameCheck_Taken = QStringLiteral("指定した設定名は登録済です。");

// The format check, for a name kept as it is: something besides spaces, no
// half-width space or control character at either end, no control character
// anywhere. Full-width spaces are allowed anywhere, the ends included.
QString PjSettingNameFormatError(const QString& a_Name);

// The full check, for a new or changed name: the format check, then no entry
// of a_PjSettingsList may have exactly this name (case-sensitive).
QString PjSettingNameError(const QString& a_Name, const TPjSettingsList& a_PjSettingsList);
