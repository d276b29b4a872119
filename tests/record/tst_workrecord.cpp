// The work record's file: one escaped line per entry, the folder's rules,
// lines cut by a kill or a full disk, the years, the CSV.
#include "TestFiles.h"
#include "WorkRecord.h"
#include "WorkRecordCsv.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <cerrno>
#include <chrono>
#include <future>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

// A complete, successful write entry: a test changes just the fields it is about. Equal and
// ComparedWith stay unset, as for a write nothing was compared with. Other tests lean on these
// exact values: indexHoldsWhatTheWholeReadHolds searches the written line for "38400 bps", "write"
// and "成功" to damage it, and csvMatchesTheGoldenFile compares the bytes made from them with a
// stored file.
TWorkRecordEntry SampleEntry(const QDateTime& a_Time, const QString& a_Place) {
    TWorkRecordEntry entry;
    entry.Time = a_Time;
    entry.Place = a_Place;
    entry.Model = QStringLiteral("KTR-PV71A");
    entry.ComPort = QStringLiteral("/dev/ttyUSB0");
    entry.RsPort = 1;
    entry.Operation = TWorkOperation::Write;
    entry.Setting = QStringLiteral("Sony");
    entry.Params = {QStringLiteral("38400 bps"), QStringLiteral("偶数"), QStringLiteral("なし"),
                    QStringLiteral("5 秒"), QStringLiteral("2 秒")};
    entry.Commands = {
        QStringLiteral("A9,17,2E,00,00,00,3F,9A"), QStringLiteral("A9,17,2F,00,00,00,3F,9A"),
        QStringLiteral("A9,01,02,01,00,00,03,9A"), QStringLiteral("A9,01,02,02,00,00,03,9A"),
        QStringLiteral("A9,01,02,02,00,03,03,9A")};
    entry.Outcome = kWorkOutcomeDone;
    return entry;
}

// Local time with no milliseconds. The year matters: FileOf names the file of 2026, so an entry
// dated kMarch lands in the file the tests look at.
const QDateTime kMarch(QDate(2026, 3, 4), QTime(10, 20, 30));

// Holds just for entries dated 2026; a test that moves an entry to another year has to ask
// WorkRecordFilePath for that year itself.
QString FileOf(const QString& a_Folder) {
    return WorkRecordFilePath(a_Folder, 2026);
}

// a_Read on a thread of its own: a read that blocks (a FIFO) or never ends
// (/dev/zero) ends the test as a failure instead of hanging it.
template <typename F>
void WithinTimeOut(F a_Read) {
#ifdef Q_OS_UNIX
    // The launch policy is needed: without it the library may put the call off until someone waits
    // for the result, and the time limit below would measure nothing.
    std::future<void> done = std::async(std::launch::async, a_Read);
    // Ends the whole process and not just the test: the future of std::async waits for its thread
    // when it is destroyed, so returning from here with a failure would hang on the very read that
    // is stuck.
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        qFatal("the record was still being read after 30 s");
    }
#else
    // Only a folder stands in the way there, which cannot block; and the
    // MinGW build's std::async thread crashes under Wine (not looked into:
    // the programs read the record on the thread that asks).
    a_Read();
#endif
}

// 10:20:30.123 on the clock of a place a_Offset seconds east of UTC.
QDateTime WallClock(int a_Offset) {
    // The clock time is first taken as UTC, then moved back by the offset, so that it shows
    // 10:20:30.123 again once the offset is applied. For +09:00 (32400) the instant is
    // 01:20:30.123 UTC; for -15:00 (-54000) it is 01:20:30.123 UTC on the next day, March 5.
    return QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30, 123), QTimeZone::utc())
        .addSecs(-a_Offset)
        .toOffsetFromUtc(a_Offset);
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the test of that name. Tests that write do so in a temporary folder of their own, so none
// depends on what another left behind.
class TestWorkRecord : public QObject {
    Q_OBJECT
  private slots:
    void lineIsOneEscapedLine();
    void appendFollowsTheFolderRules_data();
    void appendFollowsTheFolderRules();
    void tornLastLineIsSkippedAndNeverSwallowsTheNext();
    void killDuringAppendKeepsEarlierEntries();
    void fullDiskIsReportedAndKeepsEarlierEntries();
    void oneFilePerYearAndTheFilter();
    void largeFileReadInPiecesInOrder();
    void indexHoldsWhatTheWholeReadHolds();
    void indexFollowsTheFiles();
    void csvMatchesTheGoldenFile();
    void readSkipsWhatIsNoRecordFile_data();
    void readSkipsWhatIsNoRecordFile();
    void timeReadsBackUnderAnyOffset_data();
    void timeReadsBackUnderAnyOffset();
    void placeIsOneHoweverTyped();
};

