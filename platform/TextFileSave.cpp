#include "TextFileSave.h"

QString SaveTextFile(const QString& a_Path, const QString& a_Text, QString* a_OwnerNote) {
    return ReplaceRegularFile(a_Path, a_Text.toUtf8(), TIfMissing::Create, a_OwnerNote);
}
