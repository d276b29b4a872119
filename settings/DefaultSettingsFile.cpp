/*
 * Supplies the built-in settings and decides whether an existing ini file belongs to this program.
 * A constant table holds one row per preset, and BuildPresetList turns each row into a settings
 * object owned by the caller's list. The creating function collects environment settings, presets
 * and RS ports in one in-memory ini image, then saves that image as a new file. The check works on
 * an image its caller has already filled, and reports a foreign file by throwing, not by a return
 * value.
 */
#include "DefaultSettingsFile.h"

#include "CL_cls_PjSettings.h"
#include "IniFile.h"
#include "MyAppData.h"
#include "cls_EnvSettings.h"
#include "cls_RsPortSettings.h"

#include <QRegularExpression>

namespace {

// Rows are initialized by position, so a field added, removed or reordered here must be changed in
// every row of kPresets too.
struct TPreset {
    int Id;
    const char16_t* Name;
    TBaudRate Baudrate;
    TParityBits Parity;
    TFlowControl FlowControl;
    int Interval;
    int Timeout;
    // This and the four fields below are comma-separated hex pairs kept as text; nothing here
    // parses them, so a typing error in a row passes unnoticed into the list.
    const char* PowerOn;
    const char* PowerOff;
    const char* PowerStatusRequest;
    const char* NotifyStandby;
    const char* NotifyRunning;
};

// The NEC preset's interval is 11, not 10.
const TPreset kPresets[] = {
    {1, u"Sony", br38400, prEven, fcNone, 5, 2, "A9,17,2E,00,00,00,3F,9A",
     "A9,17,2F,00,00,00,3F,9A", "A9,01,02,01,00,00,03,9A", "A9,01,02,02,00,00,03,9A",
     "A9,01,02,02,00,03,03,9A"},
    {2, u"EPSON", br9600, prNone, fcNone, 5, 2, "50,57,52,20,4F,4E,0D", "50,57,52,20,4F,46,46,0D",
     "50,57,52,3F,0D", "50,57,52,3D,30,30,0D,3A", "50,57,52,3D,30,31,0D,3A"},
    {3, u"RICOH", br9600, prNone, fcNone, 5, 2, "23,50,4F,4E,0D", "23,50,4F,46,0D",
     "23,53,50,53,0D", "3D,53,50,53,3A,30,0D", "3D,53,50,53,3A,35,0D"},
    {4, u"NEC", br38400, prNone, fcNone, 11, 2, "02,00,00,00,00,02", "02,01,00,00,00,03",
     "00,85,00,00,01,01,87", "20,85,01,40,10,00,00,00,00,00,0F,FF,FF,00,00,FF,FF,FF,FF,FF,FF,FD",
     "20,85,01,40,10,00,00,01,00,00,04,FF,FF,00,00,00,00,00,00,00,00,F9"},
    {5, u"Panasonic", br9600, prNone, fcNone, 5, 2, "02,41,44,5A,5A,3B,50,4F,4E,03",
     "02,41,44,5A,5A,3B,50,4F,46,03", "02,41,44,5A,5A,3B,51,50,57,03", "02,30,30,30,03",
     "02,30,30,31,03"},
};

}  // namespace

// Appends without clearing a_List first, so a caller wanting just the presets passes an empty
// list.
void BuildPresetList(TPjSettingsList& a_List) {
    for (const TPreset& preset : kPresets) {
        auto item =
            std::make_unique<TPjSettings>(QString::fromUtf16(preset.Name), preset.Id, pjtPreset);
        item->ComPortSettings().SetBaudrate(preset.Baudrate);
        item->ComPortSettings().SetParity(preset.Parity);
        item->ComPortSettings().SetFlowControl(preset.FlowControl);
        item->CmdSettings().SetCmdResponseCheckInterval(preset.Interval);
        item->CmdSettings().SetCmdReceiveTimeout(preset.Timeout);
        // A reference, so the assignments below change the item's own commands, not a copy.
        TCmdList& cmds = item->CmdList();
        cmds.PowerOn = QString::fromLatin1(preset.PowerOn);
        cmds.PowerOff = QString::fromLatin1(preset.PowerOff);
        cmds.PowerStatusRequest = QString::fromLatin1(preset.PowerStatusRequest);
        cmds.PowerStatusNotify_Standby = QString::fromLatin1(preset.NotifyStandby);
        cmds.PowerStatusNotify_Running = QString::fromLatin1(preset.NotifyRunning);
        // Comes last because the move leaves item null.
        a_List.Add(std::move(item));
    }
}

bool DoProcess_CreateDefaultSettingsFile(const QString& a_IniFileFullPath) {
    // The whole default content is built in memory and written in one go, so
    // a failure leaves no file at all, never a half-made one.
    TIniFileImage ini;
    // A default-constructed object carries the default values, so they are defined in its class
    // and not repeated here.
    TEnvSettings().WriteToIni(ini);

    TPjSettingsList presets;
    BuildPresetList(presets);
    presets.WriteToIni(ini);

    TRsPortSettingsList rsPorts;
    rsPorts.Add(std::make_unique<TRsPortSettings>());
    rsPorts.Add(std::make_unique<TRsPortSettings>());
    rsPorts.WriteToIni(ini);

    return ini.SaveAsNewFile(a_IniFileFullPath);
}

// One known section is enough: a file with PJ_1 among foreign sections passes. Case is ignored, so
// pj_01 matches, while PJ_ and PJ_1a do not.
void CheckIsSettingsFile(const TIniFileImage& a_Ini, const QString& a_IniFileFullPath) {
    // Numbered as TPjSettingsList::SectionName numbers them.
    static const QRegularExpression pjSection(QStringLiteral("^PJ_[0-9]+$"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (const QString& section : a_Ini.Sections()) {
        if (section.compare(TEnvSettings::SectionName(), Qt::CaseInsensitive) == 0 ||
            section.compare(TRsPortSettingsList::SectionName(), Qt::CaseInsensitive) == 0 ||
            pjSection.match(section).hasMatch()) {
            return;
        }
    }
    // Reached when no section matched; a blank image then passes silently.
    if (!a_Ini.IsBlank()) {
        throw IniFileReadError(
            a_IniFileFullPath,
            QStringLiteral("このプログラムの設定ファイルではありません（System、PJ_nn、"
                           "RsPortSettings のどのセクションもありません）"));
    }
}

// Init_AppFilePaths must have run before this, since the path is empty until then.
bool DoProcess_CreateDefaultSettingsFile() {
    return DoProcess_CreateDefaultSettingsFile(IniFileFullPath());
}
