#pragma once

#include "ComPortTypes.h"

#include <QString>

#include <memory>
#include <vector>

class TIniFileImage;

// Serial parameters of a projector port, and of the PC's own links.
// Only 9600, 19200 and 38400 bit/s are accepted; any other rate stores 38400.
class TMyComPortSettings {
  public:
    TMyComPortSettings() { Init(); }
    void Init();

    TBaudRate Baudrate() const { return f_Baudrate; }
    void SetBaudrate(TBaudRate a_Value);
    TParityBits Parity() const { return f_Parity; }
    void SetParity(TParityBits a_Value) { f_Parity = a_Value; }
    TFlowControl FlowControl() const { return f_FlowControl; }
    void SetFlowControl(TFlowControl a_Value) { f_FlowControl = a_Value; }

  private:
    TBaudRate f_Baudrate = br38400;
    TParityBits f_Parity = prNone;
    TFlowControl f_FlowControl = fcNone;
};

enum TPjSettingType : int {
    pjtPreset = 0,  // built-in: read-only in the editor
    pjtUser = 1,
    pjtRead = 2,  // read back from the device
    pjtNone = 3,
};

// Command timing in seconds; 1 to 99 is stored, anything else stores 10.
class TCmdSettings {
  public:
    TCmdSettings() { Init(); }
    void Init();

    int CmdResponseCheckInterval() const { return f_CmdResponseCheckInterval; }
    void SetCmdResponseCheckInterval(int a_Value);
    int CmdReceiveTimeout() const { return f_CmdReceiveTimeout; }
    void SetCmdReceiveTimeout(int a_Value);

  private:
    int f_CmdResponseCheckInterval = 10;
    int f_CmdReceiveTimeout = 10;
};

// The five projector commands as command byte text ("50,57,52,20,4F,4E";
// "**" is a wildcard byte; empty is no command).
class TCmdList {
  public:
    // The commands by index, in the order of the settings file and of the
    // dialog's list: power on, power off, status request, the standby and
    // the running notification.
    static constexpr int kCount = 5;

    TCmdList() { Init(); }
    void Init();

    const QString& Item(int a_Index) const;  // std::out_of_range beyond kCount
    // The command's key in the settings file: "Cmd_PowerOn" and so on.
    static QString Key(int a_Index);
    // The first command that is no command text (IsValidCmdStr), -1 when
    // all are: a hand-edited file can hold anything, and such a command must
    // never be sent.
    int FirstInvalidIndex() const;

    QString PowerOn;
    QString PowerOff;
    QString PowerStatusRequest;
    QString PowerStatusNotify_Standby;
    QString PowerStatusNotify_Running;
};

// One projector communication setting. Its three parts live and die with it
// and are only ever changed field by field, so references to them stay valid.
class TPjSettings {
  public:
    TPjSettings() = default;
    TPjSettings(const QString& a_PjSettingName, int a_PjSettingId, TPjSettingType a_PjSettingType);
    TPjSettings(const TPjSettings&) = delete;
    TPjSettings& operator=(const TPjSettings&) = delete;

    // Deep copy into a_Dest through the setters (so their rules apply); the
    // destination keeps its own part objects.
    void Clone(TPjSettings& a_Dest) const;
    // As above; a null a_Dest first receives a new record owned by the caller.
    void Clone(std::unique_ptr<TPjSettings>& a_Dest) const;

    TPjSettingType PjSettingType() const { return f_PjSettingType; }
    void SetPjSettingType(TPjSettingType a_Value) { f_PjSettingType = a_Value; }
    int PjSettingId() const { return f_PjSettingId; }
    void SetPjSettingId(int a_Value) { f_PjSettingId = a_Value; }
    const QString& PjSettingName() const { return f_PjSettingName; }
    void SetPjSettingName(const QString& a_Value) { f_PjSettingName = a_Value; }

