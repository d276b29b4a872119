#pragma once

// Projector command text as the editors handle it: "50,4F,4E,**,**", one
// value per byte, "**" a byte the projector fills in (an ID, a checksum).

#include <QByteArray>
#include <QChar>
#include <QString>

#include <QList>

#include <optional>

// At most this many values (bytes) in one command.
constexpr int kMaxCmdValues = 32;

// Removes half-width spaces and control characters from both ends.
QString TrimCmdText(const QString& a_Text);

// Each value two hex digits or "**", at most 32 of them; an empty text (no
// command) passes. a_Text is checked as it is: trim it first.
bool IsValidCmdStr(const QString& a_Text);

// The command field of the device ("06505752204F4E": the value count as two
// decimal digits, then exactly that many values without separators) as
// command text ("50,57,52,20,4F,4E"). Nothing when the field is not that, or
// its values are no command (IsValidCmdStr).
std::optional<QString> CmdStrFromField(const QString& a_Field);

// The bytes a direct test sends: "**" as 0x2A (an asterisk), every other
// value read as a hex number, its low 8 bits. Nothing when a value is not a
// hex number (a hand-edited file). An empty text gives no bytes.
std::optional<QByteArray> CmdStrToBytes(const QString& a_Text);

// A command as bytes to look for: each value 0 to 255, or kCmdWildcard where
// the text has "**", which stands for any byte.
using TCmdPattern = QList<int>;
constexpr int kCmdWildcard = -1;

// As CmdStrToBytes, but "**" as kCmdWildcard. Nothing when a value is not a
// hex number; an empty text gives an empty pattern.
std::optional<TCmdPattern> CmdStrToPattern(const QString& a_Text);
// a_Bytes is the pattern: as long, each byte equal or under a "**". An empty
// pattern (no command) matches nothing.
bool CmdPatternMatches(const TCmdPattern& a_Pattern, const QByteArray& a_Bytes);
// a_Bytes can still grow into the pattern: shorter, and each byte so far fits.
bool CmdPatternContinues(const TCmdPattern& a_Pattern, const QByteArray& a_Bytes);
// The bytes a projector sends for a pattern, a_Fill for each "**".
QByteArray CmdPatternBytes(const TCmdPattern& a_Pattern, char a_Fill);

// a_Prefix, then each byte as two upper-case hex digits and a space:
// "送-> 50 4F 4E 2A 2A ".
QString HexLogLine(const QString& a_Prefix, const QByteArray& a_Bytes);

// The keys the "after" box of the command editor lets through without
// Control: Backspace, "*", "+", ",", digits and the letters A to F.
bool IsCmdEditChar(QChar a_Char);
