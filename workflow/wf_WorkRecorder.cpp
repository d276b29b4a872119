/*
 * Builds the entries of the work record and keeps the settings that go with it, the place and the
 * export folders, in the ini file. An entry starts in NewEntry with time, place and connection;
 * one of the SetRecord functions or SetProbeRecord then fills in what was read, written or probed,
 * SetRecordOutcome adds how a transfer ended, and Append writes it to the recorder's folder. The
 * fill functions overwrite fields of the entry they are given, so their order matters. The failure
 * texts returned here are empty on success.
 */
#include "wf_WorkRecorder.h"

#include "CL_TextEscape.h"
#include "CL_cls_PjSettings.h"
#include "IniFile.h"
#include "MyAppData.h"
#include "wf_Compare.h"
#include "wf_MainView.h"

#include <QFileInfo>

namespace {
const QString kSection = QStringLiteral("WorkRecord");
const QString kKey_Place = QStringLiteral("Place");

// Each kind of export remembers its own folder, so choosing one for PDF does not move the CSV
// exports.
QString ExportKey(TWorkExport a_Export) {
    return a_Export == TWorkExport::Pdf ? QStringLiteral("PdfFolder") : QStringLiteral("CsvFolder");
}

// The names of the settings a probe's run matched, in the run's order.
QStringList MatchedNames(const TPjProbe& a_Probe) {
    QStringList names;
    for (const int row : a_Probe.MatchedRows()) {
        names << a_Probe.Rows().at(row).PjSettingName;
    }
    return names;
}

}  // namespace

// The record lies beside the ini file: "C:/Data/app.ini" gives "C:/Data".
QString WorkRecordFolderOf(const QString& a_IniFileFullPath) {
    return QFileInfo(a_IniFileFullPath).absolutePath();
}

// A missing key gives an empty place. An EIniFileError is not caught here, unlike in
// WorkExportFolder, so the caller has to be ready for it.
QString LoadWorkPlace(const QString& a_IniFileFullPath) {
    return TIniFileImage::FromFile(a_IniFileFullPath).ReadString(kSection, kKey_Place, QString());
}

QString SaveWorkPlace(const QString& a_IniFileFullPath, const QString& a_Place) {
    return UpdateIniFile(a_IniFileFullPath, [&a_Place](TIniFileImage& a_Ini) {
        a_Ini.WriteString(kSection, kKey_Place, a_Place);
    });
}

// Always comes back with a folder to start in: without an ini path, with an unreadable file, a
// missing key or a folder that no longer exists, it falls back to LogSaveFolder().
QString WorkExportFolder(const QString& a_IniFileFullPath, TWorkExport a_Export) {
    QString folder;
    if (!a_IniFileFullPath.isEmpty()) {
        try {
            folder = TIniFileImage::FromFile(a_IniFileFullPath)
                         .ReadString(kSection, ExportKey(a_Export), QString());
        } catch (const EIniFileError&) {
            folder.clear();  // the export itself does not depend on it
        }
    }
    // A folder since removed or unplugged (a USB stick) is no place to start.
    if (!folder.isEmpty() && QFileInfo(folder).isAbsolute() && QFileInfo(folder).isDir()) {
        return folder;
    }
    return LogSaveFolder();
}

QString SaveWorkExportFolder(const QString& a_IniFileFullPath, TWorkExport a_Export,
                             const QString& a_Folder) {
    return UpdateIniFile(a_IniFileFullPath, [&](TIniFileImage& a_Ini) {
        a_Ini.WriteString(kSection, ExportKey(a_Export), a_Folder);
    });
}

QString CaptionWithPlace(const QString& a_Caption, const QString& a_Place) {
    if (a_Place.isEmpty()) {
        return a_Caption;
    }
    // The place is free text, so control characters are escaped to keep the caption on one line.
    return a_Caption + QStringLiteral("　場所: ") + EscapeControls(a_Place);
}

QString TWorkRecorder::ChangePlace(const QString& a_IniFileFullPath, const QString& a_Place) {
    const QString note = SaveWorkPlace(a_IniFileFullPath, a_Place);
    // Taken over even when saving returned a message: entries made from now on carry the new
    // place, though the ini file may still hold the old one.
    f_Place = a_Place;
    return note;
}

