// Where the settings file lives, and that the window and the command line of
// one build share it.
#include "IniFile.h"
#include "MyAppData.h"
#include "SampleSettings.h"
#include "ui/ProgramUnderTest.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

// Lets the enum travel through QVariant, which the test tables need for addColumn and QFETCH.
Q_DECLARE_METATYPE(TSettingsLocation)

class TestSettingsLocation : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void rule_data();
    void rule();
    void startUpMakesOnlyItsOwnFolder_data();
    void startUpMakesOnlyItsOwnFolder();
    void existingFolderKeepsItsMode();
    void foreignFolderRefused_data();
    void foreignFolderRefused();
    void folderThatCannotBeMadeSaysWhy();
    void withoutHomeNothingIsMade();
    void readOnlyProgramFolderUsesTheUsersFolder();
    void installerMarkerMeansInstalled();
    void windowSeesWhatTheCommandLineAdded_data();
    void windowSeesWhatTheCommandLineAdded();

  private:
    void SetEnv(const char* a_Name, const QString& a_Value);
    // The values found before a test first changed them. An empty optional means the variable was
    // not set, which is not the same as set to an empty text.
    QHash<QByteArray, std::optional<QByteArray>> f_SavedEnv;
};

namespace {

constexpr auto kBeside = TSettingsLocation::BesideProgram;
constexpr auto kUser = TSettingsLocation::UserConfig;

// The permission bits including the sticky bit, or -1 when stat fails, so that a missing path
// cannot compare equal to a real mode.
int ModeOf(const QString& a_Path) {
    struct stat st {};
    return ::stat(QFile::encodeName(a_Path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The message Init_AppFilePaths refused with, or an empty text.
QString RefusalOf(const QString& a_Exe, TIniFailure* a_Failure = nullptr) {
    try {
        // The location is passed explicitly, so the result does not hang on what a build or a
        // marker file would choose.
        Init_AppFilePaths(a_Exe, {}, kUser);
    } catch (const EIniFileError& e) {
        if (a_Failure != nullptr) {
            *a_Failure = e.Failure();
        }
        return e.Message();
    }
    // Empty stands for success. The notes that Init_AppFilePaths returns are dropped here, and
    // a_Failure keeps the value the caller gave it.
    return {};
}

// A user id that is not ours, for files of "another user" (root may chown).
constexpr uid_t kOtherUid = 65534;

// a_Run's text, run as a user who may not write where only root may: root
// may write anywhere, so root asks a child that runs as kOtherUid.
QString AsAnotherUser(const std::function<QString()>& a_Run) {
    // Without root the text is produced in this process, so a path set by a_Run stays set. Under
    // root it is set in the child and lost with it. Callers must therefore take what they need
    // from the returned text and not from IniFileFullPath afterwards.
    if (::geteuid() != 0) {
        return a_Run();
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        // Trouble with the helper itself comes back as text too, so it shows up in the caller's
        // failed check instead of passing unseen.
        return QStringLiteral("pipe failed");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // Stays 1 when the change of user fails, so a_Run is not run with root's rights. The child
        // leaves through _exit, which skips the exit handlers and the buffered output inherited
        // from the test process.
        int rc = 1;
        // The group has to change first: once the user id is no longer root's, the process may not
        // change its group any more.
        if (::setgid(kOtherUid) == 0 && ::setuid(kOtherUid) == 0) {
            const QByteArray text = a_Run().toUtf8();
            // The text is sent in one write, and a partial write is reported as failure instead of
            // returning a cut text.
            rc = ::write(fds[1], text.constData(), size_t(text.size())) == text.size() ? 0 : 1;
        }
        ::_exit(rc);
    }
    ::close(fds[1]);
    QByteArray text;
    char buffer[512];
    ssize_t n = 0;
    // Reads until end of file, which arrives because the parent has closed its own write end
    // above. Reading comes before waitpid, as a child that fills the pipe would otherwise block
    // while the parent waits for it. After a failed fork the loop is skipped.
    while (child > 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    // The text counts only when the child ended normally with 0; a crash or a partial write gives
    // the fixed text instead.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return QStringLiteral("the child failed");
    }
    return QString::fromUtf8(text);
}

}  // namespace

// Sets a variable for the running test and remembers what was there. A null text removes the
// variable, while an empty but non-null one sets it to nothing.
void TestSettingsLocation::SetEnv(const char* a_Name, const QString& a_Value) {
    // Only the first change is recorded. A test that sets PJCONFIG_INI after init has removed it
    // must still get the shell's value back, not the state init left.
    if (!f_SavedEnv.contains(a_Name)) {
        f_SavedEnv.insert(a_Name, qEnvironmentVariableIsSet(a_Name)
                                      ? std::optional<QByteArray>(qgetenv(a_Name))
                                      : std::nullopt);
    }
    if (a_Value.isNull()) {
        qunsetenv(a_Name);
    } else {
        qputenv(a_Name, a_Value.toLocal8Bit());
    }
}

void TestSettingsLocation::init() {
    // Whatever the developer's shell holds must not reach the rule.
    SetEnv("PJCONFIG_INI", QString());
}

// Qt Test calls this after each test function and each data row, also when a check failed and the
// test returned early, so the restoring sits here and not at the end of the tests.
void TestSettingsLocation::cleanup() {
    for (auto it = f_SavedEnv.cbegin(); it != f_SavedEnv.cend(); ++it) {
        if (it.value()) {
            qputenv(it.key().constData(), *it.value());
        } else {
            qunsetenv(it.key().constData());
        }
    }
    // Emptied so that the next test records the current values anew.
    f_SavedEnv.clear();
}

// The paths are plain text and need not exist: the rule is worked out from the values handed in.
// The rows go from the built-in places to the variable and then to the command line, which has the
// last word.
void TestSettingsLocation::rule_data() {
    QTest::addColumn<TSettingsLocation>("location");
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("iniVariable");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("expected");
    const QString exe = QStringLiteral("/opt/pj/bin/pjconfig");
    // Relative names given by the user are expected to resolve against this folder, not against
    // the program's.
    const QString cwd = QDir::currentPath();

    // XDG_CONFIG_HOME is filled in on purpose: a portable program must pay no attention to it.
    QTest::newRow("portable: beside the program") << kBeside << exe << "/home/u/.cfg"
                                                  << ""
                                                  << ""
                                                  << "/opt/pj/bin/pjconfig.ini";
    QTest::newRow("portable: named after a .exe") << kBeside << "/opt/pj/pjconfig.exe"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "/opt/pj/pjconfig.ini";
    QTest::newRow("installed: XDG_CONFIG_HOME") << kUser << exe << "/home/u/.cfg"
                                                << ""
                                                << ""
                                                << "/home/u/.cfg/pjconfig/pjconfig.ini";
    QTest::newRow("installed: XDG_CONFIG_HOME with a trailing slash")
        << kUser << exe << "/home/u/.cfg/"
        << ""
        << ""
        << "/home/u/.cfg/pjconfig/pjconfig.ini";
    // An empty XDG_CONFIG_HOME counts as not set, so the path starts from .config in the home
    // folder that rule() supplies.
    QTest::newRow("installed: without XDG_CONFIG_HOME") << kUser << exe << ""
                                                        << ""
                                                        << ""
                                                        << "/home/u/.config/pjconfig/pjconfig.ini";
    // A relative value is not resolved against the current folder but dropped, with the same
    // result as an empty one.
    QTest::newRow("installed: a relative XDG_CONFIG_HOME is ignored")
        << kUser << exe << "cfg"
        << ""
        << ""
        << "/home/u/.config/pjconfig/pjconfig.ini";
    QTest::newRow("portable: PJCONFIG_INI") << kBeside << exe << ""
                                            << "/srv/a.ini"
                                            << ""
                                            << "/srv/a.ini";
    QTest::newRow("installed: PJCONFIG_INI") << kUser << exe << "/home/u/.cfg"
                                             << "/srv/a.ini"
                                             << ""
                                             << "/srv/a.ini";
    // Unlike XDG_CONFIG_HOME, a relative file name is accepted here: sub/a.ini is taken from the
    // current folder.
    QTest::newRow("relative PJCONFIG_INI: from the current folder") << kUser << exe << ""
                                                                    << "sub/a.ini"
                                                                    << "" << cwd + "/sub/a.ini";
    QTest::newRow("portable: --ini wins over PJCONFIG_INI") << kBeside << exe << ""
                                                            << "/srv/a.ini"
                                                            << "/srv/b.ini"
                                                            << "/srv/b.ini";
    QTest::newRow("installed: --ini wins over PJCONFIG_INI") << kUser << exe << "/home/u/.cfg"
                                                             << "/srv/a.ini"
                                                             << "/srv/b.ini"
                                                             << "/srv/b.ini";
    QTest::newRow("installed: --ini alone") << kUser << exe << ""
                                            << ""
                                            << "b.ini" << cwd + "/b.ini";
}

// Fills the rule by hand, so neither the environment nor the disk has to be prepared. The tests
// further down go through Init_AppFilePaths, which collects the same inputs itself.
void TestSettingsLocation::rule() {
    QFETCH(TSettingsLocation, location);
    QFETCH(QString, exe);
    QFETCH(QString, xdg);
    QFETCH(QString, iniVariable);
    QFETCH(QString, commandLine);
    QFETCH(QString, expected);
    TSettingsFileRule rule;
    rule.Location = location;
    rule.ExeFullPath = exe;
    rule.XdgConfigHome = xdg;
    rule.Home = QStringLiteral("/home/u");
    rule.IniVariable = iniVariable;
    rule.CommandLineIni = commandLine;
    QCOMPARE(SettingsFileFullPath(rule), expected);
}

void TestSettingsLocation::startUpMakesOnlyItsOwnFolder_data() {
    QTest::addColumn<TSettingsLocation>("location");
    QTest::addColumn<bool>("setXdg");
    QTest::addColumn<bool>("setIniVariable");
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<QString>("expected");  // relative to the temporary folder
    // These folders must exist afterwards with mode 0700. An empty list means that no folder of
    // the user may be made.
    QTest::addColumn<QStringList>("privateFolders");

    // Both levels above pjconfig are missing as well, and each one made on the way has to be
    // private, not just the last.
    QTest::newRow("installed: XDG_CONFIG_HOME, missing folders made private")
        << kUser << true << false << false << "xdg/config/pjconfig/pjconfig.ini"
        << QStringList{"xdg", "xdg/config", "xdg/config/pjconfig"};
    // The home folder itself is not listed, because the test makes it beforehand.
    QTest::newRow("installed: ~/.config made private")
        << kUser << false << false << false << "home/.config/pjconfig/pjconfig.ini"
        << QStringList{"home/.config", "home/.config/pjconfig"};
    // XDG_CONFIG_HOME is set although it loses, so a folder made for it by mistake would be
    // noticed.
    QTest::newRow("installed: PJCONFIG_INI, no folder made")
        << kUser << true << true << false << "named/a.ini" << QStringList{};
    QTest::newRow("installed: --ini, no folder made")
        << kUser << true << false << true << "given/b.ini" << QStringList{};
    QTest::newRow("portable: no folder made")
        << kBeside << true << false << false << "bin/pjconfig.ini" << QStringList{};
}

void TestSettingsLocation::startUpMakesOnlyItsOwnFolder() {
    QFETCH(TSettingsLocation, location);
    QFETCH(bool, setXdg);
    QFETCH(bool, setIniVariable);
    QFETCH(bool, commandLine);
    QFETCH(QString, expected);
    QFETCH(QStringList, privateFolders);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Of the folders the rows refer to, only home exists before the start-up. The portable row has
    // no bin folder either and still expects the path beside the program.
    QVERIFY(QDir().mkpath(dir.filePath("home")));
    SetEnv("HOME", dir.filePath("home"));
    SetEnv("XDG_CONFIG_HOME", setXdg ? dir.filePath("xdg/config") : QString());
    SetEnv("PJCONFIG_INI", setIniVariable ? dir.filePath("named/a.ini") : QString());

    Init_AppFilePaths(dir.filePath("bin/pjconfig"), commandLine ? dir.filePath("given/b.ini") : "",
                      location);
    QCOMPARE(IniFileFullPath(), dir.filePath(expected));
    // Init_AppFilePaths settles the path and prepares the folder, but must not write the file.
    QVERIFY(!QFile::exists(IniFileFullPath()));  // the file is the start-up's to make
    for (const QString& folder : privateFolders) {
        QCOMPARE(ModeOf(dir.filePath(folder)), 0700);
    }
    // A file named by the user needs its folder; ours is made only for our place.
    const QStringList made = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QVERIFY2(!made.contains("named") && !made.contains("given") && !made.contains("bin"),
             qPrintable(made.join(' ')));
    // When the file is named by the user or lies beside the program, the user's own configuration
    // place must stay unmade too.
    if (privateFolders.isEmpty()) {
        QVERIFY(!QFile::exists(dir.filePath("xdg")));
        QVERIFY(!QFile::exists(dir.filePath("home/.config")));
    }
}

void TestSettingsLocation::existingFolderKeepsItsMode() {
    // The user's own folder is theirs: found, it is used as it is.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("pjconfig");
    QVERIFY(QDir().mkdir(folder));
    // This gives 0750, which differs from the 0700 of a newly made folder, so a mode put right by
    // the program would be noticed.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup));
    SetEnv("XDG_CONFIG_HOME", dir.path());
    Init_AppFilePaths(dir.filePath("bin/pjconfig"), {}, kUser);
    QCOMPARE(IniFileFullPath(), folder + "/pjconfig.ini");
    QCOMPARE(ModeOf(folder), 0750);
}

// Each row plants a folder and perhaps a file, then says whether they are used or refused. Two
// things decide: who owns them, and whether someone else could write there.
void TestSettingsLocation::foreignFolderRefused_data() {
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("foreignFolder");
    QTest::addColumn<int>("fileMode");  // -1: no file yet
    QTest::addColumn<bool>("foreignFile");
    QTest::addColumn<QString>("refusedPath");  // empty: used
    QTest::addColumn<QString>("reason");

    const QString folder = QStringLiteral("pjconfig");
    const QString file = QStringLiteral("pjconfig/pjconfig.ini");
    // With 0777 both the group and the others may write, and the message names the group. The row
    // with 0757 leaves the group without the right, so there the others are named.
    QTest::newRow("folder 777") << 0777 << false << -1 << false << folder << "グループ";
    QTest::newRow("folder 1777: the sticky bit keeps no one out of a new file")
        << 01777 << false << -1 << false << folder << "グループ";
    QTest::newRow("folder 757: others may write")
        << 0757 << false << 0600 << false << folder << "他のユーザーが";
    QTest::newRow("another user's folder") << 0700 << true << -1 << false << folder << "uid 65534";
    QTest::newRow("another user's file") << 0700 << false << 0600 << true << file << "uid 65534";
    // Entering 0755 is open to everyone, so the file's own 0666 counts. The same file mode is
    // accepted further down, where the folder is 0700.
    QTest::newRow("file writable by all in a folder all may enter")
        << 0755 << false << 0666 << false << file << "他のユーザーが";
    QTest::newRow("file writable by the group in a folder the group may enter")
        << 0750 << false << 0660 << false << file << "グループ";
    QTest::newRow("file writable by all in a folder of 700: no one else gets in")
        << 0700 << false << 0666 << false << ""
        << "";
    // Reading by others is no reason to refuse; writing is what counts.
    QTest::newRow("folder 755, file 644") << 0755 << false << 0644 << false << ""
                                          << "";
}

void TestSettingsLocation::foreignFolderRefused() {
    QFETCH(int, folderMode);
    QFETCH(bool, foreignFolder);
    QFETCH(int, fileMode);
    QFETCH(bool, foreignFile);
    QFETCH(QString, refusedPath);
    QFETCH(QString, reason);
    // Changing the owner takes root, so these rows are skipped for a normal user while the others
    // still run.
    if ((foreignFolder || foreignFile) && ::geteuid() != 0) {
        QSKIP("only root can give a file to another user here");
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("pjconfig");
    const QString file = folder + "/pjconfig.ini";
    QVERIFY(QDir().mkdir(folder));
    QByteArray planted = "[System]\r\nModel=KTR-PV72B\r\n";
    if (fileMode >= 0) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(planted), planted.size());
        out.close();
        // Set with chmod because the mode a file is created with is cut by the umask, which would
        // turn 0666 into something stricter.
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(fileMode)), 0);
        if (foreignFile) {
            QCOMPARE(::chown(QFile::encodeName(file).constData(), kOtherUid, kOtherUid), 0);
        }
    }
    // The folder gets its mode and owner after the file is in it, so planting the file does not
    // depend on the rights under test.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    if (foreignFolder) {
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), kOtherUid, kOtherUid), 0);
    }
    SetEnv("XDG_CONFIG_HOME", dir.path());

    // Starts as a kind other than the expected one, so the comparison with Read proves that the
    // refusal supplied it.
    TIniFailure failure = TIniFailure::Value;
    const QString refusal = RefusalOf(dir.filePath("bin/pjconfig"), &failure);
    if (refusedPath.isEmpty()) {
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        QCOMPARE(IniFileFullPath(), file);
    } else {
        // The message names what is wrong and where; the path stays unset,
        // so nothing is read from or written to the planted file.
        QVERIFY2(refusal.contains(dir.filePath(refusedPath) + " (") && refusal.contains(reason),
                 qPrintable(refusal));
        // Headed as a file that cannot be read, not one that could not be made.
        QCOMPARE(failure, TIniFailure::Read);
        // The path is shared by the process and may still hold the result of an earlier test, so a
        // refusal has to clear it and not merely leave it alone.
        QVERIFY(IniFileFullPath().isEmpty());
    }
    // Refused or not, nothing was changed: no mode put right behind the
    // user's back, no file made.
    QCOMPARE(ModeOf(folder), folderMode);
    // Rows with a file mode of -1 planted no file and must not find one now.
    QCOMPARE(QFile::exists(file), fileMode >= 0);
}

