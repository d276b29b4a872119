/*
 * Carries out one command of the command line: loads the settings file, talks to the device
 * through f_Link and f_Transfer, prints the result and turns the outcome into an exit status. Run
 * prepares the paths, settings, model and recorder in that order and then calls the command's
 * method, which checks all it can before the port is opened. The transfer reports back through the
 * host methods for messages and for the end of a transfer, and these consult f_Verifying to tell a
 * plain read from the read-back after a write. Results go to standard output and the rest to
 * standard error, while reads, writes and probes also leave work record entries.
 */
#include "cli_Session.h"

#include "AppVersion.h"
#include "CL_Funcs.h"
#include "CL_TextEscape.h"
#include "FileReplace.h"
#include "IniFile.h"
#include "MyAppData.h"
#include "StopSignals.h"
#include "TextFileSave.h"
#include "WorkRecordCsv.h"
#include "WorkReport.h"
#include "WorkReportPdf.h"
#include "cli_Output.h"
#include "cli_Probe.h"
#include "wf_Compare.h"
#include "wf_MainView.h"
#include "wf_Messages.h"
#include "wf_NameCheck.h"
#include "wf_SettingIds.h"
#include "wf_StatusRows.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Outcomes the window has no message for, in the manner of its texts.
const QString kVerifyFailed = QStringLiteral(
    "書き込みの確認に失敗しました。\r\n読み込んだ設定が書き込んだ設定と異なります。");
// %1 takes the text of the request that stayed unanswered, so that the user sees which one it was.
const QString kStatusFailed =
    QStringLiteral("状態の取得に失敗しました。\r\n応答がありませんでした。（%1）");
const QString kSendFailed = QStringLiteral("送信に失敗しました。");
const QString kSendNoAnswer = QStringLiteral("%1 ミリ秒以内に応答がありませんでした。");
// Shown when the read-back agrees with the write: this text when a setting was written, the next
// one when the device's setting was cleared.
const QString kVerifyDone =
    QStringLiteral("書き込みを確認しました。\r\n対象機器は書き込んだ設定を保持しています。");
const QString kVerifyDoneNoSetting = QStringLiteral(
    "書き込みを確認しました。\r\n対象機器はプロジェクター通信設定を保持していません（未設定）。");
// The window points at its read button after a write; here the options do
// that job.
const QString kWindowWriteHint =
    QStringLiteral("［対象機器から設定を読み込む］により結果を確認してください。");
// Put in place of the window's hint after a plain write; with --verify neither is shown.
const QString kCliWriteHint = QStringLiteral("結果は --verify または read で確認できます。");

// For a signal that arrives while the port is being opened, before the dialogue has sent a byte.
// The text may say that nothing was sent only because the check stands before the transfer starts.
const QString kReadStoppedBeforeStart =
    QStringLiteral("読み込みを中断しました。\r\n対象機器には何も送信していません。");
const QString kWriteStoppedBeforeStart =
    QStringLiteral("書き込みを中断しました。\r\n対象機器には何も送信していません。");
// The write is done when this is shown, so it must not read like a stopped write: the device
// already has the new setting.
const QString kVerifyStopped = QStringLiteral(
    "書き込みの確認を中断しました。\r\n書き込みは完了していますが、確認はしていません。");
// Followed by the read-back's own failure message.
const QString kVerifyReadFailed = QStringLiteral(
    "書き込みの確認に失敗しました。\r\n書き込みは完了していますが、確認はしていません。");

// WriteLog tells frames from other log lines by these two prefixes. They have to match what the
// link puts in front of its frames, or the send command would count no answers.
const QString kLogSent = QStringLiteral("送-> ");
const QString kLogReceived = QStringLiteral("->受 ");

// Fixed words for both forms of the list, independent of the language of the messages. A type
// without a case of its own reads "none".
QString TypeWord(TPjSettingType a_Type) {
    switch (a_Type) {
        case pjtPreset:
            return QStringLiteral("preset");
        case pjtUser:
            return QStringLiteral("user");
        case pjtRead:
            return QStringLiteral("read");
        default:
            return QStringLiteral("none");
    }
}

using TKeyValues = QList<std::pair<QString, QString>>;

// The keys of a section in file order, with their values.
TKeyValues SectionKeyValues(const TIniFileImage& a_Ini, const QString& a_Section) {
    // The order of the keys matters: DeviceKeyValues takes the first as the id, and
    // DoProcess_Verify compares two lists position by position.
    TKeyValues pairs;
    for (const QString& key : a_Ini.Keys(a_Section)) {
        pairs.append({key, a_Ini.ReadString(a_Section, key, QString())});
    }
    return pairs;
}

// What the device stores of a setting, keyed as the settings file keys it:
// everything but the name and the type. None stores nothing but id 0.
TKeyValues DeviceKeyValues(const TPjSettings* a_Setting) {
    // The setting is written to a file image in memory and read back as key and value pairs, so
    // the comparison covers the keys that the settings file would hold. A cleared name and one
    // fixed type make these two equal on both sides.
    TPjSettingsList list;
    auto copy = std::make_unique<TPjSettings>(QString(), 0, pjtUser);
    if (a_Setting != nullptr) {
        a_Setting->Clone(*copy);
        copy->SetPjSettingName(QString());
        copy->SetPjSettingType(pjtUser);
    }
    list.Add(std::move(copy));
    TIniFileImage ini;
    list.WriteToIni(ini);
    TKeyValues pairs = SectionKeyValues(ini, TPjSettingsList::SectionName(1));
    if (a_Setting == nullptr) {
        // A blank setting was written to obtain the key; only its first pair counts. This relies
        // on the id being the first key WriteToIni writes to a section.
        pairs = pairs.mid(0, 1);  // the id
    }
    return pairs;
}

// One request of the status table and the answers it brings.
struct TStatusRequest {
    // Returns whether the request went out; without that, its answers are not waited for.
    std::function<bool()> Send;
    QList<std::pair<QString, QString>> Answers;  // acknowledgement, request text
};

}  // namespace

