/*
 * Lets the operator edit one command string and hands the result back through a flag and a text
 * that are set only when OK accepts a valid entry. Init puts the same text into a read-only
 * "before" box and an editable "after" box. Typed keys pass through the event filter and pasted
 * text through the box's own override; each change of the text then runs the upper-casing step and
 * the comparison that enables OK. Cancel and Escape leave the stored result untouched, so the
 * caller reads it only after asking IsCmdStrModified.
 */
#include "form_CmdEdit.h"

#include "CL_CmdStr.h"
#include "DialogSeam.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The "after" box: pasted or dropped text arrives upper-cased, in the same
// single edit, so Ctrl+Z takes back the paste as a whole.
class TCmdStrEdit : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

  protected:
    // Pasted characters are not tested one by one as typed keys are; a wrong one stays in the box
    // until IsValidCmdStr judges the whole text on OK.
    void insertFromMimeData(const QMimeData* a_Source) override {
        if (!a_Source->hasText()) {
            return;
        }
        // The source is const, so a text-only copy is changed instead. It can live on the stack
        // because the base call has finished inserting when it returns.
        QMimeData upper;
        upper.setText(a_Source->text().toUpper());
        QPlainTextEdit::insertFromMimeData(&upper);
    }
};

QGroupBox* ExampleGroup(const QString& a_Title, const QString& a_Label, const QString& a_Example,
                        const QStringList& a_Help, QWidget* a_Parent) {
    auto* group = new QGroupBox(a_Title, a_Parent);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(new QLabel(a_Label, group));
    auto* example = new QLineEdit(a_Example, group);
    example->setReadOnly(true);
    // Read-only alone would still let the field take focus; without this, Tab would stop at each
    // example on its way to the buttons.
    example->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(example);
    for (const QString& line : a_Help) {
        layout->addWidget(new QLabel(line, group));
    }
    return group;
}

}  // namespace

// The dialog keeps a reference to a_Dialogs, not a copy, so that object has to outlive it.
TFormCmdEdit::TFormCmdEdit(TDialogSeam& a_Dialogs, QWidget* a_Parent)
    : QDialog(a_Parent), f_Dialogs(a_Dialogs) {
    setWindowTitle(QStringLiteral("コマンド編集"));
    auto* layout = new QVBoxLayout(this);

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("コマンド種別："), this));
    edtCmdType = new QLineEdit(this);
    edtCmdType->setReadOnly(true);
    typeRow->addWidget(edtCmdType, 1);
    layout->addLayout(typeRow);

    layout->addWidget(new QLabel(QStringLiteral("変更前："), this));
    memoCmdStr_BeforeModify = new QPlainTextEdit(this);
    memoCmdStr_BeforeModify->setReadOnly(true);
    memoCmdStr_BeforeModify->setFocusPolicy(Qt::NoFocus);  // skipped by Tab
    memoCmdStr_BeforeModify->setMaximumHeight(60);
    layout->addWidget(memoCmdStr_BeforeModify);

    layout->addWidget(new QLabel(QStringLiteral("変更後（最大32文字）："), this));
    memoCmdStr_AfterModify = new TCmdStrEdit(this);
    memoCmdStr_AfterModify->setMaximumHeight(60);
    // Tab moves on to the next control instead of putting a tab character into the command.
    memoCmdStr_AfterModify->setTabChangesFocus(true);
    // Hex text only: no input method, so no full-width characters.
    memoCmdStr_AfterModify->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The filter sees each key before the box does, which is what lets eventFilter drop or replace
    // it.
    memoCmdStr_AfterModify->installEventFilter(this);
    layout->addWidget(memoCmdStr_AfterModify);

    btnInsertWildCard = new QPushButton(QStringLiteral("ワイルドカードの挿入"), this);
    auto* wildRow = new QHBoxLayout;
    wildRow->addStretch();
    wildRow->addWidget(btnInsertWildCard);
    layout->addLayout(wildRow);

    layout->addWidget(ExampleGroup(
        QStringLiteral("入力例：基本的なコマンド"),
        QStringLiteral("コマンド「PWR ON」（RとOの間に半角スペースあり）の場合："),
        QStringLiteral("50,57,52,20,4F,4E"),
        {QStringLiteral("・コマンドの先頭文字と終端文字がある場合は、それらを含めてください。"),
         QStringLiteral(
             "・「P」の場合、ASCIIコードの16進数表記で「0x50」となるため、「50」と入力します。"),
         QStringLiteral(
             "・値と値の間は「,」（半角カンマ）で区切ってください。前後のスペースは不要です。")},
        this));
    layout->addWidget(ExampleGroup(
        QStringLiteral("入力例：不定値やチェックサムを含むコマンド"),
        QStringLiteral("コマンド「PON＋（プロジェクターID等の不定値）＋（チェックサム）」の場合："),
        QStringLiteral("50,4F,4E,**,**"),
        {QStringLiteral("・コマンド内の不定値は、「ワイルドカードの挿入」により、「**"
                        "」（半角）を指定してください。"),
         QStringLiteral("・コマンド内の不定値の例として、「状態確認コマンドに、プロジェクターがIDを"
                        "応答する場合」の「プロジェクターID」があります。"),
         QStringLiteral("・コマンド内のチェックサムは不定値として扱うため、ワイルドカードを指定して"
                        "ください。")},
        this));

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    // Enter on a focused button presses that button; anywhere else that
    // does not take Enter itself it closes without a change.
    btnCancel->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnInsertWildCard, &QPushButton::clicked, this, &TFormCmdEdit::btnInsertWildCardClick);
    connect(btnOk, &QPushButton::clicked, this, &TFormCmdEdit::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Upper-casing comes first so that the comparison sees the final letters. The replacements
    // raise this signal again from inside the first call; f_InUpperCase makes that nested pass
    // skip the upper-casing.
    connect(memoCmdStr_AfterModify, &QPlainTextEdit::textChanged, this, [this] {
        DoProcess_UpperCase();
        DoProcess_UpdateOk();
    });
    // Both boxes are still empty and therefore equal, so OK starts out disabled.
    DoProcess_UpdateOk();
}