// The place is copied into the entry now, so a later ChangePlace does not alter it. The operation
// is provisional for a write, since SetRecordWrite may turn it into an erase.
TWorkRecordEntry TWorkRecorder::NewEntry(TWorkOperation a_Operation, const QString& a_Model,
                                         const QString& a_ComPort, int a_RsPort) const {
    TWorkRecordEntry entry;
    entry.Time = QDateTime::currentDateTime();
    entry.Place = f_Place;
    entry.Model = a_Model;
    entry.ComPort = a_ComPort;
    entry.RsPort = a_RsPort;
    entry.Operation = a_Operation;
    return entry;
}

// The failure text goes to the report callback, if one is set, and the caller learns only whether
// the entry was written.
bool TWorkRecorder::Append(const TWorkRecordEntry& a_Entry) const {
    const QString failure = AppendWorkRecord(f_Folder, a_Entry);
    if (failure.isEmpty()) {
        return true;
    }
    if (f_Report) {
        f_Report(failure);
    }
    return false;
}

void SetRecordSetting(TWorkRecordEntry& a_Entry, const TPjSettings* a_Setting) {
    a_Entry.Setting = a_Setting != nullptr ? a_Setting->PjSettingName() : kChooserNoSetting;
    // Cleared before the null check, so that an entry filled a second time does not keep the
    // values of an earlier setting.
    a_Entry.Params.clear();
    a_Entry.Commands.clear();
    if (a_Setting == nullptr) {
        return;
    }
    const QStringList values = SettingsViewValues(a_Setting);
    // The view lists ten values in a fixed order: 0 to 4 become the parameters and 5 to 9 the
    // commands. A change to the order in SettingsViewValues has to be followed here.
    a_Entry.Params = values.mid(0, 5);
    a_Entry.Commands = values.mid(5, 5);
}

void SetRecordWrite(TWorkRecordEntry& a_Entry, const TPjSettings* a_Written) {
    SetRecordSetting(a_Entry, a_Written);
    // Writing no setting erases the device's. The name SetRecordSetting has just put in is removed
    // again, so that the entry does not name "no setting" as something written.
    if (a_Written == nullptr) {
        a_Entry.Operation = TWorkOperation::Erase;
        a_Entry.Setting.clear();
    }
}

const TPjSettings* LibrarySettingOf(const TPjSettings& a_Read, const TPjSettings* a_Compared,
                                    const TPjSettingsList& a_Library) {
    // Several library settings can have the same device keys. The one the user compared with is
    // preferred; otherwise the first match in list order wins, and null means that none matches.
    if (a_Compared != nullptr && CompareDeviceKeys(&a_Read, *a_Compared).isEmpty()) {
        return a_Compared;
    }
    for (int i = 0; i < a_Library.Count(); ++i) {
        const TPjSettings* setting = a_Library.Items(i);
        if (CompareDeviceKeys(&a_Read, *setting).isEmpty()) {
            return setting;
        }
    }
    return nullptr;
}

void SetRecordRead(TWorkRecordEntry& a_Entry, const TPjSettings* a_Read,
                   const TPjSettings* a_Compared, const TPjSettingsList& a_Library) {
    // Parameters and commands stay those read from the device; only the name is replaced below, so
    // this call has to come first.
    SetRecordSetting(a_Entry, a_Read);
    // The read-back's working name says nothing on a report: what it is.
    if (a_Read == nullptr) {
        a_Entry.Setting = kReadNoSetting;
    } else {
        const TPjSettings* known = LibrarySettingOf(*a_Read, a_Compared, a_Library);
        a_Entry.Setting = known != nullptr ? known->PjSettingName() : kReadNotInLibrary;
    }
    SetRecordComparison(a_Entry, a_Read, a_Compared);
}

