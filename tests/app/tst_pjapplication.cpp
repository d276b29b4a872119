// The application object: errors that escape a handler, and Qt's own texts
// in Japanese. Runs under TPjApplication itself, as the program does.
#include "DialogSeam.h"
#include "IniFile.h"
#include "LogLines.h"
#include "PjApplication.h"
#include "form_CmdEdit.h"
#include "form_CmdTest_ForHardware.h"
#include "form_Main.h"
#include "form_PjSettings.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// The third kind is an int, which no handler written for an exception class can catch.
enum class TThrown { StdError, OwnError, NoException };

// A handler that fails the way the program's code can.
class TFailingHandler : public QObject {
  public:
    // Set by the test before it sends an event; it selects what the next User event throws.
    TThrown Kind = TThrown::StdError;
    int Handled = 0;

  protected:
    // Only QEvent::User fails; other events go to QObject as usual. The exception leaves through
    // event() into Qt's event delivery, so the application object has to stop it there for the
    // test to go on.
    bool event(QEvent* a_Event) override {
        if (a_Event->type() != QEvent::User) {
            return QObject::event(a_Event);
        }
        // Counted before the throw, so that failed deliveries are included.
        ++Handled;
        switch (Kind) {
            case TThrown::StdError:
                throw std::runtime_error("ポートの状態を読めません");
            case TThrown::OwnError:
                throw EIniFileError(QStringLiteral("設定ファイルを読み込めませんでした。"));
            case TThrown::NoException:
                throw 42;
        }
        return true;
    }
};

// A button's text as the user reads it, without its mnemonic.
QString Shown(QString a_Text) {
    // Japanese texts carry the mnemonic in brackets, others inside the word: "はい(&Y)" becomes "はい"
    // and "&Yes" becomes "Yes".
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
    return a_Text.remove(mnemonic);
}

// The unchecked cast holds because main below creates a TPjApplication and no other application
// object.
TPjApplication* App() {
    return static_cast<TPjApplication*>(QCoreApplication::instance());
}

}  // namespace

// Has to stand at global scope, outside the unnamed namespace, and before the first use of TThrown
// as a table column.
Q_DECLARE_METATYPE(TThrown)

class TestPjApplication : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void errorFromAHandlerIsShownAndLogged_data();
    void errorFromAHandlerIsShownAndLogged();
    void errorsWhileTheBoxIsUpAreOnlyLogged();
    void standardTextsAreJapanese();
    void everyWindowCarriesTheProgramIcon();

  private:
    QTemporaryDir f_Dir;
    TScriptedDialogs f_Dialogs;
    // Declared after f_Dialogs, so it is destroyed before the dialogs it was built with.
    std::unique_ptr<TFormMain> f_Form;
};

void TestPjApplication::init() {
    QVERIFY(f_Dir.isValid());
    f_Dialogs.Clear();
    // A hook left by an earlier test may refer to that test's local handler, which is gone by now.
    f_Dialogs.OnShow = nullptr;
    // As the program does: the main window first, then the handler.
    f_Form = std::make_unique<TFormMain>(f_Dialogs);
    QVERIFY(f_Form->FormCreate({QStringLiteral("pjconfig")}, f_Dir.filePath("pjconfig"), {}));
    App()->SetErrorHandler(&f_Dialogs, f_Form->ApplicationTitle(), [this](const QString& a_Text) {
        f_Form->DoProcess_WriteDebugMemo(a_Text);
    });
}

// The handler set in init writes to f_Form, so it is taken away before the form is destroyed. The
// other way round, a late error would reach a null pointer.
void TestPjApplication::cleanup() {
    App()->SetErrorHandler(nullptr, QString(), {});
    f_Form.reset();
}

void TestPjApplication::errorFromAHandlerIsShownAndLogged_data() {
    QTest::addColumn<TThrown>("thrown");
    QTest::addColumn<QString>("message");
    QTest::newRow("standard exception") << TThrown::StdError << "ポートの状態を読めません";
    QTest::newRow("settings file error")
        << TThrown::OwnError << "設定ファイルを読み込めませんでした。";
    // A thrown int carries no message, so a fixed text is expected in its place.
    QTest::newRow("no exception class")
        << TThrown::NoException << "原因不明のエラーが発生しました。";
}

