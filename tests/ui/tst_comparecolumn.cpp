// A read-back entry in the settings view beside the setting assigned to its
// RS port: the third column, its header, and the rows that differ marked.
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

#include "ProgramUnderTest.h"

namespace {

// The rows shown bold, each in all three columns with the same colour.
QList<int> MarkedRows(QTreeWidget* a_View) {
    QList<int> rows;
    for (int r = 0; r < 10; ++r) {
        QTreeWidgetItem* item = ViewRow(a_View, r);
        if (item->font(0).bold()) {
            const QColor colour = item->foreground(0).color();
            for (int c = 1; c < 3; ++c) {
                if (!item->font(c).bold() || item->foreground(c).color() != colour) {
                    return {-1};
                }
            }
            // Readable on the default base: a clear contrast to it.
            const QColor base = a_View->palette().color(QPalette::Base);
            if (qAbs(colour.lightness() - base.lightness()) < 100) {
                return {-2};
            }
            rows << r;
        }
    }
    return rows;
}

}  // namespace

class TestCompareColumn : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void readBackBesideTheAssignedSetting();

  private:
    void Click(QPushButton* a_Button) {
        f_App->Form->ApplicationEvents1Idle();
        QVERIFY(a_Button->isEnabled());
        QTest::mouseClick(a_Button, Qt::LeftButton);
    }
    void Read(int a_Port);

    std::unique_ptr<TProgramUnderTest> f_App;
};

void TestCompareColumn::init() {
    f_App = std::make_unique<TProgramUnderTest>();
    QVERIFY2(f_App->OpenDevice(), qPrintable(f_App->Pty.ErrorString()));
    QVERIFY(f_App->Start());
    f_App->Link->SetAnswerTimeoutMSec(500);
    f_App->Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_App->Form.get()));
    Click(f_App->Form->btnComPort_Open);
    QVERIFY(f_App->Form->IsComPortOpenBtnOn());
}

void TestCompareColumn::cleanup() {
    f_App.reset();
}

void TestCompareColumn::Read(int a_Port) {
    f_App->Form->ApplicationEvents1Idle();
    f_App->Form->cmbRsPortSettings_Port->setCurrentIndex(a_Port - 1);
    f_App->Dialogs.QueueYesNo(true);
    Click(f_App->Form->btnRsPortSettings_Read);
    QCOMPARE(f_App->Form->cmbPjSettingsList->currentText(),
             QStringLiteral("<ポート%1から読み込んだ設定>").arg(a_Port));
}

void TestCompareColumn::readBackBesideTheAssignedSetting() {
    TFormMain& form = *f_App->Form;
    QTreeWidget* view = form.lvPjSettings;
    QVERIFY(view->isColumnHidden(2));

    // "EPSON" assigned to RS port 1 and written; then the device loses its
    // status request.
    form.cmbPjSettingsList->setCurrentIndex(2);
    Click(form.btnPjSettingsList_ItemChange);
    f_App->Dialogs.QueueYesNo(true);
    Click(form.btnRsPortSettings_Write);
    f_App->Sim.SetStoredCmdField(1, QStringLiteral("PRQ"), QStringLiteral("00"));

    Read(1);
    QVERIFY(!view->isColumnHidden(2));
    QCOMPARE(view->headerItem()->text(2), QStringLiteral("EPSON"));
    QCOMPARE(ViewRow(view, 0)->text(2), QStringLiteral("9600 bps"));
    QCOMPARE(ViewRow(view, 7)->text(1), QString());
    QCOMPARE(ViewRow(view, 7)->text(2), QStringLiteral("50,57,52,3F,0D"));
    QCOMPARE(MarkedRows(view), QList<int>{7});
    // Both columns in sight in the pane.
    QVERIFY(view->header()->sectionViewportPosition(2) + view->columnWidth(2) <=
            view->viewport()->width() + view->columnWidth(2) / 2);

    // A registered setting shows alone again, unmarked.
    form.cmbPjSettingsList->setCurrentIndex(1);
    QVERIFY(view->isColumnHidden(2));
    QCOMPARE(MarkedRows(view), QList<int>{});

    // RS port 2 has no setting assigned: the column says so and stays empty.
    f_App->Sim.SetStoredComField(2, QStringLiteral("0910105") + "02");
    Read(2);
    QVERIFY(!view->isColumnHidden(2));
    QCOMPARE(view->headerItem()->text(2), QStringLiteral("未設定"));
    for (int r = 0; r < 10; ++r) {
        QCOMPARE(ViewRow(view, r)->text(2), QString());
    }
    QCOMPARE(MarkedRows(view), QList<int>{});
}

QTEST_MAIN(TestCompareColumn)
#include "tst_comparecolumn.moc"
