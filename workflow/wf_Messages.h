#pragma once

// Message texts that the windows and the command line share.

#include <QString>

// The start-up could not create or read the settings file; the program ends.
inline const QString kMsg_InitFailed =
    QStringLiteral("設定ファイルが生成できませんでした。\r\n権限等を確認してください。");
// A change could not be saved; the file keeps what it held.
inline const QString kMsg_SaveFailed =
    QStringLiteral("設定ファイルを保存できませんでした。\r\n権限等を確認してください。");
// "追加..." with the settings list at its limit.
inline const QString kMsg_ListFull = QStringLiteral("登録数の上限に達しています。");
