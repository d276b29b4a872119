/*
 * Turns the settings objects and a few plain inputs into what the main window displays.
 * DoProcess_LoadSettings fills the objects that the chooser and view functions later read. The
 * chooser functions and MainEnabling share one index rule: 0 is "未設定", 1 up to the number of
 * registered settings is the library, and anything above is a read-back entry. SettingsViewRows
 * and SettingsViewValues are paired by position. TLogLineClock alone carries changing state from
 * one call to the next.
 */
#include "wf_MainView.h"

#include "CL_Funcs.h"
#include "CL_TextEscape.h"
#include "CL_cls_PjSettings.h"
#include "DefaultSettingsFile.h"
#include "IniFile.h"
#include "cls_EnvSettings.h"
#include "cls_RsPortSettings.h"
#include "wf_Messages.h"

#include <algorithm>

bool IsDebugSwitch(const QStringList& a_Arguments) {
    return std::any_of(a_Arguments.cbegin(), a_Arguments.cend(), [](const QString& a_Argument) {
        return a_Argument.compare(QLatin1String("/debug"), Qt::CaseInsensitive) == 0;
    });
}

QString MainWindowCaption(const QString& a_ProductName, const QString& a_FileVersion) {
    return a_ProductName + QStringLiteral("（Ver.") + a_FileVersion + QStringLiteral("）");
}

QStringList DoProcess_LoadSettings(const QString& a_IniFileFullPath, TEnvSettings& a_EnvSettings,
                                   TPjSettingsList& a_PjSettingsList,
                                   TPjSettingsList& a_PjSettingsList_Read,
                                   TRsPortSettingsList& a_RsPortSettingsList,
                                   TCorrectionSave a_Save) {
    // Creation comes before reading so that a first start loads the defaults through the same path
    // as any other start. It also happens with InMemoryOnly, which governs just the correction
    // below.
    if (IniFilePathIsFree(a_IniFileFullPath)) {
        // A file that appears meanwhile is left alone and simply loaded.
        DoProcess_CreateDefaultSettingsFile(a_IniFileFullPath);
    }
    // Read once: the three parts come from the same file, checked as a whole.
    const TIniFileImage ini = TIniFileImage::FromFile(a_IniFileFullPath);
    // Checked before the first ReadFromIni, so a file that is no settings file raises while the
    // caller's objects are still untouched.
    CheckIsSettingsFile(ini, a_IniFileFullPath);
    a_EnvSettings.ReadFromIni(ini);
    a_PjSettingsList.ReadFromIni(ini);
    // Cleared first so that a repeated load again ends with two entries. Their positions stand for
    // the RS ports, which AssignedSettingOf relies on.
    a_PjSettingsList_Read.Clear();
    a_PjSettingsList_Read.Init_ByBlankItem(2);
    a_RsPortSettingsList.ReadFromIni(ini);
    // The correction needs both lists loaded, since it looks up each port's id among the settings.
    // This branch changes the assignments in memory and returns an empty log.
    if (a_Save == TCorrectionSave::InMemoryOnly) {
        a_RsPortSettingsList.ResetUnknownPjSettingIds(a_PjSettingsList);
        return {};
    }
    QStringList log;
    // Just the save of the correction is forgiven here; errors from creating or reading the file
    // above pass to the caller.
    try {
        QString note;
        a_RsPortSettingsList.CorrectPjSettingId(a_PjSettingsList, a_IniFileFullPath, &note);
        if (!note.isEmpty()) {
            log << note;
        }
    } catch (const EIniFileError& e) {
        // The file could be read, so the program can work; the next start
        // makes the same correction again.
        log << kMsg_CorrectionNotSaved << e.Message();
    }
    return log;
}

const QString& LoadSettingsFailedMessage(const EIniFileError& a_Error) {
    return a_Error.Failure() == TIniFailure::Read ? kMsg_ReadFailed : kMsg_InitFailed;
}

