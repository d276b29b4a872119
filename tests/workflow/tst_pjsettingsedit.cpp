// The projector settings dialog's rules and the command text, without widgets.
#include "CL_CmdStr.h"
#include "IniFile.h"
#include "wf_PjSettingsEdit.h"

#include <QTemporaryDir>
#include <QtTest>

#include "TestFiles.h"

namespace {

// The tests compare these texts whole with what the name checks return, so a change to a message's
// wording has to be made here as well.
const QString kEmpty = QStringLiteral("未入力、またはスペースのみの場合は登録できません。");
const QString kEnds = QStringLiteral("設定名の前後に半角スペースは使用できません。");
const QString kControl = QStringLiteral("設定名に制御文字は使用できません。");
const QString kTaken = QStringLiteral("指定した設定名は登録済です。");

// Builds a settings file with one preset, Sony with id 1, followed by a_Users user entries whose
// section number, id and name all count up from 2. Ini(3) gives PJ_01 to PJ_04, the last three
// named U2, U3 and U4.
QString Ini(int a_Users) {
    QString text = QStringLiteral("[PJ_01]\r\nID=1\r\nName=Sony\r\nType=0\r\n");
    for (int i = 0; i < a_Users; ++i) {
        // %2 stands twice in the text and one arg() call fills both, so id and name cannot drift
        // apart. For i = 0 this gives [PJ_02], ID=2, Name=U2.
        text += QStringLiteral("[PJ_%1]\r\nID=%2\r\nName=U%2\r\nType=1\r\n")
                    .arg(i + 2, 2, 10, QChar(u'0'))
                    .arg(i + 2);
    }
    return text;
}

}  // namespace

class TestPjSettingsEdit : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void nameChecks_data();
    void nameChecks();
    void commandCheck_data();
    void commandCheck();
    void commandBytes_data();
    void commandBytes();
    void editChars();
    void addUpToTheLimitReusesFreeIds();
    void renameAndDelete();
    void readBackCopyBecomesANamedUserEntry();
    void enabling();

  private:
    // Deletes its directory when destroyed, so no test finds a file that an earlier one saved.
    std::unique_ptr<QTemporaryDir> f_Dir;
    QString f_Path;
};

void TestPjSettingsEdit::init() {
    f_Dir = std::make_unique<QTemporaryDir>();
    f_Path = f_Dir->filePath("pjconfig.ini");
}

// "full" is the error when the list is consulted too, "format" the one from the name alone. They
// differ just in the "taken" row, as no other rule needs the list.
void TestPjSettingsEdit::nameChecks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("format");
    QTest::newRow("plain") << "NEC 2"
                           << ""
                           << "";
    QTest::newRow("taken") << "Sony" << kTaken << "";
    // Names are compared with case, so "sony" may stand beside "Sony".
    QTest::newRow("taken differs in case") << "sony"
                                           << ""
                                           << "";
    QTest::newRow("empty") << "" << kEmpty << kEmpty;
    // A blank-only name also has blanks at its ends, yet it gets the "empty" message: that check
    // has to come before the one on the ends.
    QTest::newRow("half-width spaces") << "   " << kEmpty << kEmpty;
    QTest::newRow("full-width spaces") << "　　" << kEmpty << kEmpty;
    QTest::newRow("full-width around blanks") << "　 \t　" << kEmpty << kEmpty;
    QTest::newRow("leading blank") << " A" << kEnds << kEnds;
    QTest::newRow("trailing blank") << "A " << kEnds << kEnds;
    // A tab at the end is reported as a blank at the end, while one inside the name is a control
    // character. The ends are therefore checked first.
    QTest::newRow("trailing tab") << "A\t" << kEnds << kEnds;
    // Full-width spaces count as blank when nothing else is there, but around a real name they are
    // allowed. The rule on the ends covers half-width blanks and tabs.
    QTest::newRow("full-width at the ends") << "　A　"
                                            << ""
                                            << "";
    QTest::newRow("tab inside") << "A\tB" << kControl << kControl;
    // Names are stored one to a line, so a line break in a name would let the rest of it stand as
    // a section of its own in the settings file.
    QTest::newRow("line break inside") << "A\r\n[PJ_02]" << kControl << kControl;
    QTest::newRow("space inside") << "A B"
                                  << ""
                                  << "";
}

void TestPjSettingsEdit::nameChecks() {
    QFETCH(QString, name);
    QFETCH(QString, full);
    QFETCH(QString, format);
    TPjSettingsList list;
    list.Add(std::make_unique<TPjSettings>("Sony", 1, pjtPreset));
    QCOMPARE(PjSettingNameError(name, list), full);
    QCOMPARE(PjSettingNameFormatError(name), format);
}

