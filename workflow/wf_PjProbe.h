#pragma once

// Which setting of the library a projector on the PC's serial port speaks,
// and how fast it answers: each setting's status request goes out with that
// setting's serial parameters, and the answer is compared with its two
// status notifications ("**" matching any byte, as in the command editor).
// Only status requests are sent, never a power command, and nothing is
// stored: taking a result is the caller's business. Runs on the GUI thread;
// every wait runs the event loop, and Cancel() ends the wait at once.

#include "CL_CmdStr.h"
#include "CL_cls_PjSettings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QEventLoop;
class Tmod_IF_Pj;

// The longest wait for one answer, whatever a setting's time-out says: a
// library of sixteen silent settings is gone through in under a minute.
constexpr int kProbeWaitCapMSec = 3000;
// An answer that can no longer become a notification is collected until the
// line has been quiet this long, so that all of it shows.
constexpr int kProbeQuietMSec = 100;
// Bytes of one answer kept for showing.
constexpr int kProbeMaxAnswerBytes = 256;
// Before the next send the line must have been quiet this long; what comes
// until then is the late answer of the send before, never the next one's.
// The end of a wait counts: after half a second of it without a byte the
// next send goes out at once.
constexpr int kProbeQuietBeforeSendMSec = 500;
// A line that never gets quiet is listened to at most this long after a wait.
constexpr int kProbeLateListenCapMSec = 3000;

// The wait for a setting's answer: its time-out, at most kProbeWaitCapMSec.
int ProbeWaitMSec(int a_CmdReceiveTimeoutSec);
// The time-out to suggest after an answer that took a_AnswerMSec: twice that
// plus half a second, rounded up to whole seconds; never below the stored
// a_StoredSec, never above 99.
int SuggestedReceiveTimeout(int a_StoredSec, int a_AnswerMSec);
// Both rules as the user reads them.
extern const QString kProbeRuleText;

enum class TPjProbeOutcome {
    NotProbed,   // not (yet) sent
    Cancelled,   // the run was cancelled before its answer was in
    NoRequest,   // no status request: skipped
    BadCommand,  // a command that is no hex text (a hand-edited file): skipped
    MatchStandby,
    MatchRunning,
    Mismatch,
    NoAnswer,
    // One of its notifications came, but after its wait: its time-out is
    // too short (SuggestedTimeout says by how much).
    LateAnswer,
};

// "一致（待機中）", "応答なし", ...; empty for NotProbed.
QString ProbeOutcomeText(TPjProbeOutcome a_Outcome);

// One setting of a run: what was sent, and what came of it.
struct TPjProbeRow {
    // The setting as it was when the run began.
    int PjSettingId = 0;
    QString PjSettingName;
    bool IsPreset = false;
    TMyComPortSettings ComPortSettings;
    int CmdReceiveTimeout = 10;  // seconds
    int WaitMSec = 0;
    QByteArray Request;  // as it goes out ("**" as an asterisk)
    TCmdPattern Standby;
    TCmdPattern Running;
    // The row whose send this one shares (same parameters and request); its
    // own index when it sends; -1 when skipped.
    int SendRow = -1;

    TPjProbeOutcome Outcome = TPjProbeOutcome::NotProbed;
    // What came within this row's wait, at most kProbeMaxAnswerBytes.
    QByteArray Answer;
    bool AnswerCut = false;  // more came than is kept
    // From the last byte sent to the last byte of the answer; -1 without one.
    int AnswerMSec = -1;
    // A match's or a late answer's suggestion (SuggestedReceiveTimeout); 0
    // otherwise.
    int SuggestedTimeout = 0;

    bool IsMatch() const {
        return Outcome == TPjProbeOutcome::MatchStandby || Outcome == TPjProbeOutcome::MatchRunning;
    }
};

// The rows for a_Settings in their order: skipped ones marked, each other
// one pointed at the first row with the same serial parameters and request.
QList<TPjProbeRow> PlanProbe(const QList<const TPjSettings*>& a_Settings);

// An answer against a setting's notifications.
TPjProbeOutcome ClassifyProbeAnswer(const QByteArray& a_Answer, const TCmdPattern& a_Standby,
                                    const TCmdPattern& a_Running);

enum class TProbeAnswerState {
    Waiting,   // nothing yet, or the start of a notification: wait on
    Complete,  // a notification, and the start of no longer one: done
    Settling,  // nothing it can still become, or a notification that may
               // grow into another: done once the line is quiet
};
// Where an answer stands against the notifications of the rows that share a
// send; a_Cut: more came than is kept.
TProbeAnswerState ProbeAnswerState(const QByteArray& a_Answer, bool a_Cut,
                                   const QList<TCmdPattern>& a_Notifications);