TModelPresentation ModelPresentation(const QString& a_Model) {
    TModelPresentation presentation;
    // The defaults describe a model with one port and a visible menu; an unknown model keeps them
    // unchanged.
    presentation.RsPorts = {QStringLiteral("RS-232C-1")};
    presentation.CmdTestMenuCaption = QStringLiteral("コマンドテスト（→対象機器）...");
    if (a_Model == kModel_KTR_PV71A) {
        presentation.RsPorts << QStringLiteral("RS-232C-2");
        presentation.CmdTestMenuCaption =
            QStringLiteral("コマンドテスト（→対象機器）　※ オプション用...");
    } else if (a_Model == kModel_VORX_7QQ) {
        presentation.CmdTestMenuVisible = false;
    }
    return presentation;
}

QStringList PjSettingsChooserItems(const TPjSettingsList& a_PjSettingsList,
                                   const TPjSettingsList& a_PjSettingsList_Read) {
    QStringList items{kChooserNoSetting};
    for (int i = 0; i < a_PjSettingsList.Count(); ++i) {
        items << a_PjSettingsList.Items(i)->PjSettingName();
    }
    for (int i = 0; i < a_PjSettingsList_Read.Count(); ++i) {
        // Blank entries are skipped, so a position does not tell the port. With 3 registered
        // settings and a read-back for port 2 alone, that entry stands at index 4, where port 1's
        // would otherwise be.
        if (a_PjSettingsList_Read.Items(i)->PjSettingId() != 0) {
            items << a_PjSettingsList_Read.Items(i)->PjSettingName();
        }
    }
    return items;
}

bool IsReadBackIndex(int a_ChooserIndex, const TPjSettingsList& a_PjSettingsList) {
    // With 3 registered settings, index 3 is still the library and 4 is a read-back. An index of
    // -1 (no selection) counts as not read back.
    return a_ChooserIndex > a_PjSettingsList.Count();
}

const TPjSettings* ChooserSetting(int a_ChooserIndex, const QString& a_ChooserText,
                                  const TPjSettingsList& a_PjSettingsList,
                                  const TPjSettingsList& a_PjSettingsList_Read) {
    // The index picks the list and the text picks the entry in it. A read-back that has the same
    // name as a registered setting is therefore still found in its own list.
    if (IsReadBackIndex(a_ChooserIndex, a_PjSettingsList)) {
        return a_PjSettingsList_Read.GetItem(a_ChooserText);
    }
    // "未設定" is no registered name, unless a user named a setting so.
    return a_ChooserIndex > 0 ? a_PjSettingsList.GetItem(a_ChooserText) : nullptr;
}

const QList<TSettingsViewRow>& SettingsViewRows() {
    // Built on the first call and kept, so the returned reference stays valid. A row added or
    // moved here needs the same change in SettingsViewValues.
    static const QList<TSettingsViewRow> rows = [] {
        const QString basic = QStringLiteral("基本設定");
        const QString command = QStringLiteral("コマンド設定");
        const QString power = QStringLiteral("電源状態関連コマンド設定");
        return QList<TSettingsViewRow>{
            {basic, QStringLiteral("ボーレート"), false},
            {basic, QStringLiteral("パリティビット"), false},
            {basic, QStringLiteral("フロー制御"), false},
            {command, QStringLiteral("疎通確認時のコマンド送信間隔"), false},
            {command, QStringLiteral("コマンド受信タイムアウト"), false},
            {power, QStringLiteral("状態制御（電源ON）"), true},
            {power, QStringLiteral("状態制御（電源OFF）"), true},
            {power, QStringLiteral("状態要求"), true},
            {power, QStringLiteral("状態通知（スタンバイ）"), true},
            {power, QStringLiteral("状態通知（通常動作中）"), true},
        };
    }();
    return rows;
}

