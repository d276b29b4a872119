/*
 * Keeps the list of projector settings and moves it between memory and an ini file, one numbered
 * section per entry. Values read from the file pass through converters and setters that replace
 * unusable numbers with defaults, while command texts are taken as they are. Two tables with a
 * shared index tie each command field to its ini key, so reading, writing and checking can loop
 * over the commands. The list owns its entries; pointers from Add and GetItem end with the entry,
 * which Delete, Clear and ReadFromIni can bring about.
 */
#include "CL_cls_PjSettings.h"

#include "CL_CmdStr.h"
#include "CL_Funcs.h"
#include "IniFile.h"

#include <algorithm>
#include <stdexcept>

void TMyComPortSettings::Init() {
    f_Baudrate = br38400;
    f_Parity = prNone;
    f_FlowControl = fcNone;
}

void TMyComPortSettings::SetBaudrate(TBaudRate a_Value) {
    // A rate outside the accepted three, brCustom for instance, is stored as br38400 without an
    // error.
    f_Baudrate = IsValidBaudRate(a_Value) ? a_Value : br38400;
}

namespace {
int TimingOrDefault(int a_Value) {
    // An outside value is not moved to the nearest limit: 1 and 99 are kept, while 0 and 100 both
    // become 10.
    return a_Value >= 1 && a_Value <= 99 ? a_Value : 10;
}
}  // namespace

void TCmdSettings::Init() {
    f_CmdResponseCheckInterval = 10;
    f_CmdReceiveTimeout = 10;
}

void TCmdSettings::SetCmdResponseCheckInterval(int a_Value) {
    f_CmdResponseCheckInterval = TimingOrDefault(a_Value);
}

void TCmdSettings::SetCmdReceiveTimeout(int a_Value) {
    f_CmdReceiveTimeout = TimingOrDefault(a_Value);
}

void TCmdList::Init() {
    PowerOn.clear();
    PowerOff.clear();
    PowerStatusRequest.clear();
    PowerStatusNotify_Standby.clear();
    PowerStatusNotify_Running.clear();
}

namespace {

// The order must match kCmdKeys. If only one table were reordered, texts in existing files would
// load into the wrong commands.
constexpr QString TCmdList::*kCmdFields[TCmdList::kCount] = {
    &TCmdList::PowerOn, &TCmdList::PowerOff, &TCmdList::PowerStatusRequest,
    &TCmdList::PowerStatusNotify_Standby, &TCmdList::PowerStatusNotify_Running};

// These names are the keys in the file; after renaming one, the text stored under the old key
// would read as empty.
const char* const kCmdKeys[TCmdList::kCount] = {
    "Cmd_PowerOn", "Cmd_PowerOff", "Cmd_PowerStatusRequest", "Cmd_PowerStatusNotify_Standby",
    "Cmd_PowerStatusNotify_Running"};

// The tables are plain arrays without a range check of their own, so Item and Key call this before
// indexing.
void CheckCmdIndex(int a_Index) {
    if (a_Index < 0 || a_Index >= TCmdList::kCount) {
        throw std::out_of_range("TCmdList: no command at this index");
    }
}

}  // namespace

const QString& TCmdList::Item(int a_Index) const {
    CheckCmdIndex(a_Index);
    return this->*kCmdFields[a_Index];
}

QString TCmdList::Key(int a_Index) {
    CheckCmdIndex(a_Index);
    return QString::fromLatin1(kCmdKeys[a_Index]);
}

// The result can go straight to Key or Item to name the faulty command; -1 means that all of them
// passed.
int TCmdList::FirstInvalidIndex() const {
    for (int i = 0; i < kCount; ++i) {
        if (!IsValidCmdStr(Item(i))) {
            return i;
        }
    }
    return -1;
}

TPjSettings::TPjSettings(const QString& a_PjSettingName, int a_PjSettingId,
                         TPjSettingType a_PjSettingType)
    : f_PjSettingType(a_PjSettingType),
      f_PjSettingId(a_PjSettingId),
      f_PjSettingName(a_PjSettingName) {}

// Copies field by field, so a field added to the settings must be added here too or copies will
// lack it.
void TPjSettings::Clone(TPjSettings& a_Dest) const {
    if (&a_Dest == this) {
        return;
    }
    a_Dest.SetPjSettingId(f_PjSettingId);
    a_Dest.SetPjSettingName(f_PjSettingName);
    a_Dest.SetPjSettingType(f_PjSettingType);
    a_Dest.f_ComPortSettings.SetBaudrate(f_ComPortSettings.Baudrate());
    a_Dest.f_ComPortSettings.SetParity(f_ComPortSettings.Parity());
    a_Dest.f_ComPortSettings.SetFlowControl(f_ComPortSettings.FlowControl());
    a_Dest.f_CmdSettings.SetCmdResponseCheckInterval(f_CmdSettings.CmdResponseCheckInterval());
    a_Dest.f_CmdSettings.SetCmdReceiveTimeout(f_CmdSettings.CmdReceiveTimeout());
    a_Dest.f_CmdList.PowerOn = f_CmdList.PowerOn;
    a_Dest.f_CmdList.PowerOff = f_CmdList.PowerOff;
    a_Dest.f_CmdList.PowerStatusRequest = f_CmdList.PowerStatusRequest;
    a_Dest.f_CmdList.PowerStatusNotify_Standby = f_CmdList.PowerStatusNotify_Standby;
    a_Dest.f_CmdList.PowerStatusNotify_Running = f_CmdList.PowerStatusNotify_Running;
}