void TestSettingsLocation::folderThatCannotBeMadeSaysWhy() {
    // XDG_CONFIG_HOME under a folder the user may not write: the reason is
    // the folder's ("Permission denied"), not the missing file's.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString locked = dir.filePath("locked");
    QVERIFY(QDir().mkdir(locked));
    // Mode 0555 lets the folder be entered and listed but takes no new entry, so making config
    // inside it fails.
    QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    // QTemporaryDir makes its folder for the owner alone. The other user must be able to pass
    // through it, or the refusal would come from the wrong folder.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    SetEnv("XDG_CONFIG_HOME", locked + "/config");
    const QString exe = dir.filePath("bin/pjconfig");

    // Root would get past the mode, hence the detour. The answer comes back as text, which is why
    // this test does not look at the failure kind.
    const QString refusal = AsAnotherUser([&] { return RefusalOf(exe); });
    QVERIFY2(refusal.contains(locked + "/config (") && refusal.contains(qt_error_string(EACCES)),
             qPrintable(refusal));
    QVERIFY(!QFile::exists(locked + "/config"));
}

void TestSettingsLocation::withoutHomeNothingIsMade() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An empty home joined with /.config would point at the root folder. Such a folder may already
    // exist on the machine, so the state before is compared with the state after.
    const bool rootConfigBefore = QFile::exists("/.config/pjconfig");
    SetEnv("HOME", QString());
    SetEnv("XDG_CONFIG_HOME", QString());
    const QString refusal = RefusalOf(dir.filePath("bin/pjconfig"));
    QVERIFY2(refusal.contains("HOME"), qPrintable(refusal));
    QVERIFY(IniFileFullPath().isEmpty());
    QCOMPARE(QFile::exists("/.config/pjconfig"), rootConfigBefore);
    // A file the user names needs no home.
    SetEnv("PJCONFIG_INI", dir.filePath("a.ini"));
    // The same environment without a home no longer causes a refusal, because the named file
    // settles the path before a home is needed.
    QVERIFY(RefusalOf(dir.filePath("bin/pjconfig")).isEmpty());
    QCOMPARE(IniFileFullPath(), dir.filePath("a.ini"));
}

