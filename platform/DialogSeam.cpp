/*
 * Stands in for the real dialogs in tests: every dialog call goes through Show, which records it
 * and runs the OnShow hook, and only then does a question or prompt take its answer from the front
 * of a queue. Yes/No answers, texts and file names wait in three separate queues, so their order
 * matters only within one kind. An empty queue is counted as unanswered, while a queued nullopt is
 * a Cancel that is not counted.
 */
#include "DialogSeam.h"

void TScriptedDialogs::QueueYesNo(bool a_Answer) {
    f_YesNo.push_back(a_Answer);
}

void TScriptedDialogs::QueueText(std::optional<QString> a_Text) {
    f_Texts.push_back(std::move(a_Text));
}

void TScriptedDialogs::QueueFileName(std::optional<QString> a_Path) {
    f_FileNames.push_back(std::move(a_Path));
}

QStringList TScriptedDialogs::Texts(TDialogKind a_Kind) const {
    QStringList texts;
    for (const TDialogRecord& record : f_Records) {
        if (record.Kind == a_Kind) {
            texts << record.Text;
        }
    }
    return texts;
}

// The OnShow hook stays installed, so a test that uses the object again has to reset it itself.
void TScriptedDialogs::Clear() {
    f_Records.clear();
    f_YesNo.clear();
    f_Texts.clear();
    f_FileNames.clear();
    f_Unanswered = 0;
}

void TScriptedDialogs::Show(TDialogKind a_Kind, const QString& a_Caption, const QString& a_Text) {
    f_Records.append({a_Kind, a_Caption, a_Text});
    if (OnShow) {
        // A copy: the hook may show another dialog, which appends to the list.
        const TDialogRecord record = f_Records.constLast();
        OnShow(record);
    }
}

void TScriptedDialogs::ShowError(const QString& a_Text, const QString& a_Caption) {
    Show(TDialogKind::Error, a_Caption, a_Text);
}

void TScriptedDialogs::ShowInformation(const QString& a_Text, const QString& a_Caption) {
    Show(TDialogKind::Information, a_Caption, a_Text);
}

bool TScriptedDialogs::AskYesNo(const QString& a_Text, const QString& a_Caption) {
    Show(TDialogKind::Question, a_Caption, a_Text);
    if (f_YesNo.empty()) {
        ++f_Unanswered;
        return false;
    }
    const bool answer = f_YesNo.front();
    f_YesNo.pop_front();
    return answer;
}

bool TScriptedDialogs::InputText(const QString& a_Caption, const QString& a_Prompt,
                                 QString& a_Value) {
    Show(TDialogKind::TextInput, a_Caption, a_Prompt);
    if (f_Texts.empty()) {
        ++f_Unanswered;
        return false;
    }
    const std::optional<QString> answer = std::move(f_Texts.front());
    f_Texts.pop_front();
    // A queued Cancel uses up its place in the queue and leaves a_Value as the caller set it.
    if (!answer) {
        return false;
    }
    a_Value = *answer;
    return true;
}

bool TScriptedDialogs::AskSaveFileName(const QString& a_Caption, const QString& a_Filter,
                                       QString& a_FileName) {
    Q_UNUSED(a_Filter)
    Show(TDialogKind::SaveFileName, a_Caption, a_FileName);
    if (f_FileNames.empty()) {
        ++f_Unanswered;
        return false;
    }
    const std::optional<QString> answer = std::move(f_FileNames.front());
    f_FileNames.pop_front();
    if (!answer) {
        return false;
    }
    a_FileName = *answer;
    return true;
}
