// The log panes of the three windows: how many lines they keep, and saving
// the showing one to a file from the main window's menu.
#include "LogPane.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "LogLines.h"
#include "ProgramUnderTest.h"
#include "TestFiles.h"

namespace {

// Which window shows, and so which pane gets the lines.
enum class TPane { Main, Settings, Console };

}  // namespace

Q_DECLARE_METATYPE(TPane)

class TestLogPane : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void paneKeepsItsLimit_data();
    void paneKeepsItsLimit();
    void linesShownTogether();
    void paneStaysWithinItsSlack();
    void longLineWrapsInThePane_data();
    void longLineWrapsInThePane();
    void saveLog_data();
    void saveLog();
    void saveLogCancelled();
    void saveLogStartsInTheDocuments_data();
    void saveLogStartsInTheDocuments();
    void failedSaveLeavesTheFile();
    void saveRefusesWhatIsNoFile_data();
    void saveRefusesWhatIsNoFile();
    void deviceFramesEscaped_data();
    void deviceFramesEscaped();

  private:
    // Shows the window of a_Pane and returns its log pane.
    TLogPane* Show(TPane a_Pane);
    void SaveLogFromMenu();
    QString FilePath(const QString& a_Name) const { return f_App->Dir.filePath(a_Name); }

    std::unique_ptr<TProgramUnderTest> f_App;
};

void TestLogPane::init() {
    f_App = std::make_unique<TProgramUnderTest>();
    QVERIFY2(f_App->OpenDevice(), qPrintable(f_App->Pty.ErrorString()));
    QVERIFY(f_App->Start());
    f_App->Form->show();
}

void TestLogPane::cleanup() {
    f_App.reset();
}

TLogPane* TestLogPane::Show(TPane a_Pane) {
    switch (a_Pane) {
        case TPane::Settings:
            f_App->PjSettings->show();
            return f_App->PjSettings->memoLog();
        case TPane::Console:
            f_App->CmdTest->show();
            return f_App->CmdTest->memoLog();
        case TPane::Main:
            break;
    }
    return f_App->Form->memoLog;
}

void TestLogPane::SaveLogFromMenu() {
    // The item the operator picks in the menu bar.
    QAction* item = nullptr;
    for (QAction* menu : f_App->Form->menuBar()->actions()) {
        if (menu->text() == QStringLiteral("ファイル") && menu->menu() != nullptr) {
            for (QAction* action : menu->menu()->actions()) {
                if (action->text() == QStringLiteral("ログを保存...")) {
                    item = action;
                }
            }
        }
    }
    QVERIFY(item != nullptr);
    QVERIFY(item->isEnabled());
    item->trigger();
}

void TestLogPane::longLineWrapsInThePane_data() {
    QTest::addColumn<TPane>("pane");
    QTest::newRow("main window") << TPane::Main;
    QTest::newRow("settings dialog") << TPane::Settings;
    QTest::newRow("command test console") << TPane::Console;
}

void TestLogPane::longLineWrapsInThePane() {
    // The line a port the user may not open brings: at the windows' own
    // sizes all of it is in sight, what to do included, without scrolling
    // sideways; it stays one log line.
    QFETCH(TPane, pane);
    TLogPane* target = Show(pane);
    QVERIFY(QTest::qWaitForWindowExposed(target->window()));
    const QString text = Tmod_IF_ForHardware::ComPortOpenFailureText(
        QStringLiteral("/dev/ttyUSB0"), QSerialPort::PermissionError,
        QStringLiteral("Permission denied"),
        Tmod_IF_ForHardware::ComPortAccessHint(QStringLiteral("/nonexistent/ttyUSB0")));
    QVERIFY2(text.contains(QStringLiteral("グループ dialout に参加してください")),
             qPrintable(text));
    f_App->Form->DoProcess_WriteDebugMemo(text);
    target->Flush();
    QApplication::processEvents();
    QCOMPARE(target->LineCount(), 1);
    const QTextBlock block = target->document()->lastBlock();
    QVERIFY(block.text().startsWith(u'['));
    QVERIFY(block.text().endsWith(QStringLiteral("] ") + text));
    const QTextLayout* layout = block.layout();
    QVERIFY(layout->lineCount() > 1);
    for (int i = 0; i < layout->lineCount(); ++i) {
        QVERIFY(layout->lineAt(i).naturalTextWidth() <= target->viewport()->width());
    }
    QCOMPARE(target->horizontalScrollBar()->maximum(), 0);
}

void TestLogPane::paneKeepsItsLimit_data() {
    QTest::addColumn<TPane>("pane");
    QTest::newRow("main window") << TPane::Main;
    QTest::newRow("settings dialog") << TPane::Settings;
    QTest::newRow("command test console") << TPane::Console;
}

