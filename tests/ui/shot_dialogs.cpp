// Shows one dialog filled with sample data, for the screenshots in docs/.
// Not a test: `shot_dialogs pjsettings|cmdedit` under a virtual display.
#include "DialogSeam.h"
#include "MyAppData.h"
#include "form_CmdEdit.h"
#include "form_PjSettings.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include "DefaultSettingsFile.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString which = app.arguments().value(1);
    TScriptedDialogs dialogs;
    QTemporaryDir dir;
    Init_AppFilePaths(dir.filePath("pjconfig"));
    DoProcess_CreateDefaultSettingsFile(IniFileFullPath());

    if (which == QLatin1String("cmdedit")) {
        TFormCmdEdit edit(dialogs);
        edit.Init(QStringLiteral("状態制御（電源ON）"), QStringLiteral("50,57,52,20,4F,4E,0D"));
        edit.memoCmdStr_AfterModify->setPlainText(QStringLiteral("50,4F,4E,**,**"));
        edit.show();
        return app.exec();
    }
    TFormPjSettings settings(dialogs);
    settings.Init_BeforeFormShow(nullptr, 0);
    dialogs.QueueText(QStringLiteral("EPSON 会議室"));
    settings.btnAddClick();
    settings.lvCmdList->selectRow(0);
    settings.memoLog()->appendPlainText(
        QStringLiteral("[2026/12/15 10:21:03.412] 送-> 50 57 52 20 4F 4E 0D "));
    settings.memoLog()->appendPlainText(QStringLiteral("[2026/12/15 10:21:03.530] ->受 3A "));
    settings.show();
    return app.exec();
}