void TestPjApplication::errorFromAHandlerIsShownAndLogged() {
    QFETCH(TThrown, thrown);
    QFETCH(QString, message);
    TFailingHandler handler;
    handler.Kind = thrown;
    // postEvent takes ownership of the event, and processEvents then delivers it through the
    // application as in normal running.
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(handler.Handled, 1);
    QCOMPARE(f_Dialogs.Records().size(), 1);
    QCOMPARE(f_Dialogs.Records()[0].Kind, TDialogKind::Error);
    QCOMPARE(f_Dialogs.Records()[0].Caption, QStringLiteral("pjconfig"));
    QCOMPARE(f_Dialogs.Records()[0].Text, message);
    // The whole log is compared, so this also requires that creating the form left no line in it.
    QCOMPARE(LogTexts(f_Form->memoLog), QStringList{QStringLiteral("エラー: ") + message});

    // The program goes on: the next event is handled (and reported) again.
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(handler.Handled, 2);
    QCOMPARE(f_Dialogs.Texts(TDialogKind::Error), (QStringList{message, message}));
}

void TestPjApplication::errorsWhileTheBoxIsUpAreOnlyLogged() {
    // A handler that fails on every tick must not stack box upon box.
    TFailingHandler handler;
    // Runs while the first error's box counts as open. Each sendEvent fails in turn, and the loop
    // gets to its next round only if the error is caught inside that nested delivery.
    f_Dialogs.OnShow = [&handler](const TDialogRecord&) {
        for (int i = 0; i < 3; ++i) {
            // Unlike postEvent, sendEvent leaves the event with the caller, so the unique_ptr
            // frees it at the end of the statement.
            QCoreApplication::sendEvent(&handler, std::make_unique<QEvent>(QEvent::User).get());
        }
    };
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    // One posted event and three nested ones make 4 handled and 4 log lines, but a single box.
    QCOMPARE(handler.Handled, 4);
    QCOMPARE(f_Dialogs.Records().size(), 1);
    QCOMPARE(LogTexts(f_Form->memoLog).size(), 4);
}

void TestPjApplication::standardTextsAreJapanese() {
    // Loaded before any widget is made, so that the widgets below look up their texts in it.
    QVERIFY2(App()->LoadQtTranslation(), "qtbase_ja.qm (package qt6-translations-l10n) not found");
    QMessageBox box(QMessageBox::Question, QStringLiteral("確認"), QStringLiteral("削除しますか？"),
                    QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(Shown(box.button(QMessageBox::Yes)->text()), QStringLiteral("はい"));
    QCOMPARE(Shown(box.button(QMessageBox::No)->text()), QStringLiteral("いいえ"));
    // The buttons of the text prompt.
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(Shown(buttons.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("キャンセル"));
    // A text field's context menu.
    QLineEdit field;
    // The caller owns the menu that this call creates.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList items;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            // The part after a tab is the shortcut: "元に戻す(&U)\tCtrl+Z" is reduced to "元に戻す".
            items << Shown(action->text()).section(u'\t', 0, 0);
        }
    }
    QVERIFY2(
        items.contains(QStringLiteral("元に戻す")) && items.contains(QStringLiteral("貼り付け")),
        qPrintable(items.join(u'|')));
}

void TestPjApplication::everyWindowCarriesTheProgramIcon() {
    // The sizes a window manager picks from; made from the SVG at build time.
    const QIcon icon = QApplication::windowIcon();
    QCOMPARE(icon.availableSizes(),
             (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}}));
    const QImage small = icon.pixmap(QSize(16, 16)).toImage();
    QCOMPARE(small.size(), QSize(16, 16));
    QVERIFY(small.pixelColor(8, 8).alpha() > 0);  // a drawing, not an empty file
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("pjconfig"));

    // Each window the program opens hands it to the window system.
    TFormPjSettings settings(f_Dialogs, f_Form.get());
    TFormCmdTest_ForHardware console(false, f_Form.get());
    TFormCmdEdit edit(f_Dialogs, f_Form.get());
    for (QWidget* window :
         std::initializer_list<QWidget*>{f_Form.get(), &settings, &console, &edit}) {
        window->show();
        // The native window handle is there only once the widget has been shown, so its icon is
        // checked after this wait.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->windowHandle() != nullptr);
        // Equal cache keys mean the window holds the very same icon data, not just one that looks
        // alike.
        QCOMPARE(window->windowHandle()->icon().cacheKey(), icon.cacheKey());
        window->hide();
    }
}

// Written out because QTEST_MAIN would create a plain QApplication, and App() relies on the
// program's own class. app comes before test, so it outlives the widgets the test object holds.
int main(int argc, char* argv[]) {
    TPjApplication app(argc, argv);
    TestPjApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pjapplication.moc"
