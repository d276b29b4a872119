#pragma once

#include <QStringView>

// Decimal integer conversions shared by the file and protocol layers.
// Accepted form: an optional '+' or '-' followed by one or more ASCII digits,
// nothing else (no blanks, no hex prefix), within the 32-bit signed range.
bool TryStrToInt(QStringView a_Str, int& a_Value);
int StrToIntDef(QStringView a_Str, int a_Default);
