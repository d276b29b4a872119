#pragma once

#include "cli_Options.h"
#include "dm_IF_Pj.h"
#include "wf_PjProbe.h"
#include "wf_WorkRecorder.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class TEnvSettings;
class TPjSettingsList;
class TRsPortSettingsList;

// pjconfig-cli probe: which settings of the library a projector on the port
// answers to. One tab-separated line per setting, in the library's order, as
// soon as it is known (or one JSON object at the end); with --assign the one
// match is assigned to an RS port and saved, as the window's "割り当て" does.
class TCliProbe : private TPjProbeHost {
  public:
    TCliProbe(const TCliOptions& a_Options, const QString& a_IniFileFullPath,
              const TEnvSettings& a_EnvSettings, const TPjSettingsList& a_PjSettingsList,
              TRsPortSettingsList& a_RsPortSettingsList, const TWorkRecorder& a_Recorder);

    // The exit status: 0 a setting matched, 1 none did (or the port failed),
    // 2 refused (an unknown setting, an RS port the model lacks, an
    // assignment that is not one setting or cannot be saved), 128 + the
    // signal's number when SIGINT, SIGTERM or SIGHUP ended the run.
    int Run();

  private:
    void DoProcess_ShowProbeProgress(int a_SendsDone, int a_SendCount, int a_Row) override;
    void DoProcess_ShowProbeRow(int a_Row, const TPjProbeRow& a_Result) override;

    // Prints the rows that are known, from the next unprinted one on, while
    // there is no gap.
    void DoProcess_PrintReadyRows();
    // a_Error: why the probe could not run, empty when it ran.
    void DoProcess_PrintJson(const QString& a_Error = {});
    // --assign: the status, and a line of what was done.
    int DoProcess_Assign(QString& a_Note);
    // The work record's entry of a run that reached the port; a_Outcome
    // instead of the run's own (an interruption).
    void DoProcess_Record(TPjProbe::TResult a_Result, const QString& a_Outcome = {});

    const TCliOptions& f_Options;
    QString f_IniFileFullPath;
    const TEnvSettings& f_EnvSettings;
    const TPjSettingsList& f_PjSettingsList;
    TRsPortSettingsList& f_RsPortSettingsList;
    const TWorkRecorder& f_Recorder;
    Tmod_IF_Pj f_Link;
    TPjProbe f_Probe;
    QList<bool> f_Known;
    qsizetype f_Printed = 0;
    QJsonObject f_Assigned;
};
