#pragma once

#include <QApplication>
#include <QIcon>
#include <QString>

#include <functional>

class TDialogSeam;

// The application object. An error that escapes an event handler ends here,
// never crossing into Qt: once SetErrorHandler has been called it is shown
// in an error box captioned with the application title and logged.
class TPjApplication : public QApplication {
    Q_OBJECT
  public:
    using TLogWriter = std::function<void(const QString&)>;

    // Sets the program's icon for every window and the desktop entry's name.
    TPjApplication(int& a_Argc, char** a_Argv);

    // The program's icon, in the sizes the window system takes.
    static QIcon ProgramIcon();

    // Loads Qt's own Japanese texts (standard buttons, context menus) from
    // Qt's translations folder, QLibraryInfo::path(TranslationsPath).
    // false: the file is missing; Qt's texts then stay English.
    bool LoadQtTranslation();

    // Where unhandled errors go. a_Dialogs null: they are only logged.
    void SetErrorHandler(TDialogSeam* a_Dialogs, const QString& a_Title, TLogWriter a_Log);

    bool notify(QObject* a_Receiver, QEvent* a_Event) override;

  private:
    void DoProcess_AppException(const QString& a_Message);

    TDialogSeam* f_Dialogs = nullptr;
    QString f_Title;
    TLogWriter f_Log;
    bool f_ShowingError = false;
};
