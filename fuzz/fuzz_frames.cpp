// Frame extraction and answer dispatch of the device link under arbitrary
// received bytes. The input is cut into reads of varying size with a varying
// number of extraction ticks between them, the way the port and the 1 ms timer
// interleave; status objects of every kind are attached.
//
// Input: byte 0 chooses the device model (bits 0-1), the RS port being read
// (bits 2-3), a log writer that throws now and then (bit 4) and a refresh
// that throws now and then (bit 5); byte 1 seeds the read sizes and tick
// counts; the rest is what the device sends.
//
// Besides the sanitizers, every run checks the frames handled against a plain
// reading of the whole byte stream: how the bytes were cut into reads and
// when the ticks came must not change which frames are handled, in which
// order, and what is left over.

#include "CL_cls_HardwareStatus.h"
#include "CL_cls_PjSettings.h"
#include "cls_EnvSettings.h"
#include "dm_IF_ForHardware.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

constexpr QChar kEsc(0x1B);
constexpr QChar kCr(0x0D);
const QString kReceived = QStringLiteral("->受 ");

void Check(bool a_Ok, const char* a_What) {
    if (!a_Ok) {
        std::fprintf(stderr, "fuzz_frames: %s\n", a_What);
        std::abort();
    }
}

struct TExpected {
    QStringList Frames;
    QString Rest;
};

// The frame rules applied to the whole stream at once: bytes in front of an
// ESC are dropped, ESC CR is dropped alone, ESC text CR is a frame, an ESC
// without its CR stays.
TExpected ReadWholeStream(const QByteArray& a_Bytes) {
    TExpected expected;
    const QString stream = QString::fromLatin1(a_Bytes);
    qsizetype pos = 0;
    for (;;) {
        const qsizetype esc = stream.indexOf(kEsc, pos);
        if (esc < 0) {
            break;
        }
        const qsizetype cr = stream.indexOf(kCr, esc + 1);
        if (cr < 0) {
            expected.Rest = stream.mid(esc);
            break;
        }
        if (cr > esc + 1) {
            expected.Frames << stream.mid(esc + 1, cr - esc - 1);
        }
        pos = cr + 1;
    }
    return expected;
}

// Small deterministic generator for read sizes and tick counts.
struct TSteps {
    std::uint32_t State;
    std::uint32_t Next() {
        State = State * 1664525u + 1013904223u;
        return State >> 16;
    }
};

void QuietHandler(QtMsgType a_Type, const QMessageLogContext&, const QString& a_Message) {
    // The link reports frames lost to a throwing callback; expected here.
    if (a_Type == QtWarningMsg && a_Message.contains(QLatin1String("received frame not handled"))) {
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(a_Message));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* a_Argc, char*** a_Argv) {
    // The link owns Qt timers: they need an application object.
    static QCoreApplication app(*a_Argc, *a_Argv);
    qInstallMessageHandler(QuietHandler);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* a_Data, std::size_t a_Size) {
    if (a_Size < 2) {
        return 0;
    }
    const std::uint8_t flags = a_Data[0];
    const QString models[] = {kModel_KTR_PV71A, kModel_KTR_PV72B, kModel_KTR_PV72C,
                              kModel_VORX_7QQ};
    const QByteArray stream(reinterpret_cast<const char*>(a_Data) + 2,
                            static_cast<qsizetype>(a_Size - 2));
    const bool throwingLog = (flags & 0x10) != 0;
    const bool throwingRefresh = (flags & 0x20) != 0;

    THardwareStatus status;
    TCslBoxStatus csl;
    TPjSettings_ReadTemp readTemp;
    readTemp.SetRsPortNum((flags >> 2) & 0x3);
    QStringList log;
    int refreshes = 0;

    auto link = std::make_unique<Tmod_IF_ForHardware>();
    link->SetEnvSetting(models[flags & 0x3]);
    link->SetHardwareStatus(&status);
    link->SetCslBoxStatus(&csl);
    link->SetPjSettings_ReadTemp(&readTemp);
    link->SetLogWriter([&log, throwingLog](const QString& a_Line) {
        log << a_Line;
        if (throwingLog && log.size() % 7 == 3) {
            throw std::runtime_error("log writer failed");
        }
    });
    link->SetRunningStatusRefresh([&refreshes, throwingRefresh] {
        if (throwingRefresh && ++refreshes % 5 == 2) {
            throw std::bad_alloc();
        }
    });

    TSteps steps{a_Data[1] * 2654435761u + 1u};
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype length = 1 + qsizetype(steps.Next() % 48);
        link->DoProcess_AppendRxBytes(stream.mid(at, length));
        at += length;
        for (std::uint32_t ticks = steps.Next() % 4; ticks > 0; --ticks) {
            link->tmrRxBuffCheckTimer();
        }
    }
    // Then the timer's ticks until nothing changes any more.
    for (qsizetype i = 0; i <= stream.size() + 1 && !link->RxBuff().isEmpty(); ++i) {
        const QString before = link->RxBuff();
        link->tmrRxBuffCheckTimer();
        if (link->RxBuff() == before) {
            break;
        }
    }

    if (stream.size() <= Tmod_IF_ForHardware::kMaxUnfinishedFrameChars) {
        const TExpected expected = ReadWholeStream(stream);
        QStringList handled;
        for (const QString& line : std::as_const(log)) {
            if (line == Tmod_IF_ForHardware::MalformedAnswerLogText() ||
                line == Tmod_IF_ForHardware::MalformedCmdFieldLogText()) {
                continue;  // follows the refused frame's own line
            }
            Check(line.startsWith(kReceived), "a log line that is no received frame");
            handled << line.mid(kReceived.size());
        }
        Check(handled == expected.Frames, "frames handled differ from the stream's frames");
        Check(link->RxBuff() == expected.Rest, "buffer left differs from the unfinished frame");
        if (!throwingLog) {
            Check(link->LatestReceivedCmd() == expected.Frames.value(expected.Frames.size() - 1),
                  "latest received frame is not the last one");
        }
    }
    Check(link->RxBuff().size() <= Tmod_IF_ForHardware::kMaxUnfinishedFrameChars,
          "unfinished frame beyond the cap");
    return 0;
}