void SetRecordComparison(TWorkRecordEntry& a_Entry, const TPjSettings* a_Read,
                         const TPjSettings* a_Library) {
    a_Entry.ComparedWith.clear();
    // Three states are kept apart: unset means nothing was compared, true means equal, and false
    // comes with the differing keys in Differences.
    a_Entry.Equal.reset();
    a_Entry.Differences.clear();
    if (a_Library == nullptr) {
        return;
    }
    a_Entry.ComparedWith = a_Library->PjSettingName();
    for (const TKeyDifference& difference : CompareDeviceKeys(a_Read, *a_Library)) {
        a_Entry.Differences << difference.Key;
    }
    // Derived from the list just filled, so the flag and the keys cannot contradict each other:
    // two differing keys give false, an empty list true.
    a_Entry.Equal = a_Entry.Differences.isEmpty();
}

void SetRecordOutcome(TWorkRecordEntry& a_Entry, const QString& a_FailureText, bool a_Cancelled) {
    // Cancellation is tested first, so a failure text that comes with it is not recorded.
    a_Entry.Outcome = a_Cancelled               ? kWorkOutcomeCancelled
                      : a_FailureText.isEmpty() ? kWorkOutcomeDone
                                                : a_FailureText;
}

void SetProbeRecord(TWorkRecordEntry& a_Entry, const TPjProbe& a_Probe, TPjProbe::TResult a_Result,
                    const TPjSettingsList& a_Library) {
    const QList<int> matched = a_Probe.MatchedRows();
    a_Entry.Setting = MatchedNames(a_Probe).join(QStringLiteral("、"));
    a_Entry.Params.clear();
    a_Entry.Commands.clear();
    // Only a single match has parameters and commands worth recording. With two matches the entry
    // holds both names, joined as "A、B", and leaves those fields empty.
    if (matched.size() == 1) {
        const TPjProbeRow& row = a_Probe.Rows().at(matched.first());
        const TPjSettings* setting = a_Library.GetItem(row.PjSettingId);
        // The row holds only an id and a name, so the library is asked for the rest. If the id now
        // belongs to a setting of another name, or to none, just the name from the probe is kept.
        if (setting != nullptr && setting->PjSettingName() == row.PjSettingName) {
            SetRecordSetting(a_Entry, setting);
        }
    }
    switch (a_Result) {
        case TPjProbe::TResult::Done:
            // A run that went through without a match is recorded with an outcome of its own, not
            // as done.
            a_Entry.Outcome = matched.isEmpty() ? kProbeNoMatchOutcome : kWorkOutcomeDone;
            break;
        case TPjProbe::TResult::Cancelled:
            a_Entry.Outcome = kWorkOutcomeCancelled;
            break;
        case TPjProbe::TResult::Failed:
        case TPjProbe::TResult::Busy:
            a_Entry.Outcome = a_Probe.FailureText();
            break;
    }
}

// A busy result never counts, and any other result except Failed always does. A failed run counts
// only if at least one row shows that a command was tried, and a missing answer is enough for
// that.
bool ProbeReachedPort(const TPjProbe& a_Probe, TPjProbe::TResult a_Result) {
    if (a_Result == TPjProbe::TResult::Busy) {
        return false;
    }
    if (a_Result != TPjProbe::TResult::Failed) {
        return true;
    }
    for (const TPjProbeRow& row : a_Probe.Rows()) {
        switch (row.Outcome) {
            case TPjProbeOutcome::MatchStandby:
            case TPjProbeOutcome::MatchRunning:
            case TPjProbeOutcome::Mismatch:
            case TPjProbeOutcome::NoAnswer:
                return true;
            default:
                break;
        }
    }
    return false;
}

// Gives a first line with "中断しました。" and a second with the matches so far, for example
// "中断までに一致した設定：A、B". The first line matters: WorkOutcomeKind looks for that word there to mark the
// entry as interrupted.
QString ProbeInterruptedOutcome(const TPjProbe& a_Probe) {
    // Shown on a terminal as well as recorded: escaped, as every name there.
    const QString names = EscapeControls(MatchedNames(a_Probe).join(QStringLiteral("、")));
    const QString head = QStringLiteral("中断しました。\r\n");
    if (names.isEmpty()) {
        return head + QStringLiteral("中断までに一致した設定はありません。");
    }
    return head + QStringLiteral("中断までに一致した設定：") + names;
}