// Taking a match for a setting: its time-out raised to the suggestion where
// that is higher. Presets are read-only and keep theirs.
enum class TProbeTimeoutTake { Unchanged, Raised, PresetKept };
TProbeTimeoutTake TakeSuggestedTimeout(TPjSettings& a_Setting, const TPjProbeRow& a_Row);
// What taking a_Row does to the time-out, in one sentence.
QString ProbeTakeNote(const TPjProbeRow& a_Row);

// What the probe needs from the window or the command line running it.
class TPjProbeHost {
  public:
    virtual ~TPjProbeHost() = default;
    // a_Row is about to be sent; a_SendsDone of a_SendCount sends are over.
    // After the last send a_Row is -1.
    virtual void DoProcess_ShowProbeProgress(int a_SendsDone, int a_SendCount, int a_Row) = 0;
    // a_Row has its outcome.
    virtual void DoProcess_ShowProbeRow(int a_Row, const TPjProbeRow& a_Result) = 0;
};

class TPjProbe {
  public:
    enum class TResult {
        Done,
        Failed,     // the port would not open or went away: FailureText()
        Cancelled,  // Cancel(): the port is closed, the rest not sent
        Busy,       // a run was going on: nothing was done
    };

    TPjProbe(Tmod_IF_Pj& a_Link, TPjProbeHost& a_Host);
    ~TPjProbe();

    // Sends each setting's request in turn over a_ComPort, a port of its own
    // opened per send with the setting's parameters, and closed at the end.
    TResult DoProcess_Probe(const QString& a_ComPort, const QList<const TPjSettings*>& a_Settings);
    // Ends a run at once: the port is closed, nothing more goes out.
    void Cancel();
    bool IsRunning() const { return f_Running; }

    const QList<TPjProbeRow>& Rows() const { return f_Rows; }
    QList<int> MatchedRows() const;
    const QString& FailureText() const { return f_FailureText; }

  private:
    // One request and its answer for a_Row and the rows sharing its send,
    // then the line listened to until it is quiet (what comes then is late);
    // a_NextRow is the send that follows (-1: none). False when the port
    // failed.
    bool DoProcess_Send(const QString& a_ComPort, int a_Row, int a_NextRow);
    // Until the line has been quiet for a_FirstMSec, then for
    // kProbeQuietBeforeSendMSec after each byte.
    void DoProcess_ListenUntilQuiet(int a_FirstMSec);
    void DoProcess_Received(const QByteArray& a_Bytes);
    // The outcomes of a_Row's send from what came in time and late.
    void DoProcess_Judge(int a_Row);
    // Logs and shows the outcomes of the rows of a_Row's send.
    void DoProcess_Classify(int a_Row);
    // A match that may be the late answer of the send before (a_PrevRow got
    // no whole answer, and the bytes are one of its notifications too) is
    // sent again: a projector answers a request once.
    // Unconfirmed, its bytes go to the rows of a_PrevRow as a late answer.
    // False when the port failed.
    bool DoProcess_Confirm(const QString& a_ComPort, int a_Row, int a_NextRow, int a_PrevRow,
                           qint64 a_PrevSentAtNSec);
    // a_Bytes, heard a_LateMSec after a_PrevRow's send, shown on the rows of
    // that send it is a notification of, as their late answer.
    void DoProcess_CreditLate(int a_PrevRow, const QByteArray& a_Bytes, int a_LateMSec);
    // The send of a_Row could take an answer to the send of a_PrevRow for
    // its own match: a notification of each fits the same bytes.
    bool CouldTakeAnswerOf(int a_Row, int a_PrevRow) const;
    // From the send of the row a_PrevSentAtNSec was, to the last byte of the
    // answer of the send in flight.
    int AnswerLateMSec(qint64 a_PrevSentAtNSec) const;
    bool IsGroupMatched() const;
    // a_Answer is a notification of a row of a_SendRow's send.
    bool IsAnswerOfRow(int a_SendRow, const QByteArray& a_Answer) const;
    void QuitWait();

    Tmod_IF_Pj& f_Link;
    TPjProbeHost& f_Host;
    QList<TPjProbeRow> f_Rows;
    bool f_Running = false;
    bool f_Cancelled = false;
    QString f_FailureText;

    // The send in flight.
    QList<int> f_Group;
    QList<TCmdPattern> f_Notifications;
    QByteArray f_Answer;
    int f_AnswerLastMSec = -1;
    bool f_AnswerCut = false;
    bool f_AnswerComplete = false;
    QElapsedTimer f_SentClock;
    QElapsedTimer f_RunClock;
    qint64 f_SentAtNSec = 0;  // of the send in flight, on f_RunClock
    // When the port of the send in flight last heard a byte, or the send
    // when it has heard none, on f_RunClock.
    qint64 f_HeardAtNSec = 0;
    // Bytes after the wait of the send in flight, and when the last came.
    QByteArray f_Late;
    int f_LateMSec = -1;
    bool f_ListeningLate = false;
    QEventLoop* f_Wait = nullptr;
    QObject f_Context;  // owns the connections of a run
    QTimer f_QuietTimer;
};
