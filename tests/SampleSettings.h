#pragma once

#include "CL_cls_PjSettings.h"
#include "DeviceSimulator.h"

#include <QChar>
#include <QString>

#include <memory>

// A setting the simulated device holds for one RS port: id 12, serial codes
// 1, 0 and 1, an interval of 5 and a time-out equal to the port number (so a
// read of the wrong port shows), and a value for each of the five commands.
inline void StoreSampleSetting(TDeviceSimulator& a_Sim, int a_Port) {
    a_Sim.SetStoredComField(a_Port, QStringLiteral("1210105%1").arg(a_Port, 2, 10, QChar(u'0')));
    a_Sim.SetStoredCmdField(a_Port, QStringLiteral("PON"), QStringLiteral("02A917"));
    a_Sim.SetStoredCmdField(a_Port, QStringLiteral("POF"), QStringLiteral("03A9172F"));
    a_Sim.SetStoredCmdField(a_Port, QStringLiteral("PRQ"), QStringLiteral("00"));
    a_Sim.SetStoredCmdField(a_Port, QStringLiteral("PNT:0"), QStringLiteral("02****"));
    a_Sim.SetStoredCmdField(a_Port, QStringLiteral("PNT:1"), QStringLiteral("0130"));
}

// A user setting with id 7, every field away from its default, a wildcard
// and an empty command.
inline const QString kSampleUserSettingName = QStringLiteral("EPSON 改");

inline std::unique_ptr<TPjSettings> SampleUserSetting() {
    auto setting = std::make_unique<TPjSettings>(kSampleUserSettingName, 7, pjtUser);
    setting->ComPortSettings().SetBaudrate(br9600);
    setting->ComPortSettings().SetParity(prEven);
    setting->ComPortSettings().SetFlowControl(fcHardware);
    setting->CmdSettings().SetCmdResponseCheckInterval(5);
    setting->CmdSettings().SetCmdReceiveTimeout(12);
    setting->CmdList().PowerOn = QStringLiteral("50,57,52,20,4F,4E,0D");
    setting->CmdList().PowerOff = QStringLiteral("50,57,52,20,4F,46,46,0D");
    setting->CmdList().PowerStatusRequest = QStringLiteral("50,57,52,3F,0D");
    setting->CmdList().PowerStatusNotify_Standby = QStringLiteral("50,57,52,3D,30,30,**");
    setting->CmdList().PowerStatusNotify_Running = QString();
    return setting;
}