void TFormCmdEdit::Init(const QString& a_CmdType, const QString& a_CmdStr) {
    edtCmdType->setText(a_CmdType);
    memoCmdStr_BeforeModify->setPlainText(a_CmdStr);
    // Setting the text raises textChanged, so lower-case letters are replaced here, while the
    // "before" box keeps the string exactly as it was given.
    memoCmdStr_AfterModify->setPlainText(a_CmdStr);
    DoProcess_UpdateOk();
}

void TFormCmdEdit::setVisible(bool a_Visible) {
    // Centring happens before the window appears, so it does not jump. A repeated call on a
    // visible dialog leaves it where the operator moved it.
    if (a_Visible && !isVisible()) {
        CentreOnScreen(this);
    }
    QDialog::setVisible(a_Visible);
}

void TFormCmdEdit::showEvent(QShowEvent* a_Event) {
    QDialog::showEvent(a_Event);
    // The read-only type field comes first in the tab order and can still take focus, so the box
    // to edit is chosen explicitly on each show.
    memoCmdStr_AfterModify->setFocus();
}

bool TFormCmdEdit::eventFilter(QObject* a_Watched, QEvent* a_Event) {
    if (a_Watched == memoCmdStr_AfterModify && a_Event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(a_Event);
        // With Control held the usual shortcuts (copy, paste, undo) work.
        if (key->modifiers().testFlag(Qt::ControlModifier) || key->text().isEmpty()) {
            // Keys without text, such as the arrows, Home or Shift alone, have no character to
            // test. This exit also guarantees that front() below is never called on an empty
            // string.
            return QDialog::eventFilter(a_Watched, a_Event);
        }
        // Editing and moving keys are no characters to filter; Escape
        // closes the dialog.
        switch (key->key()) {
            case Qt::Key_Backspace:
            case Qt::Key_Delete:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Escape:
                return QDialog::eventFilter(a_Watched, a_Event);
            default:
                break;
        }
        const QChar typed = key->text().front();
        if (!IsCmdEditChar(typed)) {
            return true;  // discarded, Enter and space included
        }
        if (typed.isLower()) {
            // The upper-case letter is typed in its place: one ordinary
            // edit, which Ctrl+Z takes back like any other.
            QKeyEvent upper(key->type(), key->key(), key->modifiers(), QString(typed.toUpper()),
                            key->isAutoRepeat(), key->count());
            // The new event passes through this same filter again. Its letter is no longer lower
            // case, so it falls through to the box: "f" is swallowed here and "F" is inserted.
            QCoreApplication::sendEvent(memoCmdStr_AfterModify, &upper);
            return true;
        }
    }
    return QDialog::eventFilter(a_Watched, a_Event);
}