void TestPjSettingsEdit::commandCheck_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QStringList values32;
    // Fills the list with "00" to "1F", 32 values, which is the longest command the check accepts.
    // The "33 values" row adds one more to cross that limit.
    for (int i = 0; i < 32; ++i) {
        values32 << QStringLiteral("%1").arg(i, 2, 16, QChar(u'0')).toUpper();
    }
    QTest::newRow("wildcards") << "50,4F,4E,**,**" << true;
    QTest::newRow("lower case") << "0d,0a" << true;
    QTest::newRow("empty text") << "" << true;
    // A trailing comma leaves an empty value after it, and an empty value is refused. An entirely
    // empty text is valid, since it has no values at all.
    QTest::newRow("empty last value") << "50,4F," << false;
    QTest::newRow("one character") << "5,4F" << false;
    QTest::newRow("space inside") << "50, 4F" << false;
    // Two characters long and readable as a number by QString::toInt, which accepts a sign.
    // Checking length and number alone would let it through, so each character has to be a hex
    // digit.
    QTest::newRow("plus") << "+5" << false;
    QTest::newRow("one star") << "*5" << false;
    QTest::newRow("not hex") << "5G" << false;
    QTest::newRow("32 values") << values32.join(u',') << true;
    QTest::newRow("33 values") << (values32 + QStringList{"FF"}).join(u',') << false;
    QTest::newRow("wildcard with trailing comma") << "50,4F,4E,**," << false;
}

// Runs each row bare and wrapped in blanks and line breaks. Trimming may take away just the
// wrapping: the trailing comma of "50,4F," has to survive it, or an invalid text would turn valid.
void TestPjSettingsEdit::commandCheck() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsValidCmdStr(text), valid);
    // Pasted with line breaks and blanks around it: trimmed first.
    QCOMPARE(IsValidCmdStr(TrimCmdText(" \r\n" + text + "\r\n ")), valid);
    QCOMPARE(TrimCmdText("\r\n " + text + " \t"), text);
}

// "sendable" tells an empty result from a failed one: empty text converts to zero bytes and
// succeeds, while a bad value gives no result at all.
void TestPjSettingsEdit::commandBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("sendable");
    QTest::newRow("wildcards as asterisks")
        << "50,4F,4E,**,**" << QByteArray("\x50\x4F\x4E\x2A\x2A") << true;
    QTest::newRow("empty: nothing") << "" << QByteArray() << true;
    QTest::newRow("lower case") << "0d,ff" << QByteArray("\x0D\xFF") << true;
    // The conversion is looser than the validity check about length: 0x1FF is accepted and cut to
    // its low byte, FF.
    QTest::newRow("low eight bits") << "1FF" << QByteArray("\xFF") << true;
    QTest::newRow("not hex") << "50,ZZ" << QByteArray() << false;
    QTest::newRow("empty value") << "50,,4F" << QByteArray() << false;
}

void TestPjSettingsEdit::commandBytes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, sendable);
    const auto converted = CmdStrToBytes(text);
    QCOMPARE(converted.has_value(), sendable);
    if (sendable) {
        // Reached only if has_value() matched "sendable", because a failed QCOMPARE returns from
        // the function. Dereferencing is therefore covered.
        QCOMPARE(*converted, bytes);
    }
    // Each byte is followed by a space, the last one too, so a line without bytes is just its
    // prefix.
    QCOMPARE(HexLogLine(QStringLiteral("送-> "), QByteArray("\x50\x4F\x4E\x2A\x2A")),
             QStringLiteral("送-> 50 4F 4E 2A 2A "));
    QCOMPARE(HexLogLine(QStringLiteral("送-> "), QByteArray()), QStringLiteral("送-> "));
}

// Collects the accepted characters in code order, which is why the expected text starts with
// backspace (8) and then runs *, +, comma, digits and letters. The typing filter is wider than the
// command check: it lets "+" through although "+5" is no valid command.
void TestPjSettingsEdit::editChars() {
    QString passed;
    for (char16_t c = 1; c < 128; ++c) {
        if (IsCmdEditChar(QChar(c))) {
            passed += QChar(c);
        }
    }
    QCOMPARE(passed, QStringLiteral("\b*+,0123456789ABCDEFabcdef"));
}