// The link and the transfer are given the addresses of this object's members, and the log writer
// captures this. The session therefore has to stay at one place in memory for as long as they
// live.
TCliSession::TCliSession(const TCliOptions& a_Options) : f_Options(a_Options) {
    f_Link.SetLogWriter([this](const QString& a_Text) { WriteLog(a_Text); });
    f_Link.SetPortLostAdvice(
        QStringLiteral("USB シリアルアダプターを差し直してから、もう一度実行してください。"));
    f_Link.SetHardwareStatus(&f_HardwareStatus);
    f_Link.SetCslBoxStatus(&f_CslBoxStatus);
    f_Link.SetPjSettings_ReadTemp(&f_PjSettings_ReadTemp);
    // 0 means the option was not given, and the link keeps its own timeout.
    if (f_Options.AnswerTimeoutMSec > 0) {
        f_Link.SetAnswerTimeoutMSec(f_Options.AnswerTimeoutMSec);
    }
    // These are the same objects the link was given above: what the link collects in
    // f_PjSettings_ReadTemp is what the transfer and the commands here look at afterwards.
    TSettingsTransferData data;
    data.Link = &f_Link;
    data.HardwareStatus = &f_HardwareStatus;
    data.EnvSettings = &f_EnvSettings;
    data.PjSettings_ReadTemp = &f_PjSettings_ReadTemp;
    data.PjSettingsList_Read = &f_PjSettingsList_Read;
    data.PjSettingsList = &f_PjSettingsList;
    data.RsPortSettingsList = &f_RsPortSettingsList;
    f_Transfer = std::make_unique<TSettingsTransfer>(data, *this);
    // Said on standard error, the command line's log; the result stands.
    f_Recorder.SetReport([](const QString& a_Text) { CliPrintErr(a_Text); });
}

TCliSession::~TCliSession() {
    // The mode end's answer must not land in the next program's dialogue.
    f_Link.DoProcess_WaitPendingAck();
    // Closed only after the wait, since a closed port could not take in the answer that is still
    // due.
    f_Link.CloseComPort();
}

void TCliSession::WriteLog(const QString& a_Text) {
    // A received frame can go two ways: to standard output as the result of a send command, and to
    // standard error as a log line with --verbose.
    const bool received = a_Text.startsWith(kLogReceived);
    if (f_PrintFrames && received) {
        // DoProcess_Send has no other sign of an answer than this count.
        ++f_FramesPrinted;
        // The prefix is cut off and only the frame is left. Control characters are escaped here,
        // line breaks and tabs included, so that one frame stays on one line.
        CliPrintOut(EscapeControls(a_Text.mid(kLogReceived.size())));
    }
    // Why a port would not open or went away is always worth telling.
    if (f_Options.Verbose || !(received || a_Text.startsWith(kLogSent))) {
        CliPrintErr(FormatLogLine(QDateTime::currentDateTime(), a_Text));
    }
}

bool TCliSession::DoProcess_ComPortOpen() {
    // As the window's "Open" does.
    TMyComPortSettings com;
    com.SetBaudrate(br38400);
    com.SetParity(prNone);
    com.SetFlowControl(fcHardware);
    // Only speed, parity and flow control are set above; everything else stays as
    // TMyComPortSettings starts out.
    return f_Link.OpenComPort(f_Options.ComPort, com);
}

void TCliSession::ShowErrorMessage(const QString& a_Text) {
    // The read-back of --verify speaks of a read; the user wrote, and the
    // device took it.
    CliPrintErr(f_Verifying ? UnverifiedText(a_Text) : a_Text);
}

QString TCliSession::UnverifiedText(const QString& a_ReadFailure) const {
    // Without an interruption the read-back failed by itself, and its own message follows the
    // statement that the write stands.
    if (!f_Transfer->IsInterrupted()) {
        return kVerifyReadFailed + QStringLiteral("\r\n") + a_ReadFailure;
    }
    // What the interruption left behind is added only if the transfer has something to say about
    // it; otherwise the text would end in an empty line.
    const QString& state = f_Transfer->InterruptedState();
    return state.isEmpty() ? kVerifyStopped : kVerifyStopped + QStringLiteral("\r\n") + state;
}

void TCliSession::DoProcess_RecordUnverified(const QString& a_Outcome) {
    // For a write the device took but whose check failed or was stopped. The transfer's end made
    // no entry for the write, because with --verify there is to be one entry for both steps.
    TWorkRecordEntry entry = f_Recorder.NewEntry(TWorkOperation::WriteVerify, f_EnvSettings.Model(),
                                                 f_Options.ComPort, f_Options.RsPortNum);
    SetRecordWrite(entry, AssignedSetting(f_Options.RsPortNum));
    // Committed speaks of the write alone. The outcome text next to it says that the check is
    // missing.
    entry.Committed = true;
    entry.Outcome = a_Outcome;
    f_Recorder.Append(entry);
}

void TCliSession::ShowInformationMessage(const QString& a_Text) {
    if (!a_Text.contains(kWindowWriteHint)) {
        CliPrintErr(a_Text);
        return;
    }
    // With --verify the read-back follows and says what the device holds.
    QStringList lines = a_Text.split(QStringLiteral("\r\n"));
    lines.removeAll(kWindowWriteHint);
    if (!f_Options.Verify) {
        lines << kCliWriteHint;
    }
    CliPrintErr(lines.join(QStringLiteral("\r\n")));
}

void TCliSession::ShowRefusal(const QString& a_Text) {
    CliPrintErr(QStringLiteral("pjconfig-cli: ") + a_Text);
}

void TCliSession::ShowWarning(const QString& a_Text) {
    CliPrintErr(QStringLiteral("pjconfig-cli: warning: ") + a_Text);
}

