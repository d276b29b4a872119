// Shows one dialog filled with sample data, for the screenshots in docs/.
// Not a test: `shot_dialogs pjsettings|cmdedit` under a virtual display;
// `shot_dialogs pjsettings preset [least]` shows the first preset instead,
// at the least width the dialog allows with "least".
#include "CL_cls_PjSettings.h"
#include "DialogSeam.h"
#include "MyAppData.h"
#include "form_CmdEdit.h"
#include "form_PjSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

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
    // A user entry with its commands, as the user made it earlier: the
    // command the log shows sent is the one selected.
    TPjSettingsList list;
    list.Load(IniFileFullPath());
    auto entry = std::make_unique<TPjSettings>(QStringLiteral("EPSON 会議室"),
                                               list.GetAvailablePjSettingId(), pjtUser);
    entry->CmdList().PowerOn = QStringLiteral("50,57,52,20,4F,4E,0D");
    entry->CmdList().PowerOff = QStringLiteral("50,57,52,20,4F,46,46,0D");
    entry->CmdList().PowerStatusRequest = QStringLiteral("50,57,52,3F,0D");
    entry->CmdList().PowerStatusNotify_Standby = QStringLiteral("3A,30,30,0D");
    entry->CmdList().PowerStatusNotify_Running = QStringLiteral("3A,30,31,0D");
    list.Add(std::move(entry));
    list.Save(IniFileFullPath());

    TFormPjSettings settings(dialogs);
    settings.Init_BeforeFormShow(nullptr, 0);
    if (app.arguments().value(2) == QLatin1String("preset")) {
        if (app.arguments().value(3) == QLatin1String("least")) {
            settings.resize(settings.minimumSize());
        }
        settings.show();
        return app.exec();
    }
    settings.cmbPjSettingsList->setCurrentIndex(settings.cmbPjSettingsList->count() - 1);
    settings.lvCmdList->selectRow(0);
    settings.memoLog()->appendPlainText(
        QStringLiteral("[2026/12/15 10:21:03.412] 送-> 50 57 52 20 4F 4E 0D "));
    settings.memoLog()->appendPlainText(QStringLiteral("[2026/12/15 10:21:03.530] ->受 3A "));
    settings.show();
    return app.exec();
}
