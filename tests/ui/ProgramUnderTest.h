#pragma once

// The program as it runs for real, the main window and its modules created in
// the program's order, on the simulated device over a pseudo-terminal, with
// the dialog seam answering the message boxes. The window tests start here.

#include "DeviceSimulator.h"
#include "DialogSeam.h"
#include "SimPtyEndpoint.h"
#include "dm_IF_ForHardware.h"
#include "dm_IF_Pj.h"
#include "form_CmdTest_ForHardware.h"
#include "form_Main.h"
#include "form_PjSettings.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

struct TProgramUnderTest {
    QTemporaryDir Dir;
    TDeviceSimulator Sim;
    TSimPtyEndpoint Pty{&Sim};
    TScriptedDialogs Dialogs;
    std::unique_ptr<TFormMain> Form;
    std::unique_ptr<Tmod_IF_ForHardware> Link;
    std::unique_ptr<TFormPjSettings> PjSettings;
    std::unique_ptr<TFormCmdTest_ForHardware> CmdTest;
    std::unique_ptr<Tmod_IF_Pj> IF_Pj;

    // Makes the device's pseudo-terminal; on false, Pty.ErrorString() says why.
    bool OpenDevice() { return Pty.Start(Dir.filePath(QStringLiteral("device"))); }

    // The settings file of the window that Start() creates.
    QString IniPath() const { return Dir.filePath(QStringLiteral("pjconfig.ini")); }

    // Creates the window as if its executable stood in Dir, with the
    // device's port at the end of the port list, then the modules. false:
    // the window's start-up failed, and nothing after it was created.
    bool Start(const QStringList& a_Args = {}) {
        Form = std::make_unique<TFormMain>(Dialogs);
        if (!Form->FormCreate(QStringList{QStringLiteral("pjconfig")} + a_Args,
                              Dir.filePath(QStringLiteral("pjconfig")), {Pty.PortPath()})) {
            return false;
        }
        Link = std::make_unique<Tmod_IF_ForHardware>();
        PjSettings = std::make_unique<TFormPjSettings>(Dialogs, Form.get());
        CmdTest = std::make_unique<TFormCmdTest_ForHardware>(Form->DebugMode(), Form.get());
        IF_Pj = std::make_unique<Tmod_IF_Pj>();
        Form->SetModules(Link.get(), PjSettings.get(), CmdTest.get(), IF_Pj.get());
        return true;
    }

    ~TProgramUnderTest() {
        if (CmdTest) {
            CmdTest->hide();
        }
        if (Form) {
            Form->close();
        }
        CmdTest.reset();
        PjSettings.reset();
        Form.reset();
        Link.reset();
        IF_Pj.reset();
    }
};

// Row a_Row of a grouped view, counted over its groups' items.
inline QTreeWidgetItem* ViewRow(QTreeWidget* a_View, int a_Row) {
    for (int g = 0; g < a_View->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = a_View->topLevelItem(g);
        if (a_Row < group->childCount()) {
            return group->child(a_Row);
        }
        a_Row -= group->childCount();
    }
    return nullptr;
}
