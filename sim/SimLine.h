#pragma once

// The serial line between a projector and the PC, as far as a simulation
// needs it: what a receiver makes of bytes sent at another bit rate.

#include <QByteArray>

enum class TSimParity { None, Odd, Even };

// The bytes a receiver at a_ReadBitsPerSec takes from a_Bytes sent back to
// back at a_SentBitsPerSec, both sides framing 1 start bit, 8 data bits
// (least significant first), the parity bit of a_Parity and 1 stop bit. The
// receiver waits for a falling edge, samples each bit in what it takes for
// the middle and keeps a byte with a bad stop bit, as Linux does without
// parity checking. Equal rates give a_Bytes back.
QByteArray BytesAtLineSpeed(const QByteArray& a_Bytes, int a_SentBitsPerSec, int a_ReadBitsPerSec,
                            TSimParity a_Parity);
