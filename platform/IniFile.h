#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

// What failed, so that a caller can say so: a file that stands at the path
// could not be read or used, could not be written, could not be created, or
// a value cannot be stored in the file faithfully.
enum class TIniFailure { Read, Write, Create, Value };

// Raised when the settings file cannot be read or written, or when a value
// cannot be stored in it faithfully.
class EIniFileError : public std::runtime_error {
  public:
    explicit EIniFileError(const QString& a_Message, TIniFailure a_Failure = TIniFailure::Value)
        : std::runtime_error(a_Message.toStdString()), f_Message(a_Message), f_Failure(a_Failure) {}
    const QString& Message() const { return f_Message; }
    TIniFailure Failure() const { return f_Failure; }

  private:
    QString f_Message;
    TIniFailure f_Failure;
};

// "設定ファイルを読み込めません: path (a_Reason)", for a file its caller
// read and cannot use.
EIniFileError IniFileReadError(const QString& a_Path, const QString& a_Reason);

// The text encoding a settings file is read and written in.
enum class TIniEncoding {
    Utf8,  // no byte order mark
    Utf8Bom,
    Utf16LeBom,
    Utf16BeBom,
    ShiftJis,    // CP932, no mark: a file brought from a Japanese Windows machine
    SystemAnsi,  // the system code page (Windows only)
    Utf16Le,     // no mark, recognised by its NUL bytes
    Utf16Be,
    // No mark, and the file as a whole is neither UTF-8 nor CP932 (two
    // editors wrote into it, or a stray byte). Each line is read as UTF-8 if
    // it is valid UTF-8, else as CP932 if it is valid CP932; a line that is
    // neither is kept as bytes. Lines the program writes are UTF-8.
    Mixed,
};

// In-memory image of an INI file.
//
// The whole file is read at once and kept line by line, each line with the
// exact bytes it was read from. A save encodes anew only the lines its
// caller wrote; every other line (comments, blank lines, foreign keys, even
// bytes that are not text in the file's encoding) goes back byte for byte,
// and an image that nothing changed gives back exactly the bytes it was read
// from. Section and key names compare without regard to letter case, and
// blanks around key names and values are ignored, as the Windows profile
// reader does. Lines the program writes end with CR LF. Values that the file
// could not give back as written (line breaks and other control characters,
// blanks at either end) are refused.
class TIniFileImage {
  public:
    // A settings file is a few kilobytes; anything far larger is no settings
    // file, and reading it whole could exhaust memory.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    TIniFileImage();

    // A missing file gives an empty image. Only a regular file (or a link to
    // one) of at most kMaxFileSize is read; anything else at the path (a
    // folder, a device, a FIFO, a link to nothing), a file that cannot be
    // read, or one that holds NUL bytes without being UTF-16 raises
    // EIniFileError (TIniFailure::Read) naming the path and why (saving over
    // it would lose its contents). Reading never blocks on what stands at
    // the path.
    static TIniFileImage FromFile(const QString& a_FileFullPath);
    static TIniFileImage FromBytes(const QByteArray& a_Bytes);

    bool SectionExists(const QString& a_Section) const;
    bool ValueExists(const QString& a_Section, const QString& a_Key) const;
    QStringList Sections() const;
    QStringList Keys(const QString& a_Section) const;

    QString ReadString(const QString& a_Section, const QString& a_Key,
                       const QString& a_Default) const;
    // The value as a decimal integer, else a_Default.
    int ReadInteger(const QString& a_Section, const QString& a_Key, int a_Default) const;

    // Writing the value a key already has changes nothing. A name or value
    // the file cannot hold raises EIniFileError and leaves the image as it was.
    void WriteString(const QString& a_Section, const QString& a_Key, const QString& a_Value);
    void WriteInteger(const QString& a_Section, const QString& a_Key, int a_Value);
    void EraseSection(const QString& a_Section);

    // The file holds no line but blank ones.
    bool IsBlank() const;
    // True once a write or erase changed the image since it was read or saved.
    bool IsModified() const { return f_Modified; }
    TIniEncoding Encoding() const { return f_Encoding; }

    // The file's bytes. They always read back to the same text. When the
    // file's encoding cannot hold a text the program wrote, the whole file
    // becomes UTF-8 with a byte order mark and a_UsedEncoding says so:
    // characters are never replaced by '?'. If that would change bytes that
    // are not text in the file's encoding, EIniFileError is raised instead.
    QByteArray ToBytes(TIniEncoding* a_UsedEncoding = nullptr) const;

    // Replaces the regular file (or a link's target) atomically, by the rule
    // of ReplaceRegularFile (FileReplace.h) that every file the program
    // replaces follows: every write is checked, and the new file gets the
    // owner, group and mode of the one it replaces. It never creates a file:
    // a missing one (deleted since it was read) or anything but a regular
    // file raises EIniFileError, as does any failure, leaving the previous
    // file byte for byte. Returns a line for the log when the owner could not
    // be kept (saying whose file it now is), else an empty string.
    QString SaveToFile(const QString& a_FileFullPath);
    // Creates the file with the image's bytes, all or nothing, only when
    // nothing at all stands at the path; returns false, touching nothing,
    // when something does (also a link to nothing, or a file that appeared a
    // moment ago). Raises EIniFileError on failure, leaving no file behind.
    bool SaveAsNewFile(const QString& a_FileFullPath) const;

  private:
    struct TLine {
        QByteArray Raw;     // the bytes read, line end included; empty once rewritten
        QString Text;       // without the line end
        QString End;        // "\r\n", "\n", "\r", or "" on a last line without one
        bool Exact = true;  // Raw is exactly Text + End in the file's encoding
        // Parsed from Text: a key line has a Key; a section header a Section.
        QString Key;
        QString Value;
        QString Section;
        bool IsHeader = false;
    };
    struct TSection {
        QString Name;
        std::vector<TLine> Lines;  // Lines[0] is the header
    };

    static TLine ParseLine(const QString& a_Text);
    TSection* FindSection(const QString& a_Section);
    const TSection* FindSection(const QString& a_Section) const;
    static const TLine* FindKey(const TSection& a_Section, const QString& a_Key);
    std::vector<const TLine*> AllLines() const;
    bool Encode(TIniEncoding a_Encoding, bool a_KeepRaw, QByteArray& a_Bytes) const;
    bool ReadsBackAs(const QByteArray& a_Bytes) const;

    QByteArray f_Bom;
    std::vector<TLine> f_Preamble;  // lines before the first section
    std::vector<TSection> f_Sections;
    TIniEncoding f_Encoding;
    bool f_Modified = false;
};

// Reads the file, lets a_Edit change the image, and writes the file back
// once, only when its bytes would change. Raises EIniFileError; returns
// SaveToFile's line for the log.
QString UpdateIniFile(const QString& a_FileFullPath,
                      const std::function<void(TIniFileImage&)>& a_Edit);

// True when nothing at all stands at the path, not even a link to nothing:
// only then may a new settings file be made there.
bool IniFilePathIsFree(const QString& a_FileFullPath);
