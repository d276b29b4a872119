#include "PjApplication.h"

#include "DialogSeam.h"

#include <QLibraryInfo>
#include <QTranslator>

#include <exception>

namespace {

const QString kUnknownError = QStringLiteral("原因不明のエラーが発生しました。");

}  // namespace

TPjApplication::TPjApplication(int& a_Argc, char** a_Argv) : QApplication(a_Argc, a_Argv) {
    // Set on every window: a window manager that does not match a window to
    // the desktop entry (by its class or name) shows this one all the same.
    setWindowIcon(ProgramIcon());
    // The entry a Wayland compositor looks the window up by.
    setDesktopFileName(QStringLiteral("pjconfig"));
}

QIcon TPjApplication::ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        icon.addFile(QStringLiteral(":/icons/pjconfig-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

bool TPjApplication::LoadQtTranslation() {
    auto* translator = new QTranslator(this);
    // qtbase_ja.qm, from the package qt6-translations-l10n on Debian.
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return installTranslator(translator);
}

void TPjApplication::SetErrorHandler(TDialogSeam* a_Dialogs, const QString& a_Title,
                                     TLogWriter a_Log) {
    f_Dialogs = a_Dialogs;
    f_Title = a_Title;
    f_Log = std::move(a_Log);
}

bool TPjApplication::notify(QObject* a_Receiver, QEvent* a_Event) {
    try {
        return QApplication::notify(a_Receiver, a_Event);
    } catch (const std::exception& e) {
        DoProcess_AppException(QString::fromUtf8(e.what()));
    } catch (...) {
        DoProcess_AppException(kUnknownError);
    }
    return false;
}

void TPjApplication::DoProcess_AppException(const QString& a_Message) {
    const QString message = a_Message.isEmpty() ? kUnknownError : a_Message;
    try {
        if (f_Log) {
            f_Log(QStringLiteral("エラー: ") + message);
        } else {
            qWarning("pjconfig: %s", qUtf8Printable(message));
        }
        // An error raised again while its box is up (a timer, say) is only
        // logged: boxes never pile up.
        if (f_Dialogs != nullptr && !f_ShowingError) {
            f_ShowingError = true;
            f_Dialogs->ShowError(message, f_Title);
            f_ShowingError = false;
        }
    } catch (...) {
        // Reporting failed too; nothing may leave here.
        f_ShowingError = false;
    }
}
