/*
 * Parses a whole string as a decimal int, giving failure or a default rather than a partial
 * result.
 */
#include "StrConv.h"

#include <cstdint>
#include <limits>

bool TryStrToInt(QStringView a_Str, int& a_Value) {
    qsizetype i = 0;
    bool negative = false;
    if (i < a_Str.size() && (a_Str[i] == u'+' || a_Str[i] == u'-')) {
        negative = a_Str[i] == u'-';
        ++i;
    }
    if (i >= a_Str.size()) {
        return false;
    }
    std::int64_t value = 0;
    for (; i < a_Str.size(); ++i) {
        const char16_t c = a_Str[i].unicode();
        if (c < u'0' || c > u'9') {
            return false;
        }
        value = value * 10 + (c - u'0');
        // The sign is applied later, so 2147483648 must pass here for "-2147483648"; stopping
        // beyond it also keeps the 64-bit value from overflowing.
        if (value > std::int64_t{std::numeric_limits<int>::max()} + 1) {
            return false;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
        return false;
    }
    // Written only on success: after a failure the caller's value is unchanged.
    a_Value = static_cast<int>(value);
    return true;
}

int StrToIntDef(QStringView a_Str, int a_Default) {
    int value = 0;
    return TryStrToInt(a_Str, value) ? value : a_Default;
}