// Writes an entry with awkward characters, checks the raw bytes, then parses them back. Two kinds
// of text part here: control characters in the place and the commands come back as visible
// escapes, while the outcome comes back with its real CR LF.
void TestWorkRecord::lineIsOneEscapedLine() {
    TWorkRecordEntry entry = SampleEntry(kMarch, QStringLiteral("3F\n会議室\x1B[2J\u2028"));
    entry.Commands[0] = QStringLiteral("50,57\r");
    entry.Outcome =
        QStringLiteral("書き込みに失敗しました。\r\n設定値の送信に失敗しました。（2-1）");
    const QByteArray line = WorkRecordLine(entry);
    // The one line feed is the end of the line. Those in the place and in the outcome must have
    // been escaped, or a reader going line by line would see several broken entries.
    QCOMPARE(line.count('\n'), 1);
    QVERIFY(line.endsWith('\n'));
    // The cast matters where char is signed: the UTF-8 bytes of the Japanese text are 0x80 and
    // above, would count as negative and so fail the comparison with 0x20.
    for (const char c : line.chopped(1)) {
        QVERIFY2(static_cast<unsigned char>(c) >= 0x20, line.constData());
    }
    QVERIFY(!line.contains("\xE2\x80\xA8"));  // U+2028 as UTF-8

    // Parsed without its line end here and with it further down; the parser has to take both.
    const std::optional<TWorkRecordEntry> back = ParseWorkRecordLine(line.chopped(1));
    QVERIFY(back.has_value());
    // The line feed is now the four characters \x0A, so the place is not the text that went in.
    // Whoever compares places must compare the escaped form; placeIsOneHoweverTyped checks that
    // the filter does.
    QCOMPARE(back->Place, QStringLiteral("3F\\x0A会議室\\x1B[2J\\u2028"));
    QCOMPARE(back->Commands[0], QStringLiteral("50,57\\x0D"));
    QCOMPARE(back->Outcome, entry.Outcome);  // the message as the user saw it
    QCOMPARE(back->Time, kMarch);
    QCOMPARE(back->Operation, TWorkOperation::Write);
    QCOMPARE(back->Params, entry.Params);
    QVERIFY(!back->Equal.has_value());

    // From here the entry is a read that found differences. It is written and parsed at the end of
    // this test, to show that Equal comes back as false and not as unset.
    entry.Operation = TWorkOperation::Read;
    entry.ComparedWith = QStringLiteral("Sony");
    entry.Equal = false;
    entry.Differences = {QStringLiteral("Baudrate"), QStringLiteral("Cmd_PowerOn")};
    // A line written by hand: other spacing, order and keys; still escaped.
    const std::optional<TWorkRecordEntry> byHand = ParseWorkRecordLine(
        "{ \"op\": \"probe\", \"place\": \"A\\tB\", \"note\": 1,\n"
        "  \"time\": \"2026-03-04T10:20:30+09:00\", \"rsport\": 2 }");
    QVERIFY(byHand.has_value());
    QCOMPARE(byHand->Operation, TWorkOperation::Probe);
    // The JSON escape for a tab is decoded first, and the tab is then shown as \x09: hand-written
    // lines get the same escaping as the program's own.
    QCOMPARE(byHand->Place, QStringLiteral("A\\x09B"));
    QCOMPARE(byHand->RsPort, 2);
    // 10:20:30 at +09:00 is 01:20:30 UTC. Both sides are compared in UTC, so the machine's own
    // time zone has no part in it.
    QCOMPARE(byHand->Time.toUTC(),
             QDateTime(QDate(2026, 3, 4), QTime(1, 20, 30), QTimeZone::utc()));
    // An operation the record does not know costs the whole line; it is not taken as some default
    // operation.
    QVERIFY(!ParseWorkRecordLine("{\"op\": \"format\", \"time\": \"2026-03-04T10:20:30Z\"}"));

    // A write the device took whose verify did not confirm it, and an erase,
    // read back as such, by both readers.
    TWorkRecordEntry committed = SampleEntry(kMarch, QStringLiteral("A"));
    committed.Operation = TWorkOperation::WriteVerify;
    committed.Committed = true;
    committed.Outcome = QStringLiteral("書き込みの確認を中断しました。");
    TWorkRecordEntry erase = SampleEntry(kMarch, QStringLiteral("A"));
    erase.Operation = TWorkOperation::Erase;
    erase.Setting.clear();
    erase.Params.clear();
    erase.Commands.clear();
    // Each entry is parsed as written and again with a space after each comma. The replacement
    // also reaches the commas inside the command strings ("A9,17" becomes "A9, 17"), which is why
    // just the operation and the committed flag are compared here.
    for (const TWorkRecordEntry& written : {committed, erase}) {
        const QByteArray text = WorkRecordLine(written).chopped(1);
        QByteArray spaced = text;
        spaced.replace(",", ", ");  // the general reader's way
        for (const QByteArray& line : {text, spaced}) {
            const std::optional<TWorkRecordEntry> read = ParseWorkRecordLine(line);
            QVERIFY2(read.has_value(), line.constData());
            QCOMPARE(read->Operation, written.Operation);
            QCOMPARE(read->Committed, written.Committed);
        }
    }
    // The key is left out when the flag is false, so a line without it has to be read as not
    // committed.
    QVERIFY(!WorkRecordLine(erase).contains("committed"));
    // An erase recorded before it had its own operation: a write of 未設定
    // without values.
    const std::optional<TWorkRecordEntry> oldErase = ParseWorkRecordLine(
        "{\"op\":\"write\",\"setting\":\"未設定\",\"params\":[],\"commands\":[],"
        "\"time\":\"2026-03-04T10:20:30Z\",\"outcome\":\"成功\"}");
    QVERIFY(oldErase.has_value());
    QCOMPARE(oldErase->Operation, TWorkOperation::Erase);

    const std::optional<TWorkRecordEntry> read = ParseWorkRecordLine(WorkRecordLine(entry));
    QVERIFY(read.has_value());
    QCOMPARE(read->Equal, std::optional<bool>(false));
    QCOMPARE(read->Differences, entry.Differences);
    QCOMPARE(read->ComparedWith, QStringLiteral("Sony"));
}

