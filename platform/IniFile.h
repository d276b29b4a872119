#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

// Raised when the settings file cannot be read or written.
class EIniFileError : public std::runtime_error {
  public:
    explicit EIniFileError(const QString& a_Message)
        : std::runtime_error(a_Message.toStdString()), f_Message(a_Message) {}
    const QString& Message() const { return f_Message; }

  private:
    QString f_Message;
};

// The text encoding a settings file is read and written in.
enum class TIniEncoding {
    Utf8,  // no byte order mark
    Utf8Bom,
    Utf16LeBom,
    Utf16BeBom,
    ShiftJis,    // CP932, no mark: a file brought from a Japanese Windows machine
    SystemAnsi,  // the system code page (Windows only)
};

// In-memory image of an INI file.
//
// The whole file is read at once and kept line by line, so a save rewrites
// only the keys and sections its caller touched: every other section, key,
// comment and blank line stays as it was, in file order. Section and key
// names compare without regard to letter case, as Windows INI files do.
// Lines are written with CR LF ends; the file keeps the encoding it was read
// in (see TIniEncoding), and the save replaces the file atomically.
class TIniFileImage {
  public:
    TIniFileImage();

    // A missing file gives an empty image; a file that exists but cannot be
    // read raises EIniFileError (saving over it would lose its contents).
    static TIniFileImage FromFile(const QString& a_FileFullPath);
    static TIniFileImage FromBytes(const QByteArray& a_Bytes);

    bool SectionExists(const QString& a_Section) const;
    bool ValueExists(const QString& a_Section, const QString& a_Key) const;
    QStringList Sections() const;
    QStringList Keys(const QString& a_Section) const;

    QString ReadString(const QString& a_Section, const QString& a_Key,
                       const QString& a_Default) const;
    // The value as a decimal integer (blanks around it allowed), else a_Default.
    int ReadInteger(const QString& a_Section, const QString& a_Key, int a_Default) const;

    void WriteString(const QString& a_Section, const QString& a_Key, const QString& a_Value);
    void WriteInteger(const QString& a_Section, const QString& a_Key, int a_Value);
    void EraseSection(const QString& a_Section);
    // Removes the section's keys and comments but keeps its place in the file,
    // so a rewritten section stays where the user had it.
    void ClearSection(const QString& a_Section);

    // True once a write or erase changed the image since it was read or saved.
    bool IsModified() const { return f_Modified; }
    TIniEncoding Encoding() const { return f_Encoding; }

    // The file's bytes. When a text cannot be held by the image's code page,
    // the bytes are UTF-8 with a byte order mark instead and a_UsedEncoding
    // says so: characters are never replaced by '?'.
    QByteArray ToBytes(TIniEncoding* a_UsedEncoding = nullptr) const;

    // Writes the whole image; raises EIniFileError on failure, leaving the
    // previous file untouched.
    void SaveToFile(const QString& a_FileFullPath);

  private:
    struct TLine {
        QString Raw;
        QString Key;  // empty for comments, blank and malformed lines
        QString Value;
    };
    struct TSection {
        QString Name;
        QString HeaderRaw;
        std::vector<TLine> Lines;
    };

    TSection* FindSection(const QString& a_Section);
    const TSection* FindSection(const QString& a_Section) const;
    static const TLine* FindKey(const TSection& a_Section, const QString& a_Key);

    std::vector<TLine> f_Preamble;  // lines before the first section
    std::vector<TSection> f_Sections;
    TIniEncoding f_Encoding;
    bool f_Modified = false;
};

// Reads the file, lets a_Edit change the image, and writes the file back
// once, only when its bytes would change. Raises EIniFileError.
void UpdateIniFile(const QString& a_FileFullPath,
                   const std::function<void(TIniFileImage&)>& a_Edit);
