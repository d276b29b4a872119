/*
 * Plays the device at the end of a byte stream: incoming bytes are cut into frames, each frame
 * goes by its address to one of three handlers, and answers leave through a timed output queue.
 * Run values and port settings are held in memory, and f_RunMode decides whether a port command
 * works on the committed or the pending copy. The fault settings can drop requests or delay, split
 * and alter answers. Output is emitted from a timer, so BytesToPc never fires from within
 * ReceiveBytes.
 */
#include "DeviceSimulator.h"

#include <QTimer>

#include <algorithm>

namespace {

const QString c_RunAddr = QStringLiteral("@RUN");
const QString c_PjcAddr = QStringLiteral("@PJC:");
const QString c_CslAddr = QStringLiteral("@CSL");
const QString c_ModeRun = QStringLiteral("RUN");
const QString c_ModePjc = QStringLiteral("PJC");
const QStringList c_CmdOps = {QStringLiteral("PON"), QStringLiteral("POF"), QStringLiteral("PRQ"),
                              QStringLiteral("PNT:0"), QStringLiteral("PNT:1")};

// Includes VORX-7QQ, which IsOneOutputModel() in the environment settings does not, so one
// function cannot stand in for the other.
bool IsOneProjectorModel(const QString& a_Model) {
    return a_Model == QLatin1String("KTR-PV72B") || a_Model == QLatin1String("KTR-PV72C") ||
           a_Model == QLatin1String("VORX-7QQ");
}

}  // namespace

TDeviceSimulator::TDeviceSimulator(QObject* a_Parent)
    : TSimFarEnd(a_Parent), f_OutTimer(new QTimer(this)) {
    // The keys also tell which operations can be queried: a query for a key that is not in the map
    // gets no answer, except MOD, which is answered from f_RunMode.
    f_RunValues = {
        {QStringLiteral("PWR"), QStringLiteral("1")},
        {QStringLiteral("GPO:0"), QStringLiteral("000N0N")},
        {QStringLiteral("PJP:0"), QStringLiteral("00")},
        {QStringLiteral("HOP:1"), QStringLiteral("10")},
        {QStringLiteral("HOP:2"), QStringLiteral("20")},
        {QStringLiteral("PIP:1"), QStringLiteral("00")},
        {QStringLiteral("PIP:2"), QStringLiteral("00")},
        {QStringLiteral("PDS:1"), QStringLiteral("2519201080")},
        {QStringLiteral("PDS:2"), QStringLiteral("2519201080")},
        {QStringLiteral("SSC:1"), QStringLiteral("0N0")},
        {QStringLiteral("SSC:2"), QStringLiteral("0N0")},
        {QStringLiteral("AOP"), QStringLiteral("1")},
        {QStringLiteral("VLI"), QStringLiteral("0500500500500500")},
        {QStringLiteral("VLM"), QStringLiteral("0500")},
    };
    for (TPortStore& l_Store : f_Stored) {
        l_Store.Com = QStringLiteral("00");
        for (const QString& l_Op : c_CmdOps) {
            l_Store.Cmds.insert(l_Op, QStringLiteral("00"));
        }
    }
    f_Pending[0] = f_Stored[0];
    f_Pending[1] = f_Stored[1];

    // Has to run before the first Queue(), which takes its due times from this clock.
    f_Clock.start();
    f_OutTimer->setSingleShot(true);
    // A coarse timer, Qt's default, may be off by about 5 percent, which would blur the configured
    // delays and gaps.
    f_OutTimer->setTimerType(Qt::PreciseTimer);
    connect(f_OutTimer, &QTimer::timeout, this, &TDeviceSimulator::DoProcess_Flush);
}

TDeviceSimulator::~TDeviceSimulator() = default;

