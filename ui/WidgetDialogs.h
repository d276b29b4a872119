#pragma once

#include "DialogSeam.h"

class QFontMetrics;
class QWidget;

#include <QMessageBox>

#include <memory>

// A standard message box whose text is shown as it is: a setting's name, a
// path or device text in it must not pass for markup ("<b></b>NEC<!-- -->").
std::unique_ptr<QMessageBox> NewPlainMessageBox(QMessageBox::Icon a_Icon, const QString& a_Caption,
                                                const QString& a_Text,
                                                QMessageBox::StandardButtons a_Buttons,
                                                QWidget* a_Owner);

// The dialog seam as the operator sees it: standard message boxes and a
// text prompt, over the active window.
class TWidgetDialogs : public TDialogSeam {
  public:
    void ShowError(const QString& a_Text, const QString& a_Caption) override;
    void ShowInformation(const QString& a_Text, const QString& a_Caption) override;
    bool AskYesNo(const QString& a_Text, const QString& a_Caption) override;
    bool InputText(const QString& a_Caption, const QString& a_Prompt, QString& a_Value) override;
    bool AskSaveFileName(const QString& a_Caption, const QString& a_Filter,
                         QString& a_FileName) override;
};

// The least width of a text prompt whose whole title a_Caption shows.
int PromptWidthForTitle(const QString& a_Caption, const QFontMetrics& a_Metrics);
