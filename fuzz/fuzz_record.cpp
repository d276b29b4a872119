// Feeds arbitrary bytes to the work record's reader as if they were a year's
// file, and checks what the record window and the exports rely on: the
// window's index takes and skips exactly the lines a whole read does, with
// the same warnings, and each entry it gives reads whole to the same entry;
// every entry written again is one line that reads back to itself.
//
// The bytes also choose a clock's offset from UTC (any a time zone can
// give, seconds and a day included): an entry made on that clock reads back
// to the same instant on the same clock. For some inputs they choose what
// stands at a year's name in a folder of the fuzzer's own (the bytes as a
// file, a FIFO, a link to one or to /dev/zero, a folder, a link to nothing,
// an oversized file): reading the folder never blocks, reads the other
// year's file, and skips anything but a regular file with one warning.

#include "WorkRecord.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void Fail(const char* a_What) {
    std::fprintf(stderr, "fuzz_record: %s\n", a_What);
    std::abort();
}

TWorkRecordEntry SampleEntry(const QDateTime& a_Time, const QString& a_Place) {
    TWorkRecordEntry entry;
    entry.Time = a_Time;
    entry.Place = a_Place;
    entry.Operation = TWorkOperation::Read;
    entry.Outcome = kWorkOutcomeDone;
    return entry;
}

// The bytes as a file: the index against a whole read, every entry written
// again.
void CheckBytes(const QByteArray& a_Input) {
    const QString name = QStringLiteral("pjconfig-record-2026.jsonl");
    const TWorkRecordRead read = ParseWorkRecordBytes(a_Input, name);
    TWorkRecordIndex index;
    index.AddFile(a_Input, name);
    if (index.size() != read.Entries.size()) {
        Fail("the index and a whole read hold different numbers of entries");
    }
    if (index.Warnings != read.Warnings) {
        Fail("the index and a whole read warn differently");
    }
    for (qsizetype i = 0; i < index.size(); ++i) {
        const TWorkRecordEntry& entry = read.Entries[i];
        const QByteArray line = WorkRecordLine(entry);
        if (WorkRecordLine(index.Entry(i)) != line) {
            Fail("an entry of the index reads whole to another entry");
        }
        if (index.Place(i) != entry.Place || index.Day(i) != entry.Time.date()) {
            Fail("the index holds another place or day than the entry");
        }
        if (line.count('\n') != 1 || !line.endsWith('\n')) {
            Fail("an entry written again is not one line");
        }
        const std::optional<TWorkRecordEntry> again = ParseWorkRecordLine(line.chopped(1));
        if (!again || WorkRecordLine(*again) != line) {
            Fail("an entry written again does not read back to itself");
        }
    }
}

// An entry made on a clock a_Input chooses, within what a POSIX time zone
// can give (up to 24:59:59 either way).
void CheckOffset(const QByteArray& a_Input) {
    if (a_Input.size() < 8) {
        return;
    }
    qint32 raw[2];
    std::memcpy(raw, a_Input.constData(), sizeof raw);
    constexpr qint64 kMaxOffset = 25 * 3600 - 1;
    const int offset = static_cast<int>(raw[0] % (kMaxOffset + 1));
    // Some instant of this century, to the millisecond.
    const qint64 msecs = 946684800000 + static_cast<qint64>(static_cast<quint32>(raw[1])) * 733;
    const QDateTime time =
        QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc()).toOffsetFromUtc(offset);
    if (!time.isValid()) {
        return;  // an offset this Qt cannot hold: no clock shows it
    }
    const QByteArray line = WorkRecordLine(SampleEntry(time, QStringLiteral("3F")));
    const std::optional<TWorkRecordEntry> back = ParseWorkRecordLine(line.chopped(1));
    if (!back) {
        Fail("an entry made under an odd offset does not read back");
    }
    if (back->Time.toMSecsSinceEpoch() != msecs) {
        Fail("an entry made under an odd offset reads back to another instant");
    }
    if (back->Time.offsetFromUtc() != offset) {
        Fail("an entry made under an odd offset reads back on another clock");
    }
    if (WorkRecordLine(*back) != line) {
        Fail("an entry made under an odd offset is written again otherwise");
    }
}

#ifdef Q_OS_UNIX

// What may stand at a year's name.
enum class TKind { Regular, Fifo, FifoLink, ZeroLink, Folder, DanglingLink, Oversized, Count };

