// A read-back entry in the settings view beside the setting assigned to its
// RS port: the third column, its header, and the rows that differ marked.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

#include "PlainText.h"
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
    void longCommandsWholeOnNec();
    void toolTipShowsMarkupAsText_data();
    void toolTipShowsMarkupAsText();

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
    // Whose values each column holds, and what red means, said once.
    QCOMPARE(view->headerItem()->text(1), QStringLiteral("対象機器"));
    QVERIFY(form.txtCompareNote->isVisible());
    QCOMPARE(form.txtCompareNote->text(),
             QStringLiteral("赤字の 1 行は、対象機器の値が割り当てた「EPSON」と異なります。"));
    // Both columns whole in the pane at the window's size: no scrolling
    // sideways.
    QCoreApplication::processEvents();
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    QVERIFY(view->header()->sectionViewportPosition(2) + view->columnWidth(2) <=
            view->viewport()->width());
    QVERIFY(view->columnWidth(1) >= 200 && view->columnWidth(2) >= 200);

    // Written again and read back: the note says the two now match.
    form.cmbPjSettingsList->setCurrentIndex(2);
    f_App->Dialogs.QueueYesNo(true);
    Click(form.btnRsPortSettings_Write);
    Read(1);
    QCOMPARE(MarkedRows(view), QList<int>{});
    QCOMPARE(form.txtCompareNote->text(),
             QStringLiteral("対象機器の設定は、割り当てた「EPSON」とすべて一致しています。"));

    // A registered setting shows alone again, unmarked.
    form.cmbPjSettingsList->setCurrentIndex(1);
    QVERIFY(view->isColumnHidden(2));
    QCOMPARE(view->headerItem()->text(1), QStringLiteral("設定値"));
    QVERIFY(!form.txtCompareNote->isVisible());
    QCOMPARE(MarkedRows(view), QList<int>{});

    // RS port 2 has no setting assigned: the column says so and stays empty.
    f_App->Sim.SetStoredComField(2, QStringLiteral("0910105") + "02");
    Read(2);
    QVERIFY(!view->isColumnHidden(2));
    QCOMPARE(view->headerItem()->text(2), QStringLiteral("未設定"));
    QCOMPARE(form.txtCompareNote->text(),
             QStringLiteral("この RS ポートには設定が割り当てられていないため、比べる設定はありま"
                            "せん。"));
    for (int r = 0; r < 10; ++r) {
        QCOMPARE(ViewRow(view, r)->text(2), QString());
    }
    QCOMPARE(MarkedRows(view), QList<int>{});
}

void TestCompareColumn::longCommandsWholeOnNec() {
    TFormMain& form = *f_App->Form;
    QTreeWidget* view = form.lvPjSettings;
    // NEC's 22-byte notify commands: the device holds the standby one with
    // its last byte changed.
    const QString standby =
        QStringLiteral("20,85,01,40,10,00,00,00,00,00,0F,FF,FF,00,00,FF,FF,FF,FF,FF,FF,FD");
    const QString changed = QString(standby).replace(standby.size() - 2, 2, QStringLiteral("FE"));
    QCOMPARE(form.cmbPjSettingsList->itemText(4), QStringLiteral("NEC"));
    form.cmbPjSettingsList->setCurrentIndex(4);
    Click(form.btnPjSettingsList_ItemChange);
    f_App->Dialogs.QueueYesNo(true);
    Click(form.btnRsPortSettings_Write);
    f_App->Sim.SetStoredCmdField(1, QStringLiteral("PNT:0"),
                                 QStringLiteral("22") + QString(changed).remove(u','));
    Read(1);
    QCOMPARE(MarkedRows(view), QList<int>{8});
    QTreeWidgetItem* row = ViewRow(view, 8);
    QCOMPARE(row->text(1), changed);
    QCOMPARE(row->text(2), standby);
    // What the issue is about: neither column can show the whole command.
    for (int column = 1; column < 3; ++column) {
        QVERIFY(QFontMetrics(row->font(column)).horizontalAdvance(row->text(column)) >
                view->columnWidth(column));
    }

    // Both cells' tooltips have both values whole, and which byte differs.
    const QString detail = QStringLiteral("対象機器：") + changed + QStringLiteral("\nNEC：") +
                           standby + QStringLiteral("\n違い：22 バイト目");
    QCOMPARE(row->toolTip(1), detail);
    QCOMPARE(row->toolTip(2), detail);
    // An equal row's cells name their own value.
    QCOMPARE(ViewRow(view, 9)->toolTip(2), ViewRow(view, 9)->text(2));

    // Selected with the keyboard, the row shows the same in the memo below,
    // every line in sight without scrolling.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < 20 && view->currentItem() != row; ++i) {
        QTest::keyClick(view, Qt::Key_Down);
    }
    QCOMPARE(view->currentItem(), row);
    QPlainTextEdit* memo = form.memoRsPortSettings_CmdStr;
    QCOMPARE(memo->toPlainText(), detail);
    QApplication::processEvents();  // the memo lays its text out when shown
    QCOMPARE(memo->verticalScrollBar()->maximum(), 0);
    QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        QCOMPARE(block.layout()->lineCount(), 1);  // no line broken in two
    }
    // The equal running notify below: its one value, as before.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(memo->toPlainText(), ViewRow(view, 9)->text(1));
}

QTEST_MAIN(TestCompareColumn)
#include "tst_comparecolumn.moc"

void TestCompareColumn::toolTipShowsMarkupAsText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("50,57,52,3F,0D");
    QTest::newRow("bold tag") << QStringLiteral("<b>NEC</b>");
    QTest::newRow("comment") << QStringLiteral("<b></b>NEC<!-- -->");
    QTest::newRow("font") << QStringLiteral("<font color=red>EPSON</font>\n2 行目");
}

// What a tooltip draws is the text itself, whatever markup it looks like.
void TestCompareColumn::toolTipShowsMarkupAsText() {
    QFETCH(QString, text);
    const QString tip = PlainToolTip(text);
    QTextDocument shown;
    if (Qt::mightBeRichText(tip)) {
        shown.setHtml(tip);
    } else {
        shown.setPlainText(tip);
    }
    QCOMPARE(shown.toPlainText(), text);
}
