#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TIniFileImage;
class TPjSettingsList;

// The projector setting assigned to one of the device's RS-232C ports.
class TRsPortSettings {
  public:
    int PjSettingId() const { return f_PjSettingId; }
    void SetPjSettingId(int a_Value) { f_PjSettingId = a_Value; }

  private:
    int f_PjSettingId = 0;  // 0: no setting assigned
};

// Entry 0 is "RS-232C-1", entry 1 "RS-232C-2"; section "RsPortSettings",
// keys "RsPort_1" and "RsPort_2".
class TRsPortSettingsList {
  public:
    int Count() const { return static_cast<int>(f_Items.size()); }
    TRsPortSettings* Items(int a_Index) const { return f_Items.at(a_Index).get(); }
    TRsPortSettings* Add(std::unique_ptr<TRsPortSettings> a_Item);
    void Clear() { f_Items.clear(); }

    // Always leaves two entries; a missing or malformed key reads as -1,
    // which no setting has, so the start-up correction turns it into 0.
    void Load(const QString& a_IniFileFullPath);
    // Needs two entries. Raises EIniFileError; returns a line for the log
    // when the file could not keep its owner.
    QString Save(const QString& a_IniFileFullPath) const;
    // The same on an image already in memory.
    void ReadFromIni(const TIniFileImage& a_Ini);
    void WriteToIni(TIniFileImage& a_Ini) const;

    static QString SectionName();  // "RsPortSettings"

    // Unassigns every port whose setting is not in a_PjSettingsList, in
    // memory only. True when something changed.
    bool ResetUnknownPjSettingIds(const TPjSettingsList& a_PjSettingsList);
    // The same, then saves to a_IniFileFullPath only when something changed.
    // True when it did. A failed save raises EIniFileError with the
    // correction kept in memory; a_SaveNote receives the save's line for the
    // log.
    bool CorrectPjSettingId(const TPjSettingsList& a_PjSettingsList,
                            const QString& a_IniFileFullPath, QString* a_SaveNote = nullptr);
    bool CorrectPjSettingId(const TPjSettingsList& a_PjSettingsList);
    // Unassigns every port holding one of the deleted ids; saves only when
    // something changed. True when it did.
    bool CorrectPjSettingId(const QList<int>& a_DeletePjSettingIdList,
                            const QString& a_IniFileFullPath, QString* a_SaveNote = nullptr);
    bool CorrectPjSettingId(const QList<int>& a_DeletePjSettingIdList);

  private:
    std::vector<std::unique_ptr<TRsPortSettings>> f_Items;
};
