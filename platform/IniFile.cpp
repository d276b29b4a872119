#include "IniFile.h"

#include "FileRead.h"
#include "FileReplace.h"
#include "StrConv.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <algorithm>

namespace {

const char* const kShiftJisCodec = "windows-31j";
const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom("\xFF\xFE");
const QByteArray kUtf16BeBom("\xFE\xFF");
const QString kCrLf = QStringLiteral("\r\n");

bool IsSameName(const QString& a_Left, const QString& a_Right) {
    return a_Left.compare(a_Right, Qt::CaseInsensitive) == 0;
}

// The profile reader ignores spaces and tabs around names and values; other
// white space (a full-width space in a Japanese name) is part of the text.
bool IsBlank(QChar a_Char) {
    return a_Char == u' ' || a_Char == u'\t';
}

QString TrimBlanks(const QString& a_Text) {
    qsizetype begin = 0;
    qsizetype end = a_Text.size();
    while (begin < end && IsBlank(a_Text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(a_Text[end - 1])) {
        --end;
    }
    return a_Text.mid(begin, end - begin);
}

bool HasControlChar(const QString& a_Text) {
    return std::any_of(a_Text.begin(), a_Text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

bool IsUtf16(TIniEncoding a_Encoding) {
    return a_Encoding == TIniEncoding::Utf16Le || a_Encoding == TIniEncoding::Utf16Be ||
           a_Encoding == TIniEncoding::Utf16LeBom || a_Encoding == TIniEncoding::Utf16BeBom;
}

bool IsBigEndian(TIniEncoding a_Encoding) {
    return a_Encoding == TIniEncoding::Utf16Be || a_Encoding == TIniEncoding::Utf16BeBom;
}

QStringDecoder MakeDecoder(TIniEncoding a_Encoding) {
    constexpr auto stateless = QStringConverter::Flag::Stateless;
    switch (a_Encoding) {
        case TIniEncoding::Utf16Le:
        case TIniEncoding::Utf16LeBom:
            return QStringDecoder(QStringConverter::Utf16LE, stateless);
        case TIniEncoding::Utf16Be:
        case TIniEncoding::Utf16BeBom:
            return QStringDecoder(QStringConverter::Utf16BE, stateless);
        case TIniEncoding::ShiftJis:
            return QStringDecoder(kShiftJisCodec, stateless);
        case TIniEncoding::SystemAnsi:
            return QStringDecoder(QStringConverter::System, stateless);
        case TIniEncoding::Utf8:
        case TIniEncoding::Utf8Bom:
        case TIniEncoding::Mixed:
            break;
    }
    return QStringDecoder(QStringConverter::Utf8, stateless);
}

// Encodes a_Text; false when the encoding cannot hold a character.
bool EncodeText(const QString& a_Text, TIniEncoding a_Encoding, QByteArray& a_Bytes) {
    switch (a_Encoding) {
        case TIniEncoding::Utf8:
        case TIniEncoding::Utf8Bom:
        case TIniEncoding::Mixed:
        case TIniEncoding::Utf16Le:
        case TIniEncoding::Utf16Be:
        case TIniEncoding::Utf16LeBom:
        case TIniEncoding::Utf16BeBom: {
            QStringEncoder encoder(IsUtf16(a_Encoding)
                                       ? (IsBigEndian(a_Encoding) ? QStringConverter::Utf16BE
                                                                  : QStringConverter::Utf16LE)
                                       : QStringConverter::Utf8,
                                   QStringConverter::Flag::Stateless);
            a_Bytes = encoder.encode(a_Text);
            return !encoder.hasError();
        }
        case TIniEncoding::ShiftJis:
        case TIniEncoding::SystemAnsi: {
            QStringEncoder encoder = a_Encoding == TIniEncoding::ShiftJis
                                         ? QStringEncoder(kShiftJisCodec)
                                         : QStringEncoder(QStringConverter::System);
            if (!encoder.isValid()) {
                return false;
            }
            a_Bytes = encoder.encode(a_Text);
            // A code page that cannot hold a character reports an error; a
            // round trip also catches encoders that silently substitute.
            if (encoder.hasError()) {
                return false;
            }
            return MakeDecoder(a_Encoding).decode(a_Bytes) == a_Text;
        }
    }
    return false;
}

// Decodes a_Bytes; a_Exact tells whether the text gives back the same bytes.
QString DecodeText(const QByteArray& a_Bytes, TIniEncoding a_Encoding, bool& a_Exact) {
    if (a_Encoding == TIniEncoding::Mixed) {
        for (TIniEncoding candidate : {TIniEncoding::Utf8, TIniEncoding::ShiftJis}) {
            QString text = DecodeText(a_Bytes, candidate, a_Exact);
            if (a_Exact) {
                return text;
            }
        }
        return DecodeText(a_Bytes, TIniEncoding::Utf8, a_Exact);
    }
    QStringDecoder decoder = MakeDecoder(a_Encoding);
    QString text = decoder.decode(a_Bytes);
    QByteArray again;
    a_Exact = decoder.isValid() && !decoder.hasError() && EncodeText(text, a_Encoding, again) &&
              again == a_Bytes;
    return text;
}

#ifndef Q_OS_WIN
// On Windows the ANSI code page decides, and nothing is tried.
bool IsExactIn(const QByteArray& a_Bytes, TIniEncoding a_Encoding) {
    bool exact = false;
    DecodeText(a_Bytes, a_Encoding, exact);
    return exact;
}
#endif

EIniFileError NulBytesError() {
    return EIniFileError(
        QStringLiteral("テキストファイルではありません（NUL バイトを含んでいます）"),
        TIniFailure::Read);
}

// Without a mark: UTF-16 shows itself by the NUL bytes of its ASCII
// characters (the high byte of "[", "=", digits, line ends), which make up
// most of a settings file, all at one parity. A stray NUL in a UTF-8 file
// is no such pattern. Read so, the file must be whole characters without
// control codes; anything else with NUL bytes is no text file we can keep.
TIniEncoding DetectUtf16(const QByteArray& a_Bytes) {
    if (a_Bytes.size() % 2 != 0) {
        throw NulBytesError();
    }
    auto isAscii = [](char a_Byte) { return a_Byte > 0 && a_Byte < 0x7F; };
    qsizetype asciiLe = 0;  // 'x' '\0'
    qsizetype asciiBe = 0;  // '\0' 'x'
    for (qsizetype i = 0; i + 1 < a_Bytes.size(); i += 2) {
        if (a_Bytes[i + 1] == '\0' && isAscii(a_Bytes[i])) {
            ++asciiLe;
        } else if (a_Bytes[i] == '\0' && isAscii(a_Bytes[i + 1])) {
            ++asciiBe;
        }
    }
    const qsizetype units = a_Bytes.size() / 2;
    if (std::max(asciiLe, asciiBe) * 2 <= units) {
        throw NulBytesError();
    }
    const TIniEncoding encoding = asciiLe > asciiBe ? TIniEncoding::Utf16Le : TIniEncoding::Utf16Be;
    QStringDecoder decoder = MakeDecoder(encoding);
    const QString text = decoder.decode(a_Bytes);
    const bool controlChars = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n';
    });
    if (decoder.hasError() || !QStringView(text).isValidUtf16() || controlChars) {
        throw NulBytesError();
    }
    return encoding;
}

TIniEncoding DetectEncoding(const QByteArray& a_Bytes, QByteArray& a_Bom) {
    for (const auto& [bom, encoding] : {std::pair{kUtf8Bom, TIniEncoding::Utf8Bom},
                                        std::pair{kUtf16LeBom, TIniEncoding::Utf16LeBom},
                                        std::pair{kUtf16BeBom, TIniEncoding::Utf16BeBom}}) {
        if (a_Bytes.startsWith(bom)) {
            a_Bom = bom;
            return encoding;
        }
    }
    a_Bom.clear();
    if (a_Bytes.contains('\0')) {
        return DetectUtf16(a_Bytes);
    }
#ifdef Q_OS_WIN
    return TIniEncoding::SystemAnsi;
#else
    if (IsExactIn(a_Bytes, TIniEncoding::Utf8)) {
        return TIniEncoding::Utf8;
    }
    if (IsExactIn(a_Bytes, TIniEncoding::ShiftJis)) {
        return TIniEncoding::ShiftJis;
    }
    return TIniEncoding::Mixed;
#endif
}

// Only lines without sections or keys of their own go here; the caller
// checks every name it writes.
void CheckName(const QString& a_Name, const QString& a_What, const QString& a_Forbidden) {
    if (a_Name.isEmpty() || HasControlChar(a_Name) || TrimBlanks(a_Name) != a_Name ||
        std::any_of(a_Forbidden.begin(), a_Forbidden.end(),
                    [&](QChar c) { return a_Name.contains(c); })) {
        throw EIniFileError(QStringLiteral("設定ファイルに書けない%1です: %2").arg(a_What, a_Name));
    }
}

QString FailureText(TIniFailure a_Failure) {
    switch (a_Failure) {
        case TIniFailure::Read:
            return QStringLiteral("読み込めません");
        case TIniFailure::Write:
            return QStringLiteral("書き込めません");
        case TIniFailure::Create:
            return QStringLiteral("作成できません");
        case TIniFailure::Value:
            break;
    }
    return QStringLiteral("保存できません");
}

// "設定ファイルを<what failed>: path (reason)": one line, so that it can
// stand below a fixed message.
EIniFileError FileError(TIniFailure a_Failure, const QString& a_Path, const QString& a_Reason) {
    return EIniFileError(QStringLiteral("設定ファイルを%1: %2 (%3)")
                             .arg(FailureText(a_Failure), DisplayFilePath(a_Path), a_Reason),
                         a_Failure);
}

EIniFileError FileError(TIniFailure a_Failure, const QString& a_Path, const QFileDevice& a_File) {
    return FileError(a_Failure, a_Path, a_File.errorString());
}

QString TooLargeReason() {
    return TooLargeFileReason(TIniFileImage::kMaxFileSize);
}

void WriteAllChecked(QFileDevice& a_File, const QByteArray& a_Bytes, const QString& a_Path,
                     TIniFailure a_Failure) {
    const QString reason = WriteAllAndSync(a_File, a_Bytes);
    if (!reason.isEmpty()) {
        throw FileError(a_Failure, a_Path, reason);
    }
}

// Only a regular file of at most kMaxFileSize is a settings file.
void CheckSettingsFile(const TPathInfo& a_Info, TIniFailure a_Failure, const QString& a_Path) {
    if (!a_Info.Error.isEmpty()) {
        throw FileError(a_Failure, a_Path, a_Info.Error);
    }
    if (a_Info.Kind != TPathKind::Regular) {
        throw FileError(a_Failure, a_Path, NotRegularReason(a_Info.Kind));
    }
    if (a_Info.Size > TIniFileImage::kMaxFileSize) {
        throw FileError(a_Failure, a_Path, TooLargeReason());
    }
}

// Looks at what stands at the path without opening it. False when nothing
// is there; true for a regular file, or a link to one; anything else raises
// a_Failure with the reason.
bool StatSettingsFile(const QString& a_Path, TIniFailure a_Failure) {
    const TPathInfo info = LookAtPath(a_Path);
    if (info.Kind == TPathKind::Missing) {
        return false;
    }
    CheckSettingsFile(info, a_Failure, a_Path);
    return true;
}

// False when nothing is there. Read by the rule of every file the program
// reads whole (FileRead.h).
bool ReadSettingsFile(const QString& a_Path, QByteArray& a_Bytes) {
    QString reason;
    switch (
        ReadRegularFile(a_Path, TIniFileImage::kMaxFileSize, TFileOwner::Anyone, a_Bytes, reason)) {
        case TFileReadResult::Read:
            return true;
        case TFileReadResult::Missing:
            return false;
        case TFileReadResult::Refused:
            break;
    }
    throw FileError(TIniFailure::Read, a_Path, reason);
}

}  // namespace

TIniFileImage::TIniFileImage()
#ifdef Q_OS_WIN
    : f_Encoding(TIniEncoding::SystemAnsi)
#else
    : f_Encoding(TIniEncoding::Utf8)
#endif
{
}

EIniFileError IniFileReadError(const QString& a_Path, const QString& a_Reason) {
    return FileError(TIniFailure::Read, a_Path, a_Reason);
}

TIniFileImage TIniFileImage::FromFile(const QString& a_FileFullPath) {
    QByteArray bytes;
    if (!ReadSettingsFile(a_FileFullPath, bytes)) {
        return TIniFileImage();
    }
    try {
        return FromBytes(bytes);
    } catch (const EIniFileError& e) {
        throw FileError(TIniFailure::Read, a_FileFullPath, e.Message());
    }
}

TIniFileImage::TLine TIniFileImage::ParseLine(const QString& a_Text) {
    TLine line;
    line.Text = a_Text;
    const QString trimmed = TrimBlanks(a_Text);
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        if (close > 0) {
            line.IsHeader = true;
            line.Section = TrimBlanks(trimmed.mid(1, close - 1));
        }
        return line;
    }
    if (trimmed.startsWith(u';') || trimmed.startsWith(u'#')) {
        return line;
    }
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq > 0) {
        line.Key = TrimBlanks(trimmed.left(eq));
        line.Value = TrimBlanks(trimmed.mid(eq + 1));
    }
    return line;
}

