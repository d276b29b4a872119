#include "CL_Funcs.h"

#include "CL_Types.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

namespace {
// At least 20 ms: shorter timers are fast timers on Windows too.
constexpr int kWaitNetMSec = 50;

// Whole milliseconds left, rounded up, so a timer never fires early.
int RemainingMSec(const QDeadlineTimer& a_Deadline) {
    return int((a_Deadline.remainingTimeNSecs() + 999'999) / 1'000'000);
}
}  // namespace

void WaitMSec(int a_MSec) {
    WaitMSecUntil(a_MSec, {});
}

bool WaitMSecUntil(int a_MSec, const std::function<bool()>& a_Done) {
    const auto done = [&a_Done] { return a_Done && a_Done(); };
    if (done()) {
        return true;
    }
    if (a_MSec <= 0) {
        return false;
    }
    const QDeadlineTimer deadline(a_MSec, Qt::PreciseTimer);
    if (QAbstractEventDispatcher::instance() == nullptr) {
        // No event loop on this thread: nothing could run during the wait.
        QThread::msleep(static_cast<unsigned long>(a_MSec));
        return done();
    }
    // The thread sleeps in the event dispatcher until the next event; the
    // timer is there only to wake it at the deadline. Same events as a plain
    // processEvents() (no deferred deletes), without polling every 1 ms.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // A net under the precise wake-up, whose tick on Windows is a posted
    // event: should it ever not come, the system's own coarse timer ends
    // the sleep a little late, not never.
    QTimer net;
    net.setTimerType(Qt::CoarseTimer);
    net.start(kWaitNetMSec);
    while (!deadline.hasExpired()) {
        if (!wake.isActive()) {
            wake.start(RemainingMSec(deadline));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Whatever the wait is for happens in an event just handled.
        if (done()) {
            return true;
        }
    }
    return done();
}

QString GetCmdStr_WithComma(const QString& a_Str) {
    if (a_Str.isEmpty()) {
        return QString();
    }
    QString result;
    bool halfPair = false;
    for (const QChar c : a_Str) {
        if (c == u'+') {
            result += c;
            result += u',';
            halfPair = false;
        } else if (!halfPair) {
            result += c;
            halfPair = true;
        } else {
            result += c;
            result += u',';
            halfPair = false;
        }
    }
    const qsizetype lastComma = result.lastIndexOf(u',');
    if (lastComma >= 0) {
        result.truncate(lastComma);
    }
    return result;
}

bool IsValidBaudRate(TBaudRate a_BaudRate) {
    return a_BaudRate == br9600 || a_BaudRate == br19200 || a_BaudRate == br38400;
}

int GetBaudRateCode(TBaudRate a_BaudRate) {
    switch (a_BaudRate) {
        case br9600:
            return 0;
        case br19200:
            return 1;
        default:
            return 2;
    }
}

TBaudRate GetBaudRate_FromCode(int a_Code) {
    switch (a_Code) {
        case 0:
            return br9600;
        case 1:
            return br19200;
        default:
            return br38400;
    }
}

TBaudRate GetBaudRate_FromStr(const QString& a_Str) {
    switch (StrToIntDef(a_Str, 38400)) {
        case 9600:
            return br9600;
        case 19200:
            return br19200;
        default:
            return br38400;
    }
}

QString GetBaudRateStr(TBaudRate a_BaudRate) {
    if (a_BaudRate == brCustom) {
        return QStringLiteral("Custom");
    }
    return QString::number(BaudRateToBitsPerSec(a_BaudRate));
}

QString GetParityCaption(TParityBits a_Parity) {
    switch (a_Parity) {
        case prNone:
            return QStringLiteral("なし");
        case prOdd:
            return QStringLiteral("あり（奇数）");
        case prEven:
            return QStringLiteral("あり（偶数）");
        default:
            return QString();
    }
}

TParityBits GetParity_FromCode(int a_Code) {
    switch (a_Code) {
        case 1:
            return prOdd;
        case 2:
            return prEven;
        default:
            return prNone;
    }
}

int GetFlowControlCode(TFlowControl a_FlowControl) {
    return a_FlowControl == fcHardware ? 1 : 0;
}

TFlowControl GetFlowControl_FromCode(int a_Code) {
    return a_Code == 1 ? fcHardware : fcNone;
}

QString GetFlowControlCaption(TFlowControl a_FlowControl) {
    switch (a_FlowControl) {
        case fcHardware:
            return QStringLiteral("あり（RTS/CTS）");
        case fcNone:
            return QStringLiteral("なし");
        default:
            return QString();
    }
}

QString CopyPos(const QString& a_Str, int a_Pos, int a_Len) {
    return a_Str.mid(a_Pos - 1, a_Len);
}

int StrToIntStrict(const QString& a_Str) {
    int value = 0;
    if (!TryStrToInt(a_Str, value)) {
        throw EConvertError(QStringLiteral("'%1' は有効な整数ではありません").arg(a_Str));
    }
    return value;
}

bool StrToBoolStrict(const QString& a_Str) {
    if (a_Str.size() == 1 && a_Str[0] >= u'0' && a_Str[0] <= u'9') {
        return a_Str[0] != u'0';
    }
    throw EConvertError(QStringLiteral("'%1' は有効な値ではありません").arg(a_Str));
}

bool StrToBoolDef(const QString& a_Str) {
    return a_Str.size() == 1 && a_Str[0] >= u'1' && a_Str[0] <= u'9';
}
