#pragma once

// The work record: what was done to which box, where, and how it ended, one
// entry per read, write, write with verify and probe that reached a box. It
// lives beside the settings file, one file per year
// ("pjconfig-record-2026.jsonl"), one JSON object per line, and only grows:
// each entry is on the disk before the operation shows its outcome, and a
// line cut short by a crash is skipped on reading, never the lines before it.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Erase: a write of "no setting", which deletes the device's setting for
// the port.
enum class TWorkOperation { Read, Write, WriteVerify, Probe, Erase };

// "read", ...: the words of the file.
QString WorkOperationKey(TWorkOperation a_Operation);
std::optional<TWorkOperation> WorkOperationFromKey(const QString& a_Key);
// "読み込み", ...: as the window, the CSV and the report show it.
QString WorkOperationCaption(TWorkOperation a_Operation);

// The outcome of every entry that succeeded.
inline const QString kWorkOutcomeDone = QStringLiteral("成功");
// The outcome of a cancelled one.
inline const QString kWorkOutcomeCancelled = QStringLiteral("キャンセル");

struct TWorkRecordEntry {
    QDateTime Time;  // local, with its offset from UTC
    QString Place;
    QString Model;
    QString ComPort;
    int RsPort = 0;  // 1 or 2; 0 for none (a probe assigning to no port)
    TWorkOperation Operation = TWorkOperation::Read;
    QString Setting;       // the setting's name; empty for none
    QStringList Params;    // baud rate, parity, flow control, interval, time-out
    QStringList Commands;  // the five commands, as the library shows them
    QString Outcome;       // kWorkOutcomeDone, kWorkOutcomeCancelled or the message
    // A read (and the read of a verify): the library setting the read-back
    // was compared with, whether they are equal and the keys that differ.
    // No compared setting: empty, and Equal stays unset.
    QString ComparedWith;
    std::optional<bool> Equal;
    QStringList Differences;
    // A write (with verify) that failed after the device took it (the mode
    // end with update acknowledged): the verify was interrupted, failed or
    // found other values. The device holds what was written, unconfirmed.
    bool Committed = false;

    bool IsDone() const { return Outcome == kWorkOutcomeDone; }
    bool IsCancelled() const { return Outcome == kWorkOutcomeCancelled; }
};
// Qt's texts and times move as their bytes: a list of a year's entries grows
// without copying each one.
Q_DECLARE_TYPEINFO(TWorkRecordEntry, Q_RELOCATABLE_TYPE);

// The entry as one line of the file, line break included. Every text is a
// JSON string with its control characters escaped: nothing in a name or a
// device's answer can start a line of its own.
QByteArray WorkRecordLine(const TWorkRecordEntry& a_Entry);
// A line of the file; nothing for a line that is no entry.
std::optional<TWorkRecordEntry> ParseWorkRecordLine(QByteArrayView a_Line);

// The largest year's file that is read: a busy year of 100,000 entries
// is some 35 MB.
inline constexpr qint64 kMaxWorkRecordFileSize = qint64(256) << 20;

// The file of a year in a_Folder.
QString WorkRecordFilePath(const QString& a_Folder, int a_Year);
// The years a_Folder holds files for, in order.
QList<int> WorkRecordYears(const QString& a_Folder);

// Appends a_Entry to its year's file in a_Folder, which must be the user's
// own (PrivateFolderRefusal). Empty on success, else a line that says which
// file and why.
QString AppendWorkRecord(const QString& a_Folder, const TWorkRecordEntry& a_Entry);

struct TWorkRecordRead {
    QList<TWorkRecordEntry> Entries;  // oldest first
    QStringList Warnings;             // a line skipped, a file that would not open
};

// A place as the record stores and shows it: control characters escaped
// ("Room\x09A"). Places compare in this spelling, so a place typed with a
// tab and the same place read from the file are one.
QString WorkRecordPlace(const QString& a_Place);

