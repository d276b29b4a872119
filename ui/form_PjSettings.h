#pragma once

#include <QDialog>
#include <QList>

class QPlainTextEdit;
class TPjSettings;

// The projector settings dialog. For now only its frame: the log pane, and
// how the main window opens it and reads its result.
class TFormPjSettings : public QDialog {
    Q_OBJECT
  public:
    explicit TFormPjSettings(QWidget* a_Parent = nullptr);

    // a_PjSettings_Read: a read-back entry to add (mode 1), or null (mode 0).
    void Init_BeforeFormShow(const TPjSettings* a_PjSettings_Read, int a_Type_Open_PjSetting_From);
    // Ids of the settings deleted in the last session that ended with OK.
    const QList<int>& DeletedIdList() const { return f_DeletedIdList; }
    QPlainTextEdit* memoLog() const { return f_memoLog; }

  private:
    QPlainTextEdit* f_memoLog;
    QList<int> f_DeletedIdList;
};
