#include "AppCommandLine.h"
#include "AppVersion.h"
#include "AppendFile.h"
#include "Console.h"
#include "FirstPaintMark.h"
#include "Foreground.h"
#include "PjApplication.h"
#include "SingleInstance.h"
#include "SystemPorts.h"
#include "WidgetDialogs.h"
#include "WindowStop.h"
#include "WindowSystem.h"
#include "dm_IF_ForHardware.h"
#include "dm_IF_Pj.h"
#include "form_CmdTest_ForHardware.h"
#include "form_Main.h"
#include "form_PjSettings.h"

#include <QApplication>

#include <cstdio>
#include <future>
#include <memory>

int main(int argc, char* argv[]) {
    // Under `ulimit -f` a record or settings file that cannot grow is a
    // failed write like any other, after the device did its part.
    IgnoreFileSizeSignal();
    // Before the application object, which needs a display.
    if (const std::optional<QString> answer = AppEarlyAnswer(argc, argv)) {
        Init_Console();
        return ShowEarlyAnswer(QStringLiteral(PJCONFIG_PRODUCT_NAME), *answer) ? 0 : 1;
    }
    if (!HasWindowSystem()) {
        std::fputs(
            "pjconfig: there is no desktop session to show the window in (neither "
            "DISPLAY nor WAYLAND_DISPLAY is set); pjconfig-cli works without one\n",
            stderr);
        return 1;
    }
    TPjApplication app(argc, argv);
    // Standard buttons and context menus in Japanese; without the file
    // they stay English, which is no reason not to start.
    if (!app.LoadQtTranslation()) {
        qWarning("pjconfig: Qt's Japanese translation (qtbase_ja) not found");
    }

    // A second copy brings the first to the front and ends before it
    // touches any file.
    // PJCONFIG_INSTANCE_KEY lets tests run copies beside a program in use.
    TSingleInstanceGuard guard(
        qEnvironmentVariable("PJCONFIG_INSTANCE_KEY", TSingleInstanceGuard::DefaultKey()));
    if (!guard.TryBecomeFirst()) {
        // Said, so that a start that shows nothing is not taken for a failure.
        std::fputs(guard.FirstNotified()
                       ? "pjconfig: already running; its window was brought to the front\n"
                       : "pjconfig: already running, but it did not answer; its window was "
                         "not brought to the front\n",
                   stderr);
        return 0;
    }

    // The port list takes the system a while to give: asked for on a thread
    // of its own while the window is built, it is there when the window
    // first shows.
    std::future<QStringList> ports = std::async(std::launch::async, SystemComPortNames);
    TWidgetDialogs dialogs;
    TFormMain formMain(dialogs);
    if (!formMain.FormCreate(app.arguments(), QCoreApplication::applicationFilePath(),
                             ports.get())) {
        return 1;
    }
    formMain.SetComPortSource(SystemComPorts);
    app.SetErrorHandler(&dialogs, formMain.ApplicationTitle(), [&formMain](const QString& a_Text) {
        formMain.DoProcess_WriteDebugMemo(a_Text);
    });
    Tmod_IF_ForHardware mod_IF_ForHardware;
    Tmod_IF_Pj mod_IF_Pj;
    formMain.SetModules(&mod_IF_ForHardware, nullptr, nullptr, &mod_IF_Pj);
    // The settings dialog and the console are not in sight at the start:
    // built after the window's first paint, they do not delay it.
    std::unique_ptr<TFormPjSettings> formPjSettings;
    std::unique_ptr<TFormCmdTest_ForHardware> formCmdTest;
    AfterFirstPaint(formMain, [&] {
        formPjSettings = std::make_unique<TFormPjSettings>(dialogs, &formMain);
        formCmdTest = std::make_unique<TFormCmdTest_ForHardware>(formMain.DebugMode(), &formMain);
        formMain.SetDialogs(formPjSettings.get(), formCmdTest.get());
    });

    QObject::connect(&guard, &TSingleInstanceGuard::ActivationRequested, &formMain, [&formMain] {
        formMain.setWindowState(formMain.windowState() & ~Qt::WindowMinimized);
        formMain.raise();
        formMain.activateWindow();
        // An open dialog is what the user works in: it comes up with the window.
        QWidget* front = QApplication::activeModalWidget();
        TakeForeground((front != nullptr ? front : &formMain)->winId());
    });
    // A logout, a shutdown or kill ends a dialogue with the device as the
    // window's close does; before this, nothing has reached the device yet.
    TWindowStop stop(formMain);
    stop.Install();
    MarkFirstPaint(formMain);
    formMain.show();
    const int result = app.exec();
    // The window and the boxes go before the application object.
    app.SetErrorHandler(nullptr, QString(), {});
    return result;
}
