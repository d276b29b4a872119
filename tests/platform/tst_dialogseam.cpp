#include "DialogSeam.h"

#include <QtTest>

class TestDialogSeam : public QObject {
    Q_OBJECT
  private slots:
    void recordsInOrderAndAnswersFromQueues();
};

void TestDialogSeam::recordsInOrderAndAnswersFromQueues() {
    TScriptedDialogs dialogs;
    TDialogSeam& seam = dialogs;  // used the way the program's logic uses it
    dialogs.QueueYesNo(true);
    dialogs.QueueYesNo(false);
    dialogs.QueueText(QStringLiteral("new name"));
    dialogs.QueueText(std::nullopt);
    QList<TDialogKind> shown;
    dialogs.OnShow = [&](const TDialogRecord& a_Record) {
        shown << a_Record.Kind;
        // The box being shown is already on record.
        QCOMPARE(dialogs.Records().constLast().Text, a_Record.Text);
    };

    seam.ShowError("e1", "Error");
    QVERIFY(seam.AskYesNo("q1", "Confirm"));
    seam.ShowInformation("i1", "Info");
    QString value = "old";
    QVERIFY(seam.InputText("Rename", "p1", value));
    QCOMPARE(value, QStringLiteral("new name"));
    QVERIFY(!seam.AskYesNo("q2", "Confirm"));
    QCOMPARE(dialogs.UnansweredCount(), 0);  // answers taken from the queues, not defaulted

    // A queued Cancel is an answer; only the empty queues count as unanswered.
    QVERIFY(!seam.InputText("Rename", "p2", value));
    QCOMPARE(value, QStringLiteral("new name"));
    QCOMPARE(dialogs.UnansweredCount(), 0);
    QVERIFY(!seam.AskYesNo("q3", "Confirm"));
    QVERIFY(!seam.InputText("Rename", "p3", value));
    QCOMPARE(value, QStringLiteral("new name"));
    seam.ShowError("e2", "Error");
    QCOMPARE(dialogs.UnansweredCount(), 2);

    const QList<TDialogKind> kinds{
        TDialogKind::Error,     TDialogKind::Question,  TDialogKind::Information,
        TDialogKind::TextInput, TDialogKind::Question,  TDialogKind::TextInput,
        TDialogKind::Question,  TDialogKind::TextInput, TDialogKind::Error};
    QCOMPARE(shown, kinds);
    QCOMPARE(dialogs.Records().size(), kinds.size());
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        QCOMPARE(dialogs.Records()[i].Kind, kinds[i]);
    }
    QCOMPARE(dialogs.Records()[3].Caption, QStringLiteral("Rename"));
    QCOMPARE(dialogs.Records()[3].Text, QStringLiteral("p1"));  // a prompt's text is the prompt
    QCOMPARE(dialogs.Texts(TDialogKind::Error), (QStringList{"e1", "e2"}));
    QCOMPARE(dialogs.Texts(TDialogKind::Question), (QStringList{"q1", "q2", "q3"}));
    QCOMPARE(dialogs.Texts(TDialogKind::Information), QStringList{"i1"});
    QCOMPARE(dialogs.Texts(TDialogKind::TextInput), (QStringList{"p1", "p2", "p3"}));

    // Clear forgets queued answers too: a fresh script starts from nothing.
    dialogs.QueueYesNo(true);
    dialogs.Clear();
    QVERIFY(dialogs.Records().isEmpty());
    QCOMPARE(dialogs.UnansweredCount(), 0);
    QVERIFY(!seam.AskYesNo("q4", "Confirm"));
    QCOMPARE(dialogs.UnansweredCount(), 1);
    QCOMPARE(dialogs.Texts(TDialogKind::Question), QStringList{"q4"});
}

QTEST_GUILESS_MAIN(TestDialogSeam)
#include "tst_dialogseam.moc"