// Each row is a folder and what stands at the file's path before the append. A mode of -1 means
// that no folder is made at all. The rows about permissions, owners and FIFOs exist on Unix alone.
void TestWorkRecord::appendFollowsTheFolderRules_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("atPath");  // what stands at the file's path
    QTest::addColumn<bool>("otherOwner");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("own folder") << 0700 << QString() << false << true;
    QTest::newRow("readable by others") << 0755 << QString() << false << true;
#ifdef Q_OS_UNIX
    QTest::newRow("group may write") << 0770 << QString() << false << false;
    QTest::newRow("others may write") << 0703 << QString() << false << false;
    QTest::newRow("another user's") << 0700 << QString() << true << false;
    QTest::newRow("a FIFO at the path") << 0700 << QStringLiteral("fifo") << false << false;
    // What is appended must read back, and the record reads only the user's files.
    QTest::newRow("another user's file") << 0700 << QStringLiteral("foreign") << false << false;
#endif
    QTest::newRow("a folder at the path") << 0700 << QStringLiteral("folder") << false << false;
    QTest::newRow("missing folder") << -1 << QString() << false << false;
}

// Builds the row's folder, appends one entry and checks both outcomes: an accepted entry reads
// back and its file is for the user alone, while a refusal names the path and leaves what stood
// there unchanged.
void TestWorkRecord::appendFollowsTheFolderRules() {
    QFETCH(int, mode);
    QFETCH(QString, atPath);
    QFETCH(bool, otherOwner);
    Q_UNUSED(otherOwner)  // a POSIX owner only
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder = dir.filePath(QStringLiteral("record"));
    if (mode >= 0) {
        QVERIFY(QDir().mkdir(folder));
#ifdef Q_OS_UNIX
        // The mode is set separately because mkdir subtracts the umask: with the common 022, a
        // folder meant to be 0770 would lose its group write bit and the row would test nothing.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), static_cast<mode_t>(mode)), 0);
        // Giving a folder away takes root, and root could write into it whatever its mode. So the
        // refusal expected in this row has to come from the check of the owner, not from the
        // system denying access.
        if (otherOwner && ::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0) {
            QSKIP("giving a folder away needs root");
        }
#endif
    }
    const QString path = FileOf(folder);
    if (atPath == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    }
#ifdef Q_OS_UNIX
    if (atPath == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    if (atPath == QLatin1String("foreign")) {
        WriteAll(path, QByteArray());
        // Open to all, so that the mode bits cannot be what stops the append: the foreign owner is
        // the one thing wrong with this file.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0) {
            QSKIP("giving a file away needs root");
        }
    }
    // Taken after the row's setup and before the append, so that the comparison at the end shows
    // the append's own effect.
    const QString before = PathState(path);
#endif
    const QString failure = AppendWorkRecord(folder, SampleEntry(kMarch, QStringLiteral("3F")));
    if (accepted) {
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const TWorkRecordRead read = ReadWorkRecord(folder);
        QCOMPARE(read.Entries.size(), 1);
        QCOMPARE(read.Entries[0].Place, QStringLiteral("3F"));
#ifdef Q_OS_UNIX
        // A record of the user's work is the user's to read.
        QCOMPARE(QFileInfo(path).permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser);
#endif
        return;
    }
    QVERIFY(failure.startsWith(QStringLiteral("作業記録を書き込めませんでした: ")));
    QVERIFY2(failure.contains(QDir::toNativeSeparators(path)), qPrintable(failure));
#ifdef Q_OS_UNIX
    QCOMPARE(PathState(path), before);
#endif
}

void TestWorkRecord::tornLastLineIsSkippedAndNeverSwallowsTheNext() {
    QTemporaryDir dir;
    const QString path = FileOf(dir.path());
    const QByteArray third = WorkRecordLine(SampleEntry(kMarch, QStringLiteral("C")));
    WriteAll(path, WorkRecordLine(SampleEntry(kMarch, QStringLiteral("A"))) +
                       WorkRecordLine(SampleEntry(kMarch, QStringLiteral("B"))) +
                       third.left(third.size() / 2));
    TWorkRecordRead read = ReadWorkRecord(dir.path());
    QCOMPARE(read.Entries.size(), 2);
    QCOMPARE(read.Entries[1].Place, QStringLiteral("B"));
    QCOMPARE(read.Warnings.size(), 1);
    QVERIFY2(read.Warnings[0].contains(QStringLiteral("3 行目")), qPrintable(read.Warnings[0]));
    QVERIFY(read.Warnings[0].contains(QStringLiteral("切れています")));

    // The next entry starts a line of its own: the cut one stays skipped.
    QCOMPARE(AppendWorkRecord(dir.path(), SampleEntry(kMarch, QStringLiteral("D"))), QString());
    read = ReadWorkRecord(dir.path());
    // Had D been written straight after the half line, the two would form one unreadable line and
    // the count would stay at 2. The count of 3 shows that the append first ended the cut line.
    QCOMPARE(read.Entries.size(), 3);
    QCOMPARE(read.Entries[2].Place, QStringLiteral("D"));
    QCOMPARE(read.Warnings.size(), 1);
}