void TestLogPane::paneKeepsItsLimit() {
    QFETCH(TPane, pane);
    TLogPane* target = Show(pane);
    constexpr int extra = 250;
    constexpr int firstPart = TLogPane::kMaxLines / 2;
    for (int i = 0; i < firstPart; ++i) {
        f_App->Form->DoProcess_WriteDebugMemo(QStringLiteral("->受 line %1").arg(i));
    }
    // Shown on their own once the event loop runs (a part in each turn).
    QTRY_COMPARE(target->blockCount(), firstPart);
    // The rest in one go: more than the pane keeps before it is shown again.
    for (int i = firstPart; i < TLogPane::kMaxLines + extra; ++i) {
        f_App->Form->DoProcess_WriteDebugMemo(QStringLiteral("->受 line %1").arg(i));
    }
    QCOMPARE(target->LineCount(), TLogPane::kMaxLines);
    const QStringList lines = target->Text().split(u'\n');
    QCOMPARE(lines.size(), TLogPane::kMaxLines);
    // The oldest went; what is kept is in order, time stamp and text intact.
    QVERIFY2(lines.first().endsWith(QStringLiteral("] ->受 line %1").arg(extra)),
             qPrintable(lines.first()));
    QVERIFY2(lines.last().endsWith(
                 QStringLiteral("] ->受 line %1").arg(TLogPane::kMaxLines + extra - 1)),
             qPrintable(lines.last()));
    QVERIFY(lines.last().startsWith(u'['));
    // The other panes got nothing.
    for (TLogPane* other :
         {f_App->Form->memoLog, f_App->PjSettings->memoLog(), f_App->CmdTest->memoLog()}) {
        if (other != target) {
            QVERIFY(other->Text().isEmpty());
        }
    }
}

void TestLogPane::linesShownTogether() {
    TLogPane pane;
    int shown = 0;  // times the pane's text changed
    connect(pane.document(), &QTextDocument::contentsChange, this, [&shown] { ++shown; });
    // After a quiet spell a line shows as soon as the event loop runs.
    pane.AppendLine(QStringLiteral("first"));
    QCOMPARE(pane.toPlainText(), QString());
    QCoreApplication::processEvents();
    QCOMPARE(pane.toPlainText(), QStringLiteral("first"));
    QCOMPARE(shown, 1);
    // A line in every event-loop turn, as from a chatty device: shown in a
    // few batches, not one by one, and in order.
    constexpr int kLines = 200;
    QElapsedTimer clock;
    clock.start();
    QStringList expected{QStringLiteral("first")};
    for (int i = 0; i < kLines; ++i) {
        expected << QStringLiteral("line %1").arg(i);
        pane.AppendLine(expected.last());
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(pane.toPlainText(), expected.join(u'\n'));
    // The first line, then at most one batch every kFlushMSec.
    const qint64 most = clock.elapsed() / TLogPane::kFlushMSec + 2;
    QVERIFY2(shown <= most && shown < kLines / 4,
             qPrintable(QStringLiteral("shown %1 times, at most %2").arg(shown).arg(most)));
    // Clear drops what is not shown yet.
    pane.AppendLine(QStringLiteral("dropped"));
    pane.Clear();
    QCOMPARE(pane.LineCount(), 0);
    QTest::qWait(2 * TLogPane::kFlushMSec);
    QCOMPARE(pane.toPlainText(), QString());
}

void TestLogPane::paneStaysWithinItsSlack() {
    // A full pane that gets a flood: the most it ever holds, also while
    // the new lines are being shown, is kMaxLines + kTrimSlack; what stays
    // is the newest lines in order.
    TLogPane pane;
    int most = 0;
    connect(pane.document(), &QTextDocument::blockCountChanged, this,
            [&most](int a_Count) { most = std::max(most, a_Count); });
    constexpr int kFull = TLogPane::kMaxLines + TLogPane::kTrimSlack;
    int next = 0;
    const auto add = [&pane, &next](int a_Count) {
        for (int i = 0; i < a_Count; ++i) {
            pane.AppendLine(QStringLiteral("line %1").arg(next++));
        }
    };
    // Up to the slack.
    add(TLogPane::kMaxLines);
    pane.Flush();
    add(TLogPane::kTrimSlack);
    pane.Flush();
    QCOMPARE(pane.blockCount(), kFull);
    // A turn's part on top of a full pane, then all the pane keeps at once.
    add(TLogPane::kLinesPerTurn);
    QTRY_VERIFY(pane.blockCount() < kFull);
    add(TLogPane::kMaxLines);
    pane.Flush();
    QVERIFY2(most <= kFull, qPrintable(QStringLiteral("%1 lines at one time").arg(most)));
    const QStringList lines = pane.Text().split(u'\n');
    QCOMPARE(lines.size(), TLogPane::kMaxLines);
    QCOMPARE(lines.first(), QStringLiteral("line %1").arg(next - TLogPane::kMaxLines));
    QCOMPARE(lines.last(), QStringLiteral("line %1").arg(next - 1));
}

void TestLogPane::saveLog_data() {
    QTest::addColumn<TPane>("pane");
    QTest::newRow("main window") << TPane::Main;
    QTest::newRow("settings dialog") << TPane::Settings;
    QTest::newRow("command test console") << TPane::Console;
}

void TestLogPane::saveLog() {
    QFETCH(TPane, pane);
    // A line in the main pane that must not be in the file of another.
    f_App->Form->DoProcess_WriteDebugMemo(QStringLiteral("起動"));
    TLogPane* target = Show(pane);
    f_App->Form->DoProcess_WriteDebugMemo(QStringLiteral("送-> @RUN ?MOD"));
    f_App->Form->DoProcess_WriteDebugMemo(QStringLiteral("->受 @RUN =XYZ ") + QChar(0xFF));
    const QString path = FilePath(QStringLiteral("log.txt"));
    WriteAll(path, QByteArray(5000, 'x'));  // an older, longer file is replaced whole
    f_App->Dialogs.QueueFileName(path);
    SaveLogFromMenu();

    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error), QStringList());
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::SaveFileName).size(), 1);
    const QByteArray saved = ReadAll(path);
    QCOMPARE(QString::fromUtf8(saved), target->Text());
    QCOMPARE(saved.count('\n'), pane == TPane::Main ? 2 : 1);
    QVERIFY(saved.contains("->受 @RUN =XYZ \xc3\xbf"));  // UTF-8
    QCOMPARE(QDir(f_App->Dir.path()).entryList({QStringLiteral("log.txt*")}, QDir::Files),
             QStringList{"log.txt"});
}

