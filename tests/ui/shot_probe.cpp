// The projector settings dialog's "自動判定..." after a run against the
// projector stand-in playing EPSON: the picture of docs/probe.png. Not a test
// and not part of the program; run it on a display (a virtual one will do)
// and take the screenshot once the run is over (about 12 s).
#include "CL_cls_PjSettings.h"
#include "DefaultSettingsFile.h"
#include "DialogSeam.h"
#include "ProjectorSimulator.h"
#include "ShotStop.h"
#include "SimPtyEndpoint.h"
#include "dm_IF_ForHardware.h"
#include "dm_IF_Pj.h"
#include "form_CmdTest_ForHardware.h"
#include "form_Main.h"
#include "form_PjProbe.h"
#include "form_PjSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// A user copy of EPSON, the same at 38400 bit/s, and one without a request.
void AddUserSettings(const QString& a_Ini) {
    TPjSettingsList list;
    list.Load(a_Ini);
    const TPjSettings& epson = *list.GetItem(QStringLiteral("EPSON"));
    const struct {
        const char16_t* Name;
        TBaudRate Rate;
        bool Request;
    } copies[] = {{u"EPSON 会議室", br9600, true},
                  {u"EPSON 38400", br38400, true},
                  {u"新しい設定", br9600, false}};
    for (const auto& copy : copies) {
        std::unique_ptr<TPjSettings> item;
        epson.Clone(item);
        item->SetPjSettingName(QString::fromUtf16(copy.Name));
        item->SetPjSettingId(list.GetAvailablePjSettingId());
        item->SetPjSettingType(pjtUser);
        item->ComPortSettings().SetBaudrate(copy.Rate);
        if (!copy.Request) {
            item->CmdList().PowerStatusRequest.clear();
        }
        list.Add(std::move(item));
    }
    list.Save(a_Ini);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QuitOnSignal(app);

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("pjconfig.ini"));
    if (!DoProcess_CreateDefaultSettingsFile(ini)) {
        return 1;
    }
    AddUserSettings(ini);

    TPjSettingsList presets;
    BuildPresetList(presets);
    TSimProjector projector;
    QString error;
    SimProjectorFromSetting(*presets.GetItem(QStringLiteral("EPSON")), projector, error);
    TProjectorSimulator sim(projector);
    TSimProjectorFaults faults;
    faults.AnswerDelayMSec = 35;
    sim.SetFaults(faults);
    TSimPtyEndpoint pty(&sim);
    if (!pty.Start(dir.filePath(QStringLiteral("projector")))) {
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
    formMain.cmbComPortList->setCurrentIndex(formMain.cmbComPortList->count() - 1);
    formMain.show();

    // The settings dialog from the menu, "自動判定..." in it, "開始" in that.
    QTimer::singleShot(300, &formMain, [&] {
        QTimer::singleShot(300, &formMain, [&] {
            QTimer::singleShot(300, &formMain, [] {
                if (auto* probe = qobject_cast<TFormPjProbe*>(QApplication::activeModalWidget())) {
                    probe->btnStart->click();
                }
            });
            formPjSettings.btnProbeClick();
        });
        formMain.menuTools_PjSettingsClick();
    });
    return app.exec();
}