// What to read: entries of a place (none: all; an empty one is the entries
// without a place), however it was typed, from a day on (null: all).
struct TWorkRecordFilter {
    std::optional<QString> Place;
    QDate Since;
    bool Accepts(const TWorkRecordEntry& a_Entry) const;
    bool Accepts(const QString& a_Place, QDate a_Day) const;
};

// The entries of a_Folder's files that a_Filter accepts, files of years
// before the filter's first day left closed.
TWorkRecordRead ReadWorkRecord(const QString& a_Folder, const TWorkRecordFilter& a_Filter = {});
// The entries of one file's bytes; a_Name names the file in the warnings.
TWorkRecordRead ParseWorkRecordBytes(const QByteArray& a_Bytes, const QString& a_Name,
                                     const TWorkRecordFilter& a_Filter = {});

// What TWorkRecordIndex::Follow found in the files.
enum class TWorkRecordChange {
    None,       // nothing new
    Appended,   // entries added after those there were
    Reindexed,  // a file shrank, was replaced, came or went: all read again
};

// The record as a list shows it: each entry's place and day read at once,
// the rest of its line kept as the file holds it until the entry is shown.
// A year of entries opens in a fraction of the time a whole read takes, in
// little more memory than its files.
class TWorkRecordIndex {
  public:
    qsizetype size() const { return f_Lines.size(); }
    const QString& Place(qsizetype a_Index) const { return f_Lines[a_Index].Place; }
    QDate Day(qsizetype a_Index) const { return f_Lines[a_Index].Day; }
    // The whole entry, read from its line.
    TWorkRecordEntry Entry(qsizetype a_Index) const;
    // The places of all entries, in the order they first appear.
    const QStringList& Places() const { return f_Places; }
    // Adds the entries of one file's bytes, after those already there;
    // a_Name names the file in the warnings.
    void AddFile(const QByteArray& a_Bytes, const QString& a_Name);
    // Brings an index that IndexWorkRecord made of a_Folder up to its files
    // as they are now: what was appended to a file is indexed from its new
    // bytes alone, after the entries there are, and a line still being
    // written waits for its line break; a file that shrank, holds other
    // bytes than those indexed, or came or went before the last one, or
    // grew while a later year's file is there, has the whole folder indexed
    // again. Read by the rule of ReadWorkRecord.
    TWorkRecordChange Follow(const QString& a_Folder);

    QStringList Warnings;  // as ReadWorkRecord gives them

  private:
    friend TWorkRecordIndex IndexWorkRecord(const QString& a_Folder);
    // The lines of a_Bytes from a_Begin to a_End, numbered from a_FirstLine.
    void AddBytes(const QByteArray& a_Bytes, qsizetype a_Begin, qsizetype a_End,
                  const QString& a_Name, int a_FirstLine);
    // A year's file as it was indexed: its bytes so far, as pieces of
    // f_Files, and how many lines they hold.
    struct TSource {
        QString Path;
        QList<qsizetype> Pieces;
        qsizetype Size = 0;
        int LineCount = 0;
    };
    bool SameBytes(const TSource& a_Source, const QByteArray& a_Bytes) const;
    // The complete lines of a_Bytes past what a_Source holds; false when
    // there were none.
    bool AddNewLines(TSource& a_Source, const QByteArray& a_Bytes);

    struct TLine {
        QString Place;
        QDate Day;
        qsizetype File;  // into f_Files
        qsizetype Begin;
        qsizetype Size;
    };
    QList<QByteArray> f_Files;
    QList<TLine> f_Lines;  // oldest first
    QStringList f_Places;
    QSet<QString> f_PlaceSet;
    QList<TSource> f_Sources;    // the files read, in year order
    QStringList f_FileWarnings;  // the files skipped, and why
};

// Every entry of a_Folder's files, as ReadWorkRecord reads them, oldest first.
TWorkRecordIndex IndexWorkRecord(const QString& a_Folder);

// What to say when a filter let no entry through: that none matched, and
// the places the record holds (a_Places, as stored), so that a place typed
// another way (a full-width Ａ) shows beside the one meant.
QString WorkRecordNoMatchText(const QStringList& a_Places);
