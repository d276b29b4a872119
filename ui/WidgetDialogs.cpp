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

std::unique_ptr<QMessageBox> NewPlainMessageBox(QMessageBox::Icon a_Icon, const QString& a_Caption,
                                                const QString& a_Text,
                                                QMessageBox::StandardButtons a_Buttons,
                                                QWidget* a_Owner) {
    auto box = std::make_unique<QMessageBox>(a_Icon, a_Caption, QString(), a_Buttons, a_Owner);
    box->setTextFormat(Qt::PlainText);
    box->setText(a_Text);
    return box;
}

void TWidgetDialogs::ShowError(const QString& a_Text, const QString& a_Caption) {
    NewPlainMessageBox(QMessageBox::Critical, a_Caption, a_Text, QMessageBox::Ok, Owner())->exec();
}

void TWidgetDialogs::ShowInformation(const QString& a_Text, const QString& a_Caption) {
    NewPlainMessageBox(QMessageBox::Information, a_Caption, a_Text, QMessageBox::Ok, Owner())
        ->exec();
}

bool TWidgetDialogs::AskYesNo(const QString& a_Text, const QString& a_Caption) {
    const auto box = NewPlainMessageBox(QMessageBox::Question, a_Caption, a_Text,
                                        QMessageBox::Yes | QMessageBox::No, Owner());
    box->setDefaultButton(QMessageBox::No);
    return box->exec() == QMessageBox::Yes;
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