void TCliSession::DoProcess_StopRequested(int a_Number) {
    // The first signal stays, because StopExitStatus is to report the one that ended the run.
    if (f_StopNumber == 0) {
        f_StopNumber = a_Number;
    }
    // Asked for even when no dialogue is running yet. For that case the commands check
    // IsStopRequested after opening the port.
    f_Transfer->Interrupt();
}

// Loads first and acts later: a settings file that cannot be read ends the run before the port is
// touched. The order of the steps counts, as each uses what the one before has set.
int TCliSession::Run() {
    // A command that only reads leaves the file as it is: the window's
    // start-up writes its port correction, a listing in a script must not.
    const bool writes = f_Options.Command == TCliOptions::TCommand::Write ||
                        (f_Options.Command == TCliOptions::TCommand::Read && f_Options.Add);
    try {
        // The window's settings file: the two programs of a build share a folder.
        for (const QString& note :
             Init_AppFilePaths(QCoreApplication::applicationDirPath() + QStringLiteral("/pjconfig"),
                               f_Options.IniFile)) {
            ShowWarning(note);
        }
        // The path is known only after Init_AppFilePaths; the load, the recorder and every later
        // save use this copy.
        f_IniFileFullPath = IniFileFullPath();
        // A port correction that could not be saved, or a file that changed
        // hands: the command goes on, the user hears of it.
        for (const QString& note : DoProcess_LoadSettings(
                 f_IniFileFullPath, f_EnvSettings, f_PjSettingsList, f_PjSettingsList_Read,
                 f_RsPortSettingsList,
                 writes ? TCorrectionSave::ToFile : TCorrectionSave::InMemoryOnly)) {
            ShowWarning(note);
        }
    } catch (const EIniFileError& e) {
        ShowErrorMessage(LoadSettingsFailedMessage(e));
        CliPrintErr(e.Message());
        return kExit_Refused;
    } catch (const std::exception& e) {
        ShowErrorMessage(kMsg_InitFailed);
        CliPrintErr(QString::fromLocal8Bit(e.what()));
        return kExit_Refused;
    }
    // The model comes from the settings file, so the link can learn it only after the load and
    // must know it before a command talks to the device.
    f_Link.SetEnvSetting(f_EnvSettings.Model());
    // The work record's folder is derived from the settings file's path, so another file given by
    // option can bring another record with it.
    f_Recorder.SetFolder(WorkRecordFolderOf(f_IniFileFullPath));
    // A place from the options wins over the stored one. The record command writes no entry and
    // uses the place only as a filter, so it does not read the stored one.
    if (f_Options.HasPlace) {
        f_Recorder.SetPlace(f_Options.Place);
    } else if (f_Options.Command != TCliOptions::TCommand::Record) {
        try {
            f_Recorder.SetPlace(LoadWorkPlace(f_IniFileFullPath));
        } catch (const EIniFileError& e) {
            // The place only labels the entries of the record. Failing to read it is no reason to
            // leave the device's work undone.
            ShowWarning(e.Message());
        }
    }
    WarnAboutSettings();

    try {
        switch (f_Options.Command) {
            case TCliOptions::TCommand::List:
                return DoProcess_List();
            case TCliOptions::TCommand::Read:
                return DoProcess_Read();
            case TCliOptions::TCommand::Write:
                return DoProcess_Write();
            case TCliOptions::TCommand::Status:
                return DoProcess_Status();
            case TCliOptions::TCommand::Send:
                return DoProcess_Send();
            case TCliOptions::TCommand::Probe:
                return DoProcess_Probe();
            case TCliOptions::TCommand::Record:
                return DoProcess_Record();
        }
    } catch (const EIniFileError& e) {
        // Trouble with a settings file that a command did not handle itself counts as refused; any
        // other exception counts as a failure of the device.
        CliPrintErr(e.Message());
        return kExit_Refused;
    } catch (const std::exception& e) {
        CliPrintErr(QString::fromLocal8Bit(e.what()));
        return kExit_DeviceFailed;
    }
    // Reached only if Command holds a value without a case above.
    return kExit_Refused;
}

void TCliSession::WarnAboutSettings() {
    // The window runs an unknown model as the default without a word; a
    // batch should learn which device it is talking to.
    if (f_EnvSettings.ModelInFile() != f_EnvSettings.Model()) {
        ShowWarning(QStringLiteral("the settings file names the model \"%1\", which "
                                   "this program does not know; working as %2")
                        .arg(EscapeControls(f_EnvSettings.ModelInFile()), f_EnvSettings.Model()));
    }
    // Only a warning, as commands such as status or send need no settings.
    if (f_PjSettingsList.Count() == 0) {
        ShowWarning(QStringLiteral("the settings file %1 holds no settings")
                        .arg(EscapeControls(f_IniFileFullPath)));
    }
    // Such a setting is refused when it is used; the user hears of it at once.
    for (int i = 0; i < f_PjSettingsList.Count(); ++i) {
        const QString problem = PjSettingIdProblem(f_PjSettingsList, *f_PjSettingsList.Items(i));
        if (!problem.isEmpty()) {
            // The full text has several lines; its first one names the problem, and that is enough
            // for a warning.
            ShowWarning(problem.section(QStringLiteral("\r\n"), 0, 0));
        }
    }
}

// ---------------------------------------------------------------- list

