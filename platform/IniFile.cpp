#include "IniFile.h"

#include "StrConv.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const char* const kShiftJisCodec = "windows-31j";

TIniEncoding DefaultEncoding() {
#ifdef Q_OS_WIN
    return TIniEncoding::SystemAnsi;
#else
    return TIniEncoding::Utf8;
#endif
}

bool IsSameName(const QString& a_Left, const QString& a_Right) {
    return a_Left.compare(a_Right, Qt::CaseInsensitive) == 0;
}

QString DecodeBody(const QByteArray& a_Bytes, TIniEncoding& a_Encoding) {
    if (a_Bytes.startsWith("\xEF\xBB\xBF")) {
        a_Encoding = TIniEncoding::Utf8Bom;
        return QString::fromUtf8(a_Bytes.mid(3));
    }
    if (a_Bytes.startsWith("\xFF\xFE")) {
        a_Encoding = TIniEncoding::Utf16LeBom;
        QStringDecoder decoder(QStringConverter::Utf16LE);
        return decoder.decode(a_Bytes.mid(2));
    }
    if (a_Bytes.startsWith("\xFE\xFF")) {
        a_Encoding = TIniEncoding::Utf16BeBom;
        QStringDecoder decoder(QStringConverter::Utf16BE);
        return decoder.decode(a_Bytes.mid(2));
    }
#ifdef Q_OS_WIN
    a_Encoding = TIniEncoding::SystemAnsi;
    QStringDecoder system(QStringConverter::System);
    return system.decode(a_Bytes);
#else
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(a_Bytes);
    if (!utf8.hasError()) {
        a_Encoding = TIniEncoding::Utf8;
        return text;
    }
    QStringDecoder sjis(kShiftJisCodec);
    if (sjis.isValid()) {
        a_Encoding = TIniEncoding::ShiftJis;
        return sjis.decode(a_Bytes);
    }
    a_Encoding = TIniEncoding::Utf8;
    return text;
#endif
}

// Encodes a_Text in a_Encoding; false when a character cannot be represented.
bool EncodeBody(const QString& a_Text, TIniEncoding a_Encoding, QByteArray& a_Bytes) {
    switch (a_Encoding) {
        case TIniEncoding::Utf8:
            a_Bytes = a_Text.toUtf8();
            return true;
        case TIniEncoding::Utf8Bom:
            a_Bytes = QByteArray("\xEF\xBB\xBF") + a_Text.toUtf8();
            return true;
        case TIniEncoding::Utf16LeBom:
        case TIniEncoding::Utf16BeBom: {
            const bool le = a_Encoding == TIniEncoding::Utf16LeBom;
            QStringEncoder encoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
            a_Bytes = QByteArray(le ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(encoder.encode(a_Text));
            return true;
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
            QStringDecoder decoder = a_Encoding == TIniEncoding::ShiftJis
                                         ? QStringDecoder(kShiftJisCodec)
                                         : QStringDecoder(QStringConverter::System);
            return decoder.decode(a_Bytes) == a_Text;
        }
    }
    return false;
}

}  // namespace

TIniFileImage::TIniFileImage() : f_Encoding(DefaultEncoding()) {}

