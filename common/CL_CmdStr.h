#pragma once

// Projector command text as the editors handle it: "50,4F,4E,**,**", one
// value per byte, "**" a byte the projector fills in (an ID, a checksum).

#include <QByteArray>
#include <QChar>
#include <QString>

#include <optional>

// At most this many values (bytes) in one command.
constexpr int kMaxCmdValues = 32;

// Removes half-width spaces and control characters from both ends.
QString TrimCmdText(const QString& a_Text);

// Each value two hex digits or "**", at most 32 of them; an empty text (no
// command) passes. a_Text is checked as it is: trim it first.
bool IsValidCmdStr(const QString& a_Text);

// The bytes a direct test sends: "**" as 0x2A (an asterisk), every other
// value read as a hex number, its low 8 bits. Nothing when a value is not a
// hex number (a hand-edited file). An empty text gives no bytes.
std::optional<QByteArray> CmdStrToBytes(const QString& a_Text);

// a_Prefix, then each byte as two upper-case hex digits and a space:
// "送-> 50 4F 4E 2A 2A ".
QString HexLogLine(const QString& a_Prefix, const QByteArray& a_Bytes);

// The keys the "after" box of the command editor lets through without
// Control: Backspace, "*", "+", ",", digits and the letters A to F.
bool IsCmdEditChar(QChar a_Char);
