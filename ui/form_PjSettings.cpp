#include "form_PjSettings.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TFormPjSettings::TFormPjSettings(QWidget* a_Parent)
    : QDialog(a_Parent), f_memoLog(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("プロジェクター通信設定"));
    f_memoLog->setReadOnly(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(f_memoLog);
    layout->addWidget(buttons);
}

void TFormPjSettings::Init_BeforeFormShow(const TPjSettings*, int) {
    f_DeletedIdList.clear();
}