QStringList SettingsViewValues(const TPjSettings* a_PjSettings) {
    if (a_PjSettings == nullptr) {
        // Empty texts in full number rather than an empty list, so that callers can pair them with
        // the rows by position.
        return QStringList(SettingsViewRows().size());
    }
    const TMyComPortSettings& com = a_PjSettings->ComPortSettings();
    const TCmdSettings& timing = a_PjSettings->CmdSettings();
    const TCmdList& cmds = a_PjSettings->CmdList();
    // The order must follow SettingsViewRows: nothing checks it, and a swapped pair would show
    // values under the wrong captions.
    return {
        GetBaudRateStr(com.Baudrate()) + QStringLiteral(" bps"),
        GetParityCaption(com.Parity()),
        GetFlowControlCaption(com.FlowControl()),
        QString::number(timing.CmdResponseCheckInterval()) + QStringLiteral(" 秒"),
        QString::number(timing.CmdReceiveTimeout()) + QStringLiteral(" 秒"),
        cmds.PowerOn,
        cmds.PowerOff,
        cmds.PowerStatusRequest,
        cmds.PowerStatusNotify_Standby,
        cmds.PowerStatusNotify_Running,
    };
}

TMainEnabling MainEnabling(const TMainEnablingInput& a_In) {
    TMainEnabling out;
    // Without a chosen port both buttons are off, even if PortOpen is still true.
    out.Open = a_In.PortChosen && !a_In.PortOpen;
    out.Close = a_In.PortChosen && a_In.PortOpen;
    const bool readBack = a_In.ChooserIndex > a_In.RegisteredCount;
    // While a list is open its selection may still be moving, so the two actions that depend on it
    // are off and the warning does not flicker.
    if (a_In.DropDownOpen) {
        out.Change = false;
        out.Warning = TMainEnabling::TWarning::Keep;
        out.AddReadSettings = false;
    } else {
        // Off when the choice equals the saved assignment: assigned 2 and chosen 2 gives false,
        // assigned 2 and chosen 0 ("未設定") gives true.
        out.Change = !readBack && a_In.AssignedId != a_In.ChooserId;
        out.Warning = readBack ? TMainEnabling::TWarning::Show : TMainEnabling::TWarning::Hide;
        out.AddReadSettings = readBack;
    }
    // Writing needs an open link and a registered setting (or "未設定").
    out.Write = a_In.PortOpen && !readBack;
    out.PortSelector = a_In.PortOpen;
    out.Read = a_In.PortOpen;
    return out;
}

QString FormatLogLine(const QDateTime& a_Time, const QString& a_Text) {
    // Frames, port and file names are others' text: escaped, a line break in
    // one cannot forge a line of the log, nor an ESC act on a terminal that
    // shows the saved file.
    return QLatin1Char('[') + a_Time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss.zzz")) +
           QStringLiteral("] ") + EscapeControls(a_Text);
}

QString TLogLineClock::Format(qint64 a_MSecsSinceEpoch, const QString& a_Text) {
    // Rounded down, also before 1970: the milliseconds stay 0 to 999.
    const qint64 second = a_MSecsSinceEpoch / 1000 - (a_MSecsSinceEpoch % 1000 < 0 ? 1 : 0);
    // Tested for inequality, so a clock set back also renews the prefix. The empty test is needed
    // because f_Second starts at 0, which would match a moment in the first second of 1970 before
    // any prefix exists.
    if (second != f_Second || f_Prefix.isEmpty()) {
        f_Second = second;
        f_Prefix = QLatin1Char('[') + QDateTime::fromSecsSinceEpoch(second).toString(
                                          QStringLiteral("yyyy/MM/dd HH:mm:ss."));
    }
    // Lies in 0 to 999 thanks to the rounding: for -1 ms, second is -1 and this gives -1 + 1000 =
    // 999.
    const int msec = static_cast<int>(a_MSecsSinceEpoch - second * 1000);
    QString line;
    // The 5 covers the three digits and "] ". Escaping can make the text longer, in which case the
    // string simply grows.
    line.reserve(f_Prefix.size() + 5 + a_Text.size());
    line += f_Prefix;
    // Digits are set one by one to keep leading zeros: 7 gives "007", 45 gives "045".
    line += QChar(u'0' + msec / 100);
    line += QChar(u'0' + msec / 10 % 10);
    line += QChar(u'0' + msec % 10);
    line += QLatin1String("] ");
    // Escaped as FormatLogLine escapes: the same line, made faster.
    line += EscapeControls(a_Text);
    return line;
}

QString TLogLineClock::FormatNow(const QString& a_Text) {
    return Format(QDateTime::currentMSecsSinceEpoch(), a_Text);
}