TIniFileImage TIniFileImage::FromBytes(const QByteArray& a_Bytes) {
    TIniFileImage image;
    image.f_Encoding = DetectEncoding(a_Bytes, image.f_Bom);
    const bool utf16 = IsUtf16(image.f_Encoding);
    const bool bigEndian = IsBigEndian(image.f_Encoding);
    const qsizetype unit = utf16 ? 2 : 1;
    const qsizetype begin = image.f_Bom.size();
    const qsizetype wholeUnitsEnd = begin + (a_Bytes.size() - begin) / unit * unit;

    auto unitAt = [&](qsizetype a_Pos) -> char16_t {
        if (!utf16) {
            return static_cast<unsigned char>(a_Bytes[a_Pos]);
        }
        const auto first = static_cast<unsigned char>(a_Bytes[a_Pos]);
        const auto second = static_cast<unsigned char>(a_Bytes[a_Pos + 1]);
        return bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    };
    auto addLine = [&](qsizetype a_Start, qsizetype a_ContentEnd, qsizetype a_LineEnd,
                       const QString& a_End) {
        bool exact = false;
        TLine line = ParseLine(
            DecodeText(a_Bytes.mid(a_Start, a_ContentEnd - a_Start), image.f_Encoding, exact));
        line.Raw = a_Bytes.mid(a_Start, a_LineEnd - a_Start);
        line.End = a_End;
        line.Exact = exact;
        if (line.IsHeader) {
            image.f_Sections.push_back(TSection{line.Section, {}});
            image.f_Sections.back().Lines.push_back(std::move(line));
        } else if (image.f_Sections.empty()) {
            image.f_Preamble.push_back(std::move(line));
        } else {
            image.f_Sections.back().Lines.push_back(std::move(line));
        }
    };

    // CR LF, LF and a lone CR each end a line; a final line end does not
    // start an extra empty line. Bytes after the last line end (an odd byte
    // of a UTF-16 file among them) form the last line.
    qsizetype start = begin;
    for (qsizetype pos = begin; pos < wholeUnitsEnd; pos += unit) {
        const char16_t c = unitAt(pos);
        if (c != u'\r' && c != u'\n') {
            continue;
        }
        qsizetype lineEnd = pos + unit;
        QString end = QChar(c);
        if (c == u'\r' && lineEnd < wholeUnitsEnd && unitAt(lineEnd) == u'\n') {
            lineEnd += unit;
            end = kCrLf;
        }
        addLine(start, pos, lineEnd, end);
        start = lineEnd;
        pos = lineEnd - unit;
    }
    if (start < a_Bytes.size()) {
        addLine(start, a_Bytes.size(), a_Bytes.size(), QString());
    }
    return image;
}

