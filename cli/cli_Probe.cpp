/*
 * Runs the probe command: picks the settings to try, lets TPjProbe send them over its own link,
 * and reports what answered. TPjProbe calls back through the host methods as rows finish, and text
 * rows go out in library order while the run goes on; JSON is built once at the end from the
 * probe's rows. Run puts the steps in order: checks that can refuse, then the probe, then the
 * assignment, then the work record and the JSON, because the last two read f_Assigned, which only
 * a completed assignment fills. Results go to standard output, messages to standard error.
 */
#include "cli_Probe.h"
#include "CL_TextEscape.h"

#include "CL_cls_PjSettings.h"
#include "IniFile.h"
#include "StopSignals.h"
#include "cli_Output.h"
#include "cls_EnvSettings.h"
#include "cls_RsPortSettings.h"
#include "wf_MainView.h"
#include "wf_Messages.h"
#include "wf_SettingIds.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

// Run returns these, or 128 plus a signal number; DoProcess_Assign returns them too, and its value
// replaces the one found by the probe.
constexpr int kExit_Matched = 0;
constexpr int kExit_NoMatch = 1;
constexpr int kExit_Refused = 2;

// For scripts reading the JSON: the same in every language.
QString OutcomeKey(TPjProbeOutcome a_Outcome) {
    // There is no default, so a new outcome needs its own case here; until it has one, the JSON
    // would carry an empty result.
    switch (a_Outcome) {
        case TPjProbeOutcome::NotProbed:
            return QStringLiteral("not-probed");
        case TPjProbeOutcome::Cancelled:
            return QStringLiteral("cancelled");
        case TPjProbeOutcome::NoRequest:
        case TPjProbeOutcome::BadCommand:
            return QStringLiteral("skipped");
        case TPjProbeOutcome::MatchStandby:
            return QStringLiteral("standby");
        case TPjProbeOutcome::MatchRunning:
            return QStringLiteral("running");
        case TPjProbeOutcome::Mismatch:
            return QStringLiteral("mismatch");
        case TPjProbeOutcome::NoAnswer:
            return QStringLiteral("silent");
        case TPjProbeOutcome::LateAnswer:
            return QStringLiteral("late");
    }
    return {};
}

QString AnswerHex(const TPjProbeRow& a_Row) {
    // An empty prefix leaves only the bytes of the log format, and the trim takes off the blanks
    // around them. A row marked AnswerCut gets " ..." so that a shortened answer does not pass for
    // a whole one.
    QString hex = HexLogLine(QString(), a_Row.Answer).trimmed();
    if (a_Row.AnswerCut) {
        hex += QStringLiteral(" ...");
    }
    return hex;
}

void Refuse(const QString& a_Text) {
    CliPrintErr(QStringLiteral("pjconfig-cli: ") + a_Text);
}

}  // namespace

// Options, settings lists and recorder are kept as references, so the caller's objects must
// outlive this one; only the path is copied. f_Probe is given f_Link and this host, and f_Link is
// declared before it so that it is built first and destroyed last.
TCliProbe::TCliProbe(const TCliOptions& a_Options, const QString& a_IniFileFullPath,
                     const TEnvSettings& a_EnvSettings, const TPjSettingsList& a_PjSettingsList,
                     TRsPortSettingsList& a_RsPortSettingsList, const TWorkRecorder& a_Recorder)
    : f_Options(a_Options),
      f_IniFileFullPath(a_IniFileFullPath),
      f_EnvSettings(a_EnvSettings),
      f_PjSettingsList(a_PjSettingsList),
      f_RsPortSettingsList(a_RsPortSettingsList),
      f_Recorder(a_Recorder),
      f_Probe(f_Link, *this) {
    // Log lines go to standard error, so --verbose does not mix them into the rows or the JSON a
    // script reads.
    f_Link.SetLogWriter([this](const QString& a_Text) {
        if (f_Options.Verbose) {
            CliPrintErr(FormatLogLine(QDateTime::currentDateTime(), a_Text));
        }
    });
}

