#pragma once

// Keeps the work record for the window and the command line: makes the
// entry of a read, a write, a write with verify or a probe from the
// objects the operation worked on, and appends it. A record that cannot be
// appended is said through the host's report and changes nothing else: the
// operation's own result stands.

#include "WorkRecord.h"
#include "wf_PjProbe.h"

#include <QString>

#include <functional>

class TPjSettings;
class TPjSettingsList;

// The record's folder: the settings file's.
QString WorkRecordFolderOf(const QString& a_IniFileFullPath);

// The place the window last set, kept in the settings file so that it stays
// until changed; empty when none. Throws EIniFileError when the file cannot
// be read.
QString LoadWorkPlace(const QString& a_IniFileFullPath);
// Saves a_Place to the settings file; the owner note of the save, if any.
// Throws EIniFileError.
QString SaveWorkPlace(const QString& a_IniFileFullPath, const QString& a_Place);

// The record's exports from the window, each with the folder it last wrote
// to.
enum class TWorkExport { Csv, Pdf };
// Where an export's save dialog starts: the folder it last wrote to (kept
// in the settings file) while that is a folder, else where "ログを保存..."
// starts (LogSaveFolder). A settings file that cannot be read leaves the
// latter.
QString WorkExportFolder(const QString& a_IniFileFullPath, TWorkExport a_Export);
// Keeps a_Folder as the folder a_Export last wrote to; the file is written
// only when that changes it. The owner note of the save, if any. Throws
// EIniFileError.
QString SaveWorkExportFolder(const QString& a_IniFileFullPath, TWorkExport a_Export,
                             const QString& a_Folder);

// The main window's title with the place of the work at hand, so that room
// B's work is not recorded as room A's; a_Caption alone without a place.
QString CaptionWithPlace(const QString& a_Caption, const QString& a_Place);

class TWorkRecorder {
  public:
    using TReport = std::function<void(const QString&)>;

    void SetFolder(const QString& a_Folder) { f_Folder = a_Folder; }
    const QString& Folder() const { return f_Folder; }
    // The settings file that keeps the place and the exports' folders;
    // empty for none.
    void SetIniFile(const QString& a_IniFileFullPath) { f_IniFile = a_IniFileFullPath; }
    const QString& IniFile() const { return f_IniFile; }
    void SetPlace(const QString& a_Place) { f_Place = a_Place; }
    const QString& Place() const { return f_Place; }
    // Saves a_Place to the settings file (SaveWorkPlace) and makes it the
    // place of the entries from now on; the owner note of the save, if any.
    // Throws EIniFileError, and then the place stays as it was.
    QString ChangePlace(const QString& a_IniFileFullPath, const QString& a_Place);
    // Where a failed append is told (the log, standard error).
    void SetReport(TReport a_Report) { f_Report = std::move(a_Report); }

    // An entry of now at the current place.
    TWorkRecordEntry NewEntry(TWorkOperation a_Operation, const QString& a_Model,
                              const QString& a_ComPort, int a_RsPort) const;
    // Appends a_Entry to the record; false (after the report) when it is not
    // on the disk.
    bool Append(const TWorkRecordEntry& a_Entry) const;

  private:
    QString f_Folder;
    QString f_IniFile;
    QString f_Place;
    TReport f_Report;
};

// The name, the serial parameters and the commands of a_Setting, as the
// settings view shows them; a_Setting null: "未設定" and no values.
void SetRecordSetting(TWorkRecordEntry& a_Entry, const TPjSettings* a_Setting);
// A write of a_Written; null: an erase, which deletes the device's setting
// and is recorded as such, without values.
void SetRecordWrite(TWorkRecordEntry& a_Entry, const TPjSettings* a_Written);
// A read that found a_Read (null: no setting), named by what it found (the
// library setting that holds the same, kReadNotInLibrary, kReadNoSetting)
// and compared with a_Compared (null: nothing to compare with).
void SetRecordRead(TWorkRecordEntry& a_Entry, const TPjSettings* a_Read,
                   const TPjSettings* a_Compared, const TPjSettingsList& a_Library);
inline const QString kReadNoSetting = QStringLiteral("設定なし");
inline const QString kReadNotInLibrary = QStringLiteral("ライブラリにない設定");
// The library setting whose every value the device keeps (the id too) is
// that of a_Read, a_Compared first; null when none.
const TPjSettings* LibrarySettingOf(const TPjSettings& a_Read, const TPjSettings* a_Compared,
                                    const TPjSettingsList& a_Library);
// A read-back (null: the device holds no setting) beside the library setting
// it should equal; a_Library null: nothing to compare with.
void SetRecordComparison(TWorkRecordEntry& a_Entry, const TPjSettings* a_Read,
                         const TPjSettings* a_Library);
// A read's or a write's outcome: the failure text the user saw, done, or
// cancelled.
void SetRecordOutcome(TWorkRecordEntry& a_Entry, const QString& a_FailureText, bool a_Cancelled);
// A probe's outcome and what it found: the one match's setting, the names
// of several, or none; the one match's values from a_Library.
void SetProbeRecord(TWorkRecordEntry& a_Entry, const TPjProbe& a_Probe, TPjProbe::TResult a_Result,
                    const TPjSettingsList& a_Library);
// Whether a run sent anything: one whose port would not even open is
// refused, not done.
bool ProbeReachedPort(const TPjProbe& a_Probe, TPjProbe::TResult a_Result);
// The outcome of a probe run that found no match.
inline const QString kProbeNoMatchOutcome = QStringLiteral("一致する設定はありません。");
// The outcome of a probe run that a request to stop ended (Ctrl+C, SIGTERM),
// with the settings that had matched by then; also the message then.
QString ProbeInterruptedOutcome(const TPjProbe& a_Probe);