void TestPjSettingsEdit::addUpToTheLimitReusesFreeIds() {
    // Ids 1 and 3..15: the first free ones are 2, then 16.
    QString text = QStringLiteral("[PJ_01]\r\nID=1\r\nName=A1\r\n");
    for (int id = 3; id <= 15; ++id) {
        // Sections are numbered without a gap while the ids skip 2, so id 3 stands in [PJ_02].
        // This shows that free ids are found from the ID values and not from the section numbers.
        text += QStringLiteral("[PJ_%1]\r\nID=%2\r\nName=A%2\r\n")
                    .arg(id - 1, 2, 10, QChar(u'0'))
                    .arg(id);
    }
    WriteAll(f_Path, text.toUtf8());
    TPjSettingsEditor editor;
    editor.Init(f_Path, nullptr, 0);
    QCOMPARE(editor.PjSettingsList().Count(), 14);
    editor.Add(QStringLiteral("new 1"));
    // The lowest free id is taken, not the highest plus one. The entry itself still goes to the
    // end of the list, index 14, and becomes the current one.
    QCOMPARE(editor.Current()->PjSettingId(), 2);
    QCOMPARE(editor.Current()->PjSettingType(), pjtUser);
    QCOMPARE(editor.CurrentIndex(), 14);
    editor.Add(QStringLiteral("new 2"));
    // Ids 1 to 15 are now all in use, so the next is 16. With 14 + 2 = 16 entries the list is also
    // at its maximum.
    QCOMPARE(editor.Current()->PjSettingId(), 16);
    QCOMPARE(editor.PjSettingsList().Count(), editor.PjSettingsList().MaxCount());
}

void TestPjSettingsEdit::renameAndDelete() {
    WriteAll(f_Path, Ini(3).toUtf8());
    TPjSettingsEditor editor;
    editor.Init(f_Path, nullptr, 0);
    editor.SelectIndex(1);  // U2

    // Renaming to itself only leaves the mode; to a taken name is refused.
    QCOMPARE(editor.DoProcess_NameEdit("ignored"), QString());
    // DoProcess_NameEdit works as a toggle: outside the name mode it opens the mode without
    // judging its text, inside it takes the text as the new name and closes the mode if the name
    // is accepted.
    QVERIFY(editor.PjSettingNameEditing());
    QCOMPARE(editor.DoProcess_NameEdit("U2"), QString());
    QVERIFY(!editor.PjSettingNameEditing());
    editor.DoProcess_NameEdit(QString());
    QCOMPARE(editor.DoProcess_NameEdit("U3"), kTaken);
    // A refused name keeps the mode open, and while it is open DoProcess_Ok answers with a
    // message.
    QVERIFY(editor.PjSettingNameEditing());
    QCOMPARE(editor.DoProcess_Ok(f_Path), QStringLiteral("設定名を確定してください。"));
    QCOMPARE(editor.DoProcess_NameEdit("Renamed"), QString());
    QCOMPARE(editor.Current()->PjSettingName(), QStringLiteral("Renamed"));

    // Delete, then add: the freed id comes back and stays in the deleted list.
    editor.DeleteCurrent();
    // Deleting index 1 moves the selection to index 0, the preset. The test has to select index 1
    // again, where U3 has moved up.
    QCOMPARE(editor.CurrentIndex(), 0);
    editor.SelectIndex(1);
    editor.DeleteCurrent();
    QCOMPARE(editor.DeletedIdList(), (QList<int>{2, 3}));
    editor.Add(QStringLiteral("again"));
    QCOMPARE(editor.Current()->PjSettingId(), 2);
    // Id 2 is in use again and still listed as deleted. Code working through this list must expect
    // an id that also belongs to a new entry.
    QCOMPARE(editor.DeletedIdList(), (QList<int>{2, 3}));

    QCOMPARE(editor.DoProcess_Ok(f_Path), QString());
    // A fresh list is loaded from the file, so the checks see what was saved and not the editor's
    // memory. Sony, U4 and "again" remain: 4 - 2 + 1 = 3.
    TPjSettingsList saved;
    saved.Load(f_Path);
    QCOMPARE(saved.Count(), 3);
    QCOMPARE(saved.Items(2)->PjSettingName(), QStringLiteral("again"));
}

