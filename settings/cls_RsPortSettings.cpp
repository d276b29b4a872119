/*
 * Keeps the projector setting id of each RS port and brings it into line with the settings that
 * still exist. Load and Save work through ReadFromIni and WriteToIni on an ini image. The
 * correcting methods change the entries in memory first and save only after a real change; the
 * overloads without a path use the one IniFileFullPath() returns.
 */
#include "cls_RsPortSettings.h"

#include "CL_cls_PjSettings.h"
#include "IniFile.h"
#include "MyAppData.h"

#include <stdexcept>

namespace {
const QString kSection_RsPortSettings = QStringLiteral("RsPortSettings");
constexpr int kRsPortCount = 2;

QString RsPortKey(int a_Number) {
    return QStringLiteral("RsPort_%1").arg(a_Number);
}
}  // namespace

// The list owns the item. The returned pointer survives further Add calls, because growing the
// vector moves the unique_ptrs and not the objects, but it dangles after Clear() or the next load.
TRsPortSettings* TRsPortSettingsList::Add(std::unique_ptr<TRsPortSettings> a_Item) {
    f_Items.push_back(std::move(a_Item));
    return f_Items.back().get();
}

QString TRsPortSettingsList::SectionName() {
    return kSection_RsPortSettings;
}

void TRsPortSettingsList::Load(const QString& a_IniFileFullPath) {
    ReadFromIni(TIniFileImage::FromFile(a_IniFileFullPath));
}

void TRsPortSettingsList::ReadFromIni(const TIniFileImage& a_Ini) {
    // Without this a second load would leave four entries, with the old ids still in front.
    Clear();
    for (int n = 1; n <= kRsPortCount; ++n) {
        auto item = std::make_unique<TRsPortSettings>();
        item->SetPjSettingId(a_Ini.ReadInteger(kSection_RsPortSettings, RsPortKey(n), -1));
        Add(std::move(item));
    }
}

QString TRsPortSettingsList::Save(const QString& a_IniFileFullPath) const {
    return UpdateIniFile(a_IniFileFullPath, [this](TIniFileImage& a_Ini) { WriteToIni(a_Ini); });
}

void TRsPortSettingsList::WriteToIni(TIniFileImage& a_Ini) const {
    // Checked before the first write, so a short list leaves the image as it was instead of half
    // updated.
    if (Count() < kRsPortCount) {
        throw std::logic_error("TRsPortSettingsList::WriteToIni needs two entries");
    }
    // Both keys are rewritten in place; anything else in the section stays.
    for (int n = 1; n <= kRsPortCount; ++n) {
        a_Ini.WriteInteger(kSection_RsPortSettings, RsPortKey(n), Items(n - 1)->PjSettingId());
    }
}

bool TRsPortSettingsList::ResetUnknownPjSettingIds(const TPjSettingsList& a_PjSettingsList) {
    bool changed = false;
    for (const auto& item : f_Items) {
        if (!a_PjSettingsList.IsExists(item->PjSettingId())) {
            // An id of 0 never names a listed setting but is already "none".
            if (item->PjSettingId() != 0) {
                item->SetPjSettingId(0);
                changed = true;
            }
        }
    }
    return changed;
}

bool TRsPortSettingsList::CorrectPjSettingId(const TPjSettingsList& a_PjSettingsList,
                                             const QString& a_IniFileFullPath,
                                             QString* a_SaveNote) {
    const bool changed = ResetUnknownPjSettingIds(a_PjSettingsList);
    // When nothing changed, a_SaveNote is not written to, so a caller that reads it must have set
    // it beforehand.
    if (changed) {
        const QString note = Save(a_IniFileFullPath);
        if (a_SaveNote != nullptr) {
            *a_SaveNote = note;
        }
    }
    return changed;
}

bool TRsPortSettingsList::CorrectPjSettingId(const TPjSettingsList& a_PjSettingsList) {
    return CorrectPjSettingId(a_PjSettingsList, IniFileFullPath());
}

bool TRsPortSettingsList::CorrectPjSettingId(const QList<int>& a_DeletePjSettingIdList,
                                             const QString& a_IniFileFullPath,
                                             QString* a_SaveNote) {
    bool changed = false;
    for (const auto& item : f_Items) {
        // Id 0 is skipped even if the list holds it: an unassigned port would otherwise count as
        // changed and cause a needless save.
        if (a_DeletePjSettingIdList.contains(item->PjSettingId()) && item->PjSettingId() != 0) {
            item->SetPjSettingId(0);
            changed = true;
        }
    }
    if (changed) {
        const QString note = Save(a_IniFileFullPath);
        if (a_SaveNote != nullptr) {
            *a_SaveNote = note;
        }
    }
    return changed;
}

bool TRsPortSettingsList::CorrectPjSettingId(const QList<int>& a_DeletePjSettingIdList) {
    return CorrectPjSettingId(a_DeletePjSettingIdList, IniFileFullPath());
}
