// Feeds arbitrary bytes to the settings file reader as if they were the
// settings file, then checks the round trip the program relies on: what
// loads can be saved, the saved file loads to the same lists, and saving
// again gives the same bytes. An image nothing changed must give back the
// bytes it was read from.

#include "CL_cls_PjSettings.h"
#include "IniFile.h"
#include "cls_EnvSettings.h"
#include "cls_RsPortSettings.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct TLoaded {
    TEnvSettings Env;
    TPjSettingsList PjList;
    TRsPortSettingsList RsPorts;

    explicit TLoaded(const TIniFileImage& a_Ini) {
        Env.ReadFromIni(a_Ini);
        PjList.ReadFromIni(a_Ini);
        RsPorts.ReadFromIni(a_Ini);
    }
    void WriteTo(TIniFileImage& a_Ini) const {
        Env.WriteToIni(a_Ini);
        PjList.WriteToIni(a_Ini);
        RsPorts.WriteToIni(a_Ini);
    }
};

bool SameSetting(const TPjSettings& a, const TPjSettings& b) {
    return a.PjSettingId() == b.PjSettingId() && a.PjSettingName() == b.PjSettingName() &&
           a.PjSettingType() == b.PjSettingType() &&
           a.ComPortSettings().Baudrate() == b.ComPortSettings().Baudrate() &&
           a.ComPortSettings().Parity() == b.ComPortSettings().Parity() &&
           a.ComPortSettings().FlowControl() == b.ComPortSettings().FlowControl() &&
           a.CmdSettings().CmdResponseCheckInterval() ==
               b.CmdSettings().CmdResponseCheckInterval() &&
           a.CmdSettings().CmdReceiveTimeout() == b.CmdSettings().CmdReceiveTimeout() &&
           a.CmdList().PowerOn == b.CmdList().PowerOn &&
           a.CmdList().PowerOff == b.CmdList().PowerOff &&
           a.CmdList().PowerStatusRequest == b.CmdList().PowerStatusRequest &&
           a.CmdList().PowerStatusNotify_Standby == b.CmdList().PowerStatusNotify_Standby &&
           a.CmdList().PowerStatusNotify_Running == b.CmdList().PowerStatusNotify_Running;
}

// a_Grown: b may hold more entries after those of a, read from old
// sections beyond a gap that a longer list closed.
bool SameLists(const TLoaded& a, const TLoaded& b, bool a_Grown = false) {
    if (a.Env.Model() != b.Env.Model() || a.PjList.Count() > b.PjList.Count() ||
        (!a_Grown && a.PjList.Count() != b.PjList.Count())) {
        return false;
    }
    for (int i = 0; i < a.PjList.Count(); ++i) {
        if (!SameSetting(*a.PjList.Items(i), *b.PjList.Items(i))) {
            return false;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (a.RsPorts.Items(i)->PjSettingId() != b.RsPorts.Items(i)->PjSettingId()) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void Fail(const char* a_What) {
    std::fprintf(stderr, "fuzz_ini: %s\n", a_What);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_Data, size_t a_Size) {
    const QByteArray input(reinterpret_cast<const char*>(a_Data), static_cast<qsizetype>(a_Size));
    TIniFileImage ini;
    try {
        ini = TIniFileImage::FromBytes(input);
    } catch (const EIniFileError&) {
        return 0;  // not a text file: refused, never written over
    }
    if (ini.ToBytes() != input) {
        Fail("an unchanged image does not give back its bytes");
    }

    const TLoaded first(ini);
    QByteArray saved;
    try {
        first.WriteTo(ini);
        saved = ini.ToBytes();
    } catch (const EIniFileError&) {
        // A value the file cannot hold (a control character read from a
        // hand-edited line, written to another line), or bytes that a needed
        // change of encoding would alter: refused as a whole, which is safe.
        return 0;
    }

    TIniFileImage reread = TIniFileImage::FromBytes(saved);
    const TLoaded second(reread);
    if (!SameLists(first, second)) {
        Fail("the saved file loads to other lists");
    }
    second.WriteTo(reread);
    if (reread.ToBytes() != saved) {
        Fail("a second save gives other bytes");
    }

    // Edits as the dialogs make them: a renamed entry with text that not
    // every encoding holds, a deleted one, a new one. The file must load to
    // exactly the edited lists.
    TLoaded edited(reread);
    if (edited.PjList.Count() > 0) {
        edited.PjList.Items(0)->SetPjSettingName(QStringLiteral("名前ﾃｩ😀"));
    }
    if (edited.PjList.Count() > 1) {
        edited.PjList.Delete(edited.PjList.Count() - 1);
    }
    edited.PjList.Add(std::make_unique<TPjSettings>(QStringLiteral("追加 設定"), 16, pjtUser));
    edited.RsPorts.Items(1)->SetPjSettingId(16);
    QByteArray editedBytes;
    try {
        edited.WriteTo(reread);
        editedBytes = reread.ToBytes();
    } catch (const EIniFileError&) {
        return 0;
    }
    if (!SameLists(edited, TLoaded(TIniFileImage::FromBytes(editedBytes)), true)) {
        Fail("an edited file loads to other lists");
    }
    return 0;
}