TIniFileImage::TSection* TIniFileImage::FindSection(const QString& a_Section) {
    for (TSection& section : f_Sections) {
        if (IsSameName(section.Name, a_Section)) {
            return &section;
        }
    }
    return nullptr;
}

const TIniFileImage::TSection* TIniFileImage::FindSection(const QString& a_Section) const {
    return const_cast<TIniFileImage*>(this)->FindSection(a_Section);
}

const TIniFileImage::TLine* TIniFileImage::FindKey(const TSection& a_Section,
                                                   const QString& a_Key) {
    for (const TLine& line : a_Section.Lines) {
        if (!line.Key.isEmpty() && IsSameName(line.Key, a_Key)) {
            return &line;
        }
    }
    return nullptr;
}

bool TIniFileImage::IsBlank() const {
    const std::vector<const TLine*> lines = AllLines();
    return std::all_of(lines.begin(), lines.end(),
                       [](const TLine* a_Line) { return TrimBlanks(a_Line->Text).isEmpty(); });
}

bool TIniFileImage::SectionExists(const QString& a_Section) const {
    return FindSection(a_Section) != nullptr;
}

bool TIniFileImage::ValueExists(const QString& a_Section, const QString& a_Key) const {
    const TSection* section = FindSection(a_Section);
    return section != nullptr && FindKey(*section, a_Key) != nullptr;
}