int TCliProbe::Run() {
    QList<const TPjSettings*> settings;
    // All names are checked before the port is used: one unknown name refuses the whole run, so a
    // typing error cannot silently shorten the list.
    for (const QString& name : f_Options.ProbeSettings) {
        if (f_PjSettingsList.GetItem(name) == nullptr) {
            Refuse(QStringLiteral("unknown setting \"%1\" (pjconfig-cli list shows them)")
                       .arg(EscapeControls(name)));
            return kExit_Refused;
        }
    }
    // In the library's order, whatever the order of the options.
    for (int i = 0; i < f_PjSettingsList.Count(); ++i) {
        const TPjSettings* setting = f_PjSettingsList.Items(i);
        // No --setting at all means the whole library. Since the loop walks the library and not
        // the options, a name given twice is still probed once.
        if (f_Options.ProbeSettings.isEmpty() ||
            f_Options.ProbeSettings.contains(setting->PjSettingName())) {
            settings << setting;
        }
    }
    const QStringList rsPorts = ModelPresentation(f_EnvSettings.Model()).RsPorts;
    // AssignRsPortNum is 0 without --assign and so passes. On a model with two RS ports, 2 passes
    // and 3 is refused here, before minutes of probing could end in an assignment that has nowhere
    // to go.
    if (f_Options.AssignRsPortNum > rsPorts.size()) {
        Refuse(QStringLiteral("the model %1 has no RS port %2")
                   .arg(f_EnvSettings.Model())
                   .arg(f_Options.AssignRsPortNum));
        return kExit_Refused;
    }

    // One flag for each chosen setting, at the same index as its probe row. It has to be sized
    // before the probe starts, because the row callback checks its index against this size.
    f_Known.fill(false, settings.size());
    // The first SIGINT, SIGTERM or SIGHUP ends the run as "中止" does, and
    // what it found is kept.
    int stopNumber = 0;
    TStopSignals stop;
    QObject::connect(&stop, &TStopSignals::StopRequested, &stop, [&](int a_Number) {
        // The first signal decides the exit status. A later one only asks for the cancel again.
        stopNumber = stopNumber != 0 ? stopNumber : a_Number;
        f_Probe.Cancel();
    });
    stop.Install();
    const TPjProbe::TResult result = f_Probe.DoProcess_Probe(f_Options.ComPort, settings);
    // A run that failed by itself is reported as a failure even if a signal came as well, so the
    // reason for the failure is not hidden behind the interruption.
    const bool stopped = stopNumber != 0 && result != TPjProbe::TResult::Failed;
    if (stopped) {
        DoProcess_Record(result, ProbeInterruptedOutcome(f_Probe));
        // Nothing is assigned after a stop: the user did not see the run end.
        CliPrintErr(ProbeInterruptedOutcome(f_Probe));
        if (f_Options.Json) {
            DoProcess_PrintJson(ProbeInterruptedOutcome(f_Probe));
        }
        // The shell's convention for a run ended by a signal: SIGINT is 2 and gives 130, SIGTERM
        // is 15 and gives 143.
        return 128 + stopNumber;
    }
    if (result == TPjProbe::TResult::Failed) {
        DoProcess_Record(result);
        CliPrintErr(f_Probe.FailureText());
        if (f_Options.Json) {
            // A script reading the JSON learns of the failure too.
            DoProcess_PrintJson(f_Probe.FailureText());
        }
        return kExit_NoMatch;
    }
    int status = f_Probe.MatchedRows().isEmpty() ? kExit_NoMatch : kExit_Matched;
    // Said only for a run that went through to its end; without that, the lack of a match proves
    // nothing.
    if (result == TPjProbe::TResult::Done && status == kExit_NoMatch) {
        // A dead end says where to look next.
        CliPrintErr(kMsg_ProbeNoMatch);
    }
    QString note;
    if (f_Options.AssignRsPortNum > 0) {
        // This comes before the record and the JSON, which both look at f_Assigned. The status
        // found by the probe is dropped: a match that cannot be assigned ends with 2, not 0.
        status = DoProcess_Assign(note);
    }
    DoProcess_Record(result);
    if (f_Options.Json) {
        DoProcess_PrintJson();
    }
    if (!note.isEmpty()) {
        CliPrintErr(note);
    }
    return status;
}