int TCliSession::DoProcess_List() {
    if (f_Options.Json) {
        QJsonArray settings;
        for (int i = 0; i < f_PjSettingsList.Count(); ++i) {
            const TPjSettings& item = *f_PjSettingsList.Items(i);
            QJsonObject setting{{"id", item.PjSettingId()},
                                {"type", TypeWord(item.PjSettingType())},
                                {"name", item.PjSettingName()}};
            const QString problem = PjSettingIdProblem(f_PjSettingsList, item);
            // The key is present only for a setting with a problem, so a script can test for the
            // key itself.
            if (!problem.isEmpty()) {
                setting.insert("id_problem", problem.section(QStringLiteral("\r\n"), 0, 0));
            }
            settings.append(setting);
        }
        CliPrintJson(QJsonObject{{"settings", settings}});
        return kExit_Done;
    }
    QString text;
    for (int i = 0; i < f_PjSettingsList.Count(); ++i) {
        const TPjSettings& item = *f_PjSettingsList.Items(i);
        // Type and name are filled in by one call on purpose. Arguments given together are not
        // searched for markers again, so a name that contains "%1" is printed as it is.
        text += QStringLiteral("%1\t%2\t%3\n")
                    .arg(item.PjSettingId())
                    .arg(TypeWord(item.PjSettingType()), EscapeControls(item.PjSettingName()));
    }
    // An empty library prints nothing at all; CliPrintOut would turn the empty text into a blank
    // line.
    if (!text.isEmpty()) {
        CliPrintOut(text);
    }
    return kExit_Done;
}

// ---------------------------------------------------------------- read

bool TCliSession::CheckRsPort() {
    // RS ports count from 1, so the number of ports is also the highest valid one: with two ports,
    // 2 passes and 3 is refused.
    if (ModelPresentation(f_EnvSettings.Model()).RsPorts.size() >= f_Options.RsPortNum) {
        return true;
    }
    ShowRefusal(QStringLiteral("the model %1 has no RS port %2")
                    .arg(f_EnvSettings.Model())
                    .arg(f_Options.RsPortNum));
    return false;
}

// Called twice for read --add: with the library as loaded at the start, and again with the
// reloaded one, which may have filled up or gained the name in the meantime.
bool TCliSession::CheckAddName(const TPjSettingsList& a_PjSettingsList) {
    // As "追加..." does: the limit first, then the name.
    if (a_PjSettingsList.Count() >= a_PjSettingsList.MaxCount()) {
        ShowInformationMessage(kMsg_ListFull);
        return false;
    }
    const QString error = PjSettingNameError(f_Options.AddName, a_PjSettingsList);
    if (!error.isEmpty()) {
        ShowInformationMessage(error);
        return false;
    }
    return true;
}

int TCliSession::DoProcess_Read() {
    if (!CheckRsPort()) {
        return kExit_Refused;
    }
    // A name that would be refused is refused before the device is asked.
    if (f_Options.Add && !CheckAddName(f_PjSettingsList)) {
        return kExit_Refused;
    }
    const TPjSettings* library = nullptr;
    if (f_Options.Compare) {
        // Looked up before the port is opened, so that a wrong name costs no dialogue. The pointer
        // leads into f_PjSettingsList and holds because this path returns before
        // DoProcess_AddReadSettings, which loads that list anew.
        library = f_PjSettingsList.GetItem(f_Options.CompareName);
        if (library == nullptr) {
            ShowRefusal(QStringLiteral("unknown setting \"%1\" (pjconfig-cli list shows them)")
                            .arg(EscapeControls(f_Options.CompareName)));
            return kExit_Refused;
        }
    }
    // Stopped during the dialogue, the device must not stay in its mode.
    TStopSignals stop;
    // stop is also the connection's context, so the connection ends with it when the method
    // returns.
    QObject::connect(&stop, &TStopSignals::StopRequested, &stop,
                     [this](int a_Number) { DoProcess_StopRequested(a_Number); });
    // Installed before the port is opened, so that a signal during the opening is noticed too.
    stop.Install();
    if (!DoProcess_ComPortOpen()) {
        return kExit_DeviceFailed;
    }
    // Covers a signal that came before there was a dialogue to interrupt.
    if (IsStopRequested()) {
        ShowErrorMessage(kReadStoppedBeforeStart);
        return StopExitStatus();
    }
    // No value means the dialogue is complete and the data may be used. Otherwise the command ends
    // here and adds no message of its own.
    if (const std::optional<int> status =
            FailedDialogueStatus(f_Transfer->DoProcess_ReadRsPortSettings())) {
        return *status;
    }
    const int port = f_Options.RsPortNum;
    if (library != nullptr) {
        // Id 0 in the collected data means that the device holds no setting. It is passed on as
        // null, so the port's entry in the read list is not taken for a setting.
        const TPjSettings* read = f_PjSettings_ReadTemp.PjSettings().PjSettingId() != 0
                                      ? f_PjSettingsList_Read.Items(port - 1)
                                      : nullptr;
        return DoProcess_PrintDifferences(read, *library);
    }
    if (f_PjSettings_ReadTemp.PjSettings().PjSettingId() == 0) {
        // The dialogue has said so; with --add there is nothing to store.
        if (f_Options.Json) {
            // A script gets an object in this case too, with null where the setting would be.
            CliPrintJson(QJsonObject{{"port", port}, {"setting", QJsonValue::Null}});
        }
        return f_Options.Add ? kExit_DeviceFailed : kExit_Done;
    }
    const TPjSettings& read = *f_PjSettingsList_Read.Items(port - 1);
    if (!f_Options.Add) {
        // PrintSetting prints from a list, so the setting is copied into a list of its own, where
        // it is number 1.
        TPjSettingsList one;
        std::unique_ptr<TPjSettings> copy;
        read.Clone(copy);
        one.Add(std::move(copy));
        // Under the port's name: a PJ_ section would pass for one of the
        // file's own, and pasted into the file it would replace a preset.
        PrintSetting(one, 1, ModelPresentation(f_EnvSettings.Model()).RsPorts.value(port - 1));
        return kExit_Done;
    }
    // Positions count from 1, which leaves 0 free for "not stored"; the reason has been printed by
    // then.
    const int position = DoProcess_AddReadSettings(read);
    if (position == 0) {
        return kExit_Refused;
    }
    PrintSetting(f_PjSettingsList, position, TPjSettingsList::SectionName(position));
    return kExit_Done;
}