TIniFileImage TIniFileImage::FromFile(const QString& a_FileFullPath) {
    QFileInfo info(a_FileFullPath);
    if (!info.exists()) {
        return TIniFileImage();
    }
    QFile file(a_FileFullPath);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        throw EIniFileError(QStringLiteral("設定ファイルを読み込めません: %1 (%2)")
                                .arg(a_FileFullPath, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw EIniFileError(QStringLiteral("設定ファイルを読み込めません: %1 (%2)")
                                .arg(a_FileFullPath, file.errorString()));
    }
    return FromBytes(bytes);
}

TIniFileImage TIniFileImage::FromBytes(const QByteArray& a_Bytes) {
    TIniFileImage image;
    const QString text = DecodeBody(a_Bytes, image.f_Encoding);

    // Split on CR LF, LF or a lone CR; a final line end does not make an
    // extra empty line.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines.append(text.mid(start, i - start));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        lines.append(text.mid(start));
    }

    for (const QString& raw : lines) {
        const QString trimmed = raw.trimmed();
        if (trimmed.size() >= 2 && trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            image.f_Sections.push_back(
                TSection{trimmed.mid(1, trimmed.size() - 2).trimmed(), raw, {}});
            continue;
        }
        TLine line{raw, {}, {}};
        const qsizetype eq = raw.indexOf(u'=');
        const bool comment = trimmed.startsWith(u';') || trimmed.startsWith(u'#');
        if (eq > 0 && !comment) {
            line.Key = raw.left(eq).trimmed();
            line.Value = raw.mid(eq + 1);
        }
        if (image.f_Sections.empty()) {
            image.f_Preamble.push_back(line);
        } else {
            image.f_Sections.back().Lines.push_back(line);
        }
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
    return StrToIntDef(ReadString(a_Section, a_Key, QString()).trimmed(), a_Default);
}

void TIniFileImage::WriteString(const QString& a_Section, const QString& a_Key,
                                const QString& a_Value) {
    TSection* section = FindSection(a_Section);
    if (section == nullptr) {
        // Keep a blank line between the previous content and a new section.
        std::vector<TLine>& previous = f_Sections.empty() ? f_Preamble : f_Sections.back().Lines;
        const bool hasContent = !f_Sections.empty() || !f_Preamble.empty();
        if (hasContent && (previous.empty() || !previous.back().Raw.trimmed().isEmpty())) {
            previous.push_back(TLine{});
        }
        f_Sections.push_back(TSection{a_Section, QLatin1Char('[') + a_Section + u']', {}});
        section = &f_Sections.back();
    }
    const QString raw = a_Key + u'=' + a_Value;
    for (TLine& line : section->Lines) {
        if (!line.Key.isEmpty() && IsSameName(line.Key, a_Key)) {
            if (line.Value != a_Value) {
                line = TLine{raw, a_Key, a_Value};
                f_Modified = true;
            }
            return;
        }
    }
    // New keys go after the section's last key, before trailing blank lines.
    auto insertAt = section->Lines.end();
    while (insertAt != section->Lines.begin() && (insertAt - 1)->Raw.trimmed().isEmpty()) {
        --insertAt;
    }
    section->Lines.insert(insertAt, TLine{raw, a_Key, a_Value});
    f_Modified = true;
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

void TIniFileImage::ClearSection(const QString& a_Section) {
    TSection* section = FindSection(a_Section);
    if (section == nullptr) {
        return;
    }
    auto firstTrailingBlank = section->Lines.end();
    while (firstTrailingBlank != section->Lines.begin() &&
           (firstTrailingBlank - 1)->Raw.trimmed().isEmpty()) {
        --firstTrailingBlank;
    }
    if (firstTrailingBlank != section->Lines.begin()) {
        section->Lines.erase(section->Lines.begin(), firstTrailingBlank);
        f_Modified = true;
    }
}

QByteArray TIniFileImage::ToBytes(TIniEncoding* a_UsedEncoding) const {
    QString text;
    auto appendLines = [&text](const std::vector<TLine>& a_Lines) {
        for (const TLine& line : a_Lines) {
            text += line.Raw;
            text += QLatin1String("\r\n");
        }
    };
    appendLines(f_Preamble);
    for (const TSection& section : f_Sections) {
        text += section.HeaderRaw;
        text += QLatin1String("\r\n");
        appendLines(section.Lines);
    }

    QByteArray bytes;
    TIniEncoding used = f_Encoding;
    if (!EncodeBody(text, used, bytes)) {
        used = TIniEncoding::Utf8Bom;
        EncodeBody(text, used, bytes);
    }
    if (a_UsedEncoding != nullptr) {
        *a_UsedEncoding = used;
    }
    return bytes;
}

void TIniFileImage::SaveToFile(const QString& a_FileFullPath) {
    TIniEncoding used = f_Encoding;
    const QByteArray bytes = ToBytes(&used);
    QSaveFile file(a_FileFullPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw EIniFileError(QStringLiteral("設定ファイルを書き込めません: %1 (%2)")
                                .arg(a_FileFullPath, file.errorString()));
    }
    f_Encoding = used;
    f_Modified = false;
}

void UpdateIniFile(const QString& a_FileFullPath,
                   const std::function<void(TIniFileImage&)>& a_Edit) {
    TIniFileImage image = TIniFileImage::FromFile(a_FileFullPath);
    const QByteArray before = image.ToBytes();
    a_Edit(image);
    if (image.IsModified() && image.ToBytes() != before) {
        image.SaveToFile(a_FileFullPath);
    }
}