void TCliProbe::DoProcess_Record(TPjProbe::TResult a_Result, const QString& a_Outcome) {
    // A run that did not reach the port tried no projector, so it leaves no entry in the work
    // record.
    if (!ProbeReachedPort(f_Probe, a_Result)) {
        return;
    }
    // Against a port only when its match was assigned there.
    TWorkRecordEntry entry =
        f_Recorder.NewEntry(TWorkOperation::Probe, f_EnvSettings.Model(), f_Options.ComPort,
                            f_Assigned.isEmpty() ? 0 : f_Options.AssignRsPortNum);
    SetProbeRecord(entry, f_Probe, a_Result, f_PjSettingsList);
    // Set after SetProbeRecord, so that the text of an interruption takes the place of the run's
    // own outcome.
    if (!a_Outcome.isEmpty()) {
        entry.Outcome = a_Outcome;
    }
    f_Recorder.Append(entry);
}

// The host interface requires this method, but here the finished rows themselves show how far the
// run has come.
void TCliProbe::DoProcess_ShowProbeProgress(int, int, int) {}

void TCliProbe::DoProcess_ShowProbeRow(int a_Row, const TPjProbeRow&) {
    // The flag is set in JSON mode too, though only the text output reads it.
    if (a_Row >= 0 && a_Row < f_Known.size()) {
        f_Known[a_Row] = true;
    }
    if (!f_Options.Json) {
        DoProcess_PrintReadyRows();
    }
}

void TCliProbe::DoProcess_PrintReadyRows() {
    const QList<TPjProbeRow>& rows = f_Probe.Rows();
    QString text;
    // f_Printed stays at the first gap between calls. If rows 0 and 2 are known, row 0 is printed
    // and the loop stops at 1; once row 1 arrives, rows 1 and 2 go out together.
    for (; f_Printed < f_Known.size() && f_Known[f_Printed]; ++f_Printed) {
        const TPjProbeRow& row = rows[f_Printed];
        // Escaped, a tab in a name cannot make a column of its own.
        text += EscapeControls(row.PjSettingName) + u'\t' + ProbeOutcomeText(row.Outcome) + u'\t' +
                (row.AnswerMSec >= 0 ? QString::number(row.AnswerMSec) : QString()) + u'\t' +
                AnswerHex(row) + u'\n';
    }
    // CliPrintOut ends every text with a line break, so an empty text would come out as a blank
    // line.
    if (!text.isEmpty()) {
        CliPrintOut(text);
    }
}

