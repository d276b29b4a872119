// The COM port list follows the hardware: read again each time the operator
// opens it, the chosen port kept (and none chosen while it is away, then
// chosen again), nothing changed while the port is open.
#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "ProgramUnderTest.h"

namespace {

QStringList Items(const QComboBox* a_Combo) {
    QStringList items;
    for (int i = 0; i < a_Combo->count(); ++i) {
        items << a_Combo->itemText(i);
    }
    return items;
}

}  // namespace

class TestPortList : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void refreshedOnOpening_data();
    void refreshedOnOpening();
    void chosenPortGoesAndComesBack_data();
    void chosenPortGoesAndComesBack();
    void otherPortChosenWhileTheFirstIsAway();
    void emptyListStaysOpenable();
    void unchangedWhileThePortIsOpen();
    void extraPortThatGoesIsLikeAnAdapterPulled();

  private:
    // Opens the drop-down as the operator does, then closes it again.
    void OpenDropDown(bool a_ByKey);

    std::unique_ptr<TProgramUnderTest> f_App;
    QList<TComPortEntry> f_SystemPorts;
};

void TestPortList::init() {
    f_App = std::make_unique<TProgramUnderTest>();
    QVERIFY2(f_App->OpenDevice(), qPrintable(f_App->Pty.ErrorString()));
    QVERIFY(f_App->Start());
    f_App->Form->SetComPortSource([this] { return f_SystemPorts; });
    f_App->Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_App->Form.get()));
}

void TestPortList::cleanup() {
    f_App.reset();
}

void TestPortList::OpenDropDown(bool a_ByKey) {
    QComboBox* combo = f_App->Form->cmbComPortList;
    if (a_ByKey) {
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_F4);
    } else {
        QTest::mouseClick(combo, Qt::LeftButton);
    }
    QTRY_VERIFY(combo->view()->isVisible());
    combo->hidePopup();
}

void TestPortList::refreshedOnOpening_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("mouse") << false;
    QTest::newRow("F4") << true;
}

void TestPortList::refreshedOnOpening() {
    QFETCH(bool, byKey);
    QComboBox* combo = f_App->Form->cmbComPortList;
    const QString device = f_App->Pty.PortPath();
    f_SystemPorts = {{"ttyUSB0", "FT232R USB UART", "A10K3"}, {device, {}, {}}, {"ttyS9", {}, {}}};
    OpenDropDown(byKey);
    QCOMPARE(Items(combo), (QStringList{"ttyUSB0", device, "ttyS9"}));
    QCOMPARE(combo->currentText(), device);  // still the one chosen
    const QString tip = combo->itemData(0, Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains("FT232R USB UART") && tip.contains(QStringLiteral("シリアル番号：A10K3")),
             qPrintable(tip));
    QVERIFY(combo->itemData(2, Qt::ToolTipRole).toString().isEmpty());

    // One adapter pulled, another plugged in.
    f_SystemPorts = {{device, {}, {}}, {"ttyS9", {}, {}}, {"ttyACM0", "<b>CDC</b>", {}}};
    OpenDropDown(byKey);
    QCOMPARE(Items(combo), (QStringList{device, "ttyS9", "ttyACM0"}));
    QCOMPARE(combo->currentText(), device);
    // A driver's text is shown as it is, not taken for markup.
    QVERIFY2(combo->itemData(2, Qt::ToolTipRole).toString().contains("&lt;b&gt;CDC&lt;/b&gt;"),
             qPrintable(combo->itemData(2, Qt::ToolTipRole).toString()));
}

void TestPortList::chosenPortGoesAndComesBack_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("mouse") << false;
    QTest::newRow("F4") << true;
}

void TestPortList::chosenPortGoesAndComesBack() {
    QFETCH(bool, byKey);
    TFormMain& form = *f_App->Form;
    QComboBox* combo = form.cmbComPortList;
    const QString device = f_App->Pty.PortPath();
    const auto linesNaming = [&form](const QString& a_Port) {
        return form.memoLog->Text().split(u'\n').filter(a_Port);
    };
    f_SystemPorts = {{"ttyUSB0", {}, {}}, {device, {}, {}}};
    OpenDropDown(byKey);
    QCOMPARE(combo->currentText(), device);

    // Pulled: nothing is chosen, "Open" cannot open the other adapter, and
    // the log says which port went, once however often the list is read.
    f_SystemPorts = {{"ttyUSB0", {}, {}}, {"ttyS9", {}, {}}};
    OpenDropDown(byKey);
    QCOMPARE(Items(combo), (QStringList{"ttyUSB0", "ttyS9"}));
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(form.ComPortNum(), QString());
    form.ApplicationEvents1Idle();
    QVERIFY(!form.btnComPort_Open->isEnabled());
    OpenDropDown(byKey);
    QCOMPARE(combo->currentIndex(), -1);
    QStringList lines = linesNaming(device);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(QStringLiteral("見つからなくなりました")), qPrintable(lines[0]));

    // Plugged in again, elsewhere in the list: chosen again, and "Open"
    // opens it.
    f_SystemPorts = {{"ttyS9", {}, {}}, {"ttyUSB0", {}, {}}, {device, {}, {}}};
    OpenDropDown(byKey);
    QCOMPARE(combo->currentText(), device);
    lines = linesNaming(device);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[1].contains(QStringLiteral("再び見つかった")), qPrintable(lines[1]));
    form.ApplicationEvents1Idle();
    QTest::mouseClick(form.btnComPort_Open, Qt::LeftButton);
    QVERIFY(form.IsComPortOpenBtnOn());
    QVERIFY(f_App->Link->IsPortOpen());
}

