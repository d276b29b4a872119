#pragma once

#include <QString>

#include <array>
#include <stdexcept>

// Raised when a device answer (or a switch word) cannot be converted. The
// frame handler catches it: the frame's handling ends, what was stored
// before the error stays.
class EConvertError : public std::runtime_error {
  public:
    explicit EConvertError(const QString& a_Message)
        : std::runtime_error(a_Message.toStdString()), f_Message(a_Message) {}
    const QString& Message() const { return f_Message; }

  private:
    QString f_Message;
};

// Power state of one projector as the device reports it. The values are
// written into commands and read from answers.
enum TPjPowerStat : int {
    pjpsStandby = 0,
    pjpsRunning = 1,
    pjpsNone = 2,
    pjpsDisable = 3,
};

// What the device is asked to do with its projector-configuration mode.
enum TPjConfigExecType : int {
    pjcExecType_Start = 0,
    pjcExecType_Quit_WithUpdate = 1,
    pjcExecType_Quit_WithoutUpdate = 2,
};

// The eight-switch DIP word; a new value has every switch off.
struct TDswStat {
    std::array<bool, 8> DswBitStat{};  // switch 1 to switch 8

    // "1"/"0" per switch, switch 1 first: "10000001".
    QString GetCmdStr() const;
    // Raises EConvertError: on a length other than 8 nothing changes; on a
    // character other than a digit the switches before it are already set.
    void SetValue_ByCmdStr(const QString& a_CmdStr);

    bool operator==(const TDswStat&) const = default;
};