void TDeviceSimulator::ReceiveBytes(const QByteArray& a_Bytes) {
    // Recorded before any parsing, so stray bytes, broken frames and bytes that arrive after a
    // hang-up are in the raw log too.
    f_ReceivedRaw += a_Bytes;
    f_RxBuff += a_Bytes;
    // The flag is tested again on each pass because handling a frame can hang up. As an example of
    // the parsing, "xx ESC A ESC B CR" loses "xx" and then the unfinished "ESC A", and only "B" is
    // handled.
    while (!f_HungUp) {
        const qsizetype l_Esc = f_RxBuff.indexOf(Esc);
        if (l_Esc < 0) {
            f_RxBuff.clear();
            return;
        }
        f_RxBuff.remove(0, l_Esc);
        const qsizetype l_Cr = f_RxBuff.indexOf(Cr, 1);
        const qsizetype l_NextEsc = f_RxBuff.indexOf(Esc, 1);
        // A new ESC before the CR means the earlier frame was broken off.
        if (l_NextEsc >= 0 && (l_Cr < 0 || l_NextEsc < l_Cr)) {
            f_RxBuff.remove(0, l_NextEsc);
            continue;
        }
        // The frame is still incomplete: it stays in the buffer, starting at its ESC, until a
        // later call brings the rest.
        if (l_Cr < 0) {
            return;
        }
        const QByteArray l_Content = f_RxBuff.mid(1, l_Cr - 1);
        // Taken out before it is handled, since handling emits signals: a slot that fed in more
        // bytes would otherwise find the same frame again.
        f_RxBuff.remove(0, l_Cr + 1);
        if (!l_Content.isEmpty()) {
            DoProcess_Frame(QString::fromLatin1(l_Content));
        }
    }
    f_RxBuff.clear();
}

void TDeviceSimulator::SetModel(const QString& a_Model) {
    f_Model = a_Model;
}

void TDeviceSimulator::SetFaults(const TSimFaults& a_Faults) {
    f_Faults = a_Faults;
    f_FramesSinceFaults = 0;
}

void TDeviceSimulator::SendUnsolicited(const QString& a_Content) {
    emit FrameQueued(a_Content);
    // Does not pass through Answer(), so garbage, text replacement, a missing CR and the answer
    // delay do not apply here; splitting into chunks does, as Queue() does that.
    Queue(Esc + a_Content.toLatin1() + Cr, 0);
}

void TDeviceSimulator::HangUp() {
    if (f_HungUp) {
        return;
    }
    // Set before the signal goes out, so a slot that calls HangUp() again returns at once and
    // Queue() accepts nothing more.
    f_HungUp = true;
    f_Out.clear();
    f_OutTimer->stop();
    f_RxBuff.clear();
    emit HangUpRequested();
}

QString TDeviceSimulator::StoredComField(int a_Port) const {
    if (a_Port < 1 || a_Port > 2) {
        return {};
    }
    return f_Stored[a_Port - 1].Com;
}

QString TDeviceSimulator::StoredCmdField(int a_Port, const QString& a_Op) const {
    if (a_Port < 1 || a_Port > 2) {
        return {};
    }
    return f_Stored[a_Port - 1].Cmds.value(a_Op);
}

void TDeviceSimulator::SetStoredComField(int a_Port, const QString& a_Field) {
    if (a_Port < 1 || a_Port > 2) {
        return;
    }
    // Both copies are set. If only the committed one were, a ">PJC 1" ending a configuration
    // already under way would copy the old pending value back over it.
    f_Stored[a_Port - 1].Com = a_Field;
    f_Pending[a_Port - 1].Com = a_Field;
}

void TDeviceSimulator::SetStoredCmdField(int a_Port, const QString& a_Op, const QString& a_Field) {
    if (a_Port < 1 || a_Port > 2 || !c_CmdOps.contains(a_Op)) {
        return;
    }
    f_Stored[a_Port - 1].Cmds[a_Op] = a_Field;
    f_Pending[a_Port - 1].Cmds[a_Op] = a_Field;
}

void TDeviceSimulator::SetRunValue(const QString& a_Op, const QString& a_Value) {
    // Changes this key alone; the coupling of PIP and SSC is applied only to commands from the PC.
    f_RunValues[a_Op] = a_Value;
}

