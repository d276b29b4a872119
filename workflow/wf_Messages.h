#pragma once

// Message texts that the windows and the command line share.

#include <QString>

// The start-up could not create or read the settings file; the program ends.
inline const QString kMsg_InitFailed =
    QStringLiteral("設定ファイルが生成できませんでした。\r\n権限等を確認してください。");
// A change could not be saved; the file keeps what it held.
inline const QString kMsg_SaveFailed =
    QStringLiteral("設定ファイルを保存できませんでした。\r\n権限等を確認してください。");
// The settings file's failure line (which file, what failed and why, as
// EIniFileError gives it) goes below one of the messages above.
inline QString WithFileReason(const QString& a_Message, const QString& a_Reason) {
    return a_Reason.isEmpty() ? a_Message : a_Message + QStringLiteral("\r\n") + a_Reason;
}
// Log line: the start-up unassigned ports whose setting is gone, but the file
// keeps the old assignments; the program runs with the corrected ones.
inline const QString kMsg_CorrectionNotSaved = QStringLiteral(
    "存在しない設定が割り当てられていた RS ポートを未設定にしましたが、設定ファイルには保存"
    "できませんでした。");
// "追加..." with the settings list at its limit.
inline const QString kMsg_ListFull = QStringLiteral("登録数の上限に達しています。");
// The direct projector link could not open its port or send.
inline const QString kMsg_PjSendFailed =
    QStringLiteral("コマンド送信に失敗しました。\r\nCOMポートが使用可能か確認してください。");
