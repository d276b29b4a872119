// The program itself, started as a process: the second copy.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include "TestFiles.h"

class TestApp : public QObject {
    Q_OBJECT
  private slots:
    void secondCopyEndsAtOnceAndTouchesNothing();
};

namespace {

// A copy of the program in its own folder, so its settings file lands there.
QString CopyProgram(const QTemporaryDir& a_Dir) {
    const QString target = a_Dir.filePath("pjconfig");
    return QFile::copy(QStringLiteral(PJ_APP_PATH), target) ? target : QString();
}

QProcessEnvironment Environment(const QString& a_Key) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("PJCONFIG_INSTANCE_KEY", a_Key);
    env.insert("PJCONFIG_EXTRA_PORTS", "");
    return env;
}

}  // namespace

void TestApp::secondCopyEndsAtOnceAndTouchesNothing() {
    const QString key =
        QStringLiteral("pjconfig-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QTemporaryDir firstDir;
    QTemporaryDir secondDir;
    const QString firstExe = CopyProgram(firstDir);
    const QString secondExe = CopyProgram(secondDir);
    QVERIFY(!firstExe.isEmpty() && !secondExe.isEmpty());

    QProcess first;
    first.setProcessEnvironment(Environment(key));
    first.start(firstExe, {});
    QVERIFY(first.waitForStarted());
    // At first start the settings file is made beside the program.
    const QString firstIni = firstDir.filePath("pjconfig.ini");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(firstIni), 10000);
    QTest::qWait(300);
    AgeFile(firstIni);

    QProcess second;
    second.setProcessEnvironment(Environment(key));
    second.start(secondExe, {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // It ended before touching any file: none beside it, the first's as it was.
    QCOMPARE(QDir(secondDir.path()).entryList(QDir::Files), QStringList{"pjconfig"});
    QVERIFY(!WasWritten(firstIni));
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(5000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}

QTEST_GUILESS_MAIN(TestApp)
#include "tst_app.moc"