// A folder of the fuzzer's own with last year's file in it, read every time.
struct TFolder {
    QTemporaryDir Dir;
    QString Year2026;
    QString Fifo;

    TFolder() {
        if (!Dir.isValid()) {
            Fail("no temporary folder");
        }
        Year2026 = WorkRecordFilePath(Dir.path(), 2026);
        Fifo = Dir.filePath(QStringLiteral("fifo"));
        const QDateTime day(QDate(2025, 6, 1), QTime(9, 0), QTimeZone::utc());
        if (!AppendWorkRecord(Dir.path(), SampleEntry(day, QStringLiteral("last year")))
                 .isEmpty() ||
            ::mkfifo(QFile::encodeName(Fifo).constData(), 0600) != 0) {
            Fail("the fuzzer's folder could not be prepared");
        }
    }

    // Puts a_Kind at this year's name; false when it could not.
    bool Place(TKind a_Kind, const QByteArray& a_Input) const {
        const QByteArray path = QFile::encodeName(Year2026);
        switch (a_Kind) {
            case TKind::Fifo:
                return ::mkfifo(path.constData(), 0600) == 0;
            case TKind::FifoLink:
                return ::symlink(QFile::encodeName(Fifo).constData(), path.constData()) == 0;
            case TKind::ZeroLink:
                return ::symlink("/dev/zero", path.constData()) == 0;
            case TKind::Folder:
                return ::mkdir(path.constData(), 0700) == 0;
            case TKind::DanglingLink:
                return ::symlink("nothing-here", path.constData()) == 0;
            case TKind::Regular:
            case TKind::Oversized:
            case TKind::Count: {
                QFile file(Year2026);
                if (!file.open(QIODevice::WriteOnly) || file.write(a_Input) != a_Input.size()) {
                    return false;
                }
                file.close();
                // Sparse: nothing is written, and nothing may read it.
                return a_Kind != TKind::Oversized || file.resize(kMaxWorkRecordFileSize + 1);
            }
        }
        return false;
    }

    void Clear() const {
        const QByteArray path = QFile::encodeName(Year2026);
        if (::unlink(path.constData()) != 0 && ::rmdir(path.constData()) != 0 && errno != ENOENT) {
            Fail("this year's name could not be cleared");
        }
    }
};

// Reads the folder with a_Kind at this year's name: never blocks (the
// fuzzer's time-out would tell), last year's file is read, and this year's
// is read as its bytes read, or skipped with one warning naming it.
void CheckFolder(const QByteArray& a_Input, TKind a_Kind) {
    static const TFolder folder;
    if (!folder.Place(a_Kind, a_Input)) {
        folder.Clear();
        Fail("the fuzzer could not place a file");
    }
    const TWorkRecordRead read = ReadWorkRecord(folder.Dir.path());
    const TWorkRecordIndex index = IndexWorkRecord(folder.Dir.path());
    folder.Clear();
    if (index.size() != read.Entries.size() || index.Warnings != read.Warnings) {
        Fail("the index and a whole read of the folder differ");
    }
    if (read.Entries.isEmpty() || read.Entries[0].Place != QStringLiteral("last year")) {
        Fail("last year's file was not read beside this year's");
    }
    if (a_Kind == TKind::Regular) {
        const TWorkRecordRead bytes = ParseWorkRecordBytes(a_Input, folder.Year2026);
        if (read.Entries.size() != 1 + bytes.Entries.size() || read.Warnings != bytes.Warnings) {
            Fail("a regular file reads otherwise from the folder than from its bytes");
        }
        return;
    }
    if (read.Entries.size() != 1 || read.Warnings.size() != 1 ||
        !read.Warnings[0].contains(QDir::toNativeSeparators(folder.Year2026))) {
        Fail("what is no regular file is not skipped with one warning naming it");
    }
}

#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_Data, size_t a_Size) {
    const QByteArray input(reinterpret_cast<const char*>(a_Data), static_cast<qsizetype>(a_Size));
    CheckBytes(input);
    CheckOffset(input);
#ifdef Q_OS_UNIX
    // One input in four also goes through a folder: files cost system calls.
    const size_t hash = qHash(input);
    if (hash % 4 == 0) {
        CheckFolder(input, static_cast<TKind>((hash / 4) % static_cast<size_t>(TKind::Count)));
    }
#endif
    return 0;
}