void TestSettingsLocation::readOnlyProgramFolderUsesTheUsersFolder() {
    // A portable program in a folder that takes no new file (Program Files):
    // the user's folder holds the file, and the user is told.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bin = dir.filePath("bin");
    QVERIFY(QDir().mkdir(bin));
    QVERIFY(QDir().mkdir(dir.filePath("config")));
    QCOMPARE(::chmod(QFile::encodeName(bin).constData(), 0555), 0);
    // Open to all so that the other user can make pjconfig in it. The folders the program checks
    // are its own, not this one above.
    QCOMPARE(::chmod(QFile::encodeName(dir.filePath("config")).constData(), 0777), 0);
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    SetEnv("XDG_CONFIG_HOME", dir.filePath("config"));
    // The path and the notes are packed into one text, path first, because under root the path is
    // set in the child and cannot be asked for here.
    const QString outcome = AsAnotherUser([&] {
        const QStringList notes = Init_AppFilePaths(bin + "/pjconfig", {}, kBeside);
        return QStringList{IniFileFullPath(), notes.join('|')}.join('\n');
    });
    const QStringList lines = outcome.split('\n');
    // The helper's own failure texts have a single line, so they stop here before lines[1] is
    // used.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], dir.filePath("config/pjconfig/pjconfig.ini"));
    // The note must name both the folder that took no file and the file used in its place.
    QVERIFY2(lines[1].contains(bin) && lines[1].contains(lines[0]), qPrintable(lines[1]));
    QCOMPARE(ModeOf(dir.filePath("config/pjconfig")), 0700);
    // A folder that takes files keeps the file beside the program, unsaid.
    QCOMPARE(::chmod(QFile::encodeName(bin).constData(), 0755), 0);
    // Runs directly in this process again, so the shared path can be checked. An empty list of
    // notes means the user is told nothing.
    QVERIFY(Init_AppFilePaths(bin + "/pjconfig", {}, kBeside).isEmpty());
    QCOMPARE(IniFileFullPath(), bin + "/pjconfig.ini");
}