void TDeviceSimulator::ClearReceived() {
    f_ReceivedRaw.clear();
    f_ReceivedFrames.clear();
}

void TDeviceSimulator::DoProcess_Frame(const QString& a_Content) {
    f_ReceivedFrames.append(a_Content);
    emit FrameReceived(a_Content);

    // Counted before the frame is examined, so malformed and silenced frames count as well. With
    // HangUpAfterFrames at 2, the first frame is handled and the second one hangs up, after it has
    // been logged and signalled.
    ++f_FramesSinceFaults;
    if (f_Faults.HangUpAfterFrames > 0 && f_FramesSinceFaults >= f_Faults.HangUpAfterFrames) {
        HangUp();
        return;
    }

    const QStringList l_Fields = a_Content.split(QLatin1Char(' '));
    if (l_Fields.size() < 2) {
        return;
    }
    const QString& l_Addr = l_Fields.at(0);
    const QString& l_Op = l_Fields.at(1);
    // Empty when the frame has no third field, as in a query. Fields after the third are ignored.
    const QString l_Value = l_Fields.value(2);
    if (f_Faults.SilentOps.contains(l_Op) ||
        f_Faults.SilentOps.contains(l_Op.section(QLatin1Char(':'), 0, 0))) {
        return;
    }

    if (l_Addr == c_RunAddr) {
        DoProcess_Run(l_Op, l_Value);
    } else if (l_Addr.startsWith(c_PjcAddr)) {
        bool l_Ok = false;
        const int l_Port = l_Addr.mid(c_PjcAddr.size()).toInt(&l_Ok);
        // Store() indexes its arrays with the port and does not check it, so other numbers must
        // stop here.
        if (l_Ok && (l_Port == 1 || l_Port == 2)) {
            DoProcess_PjConfig(l_Port, l_Op, l_Value);
        }
    } else if (l_Addr == c_CslAddr) {
        DoProcess_Csl(l_Op);
    }
}

