#include "SimLine.h"

#include <QtAlgorithms>

#include <algorithm>

namespace {

// The line level of bit a_Bit (counted from the first start bit) of a_Bytes:
// 1 is idle (mark), 0 space.
int LevelAt(const QByteArray& a_Bytes, qint64 a_Bit, int a_FrameBits, TSimParity a_Parity) {
    if (a_Bit < 0 || a_Bit >= a_Bytes.size() * a_FrameBits) {
        return 1;
    }
    const auto l_Byte = static_cast<unsigned char>(a_Bytes[a_Bit / a_FrameBits]);
    const int l_Pos = static_cast<int>(a_Bit % a_FrameBits);
    if (l_Pos == 0) {
        return 0;  // start bit
    }
    if (l_Pos <= 8) {
        return (l_Byte >> (l_Pos - 1)) & 1;
    }
    if (l_Pos == 9 && a_Parity != TSimParity::None) {
        const int l_Ones = qPopulationCount(l_Byte);
        return a_Parity == TSimParity::Even ? l_Ones % 2 : 1 - l_Ones % 2;
    }
    return 1;  // stop bit
}

}  // namespace

QByteArray BytesAtLineSpeed(const QByteArray& a_Bytes, int a_SentBitsPerSec, int a_ReadBitsPerSec,
                            TSimParity a_Parity) {
    if (a_SentBitsPerSec <= 0 || a_ReadBitsPerSec <= 0 || a_SentBitsPerSec == a_ReadBitsPerSec) {
        return a_Bytes;
    }
    const int l_FrameBits = a_Parity == TSimParity::None ? 10 : 11;
    // Time in units of 1 / (2 * sent rate * read rate) seconds, so that every
    // bit edge and every mid-bit sample falls on a whole number.
    const qint64 l_SentBit = 2 * static_cast<qint64>(a_ReadBitsPerSec);
    const qint64 l_ReadBit = 2 * static_cast<qint64>(a_SentBitsPerSec);
    const qint64 l_LastBit = a_Bytes.size() * l_FrameBits;
    const auto l_Level = [&](qint64 a_Time) {
        return LevelAt(a_Bytes, a_Time / l_SentBit, l_FrameBits, a_Parity);
    };

    QByteArray l_Received;
    qint64 l_Cursor = 0;
    qint64 l_EdgeBit = 0;
    for (;;) {
        // The next falling edge at or after the cursor starts a byte.
        l_EdgeBit = std::max(l_EdgeBit, (l_Cursor + l_SentBit - 1) / l_SentBit);
        while (l_EdgeBit < l_LastBit &&
               !(LevelAt(a_Bytes, l_EdgeBit - 1, l_FrameBits, a_Parity) == 1 &&
                 LevelAt(a_Bytes, l_EdgeBit, l_FrameBits, a_Parity) == 0)) {
            ++l_EdgeBit;
        }
        if (l_EdgeBit >= l_LastBit) {
            return l_Received;
        }
        const qint64 l_Start = l_EdgeBit * l_SentBit;
        int l_Byte = 0;
        for (int l_Bit = 0; l_Bit < 8; ++l_Bit) {
            // The middle of data bit l_Bit, one and a half bits past the edge.
            l_Byte |= l_Level(l_Start + l_ReadBit * (l_Bit + 1) + l_ReadBit / 2) << l_Bit;
        }
        l_Received.append(static_cast<char>(l_Byte));
        // Looks for the next start from the middle of the stop bit on.
        l_Cursor = l_Start + l_ReadBit * (l_FrameBits - 1) + l_ReadBit / 2;
        ++l_EdgeBit;
    }
}