QStringList TIniFileImage::Sections() const {
    QStringList names;
    for (const TSection& section : f_Sections) {
        names.append(section.Name);
    }
    return names;
}

QStringList TIniFileImage::Keys(const QString& a_Section) const {
    QStringList keys;
    if (const TSection* section = FindSection(a_Section)) {
        for (const TLine& line : section->Lines) {
            if (!line.Key.isEmpty()) {
                keys.append(line.Key);
            }
        }
    }
    return keys;
}

QString TIniFileImage::ReadString(const QString& a_Section, const QString& a_Key,
                                  const QString& a_Default) const {
    const TSection* section = FindSection(a_Section);
    if (section == nullptr) {
        return a_Default;
    }
    const TLine* line = FindKey(*section, a_Key);
    return line != nullptr ? line->Value : a_Default;
}

int TIniFileImage::ReadInteger(const QString& a_Section, const QString& a_Key,
                               int a_Default) const {
    return StrToIntDef(ReadString(a_Section, a_Key, QString()), a_Default);
}

void TIniFileImage::WriteString(const QString& a_Section, const QString& a_Key,
                                const QString& a_Value) {
    CheckName(a_Section, QStringLiteral("セクション名"), QStringLiteral("[]"));
    CheckName(a_Key, QStringLiteral("キー名"), QStringLiteral("=[;#"));
    TSection* section = FindSection(a_Section);
    if (section != nullptr) {
        const TLine* existing = FindKey(*section, a_Key);
        if (existing != nullptr && existing->Value == a_Value) {
            return;  // the line keeps its bytes
        }
    }
    // A line break would start a forged section or key; blanks at either end
    // would be lost on reading.
    if (HasControlChar(a_Value) || TrimBlanks(a_Value) != a_Value) {
        throw EIniFileError(
            QStringLiteral("設定ファイルに書けない値です（制御文字または前後の空白）: %1=%2")
                .arg(a_Key, a_Value));
    }

    TLine line = ParseLine(a_Key + u'=' + a_Value);
    line.End = kCrLf;
    f_Modified = true;
    if (section == nullptr) {
        // Keep a blank line between the previous content and a new section.
        std::vector<TLine>& previous = f_Sections.empty() ? f_Preamble : f_Sections.back().Lines;
        if (!previous.empty() && !TrimBlanks(previous.back().Text).isEmpty()) {
            TLine blank;
            blank.End = kCrLf;
            previous.push_back(blank);
        }
        TLine header = ParseLine(QLatin1Char('[') + a_Section + u']');
        header.End = kCrLf;
        f_Sections.push_back(TSection{a_Section, {header, line}});
        return;
    }
    for (TLine& old : section->Lines) {
        if (!old.Key.isEmpty() && IsSameName(old.Key, a_Key)) {
            old = line;
            return;
        }
    }
    // New keys go after the section's last key, before trailing blank lines.
    auto insertAt = section->Lines.end();
    while (insertAt - 1 != section->Lines.begin() && TrimBlanks((insertAt - 1)->Text).isEmpty()) {
        --insertAt;
    }
    section->Lines.insert(insertAt, line);
}

