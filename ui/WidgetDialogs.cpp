#include "WidgetDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
QWidget* Owner() {
    return QApplication::activeWindow();
}
}  // namespace

void TWidgetDialogs::ShowError(const QString& a_Text, const QString& a_Caption) {
    QMessageBox::critical(Owner(), a_Caption, a_Text);
}

void TWidgetDialogs::ShowInformation(const QString& a_Text, const QString& a_Caption) {
    QMessageBox::information(Owner(), a_Caption, a_Text);
}

bool TWidgetDialogs::AskYesNo(const QString& a_Text, const QString& a_Caption) {
    return QMessageBox::question(Owner(), a_Caption, a_Text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool TWidgetDialogs::InputText(const QString& a_Caption, const QString& a_Prompt,
                               QString& a_Value) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(Owner(), a_Caption, a_Prompt, QLineEdit::Normal, a_Value, &ok);
    if (ok) {
        a_Value = text;
    }
    return ok;
}

bool TWidgetDialogs::AskSaveFileName(const QString& a_Caption, const QString& a_Filter,
                                     QString& a_FileName) {
    const QString path = QFileDialog::getSaveFileName(Owner(), a_Caption, a_FileName, a_Filter);
    if (path.isEmpty()) {
        return false;
    }
    a_FileName = path;
    return true;
}