void TestPortList::otherPortChosenWhileTheFirstIsAway() {
    TFormMain& form = *f_App->Form;
    QComboBox* combo = form.cmbComPortList;
    const QString device = f_App->Pty.PortPath();
    f_SystemPorts = {{"ttyUSB0", {}, {}}, {"ttyS9", {}, {}}};
    OpenDropDown(false);
    QCOMPARE(combo->currentIndex(), -1);
    // The operator takes another port with the keyboard; the first one's
    // return then changes nothing.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), QStringLiteral("ttyUSB0"));
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), QStringLiteral("ttyS9"));
    f_SystemPorts = {{device, {}, {}}, {"ttyUSB0", {}, {}}, {"ttyS9", {}, {}}};
    OpenDropDown(false);
    QCOMPARE(combo->currentText(), QStringLiteral("ttyS9"));
    QCOMPARE(form.memoLog->Text().split(u'\n').filter(device).size(), 1);  // only the going
    form.ApplicationEvents1Idle();
    QVERIFY(form.btnComPort_Open->isEnabled());
}

void TestPortList::emptyListStaysOpenable() {
    QComboBox* combo = f_App->Form->cmbComPortList;
    f_SystemPorts = {};
    QTest::mouseClick(combo, Qt::LeftButton);  // nothing to drop down
    QCOMPARE(combo->count(), 0);
    QVERIFY(!combo->view()->isVisible());
    f_App->Form->ApplicationEvents1Idle();
    QVERIFY(!f_App->Form->btnComPort_Open->isEnabled());
    // Plugged in afterwards: offered at the next opening.
    QVERIFY(combo->isEnabled());
    f_SystemPorts = {{f_App->Pty.PortPath(), {}, {}}};
    QTest::mouseClick(combo, Qt::LeftButton);
    QTRY_VERIFY(combo->view()->isVisible());
    combo->hidePopup();
    QCOMPARE(Items(combo), QStringList{f_App->Pty.PortPath()});
    f_App->Form->ApplicationEvents1Idle();
    QVERIFY(f_App->Form->btnComPort_Open->isEnabled());
}

void TestPortList::unchangedWhileThePortIsOpen() {
    QComboBox* combo = f_App->Form->cmbComPortList;
    const QStringList before = Items(combo);
    f_App->Form->ApplicationEvents1Idle();
    QTest::mouseClick(f_App->Form->btnComPort_Open, Qt::LeftButton);
    QVERIFY(f_App->Form->IsComPortOpenBtnOn());
    f_SystemPorts = {{"ttyUSB0", {}, {}}};
    OpenDropDown(false);
    QCOMPARE(Items(combo), before);
    QCOMPARE(combo->currentText(), f_App->Pty.PortPath());

    f_App->Form->ApplicationEvents1Idle();
    QTest::mouseClick(f_App->Form->btnComPort_Close, Qt::LeftButton);
    QVERIFY(!f_App->Form->IsComPortOpenBtnOn());
    OpenDropDown(false);
    QCOMPARE(Items(combo), QStringList{"ttyUSB0"});
}

void TestPortList::extraPortThatGoesIsLikeAnAdapterPulled() {
    // A simulator named in PJCONFIG_EXTRA_PORTS ends: its link points
    // nowhere, nothing is chosen, and the log says so once.
    TFormMain& form = *f_App->Form;
    const QString device = f_App->Pty.PortPath();
    form.SetComPortSource([device] {
        return ComPortEntries({{"ttyS9", {}, {}}}, device, ExtraComPortPresent);
    });
    OpenDropDown(false);
    QCOMPARE(form.cmbComPortList->currentText(), device);

    f_App->Pty.HangUp();
    OpenDropDown(false);
    OpenDropDown(false);
    QCOMPARE(Items(form.cmbComPortList), QStringList{"ttyS9"});
    QCOMPARE(form.cmbComPortList->currentIndex(), -1);
    const QStringList lines = form.memoLog->Text().split(u'\n').filter(device);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(QStringLiteral("見つからなくなりました")), qPrintable(lines[0]));

    // The simulator back on the same link: chosen again.
    QVERIFY(f_App->Pty.Start(device));
    OpenDropDown(false);
    QCOMPARE(form.cmbComPortList->currentText(), device);
}

QTEST_MAIN(TestPortList)
#include "tst_portlist.moc"
