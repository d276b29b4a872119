/*
 * Compares a setting read back from the device with one of the library in two ways: by the texts
 * of the settings view, and by the keys the settings file would hold. AssignedSettingOf finds the
 * library setting from the port position of a read-back entry, and its null result is a valid
 * input of CompareReadBack. ComparisonNote and ComparedRowDetail then put that result into words,
 * without comparing the settings again. No state is kept between calls.
 */
#include "wf_Compare.h"

#include "CL_TextEscape.h"
#include "CL_cls_PjSettings.h"
#include "IniFile.h"
#include "cls_RsPortSettings.h"
#include "wf_MainView.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

using TKeyValues = QList<std::pair<QString, QString>>;

// The setting's keys as the settings file writes them, without the two the
// device does not hold. None holds nothing but id 0.
TKeyValues DeviceKeyValues(const TPjSettings* a_Setting) {
    // The pairs come from writing a one-entry list to an in-memory image, so a key that WriteToIni
    // gains is compared here without a change to this function.
    TPjSettingsList list;
    // The list takes ownership of what it is given, hence a copy. For null it stays the blank
    // setting with id 0.
    auto copy = std::make_unique<TPjSettings>(QString(), 0, pjtUser);
    if (a_Setting != nullptr) {
        a_Setting->Clone(*copy);
    }
    list.Add(std::move(copy));
    TIniFileImage ini;
    list.WriteToIni(ini);
    const QString section = TPjSettingsList::SectionName(1);
    TKeyValues pairs;
    for (const QString& key : ini.Keys(section)) {
        if (key == QLatin1String("Name") || key == QLatin1String("Type")) {
            continue;
        }
        pairs.append({key, ini.ReadString(section, key, QString())});
        // Relies on the id being the first key left after the skip; with another order, an empty
        // port would be compared on the wrong key.
        if (a_Setting == nullptr) {
            break;  // the id comes first
        }
    }
    return pairs;
}

}  // namespace

TReadBackComparison CompareReadBack(const TPjSettings& a_Read, const TPjSettings* a_Library) {
    TReadBackComparison comparison;
    comparison.Header = a_Library != nullptr ? a_Library->PjSettingName() : kChooserNoSetting;
    comparison.HasLibrary = a_Library != nullptr;
    // Both lists come from the same function, so equal positions mean the same row. A null library
    // gives empty texts, which the null test below keeps from counting as differences.
    const QStringList device = SettingsViewValues(&a_Read);
    const QStringList library = SettingsViewValues(a_Library);
    for (qsizetype i = 0; i < device.size(); ++i) {
        comparison.Rows.append(
            {device[i], library.value(i), a_Library != nullptr && device[i] != library.value(i)});
    }
    return comparison;
}

QString ComparisonNote(const TReadBackComparison& a_Comparison) {
    if (!a_Comparison.HasLibrary) {
        return QStringLiteral(
            "この RS ポートには設定が割り当てられていないため、比べる設定は"
            "ありません。");
    }
    const auto differing = std::count_if(a_Comparison.Rows.cbegin(), a_Comparison.Rows.cend(),
                                         [](const TComparedRow& a_Row) { return a_Row.Differs; });
    // The name is the user's: escaped, it cannot break the line.
    const QString name = EscapeControls(a_Comparison.Header);
    if (differing == 0) {
        return QStringLiteral("対象機器の設定は、割り当てた「%1」とすべて一致しています。")
            .arg(name);
    }
    // The name goes in last: a "%1" inside it is then plain text and is not replaced by a later
    // arg.
    return QStringLiteral("赤字の %1 行は、対象機器の値が割り当てた「%2」と異なります。")
        .arg(differing)
        .arg(name);
}

namespace {

// "22 バイト目", "3, 7 バイト目", "21 バイト目から（21 バイトと 22 バイト）".
QString DifferingBytes(const QString& a_Device, const QString& a_Library) {
    // Splitting an empty string would give one empty element and count as one byte. With the empty
    // list, a missing command against "02,50,03" gives "1 バイト目から（0 バイトと 3 バイト）".
    const QStringList device = a_Device.isEmpty() ? QStringList() : a_Device.split(u',');
    const QStringList library = a_Library.isEmpty() ? QStringList() : a_Library.split(u',');
    const qsizetype common = std::min(device.size(), library.size());
    QStringList positions;
    for (qsizetype i = 0; i < common; ++i) {
        if (device[i] != library[i]) {
            positions << QString::number(i + 1);
        }
    }
    QString text;
    if (!positions.isEmpty()) {
        text = positions.join(QStringLiteral(", ")) + QStringLiteral(" バイト目");
    }
    // Bytes past the shorter command are reported as one range. "02,31,03" against "02,30,03,0D"
    // gives "2 バイト目、4 バイト目から（3 バイトと 4 バイト）".
    if (device.size() != library.size()) {
        if (!text.isEmpty()) {
            text += QStringLiteral("、");
        }
        text += QStringLiteral("%1 バイト目から（%2 バイトと %3 バイト）")
                    .arg(common + 1)
                    .arg(device.size())
                    .arg(library.size());
    }
    return text;
}

}  // namespace

QString ComparedRowDetail(const TComparedRow& a_Row, const QString& a_Header, bool a_IsCommand) {
    const auto shown = [](const QString& a_Value) {
        return a_Value.isEmpty() ? QStringLiteral("（なし）") : a_Value;
    };
    QString text = QStringLiteral("対象機器：") + shown(a_Row.Device) + u'\n' + a_Header +
                   QStringLiteral("：") + shown(a_Row.Library);
    // Differs is false without a library setting, so no byte line appears when there was nothing
    // to compare.
    if (a_IsCommand && a_Row.Differs) {
        text += QStringLiteral("\n違い：") + DifferingBytes(a_Row.Device, a_Row.Library);
    }
    return text;
}

const TPjSettings* AssignedSettingOf(const TPjSettings* a_Read,
                                     const TPjSettingsList& a_PjSettingsList_Read,
                                     const TPjSettingsList& a_PjSettingsList,
                                     const TRsPortSettingsList& a_RsPortSettingsList) {
    for (int i = 0; i < a_PjSettingsList_Read.Count() && i < a_RsPortSettingsList.Count(); ++i) {
        // Matches by address, not by id or name: a_Read must point into a_PjSettingsList_Read, and
        // a copy finds nothing. The index of the match is also the index of the RS port.
        if (a_PjSettingsList_Read.Items(i) == a_Read && a_Read != nullptr) {
            return a_PjSettingsList.GetItem(a_RsPortSettingsList.Items(i)->PjSettingId());
        }
    }
    return nullptr;
}

// Walks the device's keys and looks each one up in the library's. For a null a_Read that is the id
// alone, so at most one difference results, such as id 0 against id 3.
QList<TKeyDifference> CompareDeviceKeys(const TPjSettings* a_Read, const TPjSettings& a_Library) {
    const TKeyValues device = DeviceKeyValues(a_Read);
    const TKeyValues library = DeviceKeyValues(&a_Library);
    QList<TKeyDifference> differences;
    for (const auto& [key, have] : device) {
        QString want;
        for (const auto& pair : library) {
            if (pair.first == key) {
                want = pair.second;
            }
        }
        if (have != want) {
            differences.append({key, have, want});
        }
    }
    return differences;
}