// An existing target is overwritten in place, so pointers to it remain good; a new object is made
// only for an empty one.
void TPjSettings::Clone(std::unique_ptr<TPjSettings>& a_Dest) const {
    if (!a_Dest) {
        a_Dest = std::make_unique<TPjSettings>();
    }
    Clone(*a_Dest);
}

// The entry must not be null, since the lookups dereference it. The returned pointer refers to the
// entry itself and survives later additions.
TPjSettings* TPjSettingsList::Add(std::unique_ptr<TPjSettings> a_Item) {
    f_Items.push_back(std::move(a_Item));
    return f_Items.back().get();
}

void TPjSettingsList::Delete(int a_Index) {
    if (a_Index < 0 || a_Index >= Count()) {
        throw std::out_of_range("TPjSettingsList::Delete: no entry at this index");
    }
    // Later entries move down by one, so the next save writes them under lower section numbers.
    f_Items.erase(f_Items.begin() + a_Index);
}

void TPjSettingsList::Clear() {
    f_Items.clear();
}

void TPjSettings_ReadTemp::DoProcess_StartRead(int a_RsPortNum) {
    // Copying a default-built entry over f_PjSettings removes whatever an earlier read left there.
    const TPjSettings blank;
    blank.Clone(f_PjSettings);
    f_Stored = 0;
    f_RsPortNum = a_RsPortNum;
}

// Finds the lowest free ID: with 1, 2 and 4 in use it returns 3. 0 means that every ID up to
// kMaxCount is taken.
int TPjSettingsList::GetAvailablePjSettingId() const {
    for (int id = 1; id <= kMaxCount; ++id) {
        if (!IsExists(id)) {
            return id;
        }
    }
    return 0;
}

int TPjSettingsList::GetUsedMaxId() const {
    // front() below needs at least one entry.
    if (f_Items.empty()) {
        return 0;
    }
    // The largest id there is, also when a hand-edited file holds only
    // negative ones.
    int maxId = f_Items.front()->PjSettingId();
    for (const auto& item : f_Items) {
        maxId = std::max(maxId, item->PjSettingId());
    }
    return maxId;
}

bool TPjSettingsList::IsExists(const QString& a_PjSettingName) const {
    return GetItem(a_PjSettingName) != nullptr;
}

bool TPjSettingsList::IsExists(int a_PjSettingId) const {
    return GetItem(a_PjSettingId) != nullptr;
}

bool TPjSettingsList::IsExists(const TPjSettings* a_PjSetting) const {
    // Compares addresses, not contents: a clone of an entry does not count as being in the list.
    return std::any_of(f_Items.begin(), f_Items.end(),
                       [a_PjSetting](const auto& item) { return item.get() == a_PjSetting; });
}

TPjSettings* TPjSettingsList::GetItem(int a_PjSettingId) const {
    const int index = GetItemIndex(a_PjSettingId);
    return index >= 0 ? f_Items[index].get() : nullptr;
}

TPjSettings* TPjSettingsList::GetItem(const QString& a_PjSettingName) const {
    for (const auto& item : f_Items) {
        // The comparison is case-sensitive, and with duplicate names the first entry wins.
        if (item->PjSettingName() == a_PjSettingName) {
            return item.get();
        }
    }
    return nullptr;
}

int TPjSettingsList::GetItemIndex(int a_PjSettingId) const {
    for (int i = 0; i < Count(); ++i) {
        if (f_Items[i]->PjSettingId() == a_PjSettingId) {
            return i;
        }
    }
    return -1;
}

int TPjSettingsList::GetId(const QString& a_PjSettingName) const {
    const TPjSettings* item = GetItem(a_PjSettingName);
    // 0 is also the ID of an entry whose section had no ID key, so it does not prove that the name
    // is missing.
    return item != nullptr ? item->PjSettingId() : 0;
}

// Appends to what is already there; a count of 0 or less adds nothing.
void TPjSettingsList::Init_ByBlankItem(int a_ItemCount) {
    for (int i = 0; i < a_ItemCount; ++i) {
        Add(std::make_unique<TPjSettings>());
    }
}

QString TPjSettingsList::SectionName(int a_Position) {
    // Pads to at least two digits: 3 gives "PJ_03", 12 gives "PJ_12".
    return QStringLiteral("PJ_%1").arg(a_Position, 2, 10, QLatin1Char('0'));
}