void TestWorkRecord::killDuringAppendKeepsEarlierEntries() {
#ifndef Q_OS_UNIX
    QSKIP("kills with SIGKILL");
#else
    QTemporaryDir dir;
    const QString path = FileOf(dir.path());
    QProcess child;
    // The child takes the folder as its one argument and appends entries numbered from 0 until it
    // is stopped. Their places are 200000 characters of three UTF-8 bytes each.
    child.start(QStringLiteral(PJ_RECORD_CHILD_PATH), {dir.path()});
    QVERIFY(child.waitForStarted());
    // Each entry is some 600 kB: killed after a few, most likely mid-write.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 3 * 600000, 60000);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    // Waits until the child is gone, so that nothing can still be writing when the record is read.
    QVERIFY(child.waitForFinished());
    // Tells the kill from a child that ended by itself: it returns 1 when an append fails, and
    // that would be a normal exit.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    TWorkRecordRead read = ReadWorkRecord(dir.path());
    QVERIFY(read.Entries.size() >= 3);
    QVERIFY(read.Warnings.size() <= 1);  // at most the line the kill cut
    // The number in each place must match its position, which catches an entry lost, doubled or
    // out of order. The space after the number keeps "1 " from matching an entry numbered 10.
    for (qsizetype i = 0; i < read.Entries.size(); ++i) {
        QVERIFY(read.Entries[i].Place.startsWith(QStringLiteral("%1 ").arg(i)));
    }
    const qsizetype kept = read.Entries.size();
    QCOMPARE(AppendWorkRecord(dir.path(), SampleEntry(kMarch, QStringLiteral("after"))), QString());
    read = ReadWorkRecord(dir.path());
    QCOMPARE(read.Entries.size(), kept + 1);
    QCOMPARE(read.Entries.last().Place, QStringLiteral("after"));
#endif
}

// Stands in for a full disk with a limit on the file's size: the second append must fail with the
// system's reason, the first entry must survive, and a third append must work once the limit is
// gone.
void TestWorkRecord::fullDiskIsReportedAndKeepsEarlierEntries() {
#ifndef Q_OS_UNIX
    QSKIP("needs a file-size limit");
#else
    QTemporaryDir dir;
    const QString path = FileOf(dir.path());
    QCOMPARE(AppendWorkRecord(dir.path(), SampleEntry(kMarch, QStringLiteral("first"))), QString());
    const qint64 size = QFileInfo(path).size();
    QString failure;
    {
        // Room for 40 more bytes, far less than an entry: the write can start but cannot finish.
        // The block confines the limit to this one append, since the third entry below needs more
        // room than that.
        TFileSizeLimit limit(static_cast<rlim_t>(size + 40));
        QVERIFY(limit.IsActive());
        failure = AppendWorkRecord(dir.path(), SampleEntry(kMarch, QStringLiteral("second")));
    }
    QVERIFY(failure.startsWith(QStringLiteral("作業記録を書き込めませんでした: ")));
    // Going past a size limit gives EFBIG, where a disk that is really full would give ENOSPC.
    // What is tested is that the system's own text reaches the user.
    QVERIFY2(failure.contains(qt_error_string(EFBIG)), qPrintable(failure));
    TWorkRecordRead read = ReadWorkRecord(dir.path());
    QCOMPARE(read.Entries.size(), 1);
    QCOMPARE(read.Entries[0].Place, QStringLiteral("first"));

    QCOMPARE(AppendWorkRecord(dir.path(), SampleEntry(kMarch, QStringLiteral("third"))), QString());
    read = ReadWorkRecord(dir.path());
    QCOMPARE(read.Entries.size(), 2);
    QCOMPARE(read.Entries[1].Place, QStringLiteral("third"));
#endif
}

