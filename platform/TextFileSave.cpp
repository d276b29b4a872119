/*
 * Encodes a text in the chosen form and leaves the writing, with its checks, to
 * ReplaceRegularFile.
 */
#include "TextFileSave.h"

TTextFileForm NativeTextFileForm() {
#ifdef Q_OS_WIN
    return TTextFileForm::Windows;
#else
    return TTextFileForm::Plain;
#endif
}

QByteArray TextFileBytes(const QString& a_Text, TTextFileForm a_Form) {
    if (a_Form == TTextFileForm::Plain) {
        return a_Text.toUtf8();
    }
    QString text = a_Text;
    // An empty text gets no line end, so its file holds the byte order mark alone.
    if (!text.isEmpty() && !text.endsWith(u'\n')) {
        text += u'\n';
    }
    // Pairs become LF first; otherwise the next step would turn CR LF into CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QString SaveTextFile(const QString& a_Path, const QString& a_Text, QString* a_OwnerNote,
                     TTextFileForm a_Form) {
    return ReplaceRegularFile(a_Path, TextFileBytes(a_Text, a_Form), TIfMissing::Create,
                              a_OwnerNote);
}