void TestLogPane::saveLogCancelled() {
    f_App->Form->DoProcess_WriteDebugMemo(QStringLiteral("起動"));
    f_App->Dialogs.QueueFileName(std::nullopt);
    const QStringList before = QDir(f_App->Dir.path()).entryList(QDir::Files);
    SaveLogFromMenu();
    QCOMPARE(f_App->Dialogs.Records().size(), 1);
    QCOMPARE(QDir(f_App->Dir.path()).entryList(QDir::Files), before);
}

void TestLogPane::saveLogStartsInTheDocuments_data() {
    QTest::addColumn<bool>("documentsExist");
    QTest::newRow("the documents folder") << true;
    QTest::newRow("home, without one") << false;
}

void TestLogPane::saveLogStartsInTheDocuments() {
    // Never the program's folder (here the test's, where the executable
    // and its settings file are): it may be read-only, or go with the
    // program.
#ifdef Q_OS_UNIX
    QFETCH(bool, documentsExist);
    QTemporaryDir home;
    const QString documents = QDir(home.path()).filePath(QStringLiteral("ドキュメント"));
    const TScopedDocumentsHome documentsHome(home.path(), documents.section(u'/', -1).toUtf8());
    QVERIFY(documentsHome.Ok());
    if (documentsExist) {
        QVERIFY(QDir().mkdir(documents));
    }
    f_App->Dialogs.QueueFileName(std::nullopt);
    SaveLogFromMenu();
    const QStringList suggested = f_App->Dialogs.Texts(TDialogKind::SaveFileName);
    QCOMPARE(suggested.size(), 1);
    const QFileInfo file(suggested[0]);
    QCOMPARE(file.absolutePath(), documentsExist ? documents : home.path());
    QVERIFY2(file.fileName().startsWith(QStringLiteral("pjconfig_log_")), qPrintable(suggested[0]));
#else
    QSKIP("the documents folder of this system is not the test's to move");
#endif
}

void TestLogPane::failedSaveLeavesTheFile() {
#ifdef Q_OS_UNIX
    for (int i = 0; i < 50; ++i) {
        f_App->Form->DoProcess_WriteDebugMemo(QStringLiteral("->受 @RUN =PWR %1").arg(i % 2));
    }
    const QString path = FilePath(QStringLiteral("old log.txt"));
    const QByteArray old = "an earlier log\n";
    WriteAll(path, old);
    f_App->Dialogs.QueueFileName(path);
    {
        // The disk fills up part way through the log.
        TFileSizeLimit limit(512);
        QVERIFY(limit.IsActive());
        SaveLogFromMenu();
    }
    const QStringList errors = f_App->Dialogs.Texts(TDialogKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QStringLiteral("ログをファイル")) &&
                 errors[0].contains(QDir::toNativeSeparators(path)),
             qPrintable(errors[0]));
    QCOMPARE(ReadAll(path), old);
    QCOMPARE(QDir(f_App->Dir.path()).entryList({QStringLiteral("old log.txt*")}, QDir::Files),
             QStringList{"old log.txt"});