void TestPjSettingsEdit::readBackCopyBecomesANamedUserEntry() {
    WriteAll(f_Path, Ini(1).toUtf8());
    TPjSettings read(QStringLiteral("<ポート2から読み込んだ設定>"), 9, pjtRead);
    read.ComPortSettings().SetBaudrate(br19200);
    read.CmdList().PowerOn = QStringLiteral("01,02");
    TPjSettingsEditor editor;
    // Passing a read-back setting makes Init append a copy of it, select the copy and open the
    // name mode at once.
    editor.Init(f_Path, &read, 1);
    QCOMPARE(editor.PjSettingsList().Count(), 3);
    const TPjSettings* copy = editor.Current();
    QCOMPARE(editor.CurrentIndex(), 2);
    // The editor works on its own object. The caller's setting keeps its name, as checked below,
    // while the copy gets type user, an empty name and the lowest free id, 3 instead of 9.
    QVERIFY(copy != &read);
    QCOMPARE(copy->PjSettingType(), pjtUser);
    QCOMPARE(copy->PjSettingId(), 3);
    QCOMPARE(copy->PjSettingName(), QString());
    QCOMPARE(copy->ComPortSettings().Baudrate(), br19200);
    QCOMPARE(copy->CmdList().PowerOn, QStringLiteral("01,02"));
    QCOMPARE(read.PjSettingName(), QStringLiteral("<ポート2から読み込んだ設定>"));

    QCOMPARE(editor.DoProcess_Ok(f_Path), QStringLiteral("設定名を確定してください。"));
    // The mode is already open from Init, so this first call confirms instead of opening, and the
    // empty name is judged and refused.
    QCOMPARE(editor.DoProcess_NameEdit(QString()), kEmpty);
    QCOMPARE(editor.DoProcess_NameEdit("From device"), QString());
    QCOMPARE(editor.DoProcess_Ok(f_Path), QString());
    TPjSettingsList saved;
    saved.Load(f_Path);
    QCOMPARE(saved.Items(2)->PjSettingName(), QStringLiteral("From device"));
    QCOMPARE(saved.Items(2)->PjSettingType(), pjtUser);
}

void TestPjSettingsEdit::enabling() {
    WriteAll(f_Path, Ini(1).toUtf8());
    TPjSettingsEditor editor;
    editor.Init(f_Path, nullptr, 0);

    // A preset: inert, but the chooser and "追加..." still work.
    TPjSettingsEnabling e = editor.Enabling(1, 0);
    QVERIFY(e.PresetShown && e.Chooser && e.Add);
    QVERIFY(!e.Del && !e.Params && !e.CmdEdit && !e.CmdTest && !e.NameEditButton);

    editor.SelectIndex(1);
    for (int row = 0; row < 5; ++row) {
        e = editor.Enabling(1, row);
        QVERIFY(e.Del && e.Params && e.CmdEdit && e.NameEditButton && !e.PresetShown);
        // Rows 0 to 2 can be tested, rows 3 and 4 cannot, though all five can be edited.
        QCOMPARE(e.CmdTest, row <= 2);  // no test for the notifications
    }
    e = editor.Enabling(0, -1);
    QVERIFY(!e.CmdEdit && !e.CmdTest);
    editor.DoProcess_NameEdit(QString());
    e = editor.Enabling(0, -1);
    // In the name mode the same button confirms the name. Adding and deleting are off until then,
    // so the entry being named stays the current one.
    QVERIFY(e.NameBox && e.NameEditConfirms && !e.Add && !e.Del);

    // Mode 1: only the new entry.
    TPjSettings read("r", 5, pjtRead);
    // Init may be called again on the same editor. It replaces the list and the mode, so the name
    // editing opened above does not carry over.
    editor.Init(f_Path, &read, 1);
    e = editor.Enabling(0, -1);
    QVERIFY(!e.Chooser && !e.Add && !e.Del && e.Params && e.NameBox);

    // No entry at all: nothing that acts on one.
    WriteAll(f_Path, "[System]\r\nModel=KTR-PV71A\r\n");
    // A file without any PJ section gives an empty list and no current entry. This Init also
    // closes the name mode that the one before it opened.
    editor.Init(f_Path, nullptr, 0);
    QVERIFY(editor.Current() == nullptr);
    e = editor.Enabling(1, 0);
    QVERIFY(e.Chooser && e.Add);
    QVERIFY(!e.Del && !e.Params && !e.CmdEdit && !e.CmdTest && !e.NameEditButton && !e.NameBox);
    // Without a current entry the call is a silent no-op: no error text, and the mode stays
    // closed.
    QCOMPARE(editor.DoProcess_NameEdit("x"), QString());
    QVERIFY(!editor.PjSettingNameEditing());
}

QTEST_GUILESS_MAIN(TestPjSettingsEdit)
#include "tst_pjsettingsedit.moc"