    TMyComPortSettings& ComPortSettings() { return f_ComPortSettings; }
    const TMyComPortSettings& ComPortSettings() const { return f_ComPortSettings; }
    TCmdSettings& CmdSettings() { return f_CmdSettings; }
    const TCmdSettings& CmdSettings() const { return f_CmdSettings; }
    TCmdList& CmdList() { return f_CmdList; }
    const TCmdList& CmdList() const { return f_CmdList; }

  private:
    TPjSettingType f_PjSettingType = pjtUser;
    int f_PjSettingId = 0;
    QString f_PjSettingName;
    TMyComPortSettings f_ComPortSettings;
    TCmdSettings f_CmdSettings;
    TCmdList f_CmdList;
};

// Collects the answers of one read from the device.
class TPjSettings_ReadTemp {
  public:
    // The answers of a read, in request order: the serial settings, then the
    // five commands in TCmdList's order.
    enum TItem : int {
        riComSettings = 0,
        riPowerOn,
        riPowerOff,
        riPowerStatusRequest,
        riPowerStatusNotify_Standby,
        riPowerStatusNotify_Running,
    };

    int RsPortNum() const { return f_RsPortNum; }
    void SetRsPortNum(int a_Value) { f_RsPortNum = a_Value; }
    TPjSettings& PjSettings() { return f_PjSettings; }
    const TPjSettings& PjSettings() const { return f_PjSettings; }

    // A new read of a_RsPortNum: a blank setting and no answer stored, so
    // that nothing of an earlier read can pass for this one's.
    void DoProcess_StartRead(int a_RsPortNum);
    // The answer dispatch stored a_Item for RsPortNum.
    void MarkStored(TItem a_Item) { f_Stored |= 1u << a_Item; }
    bool IsStored(TItem a_Item) const { return (f_Stored & (1u << a_Item)) != 0; }

  private:
    int f_RsPortNum = 0;  // 0: no read in progress
    TPjSettings f_PjSettings;
    unsigned f_Stored = 0;
};

// Ordered, owning list of projector settings, stored in the settings file as
// sections "PJ_01", "PJ_02", ... numbered by position. Limits, unique names
// and the protection of presets are the callers' business.
class TPjSettingsList {
  public:
    static constexpr int kMaxCount = 16;

    int MaxCount() const { return kMaxCount; }
    int Count() const { return static_cast<int>(f_Items.size()); }
    TPjSettings* Items(int a_Index) const { return f_Items.at(a_Index).get(); }

    TPjSettings* Add(std::unique_ptr<TPjSettings> a_Item);
    void Delete(int a_Index);  // destroys the entry; std::out_of_range without one
    void Clear();

    int GetAvailablePjSettingId() const;  // smallest free id 1..16, 0 when all are taken
    int GetUsedMaxId() const;             // the largest id, negative ones included; 0 when empty
    bool IsExists(const QString& a_PjSettingName) const;
    bool IsExists(int a_PjSettingId) const;
    bool IsExists(const TPjSettings* a_PjSetting) const;
    TPjSettings* GetItem(int a_PjSettingId) const;
    TPjSettings* GetItem(const QString& a_PjSettingName) const;
    int GetItemIndex(int a_PjSettingId) const;
    int GetId(const QString& a_PjSettingName) const;

    void Init_ByBlankItem(int a_ItemCount);

    // Replace the contents from the file; a missing file gives an empty list.
    void Load(const QString& a_IniFileFullPath);
    // Writes one "PJ_" section per entry and erases the old ones beyond the
    // list up to the first gap; other sections, and keys the list does not
    // own, stay. Raises EIniFileError; the list is never changed. Returns
    // a line for the log when the file could not keep its owner.
    QString Save(const QString& a_IniFileFullPath) const;
    // The same on an image already in memory.
    void ReadFromIni(const TIniFileImage& a_Ini);
    void WriteToIni(TIniFileImage& a_Ini) const;

    static QString SectionName(int a_Position);  // 1 -> "PJ_01"

  private:
    std::vector<std::unique_ptr<TPjSettings>> f_Items;
};