int TCliSession::DoProcess_PrintDifferences(const TPjSettings* a_Read,
                                            const TPjSettings& a_Library) {
    const QList<TKeyDifference> differences = CompareDeviceKeys(a_Read, a_Library);
    // Equal settings print nothing, with --json as well. The exit status alone carries the result.
    if (differences.isEmpty()) {
        return kExit_Done;
    }
    if (f_Options.Json) {
        QJsonObject object;
        for (const TKeyDifference& difference : differences) {
            // Values go in unescaped, because CliPrintJson escapes the finished text; doing it
            // here too would escape them twice.
            object.insert(difference.Key, QJsonObject{{"device", difference.Device},
                                                      {"library", difference.Library}});
        }
        CliPrintJson(object);
    } else {
        // Escaped, a tab inside a value cannot make a column of its own.
        QString text;
        for (const TKeyDifference& difference : differences) {
            text += difference.Key + u'\t' + EscapeControls(difference.Device) + u'\t' +
                    EscapeControls(difference.Library) + u'\n';
        }
        CliPrintOut(text);
    }
    // A difference does not end with kExit_Done, so a script can test for equality without reading
    // the output.
    return kExit_DeviceFailed;
}

int TCliSession::DoProcess_AddReadSettings(const TPjSettings& a_Read) {
    // The file may have changed during the read: add to what it holds now.
    try {
        // This renews f_PjSettingsList only. a_Read is an entry of f_PjSettingsList_Read and is
        // still good afterwards.
        f_PjSettingsList.Load(f_IniFileFullPath);
    } catch (const EIniFileError& e) {
        ShowErrorMessage(kMsg_SaveFailed);
        CliPrintErr(e.Message());
        return 0;
    }
    // Checked again because the reloaded file may differ from the one that passed before the read.
    if (!CheckAddName(f_PjSettingsList)) {
        return 0;
    }
    std::unique_ptr<TPjSettings> entry;
    a_Read.Clone(entry);
    // The id read from the device may already belong to another library entry, so the copy gets a
    // free one, chosen from the list as just loaded. Assignments refer to settings by id, and a
    // double would make them ambiguous.
    entry->SetPjSettingId(f_PjSettingsList.GetAvailablePjSettingId());
    entry->SetPjSettingName(f_Options.AddName);
    // Whatever type was read, the stored copy is the user's own entry.
    entry->SetPjSettingType(pjtUser);
    f_PjSettingsList.Add(std::move(entry));
    try {
        const QString note = f_PjSettingsList.Save(f_IniFileFullPath);
        if (!note.isEmpty()) {
            ShowWarning(note);
        }
    } catch (const EIniFileError& e) {
        ShowErrorMessage(kMsg_SaveFailed);
        CliPrintErr(e.Message());
        return 0;
    }
    // Taken as the new entry's position, which relies on Add putting it at the end of the list.
    return f_PjSettingsList.Count();
}

void TCliSession::PrintSetting(const TPjSettingsList& a_List, int a_Position,
                               const QString& a_Heading) {
    // Goes through the same writer as the settings file, so that the printed keys and values are
    // those the file would hold. a_Position picks the section; a_Heading is only what is printed
    // for it.
    TIniFileImage ini;
    a_List.WriteToIni(ini);
    const TKeyValues pairs = SectionKeyValues(ini, TPjSettingsList::SectionName(a_Position));
    if (f_Options.Json) {
        QJsonObject setting;
        for (const auto& [key, value] : pairs) {
            setting.insert(key, value);
        }
        QJsonObject object{{"port", f_Options.RsPortNum}, {"setting", setting}};
        // Only an added setting has a section in the file that could be named; otherwise the
        // heading is just the port's name.
        if (f_Options.Add) {
            object.insert("section", a_Heading);
        }
        CliPrintJson(object);
        return;
    }
    QString text = QLatin1Char('[') + a_Heading + QStringLiteral("]\n");
    for (const auto& [key, value] : pairs) {
        // Escaped, a line break inside a value cannot start a line that looks like another key.
        text += key + u'=' + EscapeControls(value) + u'\n';
    }
    CliPrintOut(text);
}

// ---------------------------------------------------------------- write

int TCliSession::DoProcess_Write() {
    if (!CheckRsPort()) {
        return kExit_Refused;
    }
    const int port = f_Options.RsPortNum;
    // CheckRsPort has ruled out ports beyond the model's, and the list counts from 0.
    TRsPortSettings* assignment = f_RsPortSettingsList.Items(port - 1);
    const TPjSettings* target = nullptr;
    if (f_Options.HasSetting) {
        // "未設定" assigns no setting, as in the window's chooser, unless a
        // setting carries that name.
        target = f_PjSettingsList.GetItem(f_Options.SettingName);
        // With the chooser's word for "no setting", target stays null, and from here on null means
        // that the device's setting is to be cleared.
        if (target == nullptr && f_Options.SettingName != kChooserNoSetting) {
            ShowRefusal(QStringLiteral("unknown setting \"%1\" (pjconfig-cli list shows them)")
                            .arg(EscapeControls(f_Options.SettingName)));
            return kExit_Refused;
        }
    } else if (assignment->PjSettingId() == 0) {
        // Writing "no setting" erases the device's: only when asked for.
        ShowRefusal(QStringLiteral("RS port %1 has no setting assigned; nothing was written "
                                   "(--setting %2 clears the device's setting on purpose)")
                        .arg(port)
                        .arg(kChooserNoSetting));
        return kExit_Refused;
    } else {
        target = f_PjSettingsList.GetItem(assignment->PjSettingId());
    }
    // A command that cannot be sent is the settings file's fault: refused
    // before the file or the device changes.
    const QString refusal = TSettingsTransfer::WriteRefusalText(f_PjSettingsList, target);
    // This stands before the save and the opening of the port, so a refused write leaves the file
    // and the device unchanged.
    if (!refusal.isEmpty()) {
        ShowErrorMessage(refusal);
        return kExit_Refused;
    }
    if (f_Options.HasSetting) {
        // As "変更" does: the assignment counts only once the file holds it.
        const int previous = assignment->PjSettingId();
        // The transfer is not given target itself: it works from the assignment list it received
        // in the constructor, so the choice has to be entered there. 0 stands for no setting.
        assignment->SetPjSettingId(target != nullptr ? target->PjSettingId() : 0);
        try {
            const QString note = f_RsPortSettingsList.Save(f_IniFileFullPath);
            if (!note.isEmpty()) {
                ShowWarning(note);
            }
        } catch (const EIniFileError& e) {
            // Puts back the old assignment, so that the list in memory agrees with the file that
            // was not written.
            assignment->SetPjSettingId(previous);
            ShowErrorMessage(kMsg_SaveFailed);
            CliPrintErr(e.Message());
            return kExit_Refused;
        }
    }
    // Stopped during the dialogue, the device must not stay in its mode.
    TStopSignals stop;
    QObject::connect(&stop, &TStopSignals::StopRequested, &stop,
                     [this](int a_Number) { DoProcess_StopRequested(a_Number); });
    stop.Install();
    if (!DoProcess_ComPortOpen()) {
        return kExit_DeviceFailed;
    }
    // The file may already hold the new assignment by now; the message speaks only of the device,
    // to which nothing has been sent.
    if (IsStopRequested()) {
        ShowErrorMessage(kWriteStoppedBeforeStart);
        return StopExitStatus();
    }
    if (const std::optional<int> status =
            FailedDialogueStatus(f_Transfer->DoProcess_WriteRsPortSettings())) {
        return *status;
    }
    if (!f_Options.Verify) {
        return kExit_Done;
    }
    // A signal may come after the write has finished. DoProcess_TransferEnded left the entry to
    // the verification that is now skipped, so it is made here, or the write would be missing from
    // the record.
    if (IsStopRequested()) {
        DoProcess_RecordUnverified(kVerifyStopped);
        ShowErrorMessage(kVerifyStopped);
        return StopExitStatus();
    }
    return DoProcess_Verify();
}