void TIniFileImage::WriteInteger(const QString& a_Section, const QString& a_Key, int a_Value) {
    WriteString(a_Section, a_Key, QString::number(a_Value));
}

void TIniFileImage::EraseSection(const QString& a_Section) {
    const auto before = f_Sections.size();
    std::erase_if(f_Sections,
                  [&](const TSection& section) { return IsSameName(section.Name, a_Section); });
    if (f_Sections.size() != before) {
        f_Modified = true;
    }
}

std::vector<const TIniFileImage::TLine*> TIniFileImage::AllLines() const {
    std::vector<const TLine*> lines;
    for (const TLine& line : f_Preamble) {
        lines.push_back(&line);
    }
    for (const TSection& section : f_Sections) {
        for (const TLine& line : section.Lines) {
            lines.push_back(&line);
        }
    }
    return lines;
}

// a_KeepRaw: lines the program did not write keep their bytes (the file
// stays in its encoding); otherwise every line is encoded from its text.
bool TIniFileImage::Encode(TIniEncoding a_Encoding, bool a_KeepRaw, QByteArray& a_Bytes) const {
    if (a_KeepRaw) {
        a_Bytes = f_Bom;
    } else if (a_Encoding == TIniEncoding::Utf8Bom) {
        a_Bytes = kUtf8Bom;
    } else {
        return false;  // only a conversion to UTF-8 with a mark is ever made
    }
    QByteArray lineEnd;
    EncodeText(kCrLf, a_Encoding, lineEnd);
    const std::vector<const TLine*> lines = AllLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TLine& line = *lines[i];
        const bool last = i + 1 == lines.size();
        if (a_KeepRaw && !line.Raw.isEmpty()) {
            a_Bytes += line.Raw;
        } else {
            if (!line.Exact) {
                return false;  // its bytes are not text we could encode anew
            }
            QByteArray bytes;
            if (!EncodeText(line.Text + line.End, a_Encoding, bytes)) {
                return false;
            }
            a_Bytes += bytes;
        }
        if (line.End.isEmpty() && !last) {
            a_Bytes += lineEnd;  // a last line without an end gets one when lines follow
        }
    }
    return true;
}

