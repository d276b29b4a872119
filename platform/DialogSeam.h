#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

// What a message box or prompt shows; Caption is the window title.
enum class TDialogKind { Error, Information, Question, TextInput, SaveFileName };
struct TDialogRecord {
    TDialogKind Kind;
    QString Caption;
    QString Text;
};

// The program's logic shows its message boxes and prompts through this, never
// through QMessageBox itself: the windows install the real boxes, tests a
// scripted stand-in, and the logic stays free of widgets.
class TDialogSeam {
  public:
    virtual ~TDialogSeam() = default;
    // Error icon.
    virtual void ShowError(const QString& a_Text, const QString& a_Caption) = 0;
    // Information icon.
    virtual void ShowInformation(const QString& a_Text, const QString& a_Caption) = 0;
    // Question icon, Yes/No; true = Yes.
    virtual bool AskYesNo(const QString& a_Text, const QString& a_Caption) = 0;
    // Text prompt with a_Value as the initial text; false when cancelled (a_Value then unchanged).
    virtual bool InputText(const QString& a_Caption, const QString& a_Prompt, QString& a_Value) = 0;
    // Save-file dialog; a_FileName is the suggested name in and the chosen
    // path out. False when cancelled (a_FileName then unchanged).
    virtual bool AskSaveFileName(const QString& a_Caption, const QString& a_Filter,
                                 QString& a_FileName) = 0;
};

// For tests: records every call in order and answers from queues.
//
// A question or prompt asked with an empty queue answers No / Cancel and is
// counted, so a test can assert that nothing unexpected was asked.
class TScriptedDialogs : public TDialogSeam {
  public:
    void QueueYesNo(bool a_Answer);
    void QueueText(std::optional<QString> a_Text);  // nullopt = Cancel
    // Answers of save-file dialogs, from a queue of their own.
    void QueueFileName(std::optional<QString> a_Path);  // nullopt = Cancel
    const QList<TDialogRecord>& Records() const { return f_Records; }
    QStringList Texts(TDialogKind a_Kind) const;  // texts of one kind, in order
    // Forgets the records, the queued answers and the unanswered count.
    void Clear();
    // Questions and prompts asked with an empty queue.
    int UnansweredCount() const { return f_Unanswered; }

    // Run when a dialog is shown, after it is recorded and before it is
    // answered (e.g. to act while a "modal" box is up, or to queue the answer
    // only then).
    std::function<void(const TDialogRecord&)> OnShow;

    void ShowError(const QString& a_Text, const QString& a_Caption) override;
    void ShowInformation(const QString& a_Text, const QString& a_Caption) override;
    bool AskYesNo(const QString& a_Text, const QString& a_Caption) override;
    bool InputText(const QString& a_Caption, const QString& a_Prompt, QString& a_Value) override;
    // Recorded with the suggested name as its text.
    bool AskSaveFileName(const QString& a_Caption, const QString& a_Filter,
                         QString& a_FileName) override;

  private:
    void Show(TDialogKind a_Kind, const QString& a_Caption, const QString& a_Text);

    QList<TDialogRecord> f_Records;
    std::deque<bool> f_YesNo;
    std::deque<std::optional<QString>> f_Texts;
    std::deque<std::optional<QString>> f_FileNames;
    int f_Unanswered = 0;
};