void TDeviceSimulator::DoProcess_Run(const QString& a_Op, const QString& a_Value) {
    // Drops the prefix: both "?HOP:1" and ">HOP:1" give the key "HOP:1".
    const QString l_Key = a_Op.mid(1);
    if (a_Op.startsWith(QLatin1Char('?'))) {
        if (l_Key == QLatin1String("MOD")) {
            Answer(QStringLiteral("@RUN =MOD ") + f_RunMode);
        } else if (f_RunValues.contains(l_Key)) {
            Answer(QStringLiteral("@RUN =%1 %2").arg(l_Key, RunAnswer(l_Key)));
        }
        return;
    }
    if (!a_Op.startsWith(QLatin1Char('>'))) {
        return;
    }

    const QString l_Tag = l_Key.section(QLatin1Char(':'), 0, 0);
    const QString l_Channel = l_Key.section(QLatin1Char(':'), 1, 1);
    if (l_Tag == QLatin1String("PJC")) {
        if (a_Value == QLatin1String("0")) {
            if (f_Faults.WrongModeAnswer) {
                Answer(QStringLiteral("@RUN =MOD ") + c_ModeRun);
                return;
            }
            f_RunMode = c_ModePjc;
            // Each entry starts from the committed settings, so edits left over from an earlier
            // configuration, or made before a repeated ">PJC 0", are discarded.
            f_Pending[0] = f_Stored[0];
            f_Pending[1] = f_Stored[1];
        } else if (a_Value == QLatin1String("1") || a_Value == QLatin1String("2")) {
            // "1" commits the edits and "2" leaves without them. In run mode "1" must copy
            // nothing: writes there go straight to f_Stored, and f_Pending may be out of date.
            if (f_RunMode == c_ModePjc && a_Value == QLatin1String("1")) {
                f_Stored[0] = f_Pending[0];
                f_Stored[1] = f_Pending[1];
            }
            f_RunMode = c_ModeRun;
        } else {
            return;
        }
        Answer(QStringLiteral("@RUN =MOD ") + f_RunMode);
        return;
    }
    if (l_Tag == QLatin1String("PWR")) {
        // "1" + the eight DIP switches, or "0".
        if (a_Value == QLatin1String("0")) {
            f_RunValues[l_Key] = a_Value;
        } else if (a_Value.size() == 9 && a_Value.startsWith(QLatin1Char('1'))) {
            // Only the leading "1" is kept, so ">PWR 100000000" is answered "@RUN =PWR 1".
            f_RunValues[l_Key] = QStringLiteral("1");
        } else {
            return;
        }
    } else if (l_Tag == QLatin1String("GPO")) {
        DoProcess_SetGpo(l_Channel, a_Value);
        return;
    } else if (l_Tag == QLatin1String("PJP")) {
        DoProcess_SetPjPower(l_Channel, a_Value);
        return;
    } else if (f_RunValues.contains(l_Key)) {
        // The value is stored as sent, without a check of its length or digits.
        f_RunValues[l_Key] = a_Value;
        // Picture-in-picture and split screen are two modes of one output: the
        // split answer shows "N" as its flag while the standard mode is on.
        if (l_Tag == QLatin1String("PIP") && !a_Value.isEmpty()) {
            // ">PIP:1 20" turns SSC:1 into "2N0", and ">SSC:1 110" turns PIP:1 into "10". Only the
            // operation that was sent is answered; the PC learns of the other change when it
            // queries it.
            f_RunValues[QStringLiteral("SSC:") + l_Channel] =
                a_Value.left(1) + QStringLiteral("N0");
        } else if (l_Tag == QLatin1String("SSC") && !a_Value.isEmpty()) {
            f_RunValues[QStringLiteral("PIP:") + l_Channel] = a_Value.left(1) + QStringLiteral("0");
        }
    } else {
        return;
    }
    Answer(QStringLiteral("@RUN =%1 %2").arg(l_Key, RunAnswer(l_Key)));
}

// Channel 0 switches all four usable positions, the others one each, at index channel minus 1.
// From "000N0N", ">GPO:5 1" gives "000N1N". The answer is always the whole "GPO:0" state,
// whichever channel was addressed.
void TDeviceSimulator::DoProcess_SetGpo(const QString& a_Channel, const QString& a_Value) {
    // Six positions; 4 and 6 are not usable and always read "N".
    static const QMap<QString, QList<int>> l_Positions = {
        {QStringLiteral("0"), {0, 1, 2, 4}}, {QStringLiteral("1"), {0}}, {QStringLiteral("2"), {1}},
        {QStringLiteral("3"), {2}},          {QStringLiteral("5"), {4}},
    };
    const auto l_It = l_Positions.constFind(a_Channel);
    if (l_It == l_Positions.cend() || a_Value.isEmpty()) {
        return;
    }
    const QChar l_Type = a_Value.at(0);
    if (l_Type != QLatin1Char('0') && l_Type != QLatin1Char('1') && l_Type != QLatin1Char('2')) {
        return;
    }
    const QString l_Key = QStringLiteral("GPO:0");
    const QList<int> l_Targets = *l_It;
    // Key and targets are captured by value because the one-shot calls a copy of this lambda after
    // the method has returned.
    auto l_Apply = [this, l_Key, l_Targets](QChar a_State) {
        // Padding to six keeps the indexing below in range even if SetRunValue() stored a shorter
        // text.
        QString l_Stat = f_RunValues.value(l_Key).leftJustified(6, QLatin1Char('N'));
        for (int l_Pos : l_Targets) {
            l_Stat[l_Pos] = a_State;
        }
        f_RunValues[l_Key] = l_Stat;
    };
    if (l_Type == QLatin1Char('2')) {
        // One-shot: make for the given time, then break.
        l_Apply(QLatin1Char('1'));
        // ">GPO:1 2500" makes the contact for 500 ms. A missing, negative or unreadable time
        // counts as 0, which still breaks on a later event-loop turn, so the answer below shows
        // the contact made. The break itself sends no frame.
        QTimer::singleShot(std::max(0, a_Value.mid(1).toInt()), this,
                           [l_Apply] { l_Apply(QLatin1Char('0')); });
    } else {
        l_Apply(l_Type);
    }
    Answer(QStringLiteral("@RUN =GPO:0 ") + f_RunValues.value(l_Key));
}

