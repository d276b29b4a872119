#pragma once

// What a pseudo-terminal serves at the far end of the PC's serial line: the
// device, or a projector. QtCore only; TSimPtyEndpoint (or a test) carries
// the bytes.

#include <QByteArray>
#include <QObject>

#include <functional>
#include <utility>

class TSimFarEnd : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    // Bytes written by the PC, in any chunking.
    virtual void ReceiveBytes(const QByteArray& a_Bytes) = 0;
    // A new line is up after a hang-up: answer again.
    virtual void ClearHangUp() {}

    // Where the bit rate the PC set on its side of the line can be read.
    void SetPcSpeedSource(std::function<int()> a_Source) { f_PcSpeed = std::move(a_Source); }
    // 0 when nobody can tell.
    int PcBitsPerSec() const { return f_PcSpeed ? f_PcSpeed() : 0; }

  signals:
    // One write to the PC.
    void BytesToPc(const QByteArray& a_Bytes);
    // The line is to be dropped.
    void HangUpRequested();

  private:
    std::function<int()> f_PcSpeed;
};
