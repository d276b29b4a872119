/*
 * Checks a setting's id in three steps, missing, out of range, then shared, and words the first
 * problem found. The advice on mending is added only when there is one, so an empty result means
 * the id is usable.
 */
#include "wf_SettingIds.h"

#include "CL_TextEscape.h"
#include "CL_cls_PjSettings.h"

namespace {
const QString kHowToMend = QStringLiteral(
    "この設定は書き込み・割り当てできません。［プロジェクター通信設定...］で新しい設定として"
    "追加し直すか、設定ファイルの ID を他と重複しない 1〜16 の値に直してください。");
}  // namespace

QString PjSettingIdProblem(const TPjSettingsList& a_List, const TPjSettings& a_Setting) {
    const int id = a_Setting.PjSettingId();
    const QString name = EscapeControls(a_Setting.PjSettingName());
    QString problem;
    if (id == 0) {
        problem = QStringLiteral("設定「%1」には ID がありません。").arg(name);
    } else if (id < 1 || id > TPjSettingsList::kMaxCount) {
        problem = QStringLiteral("設定「%1」の ID %2 は 1〜16 の範囲外です。").arg(name).arg(id);
    } else {
        for (int i = 0; i < a_List.Count(); ++i) {
            const TPjSettings* other = a_List.Items(i);
            // Compared by address, so a setting that is itself in the list does not clash with its
            // own id, while a separate copy of it would.
            if (other != &a_Setting && other->PjSettingId() == id) {
                problem = QStringLiteral("設定「%1」の ID %2 は設定「%3」と同じです。")
                              .arg(name)
                              .arg(id)
                              .arg(EscapeControls(other->PjSettingName()));
                break;
            }
        }
    }
    return problem.isEmpty() ? problem : problem + QStringLiteral("\r\n") + kHowToMend;
}