void TDeviceSimulator::DoProcess_SetPjPower(const QString& a_Channel, const QString& a_Value) {
    if (a_Value != QLatin1String("0") && a_Value != QLatin1String("1")) {
        return;
    }
    const QString l_Key = QStringLiteral("PJP:0");
    // Both positions are kept whatever the model; RunAnswer() does the cutting. From "00", ">PJP:2
    // 1" stores "01", which a one-projector model answers as "0".
    QString l_Stat = f_RunValues.value(l_Key).leftJustified(2, QLatin1Char('0'));
    if (a_Channel == QLatin1String("0")) {
        l_Stat[0] = a_Value.at(0);
        l_Stat[1] = a_Value.at(0);
    } else if (a_Channel == QLatin1String("1") || a_Channel == QLatin1String("2")) {
        l_Stat[a_Channel.toInt() - 1] = a_Value.at(0);
    } else {
        return;
    }
    f_RunValues[l_Key] = l_Stat;
    Answer(QStringLiteral("@RUN =PJP:0 ") + RunAnswer(l_Key));
}

QString TDeviceSimulator::RunAnswer(const QString& a_Key) const {
    const QString l_Value = f_RunValues.value(a_Key);
    if (a_Key == QLatin1String("PJP:0") && IsOneProjectorModel(f_Model)) {
        return l_Value.left(1);
    }
    return l_Value;
}

// The port must be 1 or 2. The reference points into the live arrays, so writing through it
// changes the settings directly.
TDeviceSimulator::TPortStore& TDeviceSimulator::Store(int a_Port) {
    return f_RunMode == c_ModePjc ? f_Pending[a_Port - 1] : f_Stored[a_Port - 1];
}

void TDeviceSimulator::DoProcess_PjConfig(int a_Port, const QString& a_Op, const QString& a_Value) {
    const QString l_Key = a_Op.mid(1);
    const bool l_IsCom = l_Key == QLatin1String("COM");
    // Has to come before the lookup below, as operator[] on the map would insert an entry for an
    // unknown operation.
    if (!l_IsCom && !c_CmdOps.contains(l_Key)) {
        return;
    }
    TPortStore& l_Store = Store(a_Port);
    QString& l_Field = l_IsCom ? l_Store.Com : l_Store.Cmds[l_Key];
    if (a_Op.startsWith(QLatin1Char('>'))) {
        l_Field = a_Value;
    } else if (!a_Op.startsWith(QLatin1Char('?'))) {
        return;
    }
    // A query during configuration shows the pending edits. Key and field are filled in by one
    // arg() call, so a "%" sequence inside the key is not taken for a placeholder.
    Answer(QStringLiteral("@PJC:%1 =%2 %3").arg(a_Port).arg(l_Key, l_Field));
}

void TDeviceSimulator::DoProcess_Csl(const QString& a_Op) {
    if (a_Op != QLatin1String("?VLT")) {
        return;
    }
    // The sign is added apart from the padding: 75 gives "0075" and -5 gives "-0005", where
    // padding the signed number would give "00-5".
    const QString l_Digits =
        QString::number(std::abs(f_BatteryLevel)).rightJustified(4, QLatin1Char('0'));
    Answer(QStringLiteral("@CSL =VLT ") + (f_BatteryLevel < 0 ? QStringLiteral("-") : QString()) +
           l_Digits);
}