void TCliProbe::DoProcess_PrintJson(const QString& a_Error) {
    QJsonArray settings;
    QJsonArray matched;
    const QList<TPjProbeRow>& rows = f_Probe.Rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TPjProbeRow& row = rows[i];
        // A time that was not measured (AnswerMSec below 0) and a missing suggestion (0 or less)
        // become null. The keys stay in place, and a script need not tell a real 0 ms from no
        // answer.
        QJsonObject object{
            {"name", row.PjSettingName},
            {"id", row.PjSettingId},
            {"result", OutcomeKey(row.Outcome)},
            {"text", ProbeOutcomeText(row.Outcome)},
            {"ms", row.AnswerMSec >= 0 ? QJsonValue(row.AnswerMSec) : QJsonValue()},
            {"answer", AnswerHex(row)},
            {"wait_ms", row.WaitMSec},
            {"timeout", row.CmdReceiveTimeout},
            {"suggested_timeout",
             row.SuggestedTimeout > 0 ? QJsonValue(row.SuggestedTimeout) : QJsonValue()},
        };
        // A row whose request went out as part of another row's send names that row. A row sent
        // for itself, or with no send at all (below 0), has no such key.
        if (row.SendRow >= 0 && row.SendRow != i) {
            object.insert("sent_with", rows[row.SendRow].PjSettingName);
        }
        settings.append(object);
        if (row.IsMatch()) {
            matched.append(row.PjSettingName);
        }
    }
    QJsonObject out{{"port", f_Options.ComPort}, {"settings", settings}, {"matched", matched}};
    if (!f_Assigned.isEmpty()) {
        out.insert("assigned", f_Assigned);
    }
    if (!a_Error.isEmpty()) {
        out.insert("error", QString(a_Error).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    CliPrintJson(out);
}

int TCliProbe::DoProcess_Assign(QString& a_Note) {
    const QList<TPjProbeRow>& rows = f_Probe.Rows();
    const QList<int> matched = f_Probe.MatchedRows();
    // No match is an ordinary result and not a refusal: the note goes back to Run, which prints it
    // after the record and the JSON.
    if (matched.isEmpty()) {
        a_Note = QStringLiteral("一致する設定がないため、割り当てていません。");
        return kExit_NoMatch;
    }
    // The projector's answer cannot decide between several matches, so nothing is loaded or saved
    // and the user has to narrow the choice.
    if (matched.size() > 1) {
        QStringList names;
        for (const int row : matched) {
            names << EscapeControls(rows[row].PjSettingName);
        }
        Refuse(QStringLiteral("probe: several settings match (%1); name the one to assign "
                              "with --setting")
                   .arg(names.join(QStringLiteral(", "))));
        return kExit_Refused;
    }
    const TPjProbeRow& row = rows[matched.first()];
    const int port = f_Options.AssignRsPortNum;
    try {
        // The file may have changed during the probe: change what it holds now.
        TPjSettingsList list;
        list.Load(f_IniFileFullPath);
        TPjSettings* setting = list.GetItem(row.PjSettingName);
        // Name and id must both agree. An entry deleted and added again under the same name could
        // have another id, and the assignment stores the id.
        if (setting == nullptr || setting->PjSettingId() != row.PjSettingId) {
            Refuse(QStringLiteral("probe: \"%1\" changed in the settings file during the probe; "
                                  "nothing was assigned")
                       .arg(EscapeControls(row.PjSettingName)));
            return kExit_Refused;
        }
        // The assignment keeps only the id: it must name this setting alone.
        const QString idProblem = PjSettingIdProblem(list, *setting);
        if (!idProblem.isEmpty()) {
            CliPrintErr(idProblem);
            return kExit_Refused;
        }
        QString timeoutNote;
        switch (TakeSuggestedTimeout(*setting, row)) {
            case TProbeTimeoutTake::Raised: {
                // The library goes first: if this save throws, the outer handler is reached before
                // the assignment has changed in memory.
                const QString saveNote = list.Save(f_IniFileFullPath);
                if (!saveNote.isEmpty()) {
                    CliPrintErr(QStringLiteral("pjconfig-cli: warning: ") + saveNote);
                }
                timeoutNote =
                    QStringLiteral("コマンド受信タイムアウトを %1 秒から %2 秒にしました。")
                        .arg(row.CmdReceiveTimeout)
                        .arg(row.SuggestedTimeout);
                break;
            }
            // In both cases the library is not saved, and the text comes from the row alone.
            case TProbeTimeoutTake::PresetKept:
            case TProbeTimeoutTake::Unchanged:
                timeoutNote = ProbeTakeNote(row);
                break;
        }
        // Ports count from 1 and the list from 0. Run has made sure that the port is above 0 and
        // not beyond the model's ports.
        TRsPortSettings* assignment = f_RsPortSettingsList.Items(port - 1);
        const int previous = assignment->PjSettingId();
        assignment->SetPjSettingId(row.PjSettingId);
        try {
            const QString saveNote = f_RsPortSettingsList.Save(f_IniFileFullPath);
            if (!saveNote.isEmpty()) {
                CliPrintErr(QStringLiteral("pjconfig-cli: warning: ") + saveNote);
            }
        } catch (const EIniFileError&) {
            // The list in memory must not claim an assignment that the file did not take. The
            // exception then goes on to the outer handler, which prints the messages.
            assignment->SetPjSettingId(previous);
            throw;
        }
        const QString rsPort = ModelPresentation(f_EnvSettings.Model()).RsPorts.value(port - 1);
        a_Note = QStringLiteral("「%1」を %2 に割り当てました。").arg(row.PjSettingName, rsPort) +
                 timeoutNote;
        // Filled only after the saves went through, because a non-empty f_Assigned is what the
        // record and the JSON take as proof. The timeout is read from the reloaded setting, so a
        // raised value shows as raised.
        f_Assigned = QJsonObject{{"rsport", port},
                                 {"name", row.PjSettingName},
                                 {"timeout", setting->CmdSettings().CmdReceiveTimeout()}};
    } catch (const EIniFileError& e) {
        CliPrintErr(kMsg_SaveFailed);
        CliPrintErr(e.Message());
        return kExit_Refused;
    }
    return kExit_Matched;
}
