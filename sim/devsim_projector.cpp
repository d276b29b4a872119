/*
 * Finds the setting a simulated projector is to play and converts it into a TSimProjector.
 * LoadSimProjector tries the settings file, then the built-in presets, then the name itself as a
 * path, and stops at the first that yields a setting. Each source fills the same local list, so
 * the conversion at the end works on one pointer whatever the source was. Failures come back as
 * false with a text in a_Error.
 */
#include "devsim_projector.h"

#include "CL_cls_PjSettings.h"
#include "DefaultSettingsFile.h"
#include "IniFile.h"
#include "MyAppData.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString c_RequestKey = QStringLiteral("Cmd_PowerStatusRequest");

// The settings file as the window and the command line of this build find
// it, without making any folder on the way.
QString LibraryPath(const QString& a_IniFile) {
    TSettingsFileRule l_Rule;
    // The programs of a build share their folder and the name "pjconfig".
    l_Rule.ExeFullPath = QCoreApplication::applicationDirPath() + QStringLiteral("/pjconfig");
    // Derived from ExeFullPath, so that field has to be filled first.
    l_Rule.Location = BuildSettingsLocation(l_Rule.ExeFullPath);
    l_Rule.XdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    l_Rule.Home = qEnvironmentVariable("HOME");
    l_Rule.IniVariable = qEnvironmentVariable("PJCONFIG_INI");
    l_Rule.CommandLineIni = a_IniFile;
    return SettingsFileFullPath(l_Rule);
}

// The first section of a file that holds a setting's keys, read as one.
bool SettingFromFile(const QString& a_Path, TPjSettingsList& a_One) {
    const TIniFileImage l_File = TIniFileImage::FromFile(a_Path);
    for (const QString& l_Section : l_File.Sections()) {
        if (!l_File.ValueExists(l_Section, c_RequestKey)) {
            continue;
        }
        // The keys move to a fresh image under the list's own name for section 1, so a section of
        // any name can be read and the file's other sections stay out.
        TIniFileImage l_One;
        const QString l_Target = TPjSettingsList::SectionName(1);
        for (const QString& l_Key : l_File.Keys(l_Section)) {
            l_One.WriteString(l_Target, l_Key, l_File.ReadString(l_Section, l_Key, QString()));
        }
        // A section without a name takes the file's: for dir/a.ini the setting is called "a.ini".
        if (!l_One.ValueExists(l_Target, QStringLiteral("Name"))) {
            l_One.WriteString(l_Target, QStringLiteral("Name"), QFileInfo(a_Path).fileName());
        }
        a_One.ReadFromIni(l_One);
        return a_One.Count() == 1;
    }
    return false;
}

}  // namespace

bool LoadSimProjector(const QString& a_Name, const QString& a_IniFile, TSimProjector& a_Projector,
                      QString& a_From, QString& a_Error) {
    TPjSettingsList l_List;
    const TPjSettings* l_Setting = nullptr;
    const QString l_Library = LibraryPath(a_IniFile);
    try {
        if (QFileInfo::exists(l_Library)) {
            l_List.Load(l_Library);
            l_Setting = l_List.GetItem(a_Name);
            a_From = l_Library;
        } else if (!a_IniFile.isEmpty()) {
            // Only a file asked for through a_IniFile has to exist; without one, a missing file
            // just leads on to the presets.
            a_Error = QStringLiteral("no settings file %1").arg(l_Library);
            return false;
        }
        // Null here means either no settings file or one without this name. The list is emptied
        // first so that the lookup sees presets alone.
        if (l_Setting == nullptr) {
            l_List.Clear();
            BuildPresetList(l_List);
            l_Setting = l_List.GetItem(a_Name);
            a_From = QStringLiteral("the built-in presets");
        }
        if (l_Setting == nullptr && QFileInfo(a_Name).isFile()) {
            l_List.Clear();
            if (!SettingFromFile(a_Name, l_List)) {
                a_Error =
                    QStringLiteral("%1 holds no setting (no %2 key)").arg(a_Name, c_RequestKey);
                return false;
            }
            l_Setting = l_List.Items(0);
            a_From = a_Name;
        }
    } catch (const EIniFileError& e) {
        // A settings file that fails to load ends the search here; the presets are not tried in
        // its place.
        a_Error = e.Message();
        return false;
    }
    if (l_Setting == nullptr) {
        a_Error =
            QStringLiteral("no setting \"%1\" in %2 or the built-in presets, and no such file")
                .arg(a_Name, l_Library);
        return false;
    }
    QString l_Why;
    // A setting can be found and still be refused. a_From is already filled by then, so the return
    // value alone tells success.
    if (!SimProjectorFromSetting(*l_Setting, a_Projector, l_Why)) {
        a_Error = QStringLiteral("cannot play \"%1\": %2").arg(l_Setting->PjSettingName(), l_Why);
        return false;
    }
    return true;
}