bool TIniFileImage::ReadsBackAs(const QByteArray& a_Bytes) const {
    try {
        const TIniFileImage reread = FromBytes(a_Bytes);
        const std::vector<const TLine*> mine = AllLines();
        const std::vector<const TLine*> theirs = reread.AllLines();
        return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                          [](const TLine* a, const TLine* b) { return a->Text == b->Text; });
    } catch (const EIniFileError&) {
        return false;
    }
}

QByteArray TIniFileImage::ToBytes(TIniEncoding* a_UsedEncoding) const {
    QByteArray bytes;
    TIniEncoding used = f_Encoding;
    // Without a change the bytes are those read. After one, the new bytes
    // must read back as the same text: a Shift_JIS file whose remaining
    // lines happen to be valid UTF-8 would otherwise read back as UTF-8.
    bool ok = Encode(used, true, bytes) && (!f_Modified || ReadsBackAs(bytes));
    if (!ok) {
        used = TIniEncoding::Utf8Bom;
        ok = Encode(used, false, bytes) && ReadsBackAs(bytes);
    }
    if (!ok) {
        throw EIniFileError(QStringLiteral(
            "設定ファイルの文字コードでは保存できない文字があり、ファイルには文字として読めない"
            "バイトがあるため、文字コードを変えて保存することもできません"));
    }
    if (a_UsedEncoding != nullptr) {
        *a_UsedEncoding = used;
    }
    return bytes;
}

QString TIniFileImage::SaveToFile(const QString& a_FileFullPath) {
    const QByteArray bytes = ToBytes();
    // Never write a file that the next start would refuse to read.
    if (bytes.size() > kMaxFileSize) {
        throw FileError(TIniFailure::Write, a_FileFullPath, TooLargeReason());
    }
    // A file deleted since it was read is not made anew from this image
    // alone: it would hold only what the caller wrote.
    if (!StatSettingsFile(a_FileFullPath, TIniFailure::Write)) {
        throw FileError(TIniFailure::Write, a_FileFullPath, GoneReason());
    }
    QString note;
    const QString reason = ReplaceRegularFile(a_FileFullPath, bytes, TIfMissing::Refuse, &note);
    if (!reason.isEmpty()) {
        throw FileError(TIniFailure::Write, a_FileFullPath, reason);
    }
    // From now on the image is what the file holds.
    *this = FromBytes(bytes);
    return note.isEmpty() ? note : QStringLiteral("設定ファイルの") + note;
}

bool TIniFileImage::SaveAsNewFile(const QString& a_FileFullPath) const {
    const QByteArray bytes = ToBytes();
    if (bytes.size() > kMaxFileSize) {
        throw FileError(TIniFailure::Create, a_FileFullPath, TooLargeReason());
    }
    if (!IniFilePathIsFree(a_FileFullPath)) {
        return false;
    }
    const QFileInfo target(a_FileFullPath);
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!file.open()) {
        throw FileError(TIniFailure::Create, a_FileFullPath, file);
    }
    WriteAllChecked(file, bytes, a_FileFullPath, TIniFailure::Create);
    // The rename never replaces anything that exists: whatever appeared
    // since the check above wins and is left as it is.
    if (!file.rename(a_FileFullPath)) {
        if (!IniFilePathIsFree(a_FileFullPath)) {
            return false;
        }
        throw FileError(TIniFailure::Create, a_FileFullPath, file);
    }
    file.setAutoRemove(false);
    return true;
}

QString UpdateIniFile(const QString& a_FileFullPath,
                      const std::function<void(TIniFileImage&)>& a_Edit) {
    TIniFileImage image = TIniFileImage::FromFile(a_FileFullPath);
    const QByteArray before = image.ToBytes();
    a_Edit(image);
    if (image.IsModified() && image.ToBytes() != before) {
        return image.SaveToFile(a_FileFullPath);
    }
    return QString();
}

bool IniFilePathIsFree(const QString& a_FileFullPath) {
    const TPathInfo info = LookAtPath(a_FileFullPath);
    return info.Kind == TPathKind::Missing && info.Error.isEmpty();
}