// The file is chosen by the entry's own date, not by the day of the append: two entries two
// seconds apart, across midnight on New Year's Eve, go to different files.
void TestWorkRecord::oneFilePerYearAndTheFilter() {
    QTemporaryDir dir;
    const QDateTime newYearsEve(QDate(2025, 12, 31), QTime(23, 59, 59));
    const QDateTime newYear(QDate(2026, 1, 1), QTime(0, 0, 1));
    QCOMPARE(AppendWorkRecord(dir.path(), SampleEntry(newYearsEve, QStringLiteral("A"))),
             QString());
    QCOMPARE(AppendWorkRecord(dir.path(), SampleEntry(newYear, QStringLiteral("B"))), QString());
    QCOMPARE(AppendWorkRecord(dir.path(), SampleEntry(newYear.addDays(1), QStringLiteral("A"))),
             QString());
    QCOMPARE(WorkRecordYears(dir.path()), (QList<int>{2025, 2026}));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("pjconfig-record-2025.jsonl"))));

    QCOMPARE(ReadWorkRecord(dir.path()).Entries.size(), 3);
    TWorkRecordFilter filter;
    // The day itself is included: the entry of 00:00:01 on January 1 passes. Of the three entries
    // this drops the one of 2025; adding place A then leaves the one of January 2.
    filter.Since = QDate(2026, 1, 1);
    QCOMPARE(ReadWorkRecord(dir.path(), filter).Entries.size(), 2);
    filter.Place = QStringLiteral("A");
    const TWorkRecordRead read = ReadWorkRecord(dir.path(), filter);
    QCOMPARE(read.Entries.size(), 1);
    QCOMPARE(read.Entries[0].Time.date(), QDate(2026, 1, 2));
}

void TestWorkRecord::largeFileReadInPiecesInOrder() {
    // Over a megabyte: read on several threads, one piece each.
    QByteArray bytes;
    const int count = 2000;
    for (int i = 1; i <= count; ++i) {
        // The bad line sits in the middle of the file, so its number in the warning is right only
        // if lines are counted from the start of the file and not from the start of a piece.
        bytes += i == 1234 ? QByteArray("not an entry\n")
                           : WorkRecordLine(SampleEntry(
                                 kMarch, QStringLiteral("%1 ").arg(i) + QString(300, u'x')));
    }
    bytes += WorkRecordLine(SampleEntry(kMarch, QStringLiteral("cut"))).left(30);
    // Guards the test itself: if entries became shorter, the file could fall below the size at
    // which it is split, and the test would pass without trying that.
    QVERIFY(bytes.size() > 1 << 20);
    const TWorkRecordRead read = ParseWorkRecordBytes(bytes, QStringLiteral("f"));
    QCOMPARE(read.Entries.size(), count - 1);
    int expected = 1;
    for (const TWorkRecordEntry& entry : read.Entries) {
        // Steps over the line that is no entry: after 1233 the counter becomes 1234, is raised to
        // 1235 here and matches the next entry read. The 1999 entries thus end at 2000.
        expected += expected == 1234 ? 1 : 0;
        QVERIFY(entry.Place.startsWith(QStringLiteral("%1 ").arg(expected)));
        ++expected;
    }
    QCOMPARE(read.Warnings.size(), 2);
    QVERIFY2(read.Warnings[0].contains(QStringLiteral("1234 行目")), qPrintable(read.Warnings[0]));
    QVERIFY2(read.Warnings[1].contains(QStringLiteral("2001 行目")), qPrintable(read.Warnings[1]));
    QVERIFY(read.Warnings[1].contains(QStringLiteral("切れています")));
}

void TestWorkRecord::indexHoldsWhatTheWholeReadHolds() {
    // The window's index reads only the place and the time of each line,
    // and must still take and skip exactly the lines a whole read does.
    QTemporaryDir dir;
    const QDateTime lastYear(QDate(2025, 12, 31), QTime(23, 0));
    WriteAll(WorkRecordFilePath(dir.path(), 2025),
             WorkRecordLine(SampleEntry(lastYear, QStringLiteral("B"))) + "{\"time\":1}\n");
    // One entry a minute from March 4, 10:20:30, over seven places in turn. The last is 2999
    // minutes later, on March 6 at 12:19:30, so the days compared below differ too.
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i) {
        TWorkRecordEntry entry =
            SampleEntry(kMarch.addSecs(i * 60), QStringLiteral("A%1").arg(i % 7));
        entry.Outcome = QString(300, u'x');
        bytes += WorkRecordLine(entry);
    }
    // One good line, from which each variant below differs in a single way. Three stay readable:
    // the spaced one, the one with a number in its list and the one with a bell. The others each
    // give a warning.
    const QByteArray good = WorkRecordLine(SampleEntry(kMarch, QStringLiteral("C")));
    QByteArray handWritten = good;
    handWritten.replace(",", " , ");
    QByteArray numberInList = good;
    numberInList.replace("\"38400 bps\"", "38400");
    QByteArray unclosed = good;
    unclosed.replace("\"成功\"", "\"成功");
    QByteArray badOperation = good;
    badOperation.replace("\"write\"", "\"format\"");
    // An offset of a day: no clock's, and not what a record holds.
    const qsizetype time = good.indexOf("\"time\":\"") + 8;
    const QByteArray farOffset =
        good.left(time) + "2026-03-04T10:20:30+24:30" + good.mid(good.indexOf('"', time));
    QByteArray bell = good;
    // Puts the JSON escape into the file, not a raw control byte. The place must show as \x07C,
    // which an index that copied the text of the line without decoding it would get wrong.
    bell.replace("\"C\"", "\"\\u0007C\"");
    QVERIFY(farOffset != good);
    // The cut line has to come last: it has no line end, and anything after it would become part
    // of it.
    bytes +=
        handWritten + numberInList + unclosed + badOperation + farOffset + bell + good.left(40);
    QVERIFY(bytes.size() > 1 << 20);
    WriteAll(WorkRecordFilePath(dir.path(), 2026), bytes);

    const TWorkRecordRead read = ReadWorkRecord(dir.path());
    const TWorkRecordIndex index = IndexWorkRecord(dir.path());
    // One entry of 2025, the 3000 and the three readable variants. The five warnings are the bad
    // line of 2025, the unclosed string, the unknown operation, the offset of over a day and the
    // cut line.
    QCOMPARE(read.Entries.size(), 1 + 3000 + 3);
    QCOMPARE(read.Warnings.size(), 5);
    QCOMPARE(index.size(), read.Entries.size());
    QCOMPARE(index.Warnings, read.Warnings);
    for (qsizetype i = 0; i < index.size(); ++i) {
        // Comparing the written lines compares all that a record holds at once, including fields
        // added later, as long as WorkRecordLine writes them.
        QCOMPARE(WorkRecordLine(index.Entry(i)), WorkRecordLine(read.Entries[i]));
        QCOMPARE(index.Place(i), read.Entries[i].Place);
        QCOMPARE(index.Day(i), read.Entries[i].Time.date());
    }
    QCOMPARE(index.Places().first(), QStringLiteral("B"));
    // In order of first appearance: B from 2025, the seven from A0 to A6, then C and the bell's
    // place.
    QCOMPARE(index.Places().size(), 1 + 7 + 2);
    QCOMPARE(index.Places().last(), QStringLiteral("\\x07C"));
}