std::optional<int> TCliSession::FailedDialogueStatus(TSettingsTransfer::TResult a_Result) const {
    // Turns a transfer's result into an exit status, with no value for "go on". A stop gives the
    // signal's status, and whatever is neither done nor interrupted counts as a device failure.
    switch (a_Result) {
        case TSettingsTransfer::TResult::Done:
            return std::nullopt;
        case TSettingsTransfer::TResult::Interrupted:
            return StopExitStatus();
        default:
            return kExit_DeviceFailed;
    }
}

int TCliSession::DoProcess_Verify() {
    const int port = f_Options.RsPortNum;
    // DoProcess_Write has settled the assignment by now, so this is the setting that was sent;
    // null means the device's setting was cleared.
    const TPjSettings* written = AssignedSetting(port);
    // While this is set, ShowErrorMessage words a failure as an unconfirmed write, and
    // DoProcess_TransferEnded records it as one. It is cleared right after the read, because the
    // message about differences below must go out in its own words.
    f_Verifying = true;
    const TSettingsTransfer::TResult result = f_Transfer->DoProcess_ReadRsPortSettings();
    f_Verifying = false;
    // Nothing is recorded here: DoProcess_TransferEnded has dealt with a read-back that failed or
    // was stopped.
    if (const std::optional<int> status = FailedDialogueStatus(result)) {
        return *status;
    }
    const TPjSettings* read = f_PjSettings_ReadTemp.PjSettings().PjSettingId() != 0
                                  ? f_PjSettingsList_Read.Items(port - 1)
                                  : nullptr;
    // Both sides pass through the same conversion, so only what the device stores can differ, not
    // the name or the type.
    const TKeyValues expected = DeviceKeyValues(written);
    const TKeyValues got = DeviceKeyValues(read);
    QStringList differences;
    TWorkRecordEntry entry = f_Recorder.NewEntry(TWorkOperation::WriteVerify, f_EnvSettings.Model(),
                                                 f_Options.ComPort, port);
    SetRecordWrite(entry, written);
    entry.ComparedWith = written != nullptr ? entry.Setting : kChooserNoSetting;
    // The lists can differ in length: "no setting" has one pair, the id. If 1 pair is expected and
    // 12 came back, the ids are compared first, then positions 1 to 11 take their key from got and
    // an empty text as the wanted value. An empty value there counts as equal.
    for (qsizetype i = 0; i < std::max(expected.size(), got.size()); ++i) {
        const auto& pair = i < expected.size() ? expected[i] : got[i];
        const QString want = i < expected.size() ? expected[i].second : QString();
        const QString have = i < got.size() ? got[i].second : QString();
        if (want != have) {
            differences << QStringLiteral("  %1: 書き込み=%2 読み込み=%3")
                               .arg(pair.first, EscapeControls(want), EscapeControls(have));
            // The record gets only the keys; the values appear in the message.
            entry.Differences << pair.first;
        }
    }
    entry.Equal = differences.isEmpty();
    if (differences.isEmpty()) {
        // An empty failure text and no cancellation make this a success in the record.
        SetRecordOutcome(entry, {}, false);
        f_Recorder.Append(entry);
        ShowInformationMessage(written != nullptr ? kVerifyDone : kVerifyDoneNoSetting);
        return kExit_Done;
    }
    const QString failure =
        kVerifyFailed + QStringLiteral("\r\n") + differences.join(QStringLiteral("\r\n"));
    SetRecordOutcome(entry, failure, false);
    // The device took the write although the comparison failed, and the entry says both.
    entry.Committed = true;
    f_Recorder.Append(entry);
    ShowErrorMessage(failure);
    return kExit_DeviceFailed;
}

// ---------------------------------------------------------------- status

