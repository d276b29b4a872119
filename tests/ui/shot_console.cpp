// Opens the command test console from the main window's menu, against the
// simulated device in debug mode, and fills its status table with every
// status request: the picture of docs/console.png. Not a test and not part of
// the program; run it on a display (a virtual one will do) and take the
// screenshot a few seconds after it starts.
#include "DeviceSimulator.h"
#include "ShotStop.h"
#include "SimPtyEndpoint.h"
#include "WidgetDialogs.h"
#include "dm_IF_ForHardware.h"
#include "dm_IF_Pj.h"
#include "form_CmdTest_ForHardware.h"
#include "form_Main.h"
#include "form_PjSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

void Request(QComboBox* a_List, QPushButton* a_Exec) {
    a_List->setCurrentIndex(a_List->count() - 1);
    a_Exec->click();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QuitOnSignal(app);

    QTemporaryDir dir;
    const QString model = QStringLiteral("KTR-PV72B");
    QFile ini(dir.filePath(QStringLiteral("pjconfig.ini")));
    if (!ini.open(QIODevice::WriteOnly) ||
        ini.write(("[System]\r\nModel=" + model + "\r\n").toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(ini.fileName()));
        return 1;
    }
    ini.close();

    TDeviceSimulator sim;
    sim.SetModel(model);
    sim.SetRunValue(QStringLiteral("GPO:0"), QStringLiteral("100N0N"));
    sim.SetRunValue(QStringLiteral("PJP:0"), QStringLiteral("1"));
    sim.SetRunValue(QStringLiteral("HOP:1"), QStringLiteral("30"));
    sim.SetRunValue(QStringLiteral("PIP:1"), QStringLiteral("21"));
    sim.SetRunValue(QStringLiteral("PDS:1"), QStringLiteral("3012800720"));
    sim.SetRunValue(QStringLiteral("SSC:1"), QStringLiteral("2N0"));
    sim.SetRunValue(QStringLiteral("VLI"), QStringLiteral("0800600400200000"));
    sim.SetRunValue(QStringLiteral("VLM"), QStringLiteral("0501"));
    sim.SetBatteryLevel(87);
    TSimPtyEndpoint pty(&sim);
    if (!pty.Start(dir.filePath(QStringLiteral("device")))) {
        std::fprintf(stderr, "%s\n", qPrintable(pty.ErrorString()));
        return 1;
    }

    TWidgetDialogs dialogs;
    TFormMain formMain(dialogs);
    if (!formMain.FormCreate({QStringLiteral("pjconfig"), QStringLiteral("/debug")},
                             dir.filePath(QStringLiteral("pjconfig")), {pty.PortPath()})) {
        return 1;
    }
    Tmod_IF_ForHardware link;
    TFormPjSettings formPjSettings(dialogs, &formMain);
    TFormCmdTest_ForHardware console(formMain.DebugMode(), &formMain);
    Tmod_IF_Pj ifPj;
    formMain.SetModules(&link, &formPjSettings, &console, &ifPj);
    formMain.show();
    formMain.btnComPort_OpenClick();

    QTimer::singleShot(300, &console, [&console] {
        TFormCmdTest_ForHardware& c = console;
        Request(c.cmbMode_CmdType, c.btnMode_Exec);
        Request(c.cmbPower_CmdType, c.btnPower_Exec);
        Request(c.cmbGpo_CmdType, c.btnGpo_Exec);
        Request(c.cmbPjPower_CmdType, c.btnPjPower_Exec);
        Request(c.cmbHdmiOutput_CmdType, c.btnHdmiOutput_Exec);
        Request(c.cmbPiP_CmdType, c.btnPiP_Exec);
        Request(c.cmbVol_InputSource_CmdType, c.btnVol_InputSource_Exec);
        Request(c.cmbVol_Mic_CmdType, c.btnVol_Mic_Exec);
        Request(c.cmbBatteryLevel_CmdType, c.btnBatteryLevel_Exec);
    });
    // Modal, as from the menu.
    QTimer::singleShot(0, &formMain,
                       [&formMain] { formMain.menuTools_CmdTest_ForHardwareClick(); });
    QObject::connect(&console, &QDialog::finished, &app, &QApplication::quit);
    return app.exec();
}
