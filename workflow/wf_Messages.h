#pragma once

// Message texts that the windows and the command line share.

#include "CL_TextEscape.h"
#include "CL_cls_PjSettings.h"

#include <QString>

// The start-up could not create the settings file; the program ends.
inline const QString kMsg_InitFailed =
    QStringLiteral("設定ファイルが生成できませんでした。\r\n権限等を確認してください。");
// Something stands at the settings file's path that cannot be read or is no
// settings file (the line below says which and why); the program ends.
inline const QString kMsg_ReadFailed = QStringLiteral("設定ファイルを読み込めませんでした。");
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
// A stored command that is no command text (a hand-edited file) is never
// sent: its characters would reach the wire as they are. Names the setting
// and the command's key in the settings file; goes below "書き込みに失敗しま
// した。" or "コマンド送信に失敗しました。".
inline QString CmdNotSendableText(const QString& a_SettingName, int a_CmdIndex) {
    return QStringLiteral("設定「%1」の %2 は16進数のコマンドではないため送信できません。")
        .arg(EscapeControls(a_SettingName), TCmdList::Key(a_CmdIndex));
}
// The direct projector link could not open its port or send.
inline const QString kMsg_PjSendFailed =
    QStringLiteral("コマンド送信に失敗しました。\r\nCOMポートが使用可能か確認してください。");
// The name of RS port a_RsPortNum as the port selector shows it.
inline QString RsPortName(int a_RsPortNum) {
    return QStringLiteral("RS-232C-%1").arg(a_RsPortNum);
}
// Writing "未設定" erases what the device holds for the port: asked for by
// name, "いいえ" being the default of every question.
inline QString EraseConfirmText(int a_RsPortNum) {
    return QStringLiteral(
               "%1 には設定が割り当てられていません（未設定）。\r\n"
               "書き込むと、対象機器が %1 に保持しているプロジェクター通信設定は"
               "削除されます。\r\n削除しますか？")
        .arg(RsPortName(a_RsPortNum));
}
// The probe found no setting: what to look at next, for the dialog and the
// command line.
inline const QString kMsg_ProbeNoMatch = QStringLiteral(
    "一致する設定はありません。次を確認してください。\n"
    "・ケーブルとその結線（ストレート／クロス、つないだ端子）\n"
    "・プロジェクターのシリアル端子と、メニューで RS-232C による制御が有効か\n"
    "・スタンバイモード（省電力の待機中は通信しない機種があります）\n"
    "・ライブラリにない設定：プロジェクターの説明書のコマンドで設定を追加してください");
