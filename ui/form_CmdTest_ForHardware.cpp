#include "form_CmdTest_ForHardware.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TFormCmdTest_ForHardware::TFormCmdTest_ForHardware(bool a_DebugMode, QWidget* a_Parent)
    : QDialog(a_Parent), f_memoLog(new QPlainTextEdit(this)), f_DebugMode(a_DebugMode) {
    setWindowTitle(QStringLiteral("コマンドテスト（→対象機器）"));
    f_memoLog->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(f_memoLog);
}
