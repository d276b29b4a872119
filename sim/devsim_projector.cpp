#include "devsim_projector.h"

#include "CL_cls_PjSettings.h"
#include "DefaultSettingsFile.h"
#include "IniFile.h"
#include "MyAppData.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString kRequestKey = QStringLiteral("Cmd_PowerStatusRequest");

// The settings file as the window and the command line of this build find
// it, without making any folder on the way.
QString LibraryPath(const QString& a_IniFile) {
    TSettingsFileRule rule;
    // The programs of a build share their folder and the name "pjconfig".
    rule.ExeFullPath = QCoreApplication::applicationDirPath() + QStringLiteral("/pjconfig");
    rule.Location = BuildSettingsLocation(rule.ExeFullPath);
    rule.XdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    rule.Home = qEnvironmentVariable("HOME");
    rule.IniVariable = qEnvironmentVariable("PJCONFIG_INI");
    rule.CommandLineIni = a_IniFile;
    return SettingsFileFullPath(rule);
}

// The first section of a file that holds a setting's keys, read as one.
bool SettingFromFile(const QString& a_Path, TPjSettingsList& a_One) {
    const TIniFileImage file = TIniFileImage::FromFile(a_Path);
    for (const QString& section : file.Sections()) {
        if (!file.ValueExists(section, kRequestKey)) {
            continue;
        }
        TIniFileImage one;
        const QString target = TPjSettingsList::SectionName(1);
        for (const QString& key : file.Keys(section)) {
            one.WriteString(target, key, file.ReadString(section, key, QString()));
        }
        if (!one.ValueExists(target, QStringLiteral("Name"))) {
            one.WriteString(target, QStringLiteral("Name"), QFileInfo(a_Path).fileName());
        }
        a_One.ReadFromIni(one);
        return a_One.Count() == 1;
    }
    return false;
}

}  // namespace

bool LoadSimProjector(const QString& a_Name, const QString& a_IniFile, TSimProjector& a_Projector,
                      QString& a_From, QString& a_Error) {
    TPjSettingsList list;
    const TPjSettings* setting = nullptr;
    const QString library = LibraryPath(a_IniFile);
    try {
        if (QFileInfo::exists(library)) {
            list.Load(library);
            setting = list.GetItem(a_Name);
            a_From = library;
        } else if (!a_IniFile.isEmpty()) {
            a_Error = QStringLiteral("no settings file %1").arg(library);
            return false;
        }
        if (setting == nullptr) {
            list.Clear();
            BuildPresetList(list);
            setting = list.GetItem(a_Name);
            a_From = QStringLiteral("the built-in presets");
        }
        if (setting == nullptr && QFileInfo(a_Name).isFile()) {
            list.Clear();
            if (!SettingFromFile(a_Name, list)) {
                a_Error =
                    QStringLiteral("%1 holds no setting (no %2 key)").arg(a_Name, kRequestKey);
                return false;
            }
            setting = list.Items(0);
            a_From = a_Name;
        }
    } catch (const EIniFileError& e) {
        a_Error = e.Message();
        return false;
    }
    if (setting == nullptr) {
        a_Error =
            QStringLiteral("no setting \"%1\" in %2 or the built-in presets, and no such file")
                .arg(a_Name, library);
        return false;
    }
    QString why;
    if (!SimProjectorFromSetting(*setting, a_Projector, why)) {
        a_Error = QStringLiteral("cannot play \"%1\": %2").arg(setting->PjSettingName(), why);
        return false;
    }
    return true;
}