#else
    QSKIP("needs a file-size limit");
#endif
}

void TestLogPane::saveRefusesWhatIsNoFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << "folder" << QStringLiteral("フォルダーです");
    QTest::newRow("FIFO") << "fifo" << QStringLiteral("名前付きパイプ（FIFO）です");
    QTest::newRow("link to /dev/null") << "null link" << QStringLiteral("デバイスファイルです");
}

// The save goes only over a regular file: a FIFO or a device chosen in the
// dialog is refused with the path and why, and stays what it was.
void TestLogPane::saveRefusesWhatIsNoFile() {
#ifdef Q_OS_LINUX
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    f_App->Form->DoProcess_WriteDebugMemo(QStringLiteral("->受 @RUN =PWR 1"));
    const QString path = FilePath(QStringLiteral("chosen.txt"));
    const QByteArray native = QFile::encodeName(path);
    QString target = path;
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else {
        target = QStringLiteral("/dev/null");
        QVERIFY(QFile::link(target, path));
    }
    const QString pathState = PathState(path);
    const QString targetState = PathState(target);
    f_App->Dialogs.QueueFileName(path);
    {
        // Whatever the save does, as an ordinary user it cannot replace the
        // machine's own device.
        std::optional<TFileAccessAs> user;
        if (::geteuid() == 0 && target != path) {
            QCOMPARE(::chmod(QFile::encodeName(f_App->Dir.path()).constData(), 0755), 0);
            user.emplace(65534, 65534);
            QVERIFY(user->IsActive());
        }
        SaveLogFromMenu();
    }
    QCOMPARE(
        f_App->Dialogs.Texts(TDialogKind::Error),
        QStringList{
            QStringLiteral("ログをファイル %1 に保存できませんでした。\r\n%2").arg(path, reason)});
    QCOMPARE(PathState(path), pathState);
    QCOMPARE(PathState(target), targetState);
    QCOMPARE(QDir(f_App->Dir.path())
                 .entryList({QStringLiteral("chosen.txt*")},
                            QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList{"chosen.txt"});
#else
    QSKIP("needs FIFOs and per-thread file access identities");
#endif
}

void TestLogPane::deviceFramesEscaped_data() {
    QTest::addColumn<TPane>("pane");
    QTest::newRow("main window") << TPane::Main;
    QTest::newRow("settings dialog") << TPane::Settings;
    QTest::newRow("command test console") << TPane::Console;
}

void TestLogPane::deviceFramesEscaped() {
    // A device's frame is its own text: a line break in it must not forge a
    // log line (time stamp and all), nor an ESC, C1 or NUL act on a terminal
    // that shows the saved file. Shown escaped, as the command line shows it.
    QFETCH(TPane, pane);
    f_App->Form->btnComPort_OpenClick();
    QVERIFY(f_App->Link->IsPortOpen());
    TLogPane* target = Show(pane);
    f_App->Sim.SendUnsolicited(QStringLiteral("@RUN =PWR 1\n[2026/01/01 00:00:00.000] @RUN =PWR "
                                              "0\x1b[2J\u0085\u009b") +
                               QChar(0) + QStringLiteral("\tend"));
    f_App->Sim.SendUnsolicited(QStringLiteral("@CSL =VLT 00\x7f\x0b"));
    const QStringList expected{
        "->受 @RUN =PWR 1\\x0A[2026/01/01 00:00:00.000] @RUN =PWR "
        "0\\x1B[2J\\x85\\x9B\\x00\\x09end",
        "->受 @CSL =VLT 00\\x7F\\x0B"};
    QTRY_COMPARE(LogTexts(target), expected);

    const QString path = FilePath(QStringLiteral("log.txt"));
    f_App->Dialogs.QueueFileName(path);
    SaveLogFromMenu();
    QCOMPARE(f_App->Dialogs.Texts(TDialogKind::Error), QStringList());
    const QByteArray saved = ReadAll(path);
    QCOMPARE(QString::fromUtf8(saved), target->Text());
    // One line per frame; no control byte but the line break between them.
    QCOMPARE(saved.count('\n'), 1);
    QVERIFY(saved.endsWith(QStringLiteral("] ").toUtf8() + expected[1].toUtf8()));
    for (const char byte : saved) {
        QVERIFY2(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20, saved.constData());
    }
    for (const QChar c : QString::fromUtf8(saved)) {
        QVERIFY(!(c.unicode() >= 0x7F && c.unicode() <= 0x9F));
    }
}

QTEST_MAIN(TestLogPane)
#include "tst_logpane.moc"