namespace {

const QString kKey_ID = QStringLiteral("ID");
const QString kKey_Name = QStringLiteral("Name");
const QString kKey_Type = QStringLiteral("Type");
const QString kKey_Baudrate = QStringLiteral("Baudrate");
const QString kKey_Parity = QStringLiteral("Parity");
const QString kKey_FlowControl = QStringLiteral("FlowControl");
const QString kKey_Interval = QStringLiteral("CmdResponseCheckInterval");
const QString kKey_Timeout = QStringLiteral("CmdReceiveTimeout");

// The file only ever holds 0 to 3; anything else a hand edit left behind is
// treated as an ordinary user entry.
TPjSettingType PjSettingTypeFromInt(int a_Value) {
    return a_Value >= pjtPreset && a_Value <= pjtNone ? static_cast<TPjSettingType>(a_Value)
                                                      : pjtUser;
}

}  // namespace

void TPjSettingsList::Load(const QString& a_IniFileFullPath) {
    ReadFromIni(TIniFileImage::FromFile(a_IniFileFullPath));
}

void TPjSettingsList::ReadFromIni(const TIniFileImage& a_Ini) {
    Clear();
    for (int n = 1;; ++n) {
        const QString section = SectionName(n);
        // Reading ends at the first missing number: with PJ_01, PJ_02 and PJ_04 in the file, two
        // entries are loaded.
        if (!a_Ini.SectionExists(section)) {
            break;
        }
        auto item = std::make_unique<TPjSettings>();
        item->SetPjSettingId(a_Ini.ReadInteger(section, kKey_ID, 0));
        item->SetPjSettingName(
            a_Ini.ReadString(section, kKey_Name, QStringLiteral("プロジェクター設定 %1").arg(n)));
        item->SetPjSettingType(
            PjSettingTypeFromInt(a_Ini.ReadInteger(section, kKey_Type, pjtUser)));
        TMyComPortSettings& com = item->ComPortSettings();
        // The rate is stored as text in bits per second, not as the code from GetBaudRateCode.
        // Unreadable or unsupported text gives br38400.
        com.SetBaudrate(GetBaudRate_FromStr(a_Ini.ReadString(section, kKey_Baudrate, "38400")));
        com.SetParity(GetParity_FromCode(a_Ini.ReadInteger(section, kKey_Parity, 0)));
        com.SetFlowControl(
            GetFlowControl_FromCode(a_Ini.ReadInteger(section, kKey_FlowControl, 0)));
        TCmdSettings& timing = item->CmdSettings();
        timing.SetCmdResponseCheckInterval(a_Ini.ReadInteger(section, kKey_Interval, 10));
        timing.SetCmdReceiveTimeout(a_Ini.ReadInteger(section, kKey_Timeout, 10));
        TCmdList& cmds = item->CmdList();
        for (int i = 0; i < TCmdList::kCount; ++i) {
            // A missing key gives an empty command. Nothing is validated here; FirstInvalidIndex
            // does that on request.
            cmds.*kCmdFields[i] = a_Ini.ReadString(section, TCmdList::Key(i), QString());
        }
        Add(std::move(item));
    }
}

QString TPjSettingsList::Save(const QString& a_IniFileFullPath) const {
    return UpdateIniFile(a_IniFileFullPath, [this](TIniFileImage& a_Ini) { WriteToIni(a_Ini); });
}

void TPjSettingsList::WriteToIni(TIniFileImage& a_Ini) const {
    // The old entries run from PJ_01 to the first gap. Sections that are
    // written again keep their place and any key the program does not own
    // (also a section beyond the gap that the list grows into); the rest of
    // the old entries are erased.
    int oldCount = 0;
    // The old sections are counted before any is erased, because erasing makes gaps that would end
    // this count early.
    while (a_Ini.SectionExists(SectionName(oldCount + 1))) {
        ++oldCount;
    }
    // With five old sections and three entries, PJ_04 and PJ_05 go and the first three are
    // overwritten below. If the list has not shrunk, the loop does not run.
    for (int n = Count() + 1; n <= oldCount; ++n) {
        a_Ini.EraseSection(SectionName(n));
    }
    for (int p = 0; p < Count(); ++p) {
        const TPjSettings& item = *f_Items[p];
        // The number comes from the position in the list, not from the ID, so loading restores the
        // same order.
        const QString section = SectionName(p + 1);
        a_Ini.WriteInteger(section, kKey_ID, item.PjSettingId());
        a_Ini.WriteString(section, kKey_Name, item.PjSettingName());
        a_Ini.WriteInteger(section, kKey_Type, item.PjSettingType());
        a_Ini.WriteString(section, kKey_Baudrate,
                          GetBaudRateStr(item.ComPortSettings().Baudrate()));
        // Written as the enumeration's own number but read through GetParity_FromCode, so prOdd
        // must stay 1 and prEven 2 for a saved parity to survive.
        a_Ini.WriteInteger(section, kKey_Parity, item.ComPortSettings().Parity());
        a_Ini.WriteInteger(section, kKey_FlowControl,
                           GetFlowControlCode(item.ComPortSettings().FlowControl()));
        a_Ini.WriteInteger(section, kKey_Interval, item.CmdSettings().CmdResponseCheckInterval());
        a_Ini.WriteInteger(section, kKey_Timeout, item.CmdSettings().CmdReceiveTimeout());
        for (int i = 0; i < TCmdList::kCount; ++i) {
            a_Ini.WriteString(section, TCmdList::Key(i), item.CmdList().Item(i));
        }
    }
}