void TDeviceSimulator::Answer(const QString& a_Content) {
    QString l_Content = a_Content;
    // At most one replacement is made. QHash has no defined order, so if two keys fit the same
    // answer, it is not fixed which of them applies.
    for (auto it = f_Faults.AnswerTextReplaced.cbegin(); it != f_Faults.AnswerTextReplaced.cend();
         ++it) {
        if (l_Content.startsWith(it.key())) {
            l_Content = it.value() + l_Content.mid(it.key().size());
            break;
        }
    }
    // Emitted after the replacement, so listeners see the text that is really sent, without the
    // garbage.
    emit FrameQueued(l_Content);
    QByteArray l_Bytes = f_Faults.Garbage + Esc + l_Content.toLatin1();
    if (!f_Faults.Unterminated) {
        l_Bytes += Cr;
    }
    if (!f_Faults.TrailingFrame.isEmpty()) {
        emit FrameQueued(f_Faults.TrailingFrame);
        l_Bytes += Esc + f_Faults.TrailingFrame.toLatin1() + Cr;
    }
    // Garbage, answer and trailing frame are queued as one block and so form one write unless
    // splitting is on. The trailing frame has its CR even when the answer lacks one.
    Queue(l_Bytes, std::max(0, f_Faults.AnswerDelayMSec));
}

void TDeviceSimulator::Queue(const QByteArray& a_Bytes, int a_DelayMSec) {
    if (f_HungUp || a_Bytes.isEmpty()) {
        return;
    }
    const qint64 l_ReadyAt = f_Clock.elapsed() + a_DelayMSec;
    const qsizetype l_Chunk =
        f_Faults.SplitChunkBytes > 0 ? f_Faults.SplitChunkBytes : a_Bytes.size();
    // Only the first chunk carries the ready time; the rest depend on the gap alone. Ten bytes
    // with a chunk size of 4 become 4, 4 and 2 bytes.
    for (qsizetype l_Pos = 0; l_Pos < a_Bytes.size(); l_Pos += l_Chunk) {
        const bool l_First = l_Pos == 0;
        f_Out.append({a_Bytes.mid(l_Pos, l_Chunk), l_First ? l_ReadyAt : 0,
                      l_First ? 0 : std::max(0, f_Faults.SplitGapMSec)});
    }
    ScheduleFlush();
}

void TDeviceSimulator::DoProcess_Flush() {
    while (!f_Out.isEmpty()) {
        const qint64 l_Now = f_Clock.elapsed();
        // Only the head is tested: a chunk that is ready sooner still waits for those queued
        // before it, which keeps the byte order.
        if (DueMSec(f_Out.first()) > l_Now) {
            break;
        }
        // Removed before the signal, because a slot may queue more output or hang up and clear
        // f_Out while the signal is being delivered.
        const QByteArray l_Bytes = f_Out.takeFirst().Bytes;
        f_LastWriteMSec = l_Now;
        emit BytesToPc(l_Bytes);
    }
    ScheduleFlush();
}

void TDeviceSimulator::ScheduleFlush() {
    if (f_Out.isEmpty()) {
        f_OutTimer->stop();
        return;
    }
    const qint64 l_Wait = DueMSec(f_Out.first()) - f_Clock.elapsed();
    // Restarts a timer that is already running, so the wait always fits the current head. An
    // overdue chunk gives a negative wait, which is raised to 0.
    f_OutTimer->start(static_cast<int>(std::max<qint64>(0, l_Wait)));
}

qint64 TDeviceSimulator::DueMSec(const TOutChunk& a_Chunk) const {
    // The gap counts from the actual write of the previous chunk: written at 100 with a gap of 20,
    // the next is due at 120, even if the first was late. A negative f_LastWriteMSec means nothing
    // has been written yet.
    const qint64 l_AfterGap = f_LastWriteMSec < 0 ? 0 : f_LastWriteMSec + a_Chunk.GapAfterPrevMSec;
    return std::max(a_Chunk.ReadyAtMSec, l_AfterGap);
}