int TCliSession::DoProcess_Status() {
    const QString& model = f_EnvSettings.Model();
    QList<int> rows;
    for (const QString& row : StatusRowList(model)) {
        rows << row.toInt();
    }
    // Asked before the port is opened, as a model without a status view has nothing to request.
    if (rows.isEmpty()) {
        ShowRefusal(QStringLiteral("status: the model %1 has no status view").arg(model));
        return kExit_Refused;
    }
    // What the console can request on this model, in the order of its rows.
    Tmod_IF_ForHardware& link = f_Link;
    // For the common case of a request that brings a single answer.
    const auto one = [](const char* a_Ack, const char* a_Request) {
        return QList<std::pair<QString, QString>>{
            {QString::fromLatin1(a_Ack), QString::fromLatin1(a_Request)}};
    };
    // The lambdas hold link by reference and are called further down in this method, while it is
    // still valid. Each sits next to the request text that is shown if its answer fails to come.
    QList<TStatusRequest> requests{
        {[&] { return link.SendCmd_ForRun_RequestRunMode(false); }, one("=MOD", "@RUN ?MOD")},
        {[&] { return link.SendCmd_ForRun_RequestSysPowerStat(); }, one("=PWR", "@RUN ?PWR")},
        {[&] { return link.SendCmd_ForRun_RequestGpioOutputStat(); }, one("=GPO", "@RUN ?GPO:0")},
        {[&] { return link.SendCmd_ForRun_RequestPjPowerStat(); }, one("=PJP", "@RUN ?PJP:0")},
        {[&] { return link.SendCmd_ForRun_RequestHdmiOutputSelStat(1); },
         one("=HOP", "@RUN ?HOP:1")},
    };
    // This model is asked about a second HDMI output as well; the others are asked for the
    // picture-in-picture state instead.
    if (model == kModel_KTR_PV71A) {
        requests.append({[&] { return link.SendCmd_ForRun_RequestHdmiOutputSelStat(2); },
                         one("=HOP", "@RUN ?HOP:2")});
        // The console offers the audio output only on this model.
        requests.append({[&] { return link.SendCmd_ForRun_RequestAudioOutputStat(); },
                         one("=AOP", "@RUN ?AOP")});
    } else {
        // One request that brings three answers. All three are awaited, and a missing one is
        // reported under its own text, for instance "@RUN ?PDS:1".
        requests.append(
            {[&] { return link.SendCmd_ForRun_RequestPiPStat(1); },
             {{"=PIP", "@RUN ?PIP:1"}, {"=PDS", "@RUN ?PDS:1"}, {"=SSC", "@RUN ?SSC:1"}}});
    }
    requests.append(
        {[&] { return link.SendCmd_ForRun_RequestInputVolume(); }, one("=VLI", "@RUN ?VLI")});
    requests.append(
        {[&] { return link.SendCmd_ForRun_RequestMicVolume(); }, one("=VLM", "@RUN ?VLM")});

    if (!DoProcess_ComPortOpen()) {
        return kExit_DeviceFailed;
    }
    // One request at a time, each answer awaited, so that a table is never
    // printed with values the device did not send.
    for (const TStatusRequest& request : requests) {
        // What is left from earlier must not count as this request's answer. The two HDMI requests
        // show why: both are acknowledged with "=HOP", and a late first answer could pass for the
        // second.
        link.DoProcess_FlushRxBuff();
        const bool sent = request.Send();
        for (const auto& [ack, text] : request.Answers) {
            // A request that was not sent fails at once, without waiting for the timeout. One
            // missing answer ends the command before anything is printed.
            if (!sent || !link.WaitAck(ack)) {
                ShowErrorMessage(kStatusFailed.arg(text));
                return kExit_DeviceFailed;
            }
        }
    }

    QJsonArray jsonRows;
    QString text;
    // No group has this number, so the first row shown brings its heading along. A heading is
    // printed whenever the group changes, so the rows of a group have to follow one another.
    int group = -1;
    const QStringList headers = StatusGroupHeaders();
    for (int row : rows) {
        if (!IsStatusRowShown(row, false)) {
            continue;
        }
        const TStatusRowDef& def = StatusRowCatalogue().at(row);
        // The values are in the two status objects that the constructor handed to the link, filled
        // as the answers came in.
        const QString value = StatusRowText(row, f_HardwareStatus, f_CslBoxStatus);
        if (def.Group != group) {
            group = def.Group;
            text += headers.value(group) + u'\n';
        }
        text += QStringLiteral("  ") + def.Caption + u'\t' + EscapeControls(value) + u'\n';
        // The value is not escaped here, unlike in the text line above, because CliPrintJson does
        // that for the whole object.
        jsonRows.append(QJsonObject{{"row", row},
                                    {"group", headers.value(group)},
                                    {"item", def.Caption},
                                    {"value", value}});
    }
    if (f_Options.Json) {
        CliPrintJson(QJsonObject{{"model", model}, {"rows", jsonRows}});
    } else {
        CliPrintOut(text);
    }
    return kExit_Done;
}

// ---------------------------------------------------------------- send

int TCliSession::DoProcess_Send() {
    if (!DoProcess_ComPortOpen()) {
        return kExit_DeviceFailed;
    }
    // Switched on before sending, so that an answer arriving while SendCmd is still at work is
    // printed and counted.
    f_PrintFrames = true;
    if (!f_Link.SendCmd(f_Options.Text)) {
        f_PrintFrames = false;
        ShowErrorMessage(kSendFailed);
        return kExit_DeviceFailed;
    }
    // The whole time is waited even after a first answer, as more frames may follow. WriteLog
    // prints them as they come.
    WaitMSec(f_Options.WaitMSec);
    f_PrintFrames = false;
    // Only received frames are counted, so the echo of the command in the log does not pass for an
    // answer.
    if (f_FramesPrinted == 0) {
        ShowErrorMessage(kSendNoAnswer.arg(f_Options.WaitMSec));
        return kExit_DeviceFailed;
    }
    return kExit_Done;
}

// ---------------------------------------------------------------- probe

