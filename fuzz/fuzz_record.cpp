// Feeds arbitrary bytes to the work record's reader as if they were a year's
// file, and checks what the record window and the exports rely on: the
// window's index takes and skips exactly the lines a whole read does, with
// the same warnings, and each entry it gives reads whole to the same entry;
// every entry written again is one line that reads back to itself.

#include "WorkRecord.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* a_What) {
    std::fprintf(stderr, "fuzz_record: %s\n", a_What);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_Data, size_t a_Size) {
    const QByteArray input(reinterpret_cast<const char*>(a_Data), static_cast<qsizetype>(a_Size));
    const QString name = QStringLiteral("pjconfig-record-2026.jsonl");
    const TWorkRecordRead read = ParseWorkRecordBytes(input, name);
    TWorkRecordIndex index;
    index.AddFile(input, name);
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
    return 0;
}