void TestWorkRecord::indexFollowsTheFiles() {
    // The open window follows the record: what was appended is added after
    // the entries it has, a line still being written waits for its end, and
    // a file that shrank or was replaced is read again.
    QTemporaryDir dir;
    const QString path = FileOf(dir.path());
    QCOMPARE(AppendWorkRecord(dir.path(), SampleEntry(kMarch, QStringLiteral("A"))), QString());
    TWorkRecordIndex index = IndexWorkRecord(dir.path());
    QCOMPARE(index.size(), 1);
    QCOMPARE(index.Follow(dir.path()), TWorkRecordChange::None);

    QCOMPARE(AppendWorkRecord(dir.path(), SampleEntry(kMarch.addSecs(60), QStringLiteral("B"))),
             QString());
    QCOMPARE(index.Follow(dir.path()), TWorkRecordChange::Appended);
    QCOMPARE(index.size(), 2);
    QCOMPARE(index.Place(1), QStringLiteral("B"));
    QCOMPARE(index.Entry(1).Time, kMarch.addSecs(60));
    QCOMPARE(index.Places(), (QStringList{"A", "B"}));

    // Half a line: not an entry yet, and no warning either.
    const QByteArray third = WorkRecordLine(SampleEntry(kMarch.addSecs(120), QStringLiteral("C")));
    // The file is written anew with its old bytes in front. That must count as growth and not as a
    // replacement, or the rest of the line below would give Reindexed.
    WriteAll(path, ReadAll(path) + third.left(30));
    QCOMPARE(index.Follow(dir.path()), TWorkRecordChange::None);
    QCOMPARE(index.size(), 2);
    WriteAll(path, ReadAll(path) + third.mid(30));
    QCOMPARE(index.Follow(dir.path()), TWorkRecordChange::Appended);
    QCOMPARE(index.size(), 3);
    QCOMPARE(index.Entry(2).Place, QStringLiteral("C"));
    // The half line seen earlier left no warning behind once its end had arrived.
    QCOMPARE(index.Warnings, QStringList());

    // A new year's file comes after.
    QCOMPARE(AppendWorkRecord(dir.path(), SampleEntry(kMarch.addYears(1), QStringLiteral("D"))),
             QString());
    QCOMPARE(index.Follow(dir.path()), TWorkRecordChange::Appended);
    QCOMPARE(index.size(), 4);
    QCOMPARE(index.Entry(3).Time, kMarch.addYears(1));
    // An entry of the year before now goes before the new year's.
    QCOMPARE(AppendWorkRecord(dir.path(), SampleEntry(kMarch.addDays(1), QStringLiteral("E"))),
             QString());
    // E goes to the end of the 2026 file, but D of 2027 already follows it in the index. D moves
    // from position 3 to 4, so a caller that just added rows at the end would show the wrong
    // entries; hence not Appended.
    QCOMPARE(index.Follow(dir.path()), TWorkRecordChange::Reindexed);
    QCOMPARE(index.size(), 5);
    QCOMPARE(index.Place(3), QStringLiteral("E"));
    QCOMPARE(index.Place(4), QStringLiteral("D"));

    // Replaced by a longer file that holds other lines: read again.
    WriteAll(path,
             WorkRecordLine(SampleEntry(kMarch, QStringLiteral("X"))) + third + third + third);
    QCOMPARE(index.Follow(dir.path()), TWorkRecordChange::Reindexed);
    // Four lines of 2026 and D of 2027: as many entries as before the change, so the count alone
    // would not reveal that the file was replaced.
    QCOMPARE(index.size(), 5);
    QCOMPARE(index.Place(0), QStringLiteral("X"));
    // Shrunk: read again, the places with it.
    WriteAll(path, third);
    QCOMPARE(index.Follow(dir.path()), TWorkRecordChange::Reindexed);
    // The third line, whose place is C, and D. X and the earlier places must go, so the list of
    // places is built again and not merely added to.
    QCOMPARE(index.size(), 2);
    QCOMPARE(index.Places(), (QStringList{"C", "D"}));
    // Gone.
    QVERIFY(QFile::remove(path));
    QCOMPARE(index.Follow(dir.path()), TWorkRecordChange::Reindexed);
    QCOMPARE(index.size(), 1);
    QCOMPARE(index.Entry(0).Place, QStringLiteral("D"));
}

