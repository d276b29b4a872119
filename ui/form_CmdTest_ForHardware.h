#pragma once

#include <QDialog>

class QPlainTextEdit;

// The command test console. For now only its frame and log pane.
class TFormCmdTest_ForHardware : public QDialog {
    Q_OBJECT
  public:
    explicit TFormCmdTest_ForHardware(bool a_DebugMode, QWidget* a_Parent = nullptr);
    QPlainTextEdit* memoLog() const { return f_memoLog; }
    bool DebugMode() const { return f_DebugMode; }

  private:
    QPlainTextEdit* f_memoLog;
    bool f_DebugMode;
};