int TCliSession::DoProcess_Probe() {
    // A projector on the port, not the device: the link stays closed.
    TCliProbe probe(f_Options, f_IniFileFullPath, f_EnvSettings, f_PjSettingsList,
                    f_RsPortSettingsList, f_Recorder);
    // The probe opens the port through a link of its own, and its exit status is passed on
    // unchanged.
    return probe.Run();
}

// ---------------------------------------------------------------- record

const TPjSettings* TCliSession::AssignedSetting(int a_RsPortNum) const {
    // The port counts from 1. Callers read null as "no setting assigned".
    return f_PjSettingsList.GetItem(f_RsPortSettingsList.Items(a_RsPortNum - 1)->PjSettingId());
}

void TCliSession::DoProcess_TransferEnded(bool a_IsWrite, int a_RsPortNum,
                                          const QString& a_FailureText, bool a_Cancelled) {
    // Decides who makes the entry. With --verify, a completed write and a completed read-back both
    // return without one, since DoProcess_Verify writes it after comparing. A failed read-back is
    // recorded as unverified, and a failed write goes on to the general part below.
    const bool done = a_FailureText.isEmpty() && !a_Cancelled;
    // A write that verifies is one entry, made once the read-back is compared.
    if (a_IsWrite && f_Options.Verify && done) {
        return;
    }
    if (f_Verifying && done) {
        return;
    }
    if (f_Verifying) {
        // The write stands, unconfirmed: said so, as the message says it.
        DoProcess_RecordUnverified(UnverifiedText(a_FailureText));
        return;
    }
    TWorkOperation operation = a_IsWrite ? TWorkOperation::Write : TWorkOperation::Read;
    // Here the write itself failed or was stopped; the entry still names the operation the user
    // asked for.
    if (f_Options.Verify) {
        operation = TWorkOperation::WriteVerify;
    }
    TWorkRecordEntry entry =
        f_Recorder.NewEntry(operation, f_EnvSettings.Model(), f_Options.ComPort, a_RsPortNum);
    if (operation == TWorkOperation::Read) {
        const TPjSettings& collected = f_PjSettings_ReadTemp.PjSettings();
        // As in DoProcess_Read, id 0 means that the device holds no setting.
        const TPjSettings* read = collected.PjSettingId() != 0 ? &collected : nullptr;
        // The entry compares the read with the setting named for --compare, or else with the one
        // assigned to the port.
        const TPjSettings* library = f_Options.Compare
                                         ? f_PjSettingsList.GetItem(f_Options.CompareName)
                                         : AssignedSetting(a_RsPortNum);
        // After a failed or stopped read the collected data may be incomplete, so none of it goes
        // into the entry.
        if (done) {
            SetRecordRead(entry, read, library, f_PjSettingsList);
        }
    } else {
        SetRecordWrite(entry, AssignedSetting(a_RsPortNum));
    }
    SetRecordOutcome(entry, a_FailureText, a_Cancelled);
    f_Recorder.Append(entry);
}

int TCliSession::DoProcess_Record() {
    TWorkRecordFilter filter;
    if (f_Options.HasPlace) {
        // As the record spells it: the report's site line shows it so too.
        filter.Place = WorkRecordPlace(f_Options.Place);
    }
    // Place and date narrow the selection together; without a place option, the filter's place
    // keeps its initial value.
    filter.Since = f_Options.Since;
    const TWorkRecordRead read = ReadWorkRecord(f_Recorder.Folder(), filter);
    // Problems found while reading the record are told, and the entries that could be read are
    // still used.
    for (const QString& warning : read.Warnings) {
        ShowWarning(warning);
    }
    // Nothing matched: said, with the places there are, and no empty
    // export (a place typed another way would pass unnoticed).
    const bool none = read.Entries.isEmpty();
    if (none) {
        ShowErrorMessage(WorkRecordNoMatchText(IndexWorkRecord(f_Recorder.Folder()).Places()));
    }
    // With no match, a script still gets valid JSON with an empty list; the exit status tells it
    // apart from a result.
    if (f_Options.Json) {
        QJsonArray entries;
        for (const TWorkRecordEntry& entry : read.Entries) {
            // Each entry is turned into its record line and parsed again, so the JSON has the same
            // keys as the record itself and there is no second list of them to maintain.
            entries.append(QJsonDocument::fromJson(WorkRecordLine(entry)).object());
        }
        CliPrintJson(QJsonObject{{"entries", entries}});
        return none ? kExit_NoMatch : kExit_Done;
    }
    if (none) {
        return kExit_NoMatch;
    }
    // A CSV name decides for CSV; without one, the PDF name is used.
    const bool csv = !f_Options.CsvFile.isEmpty();
    const QString path = csv ? f_Options.CsvFile : f_Options.PdfFile;
    // The whole export is built in memory first, so an exception while building it leaves an
    // existing file as it was.
    QByteArray bytes;
    if (csv) {
        bytes = WorkRecordCsv(read.Entries);
    } else {
        // Only a warning: the report is still made, and the user knows why its text may be
        // missing.
        if (WorkReportFontFamily().isEmpty()) {
            ShowWarning(
                QStringLiteral("no Japanese font found (IPAGothic, Noto Sans CJK JP, Yu Gothic, "
                               "Meiryo or MS Gothic; on Debian: fonts-ipafont-gothic); the "
                               "report's Japanese text may not show"));
        }
        TWorkReportInfo info;
        info.Site = WorkReportSite(read.Entries, filter.Place);
        info.Version = QStringLiteral(PJCONFIG_FILE_VERSION);
        info.Made = QDateTime::currentDateTime();
        bytes = WorkReportPdf(read.Entries, info);
    }
    // As the settings file is saved: over a regular file only, in one piece.
    const QString reason = ReplaceRegularFile(path, bytes, TIfMissing::Create);
    // An empty reason means the file is in place.
    if (!reason.isEmpty()) {
        ShowRefusal(QStringLiteral("record: %1 could not be written: %2")
                        .arg(DisplayFilePath(path), reason));
        return kExit_Refused;
    }
    return kExit_Done;
}
