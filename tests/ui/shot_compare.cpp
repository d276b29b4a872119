// The main window after a read of RS port 1 whose setting differs from the
// one assigned to it (NEC, with its long notify commands), the differing
// standby notify selected: the picture of docs/compare.png. Not a test and not
// part of the program; run it on a display (a virtual one will do) and take
// the screenshot a few seconds after it starts.
#include "DeviceSimulator.h"
#include "DialogSeam.h"
#include "ShotStop.h"
#include "SimPtyEndpoint.h"
#include "dm_IF_ForHardware.h"
#include "dm_IF_Pj.h"
#include "form_CmdTest_ForHardware.h"
#include "form_Main.h"
#include "form_PjSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QuitOnSignal(app);

    QTemporaryDir dir;
    TDeviceSimulator sim;
    TSimPtyEndpoint pty(&sim);
    if (!pty.Start(dir.filePath(QStringLiteral("device")))) {
        std::fprintf(stderr, "%s\n", qPrintable(pty.ErrorString()));
        return 1;
    }

    // The confirmations answered, the messages only recorded.
    TScriptedDialogs dialogs;
    TFormMain formMain(dialogs);
    if (!formMain.FormCreate({QStringLiteral("pjconfig")}, dir.filePath(QStringLiteral("pjconfig")),
                             {pty.PortPath()})) {
        return 1;
    }
    Tmod_IF_ForHardware link;
    TFormPjSettings formPjSettings(dialogs, &formMain);
    TFormCmdTest_ForHardware console(formMain.DebugMode(), &formMain);
    Tmod_IF_Pj ifPj;
    formMain.SetModules(&link, &formPjSettings, &console, &ifPj);
    formMain.show();
    formMain.btnComPort_OpenClick();

    QTimer::singleShot(200, &formMain, [&] {
        // "NEC" assigned to RS port 1 and written; then someone changed the
        // power-on command and the last byte of the 22-byte standby notify
        // on the box; then the read, and the notify's row selected.
        formMain.cmbPjSettingsList->setCurrentIndex(4);
        formMain.btnPjSettingsList_ItemChangeClick();
        dialogs.QueueYesNo(true);
        formMain.btnRsPortSettings_WriteClick();
        sim.SetStoredCmdField(1, QStringLiteral("PON"), QStringLiteral("06020000000003"));
        sim.SetStoredCmdField(1, QStringLiteral("PNT:0"),
                              QStringLiteral("2220850140100000000000"
                                             "0FFFFF0000FFFFFFFFFFFFFE"));
        dialogs.QueueYesNo(true);
        formMain.btnRsPortSettings_ReadClick();
        QTreeWidgetItem* standby = formMain.lvPjSettings->topLevelItem(2)->child(3);
        formMain.lvPjSettings->setCurrentItem(standby);
        formMain.lvPjSettings->setFocus();
    });
    return app.exec();
}
