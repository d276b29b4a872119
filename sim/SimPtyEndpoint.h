#pragma once

// Serves a simulated device or projector on a pseudo-terminal, so the PC side
// talks to it through a real serial port path. Unix only.

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;
class TSimFarEnd;

class TSimPtyEndpoint : public QObject {
    Q_OBJECT

  public:
    explicit TSimPtyEndpoint(TSimFarEnd* a_Simulator = nullptr, QObject* a_Parent = nullptr);
    ~TSimPtyEndpoint() override;

    // Bytes from the PC go to the simulator, its answers to the PC; its
    // HangUpRequested closes the line. It reads the PC's bit rate from here.
    void AttachSimulator(TSimFarEnd* a_Simulator);

    // Opens the pty and points a_LinkPath (default: a name under the temp
    // folder, unique per process) at its slave side. An existing symlink there
    // is replaced; any other file is an error. Calling it again after a
    // hang-up brings up a fresh line under the same link.
    bool Start(const QString& a_LinkPath = {});

    // Closes the master side: the PC's reads then fail (EIO / POLLHUP). The
    // symlink stays until destruction or the next Start.
    void HangUp();

    bool IsOpen() const { return f_Master >= 0; }
    // The stable path to hand to the PC program.
    QString PortPath() const { return f_LinkPath; }
    // The pty's own device path (/dev/pts/N).
    QString SlavePath() const { return f_SlavePath; }
    QString ErrorString() const { return f_ErrorString; }
    // The bit rate the PC set on its side (the pty keeps it, though no bit
    // ever travels at it); 0 without a line or for a rate it cannot name.
    // The parity the PC set is not kept: Linux clears it on a pty.
    int PcBitsPerSec() const;

  signals:
    void HungUp();

  private:
    void DoProcess_Read();
    void DoProcess_Write(const QByteArray& a_Bytes);
    void DoProcess_WritePending();
    void CloseLine();
    void RemoveLink();
    bool Fail(const char* a_What, const QString& a_Path = {});

    TSimFarEnd* f_Simulator = nullptr;
    int f_Master = -1;
    // Held open so the master never sees EIO while the PC side closes and
    // reopens the port.
    int f_Slave = -1;
    QSocketNotifier* f_ReadNotifier = nullptr;
    QSocketNotifier* f_WriteNotifier = nullptr;
    QByteArray f_Pending;
    QString f_LinkPath;
    bool f_OwnsLink = false;
    QString f_SlavePath;
    QString f_ErrorString;
};

#endif  // Q_OS_UNIX