// The three entries cover what a CSV writer can get wrong: a comma and quotes in a place, a place
// that a spreadsheet would take for a formula, empty fields, and a line break inside an outcome.
void TestWorkRecord::csvMatchesTheGoldenFile() {
    TWorkRecordEntry write = SampleEntry(kMarch, QStringLiteral("3F 会議室A, \"奥\""));
    TWorkRecordEntry read = SampleEntry(kMarch.addSecs(90), QStringLiteral("=1+2"));
    read.Operation = TWorkOperation::Read;
    read.RsPort = 2;
    read.ComparedWith = QStringLiteral("Sony");
    read.Equal = false;
    read.Differences = {QStringLiteral("Baudrate"), QStringLiteral("Parity")};
    TWorkRecordEntry failed = SampleEntry(kMarch.addSecs(120), QString());
    failed.Operation = TWorkOperation::Probe;
    failed.RsPort = 0;
    failed.Setting.clear();
    failed.Params.clear();
    failed.Commands.clear();
    failed.Outcome =
        QStringLiteral("読み込みに失敗しました。\r\n設定値の送信に失敗しました。（1）");
    const QByteArray csv = WorkRecordCsv({write, read, failed});
    const QByteArray golden =
        ReadAll(QStringLiteral(PJ_RECORD_GOLDEN_DIR) + QStringLiteral("/record.csv"));
    // Reports a missing or unreadable stored file as such, before the comparison below could blame
    // the export.
    QVERIFY(!golden.isEmpty());
    QCOMPARE(csv, golden);

    // The same entries as a record file holds them (the Windows build's
    // export is checked against both files): read back, written again to the
    // same bytes, and exported to the same CSV.
    const TWorkRecordRead file = ReadWorkRecord(QStringLiteral(PJ_RECORD_GOLDEN_DIR));
    QCOMPARE(file.Warnings, QStringList());
    QByteArray lines;
    for (const TWorkRecordEntry& entry : file.Entries) {
        lines += WorkRecordLine(entry);
    }
    QCOMPARE(lines, ReadAll(WorkRecordFilePath(QStringLiteral(PJ_RECORD_GOLDEN_DIR), 2026)));
    QCOMPARE(WorkRecordCsv(file.Entries), golden);
}

void TestWorkRecord::readSkipsWhatIsNoRecordFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
#ifdef Q_OS_UNIX
    QTest::newRow("FIFO") << "fifo" << QStringLiteral("名前付きパイプ（FIFO）です");
    QTest::newRow("link to a FIFO") << "fifo link" << QStringLiteral("名前付きパイプ（FIFO）です");
    QTest::newRow("link to /dev/zero") << "zero link" << QStringLiteral("デバイスファイルです");
    QTest::newRow("another user's")
        << "foreign" << QStringLiteral("他のユーザー (uid 65534) のものです");
    QTest::newRow("oversized")
        << "oversized"
        << QStringLiteral("%1 MiB を超える大きさです").arg(kMaxWorkRecordFileSize >> 20);
#endif
    QTest::newRow("folder") << "folder" << QStringLiteral("フォルダーです");
}

// Puts an unsuitable thing at the path of the 2026 file, next to a good file of 2025. Both the
// whole read and the index must keep the good year and give the same one warning with the path and
// the reason.
void TestWorkRecord::readSkipsWhatIsNoRecordFile() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QCOMPARE(AppendWorkRecord(dir.path(), SampleEntry(kMarch.addYears(-1), QStringLiteral("kept"))),
             QString());
    const QString path = FileOf(dir.path());
#ifdef Q_OS_UNIX
    QString why;
    // A false result has two meanings, told apart by the text: with a reason this system cannot
    // make such a file and the row is skipped, without one the setup itself failed. One byte over
    // the limit is enough for the oversized row.
    if (!PlaceHostileFile(path, kind, kMaxWorkRecordFileSize + 1,
                          WorkRecordLine(SampleEntry(kMarch, QStringLiteral("theirs"))), why)) {
        if (!why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        QFAIL(qPrintable(kind + QStringLiteral(": ") + qt_error_string(errno)));
    }
#else
    QVERIFY(QDir().mkdir(path));
#endif
    TWorkRecordRead read;
    TWorkRecordIndex index;
    // The results are assigned on the other thread through references. That holds because
    // WithinTimeOut returns only after the read has ended, and otherwise ends the process.
    WithinTimeOut([&] {
        read = ReadWorkRecord(dir.path());
        index = IndexWorkRecord(dir.path());
    });
    // The other year's file is read; this one is named, with why.
    QCOMPARE(read.Entries.size(), 1);
    QCOMPARE(read.Entries[0].Place, QStringLiteral("kept"));
    QCOMPARE(read.Warnings.size(), 1);
    QVERIFY2(read.Warnings[0].contains(QDir::toNativeSeparators(path)),
             qPrintable(read.Warnings[0]));
    QVERIFY2(read.Warnings[0].contains(reason), qPrintable(read.Warnings[0]));
    QCOMPARE(index.size(), 1);
    QCOMPARE(index.Places(), QStringList{QStringLiteral("kept")});
    QCOMPARE(index.Warnings, read.Warnings);
}

