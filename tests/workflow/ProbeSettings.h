/*
 * Builds projector settings in memory, each with its serial rate, answer timeout and power
 * commands, so a test needs no stored list. Commands are kept as comma-separated hex text; Bytes
 * turns the same text into raw bytes, which lets a test compare data on the line with what was set
 * up.
 */
#pragma once

// Projector settings for the probe's tests: EPSON's commands on any line.

#include "CL_CmdStr.h"
#include "CL_cls_PjSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

inline const QString kEpsonRequest = QStringLiteral("50,57,52,3F,0D");
inline const QString kEpsonStandby = QStringLiteral("50,57,52,3D,30,30,0D,3A");
inline const QString kEpsonRunning = QStringLiteral("50,57,52,3D,30,31,0D,3A");

inline QByteArray Bytes(const QString& a_CmdStr) {
    // A text that is no hex yields these visible words instead of an empty array, so a mistyped
    // command cannot match silence.
    return CmdStrToBytes(a_CmdStr).value_or(QByteArray("not hex"));
}

inline std::unique_ptr<TPjSettings> Setting(const QString& a_Name, int a_Id, TBaudRate a_Rate,
                                            const QString& a_Request, const QString& a_Standby,
                                            const QString& a_Running, int a_TimeoutSec = 1) {
    auto setting = std::make_unique<TPjSettings>(a_Name, a_Id, pjtUser);
    setting->ComPortSettings().SetBaudrate(a_Rate);
    setting->CmdSettings().SetCmdReceiveTimeout(a_TimeoutSec);
    setting->CmdList().PowerOn = QStringLiteral("50,57,52,20,4F,4E,0D");
    setting->CmdList().PowerStatusRequest = a_Request;
    setting->CmdList().PowerStatusNotify_Standby = a_Standby;
    setting->CmdList().PowerStatusNotify_Running = a_Running;
    return setting;
}

inline std::unique_ptr<TPjSettings> Epson(const QString& a_Name, TBaudRate a_Rate = br9600,
                                          int a_TimeoutSec = 1) {
    return Setting(a_Name, 20, a_Rate, kEpsonRequest, kEpsonStandby, kEpsonRunning, a_TimeoutSec);
}

// Borrowed pointers in list order; a_List must outlive them.
inline QList<const TPjSettings*> Pointers(const TPjSettingsList& a_List) {
    QList<const TPjSettings*> settings;
    for (int i = 0; i < a_List.Count(); ++i) {
        settings << a_List.Items(i);
    }
    return settings;
}