void TFormCmdEdit::DoProcess_UpperCase() {
    // Typed and pasted text arrives upper-cased already; this is for text
    // put in by the program. Only the letters are replaced, in the edit
    // that brought them, so the undo history stays.
    if (f_InUpperCase) {
        return;
    }
    QTextDocument* document = memoCmdStr_AfterModify->document();
    const QString text = document->toPlainText();
    if (text.toUpper() == text) {
        return;
    }
    // The flag has to stay set until after endEditBlock, since closing the block is what reports
    // the changes through textChanged.
    f_InUpperCase = true;
    // Read before the replacements, because they add undo steps of their own.
    const bool hadUndo = document->isUndoAvailable();
    const QTextCursor shown = memoCmdStr_AfterModify->textCursor();
    const int position = shown.position();
    const int anchor = shown.anchor();
    QTextCursor cursor(document);
    // Joining the block makes one undo take back both the inserted text and its upper-casing.
    cursor.joinPreviousEditBlock();
    // One character replaces one character, so an index into the copied text stays valid in the
    // document. In "4f,4e" only positions 1 and 4 are rewritten.
    for (int i = 0; i < text.size(); ++i) {
        const QChar upper = text[i].toUpper();
        if (upper != text[i]) {
            cursor.setPosition(i);
            cursor.setPosition(i + 1, QTextCursor::KeepAnchor);
            cursor.insertText(QString(upper));
        }
    }
    cursor.endEditBlock();
    if (!hadUndo) {
        // Text set as a whole: there is nothing to go back to.
        document->clearUndoRedoStacks();
    }
    QTextCursor restored = memoCmdStr_AfterModify->textCursor();
    // The anchor is set first and the position moved with it kept, so a selection made backwards
    // keeps its direction.
    restored.setPosition(anchor);
    restored.setPosition(position, QTextCursor::KeepAnchor);
    memoCmdStr_AfterModify->setTextCursor(restored);
    f_InUpperCase = false;
}

void TFormCmdEdit::DoProcess_UpdateOk() {
    // Only a difference counts here, not validity: a half-typed value also enables OK, and
    // btnOkClick then decides on it.
    btnOk->setEnabled(TrimCmdText(memoCmdStr_BeforeModify->toPlainText()) !=
                      TrimCmdText(memoCmdStr_AfterModify->toPlainText()));
}

void TFormCmdEdit::btnInsertWildCardClick() {
    // A selection is replaced by the wildcard. The comma is part of the insertion, so the next
    // value can be typed straight after it.
    memoCmdStr_AfterModify->textCursor().insertText(QStringLiteral("**,"));
    memoCmdStr_AfterModify->setFocus();
}

void TFormCmdEdit::btnOkClick() {
    const QString text = TrimCmdText(memoCmdStr_AfterModify->toPlainText());
    if (!IsValidCmdStr(text)) {
        f_Dialogs.ShowError(
            QStringLiteral(
                "変更後のコマンドが不正です。\r\n入力例を参考に、再度入力してください。"),
            QStringLiteral("エラー"));
        // The dialog stays open with the entry unchanged, so the operator can correct it.
        return;
    }
    memoCmdStr_BeforeModify->setPlainText(text);
    // The result is stored before accept, because accept ends the dialog and the caller may read
    // it right after.
    f_ModifiedCmdStr = text;
    f_CmdStrModified = true;
    accept();
}