// Offsets beyond whole hours: two of them have odd seconds, which the usual +hh:mm form cannot
// express, and one is just a second west of UTC, where the sign is easily lost.
void TestWorkRecord::timeReadsBackUnderAnyOffset_data() {
    QTest::addColumn<int>("offset");  // seconds east of UTC
    QTest::newRow("+14:30") << (14 * 3600 + 30 * 60);
    QTest::newRow("-15:00") << -15 * 3600;
    QTest::newRow("+05:30:15") << (5 * 3600 + 30 * 60 + 15);
    QTest::newRow("-00:00:01") << -1;
    QTest::newRow("+00:00") << 0;
    QTest::newRow("+09:00") << 9 * 3600;
}

void TestWorkRecord::timeReadsBackUnderAnyOffset() {
    QFETCH(int, offset);
    const TWorkRecordEntry entry = SampleEntry(WallClock(offset), QStringLiteral("3F"));
    const QByteArray line = WorkRecordLine(entry);
    const std::optional<TWorkRecordEntry> back = ParseWorkRecordLine(line.chopped(1));
    QVERIFY2(back.has_value(), line.constData());
    // The same instant, on the clock the user saw.
    QCOMPARE(back->Time.toMSecsSinceEpoch(), entry.Time.toMSecsSinceEpoch());
    // Checked apart from the instant, because equal instants can carry different offsets: a time
    // turned into UTC would pass the check above and show the user another hour.
    QCOMPARE(back->Time.offsetFromUtc(), offset);
    QCOMPARE(WorkRecordValues(*back)[0], QStringLiteral("2026/03/04 10:20:30"));
    // Writing the parsed entry again must give the same bytes, so nothing, not even the
    // milliseconds, is lost or rounded on the way.
    QCOMPARE(WorkRecordLine(*back), line);

    // From the file, by the window's index too.
    QTemporaryDir dir;
    QCOMPARE(AppendWorkRecord(dir.path(), entry), QString());
    const TWorkRecordRead read = ReadWorkRecord(dir.path());
    QCOMPARE(read.Warnings, QStringList());
    QCOMPARE(read.Entries.size(), 1);
    QCOMPARE(read.Entries[0].Time.toMSecsSinceEpoch(), entry.Time.toMSecsSinceEpoch());
    const TWorkRecordIndex index = IndexWorkRecord(dir.path());
    QCOMPARE(index.size(), 1);
    // The day is the one on the entry's own clock. At -15:00 it is already March 5 in UTC, and an
    // index that took the day from there would file the entry wrongly.
    QCOMPARE(index.Day(0), QDate(2026, 3, 4));
    QCOMPARE(index.Entry(0).Time.offsetFromUtc(), offset);
}

void TestWorkRecord::placeIsOneHoweverTyped() {
    QTemporaryDir dir;
    QCOMPARE(AppendWorkRecord(dir.path(), SampleEntry(kMarch, QStringLiteral("Room\tA"))),
             QString());
    QCOMPARE(AppendWorkRecord(dir.path(), SampleEntry(kMarch, QStringLiteral("Room A"))),
             QString());
    const TWorkRecordIndex index = IndexWorkRecord(dir.path());
    // Two places, not one: a tab and a space look alike on the screen, but the record keeps them
    // apart.
    QCOMPARE(index.Places(), (QStringList{QStringLiteral("Room\\x09A"), QStringLiteral("Room A")}));
    // Typed with the tab, or as the record shows it: the same place.
    for (const QString& typed : {QStringLiteral("Room\tA"), QStringLiteral("Room\\x09A")}) {
        TWorkRecordFilter filter;
        filter.Place = typed;
        const TWorkRecordRead read = ReadWorkRecord(dir.path(), filter);
        QCOMPARE(read.Entries.size(), 1);
        QCOMPARE(read.Entries[0].Place, QStringLiteral("Room\\x09A"));
        // The filter is also asked directly with what the index holds, since a place typed with a
        // real tab must match the escaped form there as well.
        QVERIFY(filter.Accepts(index.Place(0), index.Day(0)));
        QVERIFY(!filter.Accepts(index.Place(1), index.Day(1)));
    }
}

// Runs the tests without a GUI application, so no display is needed. The include after it brings
// in the code moc generates, which a Q_OBJECT class defined in a source file needs in order to
// link.
QTEST_GUILESS_MAIN(TestWorkRecord)
#include "tst_workrecord.moc"
