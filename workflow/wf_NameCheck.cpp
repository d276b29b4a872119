#include "wf_NameCheck.h"

#include "CL_cls_PjSettings.h"

#include <algorithm>

namespace {

constexpr QChar kFullWidthSpace(0x3000);

bool IsControlChar(QChar a_Char) {
    return a_Char.category() == QChar::Other_Control;
}

// What the dialog trims from both ends.
bool IsTrimmed(QChar a_Char) {
    return a_Char == u' ' || IsControlChar(a_Char);
}

}  // namespace

QString PjSettingNameFormatError(const QString& a_Name) {
    QString rest = a_Name;
    rest.remove(kFullWidthSpace);
    if (std::all_of(rest.cbegin(), rest.cend(), IsTrimmed)) {
        return kNameCheck_Empty;
    }
    if (IsTrimmed(a_Name.front()) || IsTrimmed(a_Name.back())) {
        return kNameCheck_OuterBlank;
    }
    // A tab or line break pasted into the middle: the settings file cannot
    // hold it.
    if (std::any_of(a_Name.cbegin(), a_Name.cend(), IsControlChar)) {
        return kNameCheck_ControlChar;
    }
    return {};
}

QString PjSettingNameError(const QString& a_Name, const TPjSettingsList& a_PjSettingsList) {
    QString error = PjSettingNameFormatError(a_Name);
    if (error.isEmpty() && a_PjSettingsList.IsExists(a_Name)) {
        error = kNameCheck_Taken;
    }
    return error;
}