void TestSettingsLocation::installerMarkerMeansInstalled() {
    // The Windows installer marks its copy; the zip's copy has no marker.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString exe = dir.filePath("pjconfig.exe");
    SetEnv("XDG_CONFIG_HOME", dir.filePath("config"));
    QCOMPARE(BuildSettingsLocation(exe), kBeside);
    // Without a location argument the choice follows the marker: beside the program now, in the
    // user's folder once the marker exists.
    Init_AppFilePaths(exe);
    QCOMPARE(IniFileFullPath(), dir.filePath("pjconfig.ini"));
    // The file is left empty, since its presence beside the program is what counts.
    QFile marker(dir.filePath(kInstalledMarkerName));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QCOMPARE(BuildSettingsLocation(exe), kUser);
    Init_AppFilePaths(exe);
    QCOMPARE(IniFileFullPath(), dir.filePath("config/pjconfig/pjconfig.ini"));
}

void TestSettingsLocation::windowSeesWhatTheCommandLineAdded_data() {
    QTest::addColumn<bool>("iniVariable");
    QTest::newRow("beside the programs") << false;
    QTest::newRow("PJCONFIG_INI") << true;
}

// Lets the command line program read a setting from a simulated device and add it to the file,
// then starts the window and looks for the new name in its list. Both must arrive at the same
// file, with and without PJCONFIG_INI.
void TestSettingsLocation::windowSeesWhatTheCommandLineAdded() {
    QFETCH(bool, iniVariable);
    // The build puts both programs in one folder.
    QCOMPARE(QFileInfo(QStringLiteral(PJ_APP_PATH)).absolutePath(),
             QFileInfo(QStringLiteral(PJ_CLI_PATH)).absolutePath());

    TProgramUnderTest app;
    QVERIFY(app.Dir.isValid());
    QVERIFY2(app.OpenDevice(), qPrintable(app.Pty.ErrorString()));
    StoreSampleSetting(app.Sim, 1);
    // The command line stands where the window's program stands.
    const QString cli = app.Dir.filePath("pjconfig-cli");
    // The copy stands in the folder of the program under test, so without the variable it has to
    // arrive at app.IniPath() by its own location.
    QVERIFY(QFile::copy(QStringLiteral(PJ_CLI_PATH), cli));
    QTemporaryDir other;
    const QString ini = iniVariable ? other.filePath("library.ini") : app.IniPath();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("PJCONFIG_INI");
    if (iniVariable) {
        env.insert("PJCONFIG_INI", ini);
    }
    process.setProcessEnvironment(env);
    // Started from an unrelated folder, so a file path that wrongly depended on the current folder
    // would not match.
    process.setWorkingDirectory(other.path());
    const QString name = QStringLiteral("現場A");
    process.start(cli, {"read", "--port", app.Pty.PortPath(), "1", "--add", name});
    QVERIFY(process.waitForStarted(10000));
    // The simulated device answers from this process's event loop.
    QEventLoop loop;
    // Waiting with waitForFinished would block this thread, the device would not answer and the
    // read could not succeed. The local event loop keeps the device alive until the process ends.
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // An upper limit of one minute, so a process that hangs fails the state check below instead of
    // stopping the test run.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // If the process is already over, its finished signal has been sent and the loop would sit out
    // the full minute.
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    QCOMPARE(process.state(), QProcess::NotRunning);
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());
    QVERIFY(QFile::exists(ini));
    // The variable replaces the place beside the program: when it is set, no second file may
    // appear there.
    QCOMPARE(QFile::exists(app.IniPath()), !iniVariable);

    // The window runs in this process, so it needs the variable here; the environment above went
    // to the child alone. This has to come before Start, which settles the path.
    SetEnv("PJCONFIG_INI", iniVariable ? ini : QString());
    QVERIFY(app.Start());
    QStringList names;
    for (int i = 0; i < app.Form->cmbPjSettingsList->count(); ++i) {
        names << app.Form->cmbPjSettingsList->itemText(i);
    }
    QVERIFY2(names.contains(name), qPrintable(names.join(", ")));
    QCOMPARE(IniFileFullPath(), ini);
    // An empty record of dialogs means the window started without an error or a notice about the
    // file.
    QCOMPARE(app.Dialogs.Records().size(), 0);
}

// The last test opens a real window, so this program needs a full application object and not just
// a core one.
QTEST_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
