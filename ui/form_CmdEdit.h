#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDialogSeam;

// "コマンド編集": one command string of a projector setting. Accepts only
// comma-separated hex values or "**", at most 32 of them; the caller takes
// the new text when IsCmdStrModified says so.
class TFormCmdEdit : public QDialog {
    Q_OBJECT
  public:
    explicit TFormCmdEdit(TDialogSeam& a_Dialogs, QWidget* a_Parent = nullptr);

    void Init(const QString& a_CmdType, const QString& a_CmdStr);
    bool IsCmdStrModified() const { return f_CmdStrModified; }
    const QString& ModifiedCmdStr() const { return f_ModifiedCmdStr; }

    QLineEdit* edtCmdType;
    QPlainTextEdit* memoCmdStr_BeforeModify;
    QPlainTextEdit* memoCmdStr_AfterModify;
    QPushButton* btnInsertWildCard;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void btnInsertWildCardClick();
    void btnOkClick();
    // "OK" only when the trimmed texts differ.
    void DoProcess_UpdateOk();

  public slots:
    void setVisible(bool a_Visible) override;

  protected:
    bool eventFilter(QObject* a_Watched, QEvent* a_Event) override;
    void showEvent(QShowEvent* a_Event) override;

  private:
    void DoProcess_UpperCase();

    TDialogSeam& f_Dialogs;
    bool f_CmdStrModified = false;
    QString f_ModifiedCmdStr;
    bool f_InUpperCase = false;
};
