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
    const auto byte = static_cast<unsigned char>(a_Bytes[a_Bit / a_FrameBits]);
    const int pos = static_cast<int>(a_Bit % a_FrameBits);
    if (pos == 0) {
        return 0;  // start bit
    }
    if (pos <= 8) {
        return (byte >> (pos - 1)) & 1;
    }
    if (pos == 9 && a_Parity != TSimParity::None) {
        const int ones = qPopulationCount(byte);
        return a_Parity == TSimParity::Even ? ones % 2 : 1 - ones % 2;
    }
    return 1;  // stop bit
}

}  // namespace

QByteArray BytesAtLineSpeed(const QByteArray& a_Bytes, int a_SentBitsPerSec, int a_ReadBitsPerSec,
                            TSimParity a_Parity) {
    if (a_SentBitsPerSec <= 0 || a_ReadBitsPerSec <= 0 || a_SentBitsPerSec == a_ReadBitsPerSec) {
        return a_Bytes;
    }
    const int frameBits = a_Parity == TSimParity::None ? 10 : 11;
    // Time in units of 1 / (2 * sent rate * read rate) seconds, so that every
    // bit edge and every mid-bit sample falls on a whole number.
    const qint64 sentBit = 2 * static_cast<qint64>(a_ReadBitsPerSec);
    const qint64 readBit = 2 * static_cast<qint64>(a_SentBitsPerSec);
    const qint64 lastBit = a_Bytes.size() * frameBits;
    const auto level = [&](qint64 a_Time) {
        return LevelAt(a_Bytes, a_Time / sentBit, frameBits, a_Parity);
    };

    QByteArray received;
    qint64 cursor = 0;
    qint64 edgeBit = 0;
    for (;;) {
        // The next falling edge at or after the cursor starts a byte.
        edgeBit = std::max(edgeBit, (cursor + sentBit - 1) / sentBit);
        while (edgeBit < lastBit && !(LevelAt(a_Bytes, edgeBit - 1, frameBits, a_Parity) == 1 &&
                                      LevelAt(a_Bytes, edgeBit, frameBits, a_Parity) == 0)) {
            ++edgeBit;
        }
        if (edgeBit >= lastBit) {
            return received;
        }
        const qint64 start = edgeBit * sentBit;
        int byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            // The middle of data bit 'bit', one and a half bits past the edge.
            byte |= level(start + readBit * (bit + 1) + readBit / 2) << bit;
        }
        received.append(static_cast<char>(byte));
        // Looks for the next start from the middle of the stop bit on.
        cursor = start + readBit * (frameBits - 1) + readBit / 2;
        ++edgeBit;
    }
}
