/*
 * Finds the wanted port by name in each newly read list, and compares the result with f_Away to
 * report only changes.
 */
#include "wf_PortChoice.h"

TPortChoice::TResult TPortChoice::DoProcess_Reread(const QStringList& a_Names) {
    TResult result;
    if (f_Wanted.isEmpty()) {
        result.Index = a_Names.isEmpty() ? -1 : 0;
        f_Wanted = a_Names.value(0);
        return result;
    }
    result.Index = static_cast<int>(a_Names.indexOf(f_Wanted));
    if (result.Index < 0 && !f_Away) {
        result.LogLine =
            QStringLiteral(
                "選択していた通信ポート %1 が見つからなくなりました。つなぎ直すと再び選択されます")
                .arg(f_Wanted);
    } else if (result.Index >= 0 && f_Away) {
        result.LogLine =
            QStringLiteral("通信ポート %1 が再び見つかったため、選択し直しました").arg(f_Wanted);
    }
    // With COM3 wanted, two lists without it both give -1, but only the first gives a log line.
    f_Away = result.Index < 0;
    return result;
}

void TPortChoice::Choose(const QString& a_Name) {
    f_Wanted = a_Name;
    f_Away = false;
}
