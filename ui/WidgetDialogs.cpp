#include "WidgetDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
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
    QInputDialog dialog(Owner());
    dialog.setWindowTitle(a_Caption);
    dialog.setLabelText(a_Prompt);
    dialog.setTextValue(a_Value);
    // Qt sizes the prompt for its box alone, narrower than its title: the
    // window manager then cuts the title short. The dialog's layout sets its
    // size from the controls, so the box is made wide enough.
    int width = PromptWidthForTitle(a_Caption, dialog.fontMetrics());
    if (const QLayout* layout = dialog.layout()) {
        const QMargins margins = layout->contentsMargins();
        width -= margins.left() + margins.right();
    }
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        edit->setMinimumWidth(width);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    a_Value = dialog.textValue();
    return true;
}

int PromptWidthForTitle(const QString& a_Caption, const QFontMetrics& a_Metrics) {
    // The title bar also holds the icon and the close button; its font is
    // the window manager's, taken a fifth larger than ours to be safe.
    constexpr int kTitleBarButtons = 160;
    return a_Metrics.horizontalAdvance(a_Caption) * 6 / 5 + kTitleBarButtons;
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
