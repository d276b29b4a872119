#include "form_CmdEdit.h"

#include "CL_CmdStr.h"
#include "DialogSeam.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QGroupBox* ExampleGroup(const QString& a_Title, const QString& a_Label, const QString& a_Example,
                        const QStringList& a_Help, QWidget* a_Parent) {
    auto* group = new QGroupBox(a_Title, a_Parent);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(new QLabel(a_Label, group));
    auto* example = new QLineEdit(a_Example, group);
    example->setReadOnly(true);
    example->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(example);
    for (const QString& line : a_Help) {
        layout->addWidget(new QLabel(line, group));
    }
    return group;
}

}  // namespace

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
    memoCmdStr_AfterModify = new QPlainTextEdit(this);
    memoCmdStr_AfterModify->setMaximumHeight(60);
    memoCmdStr_AfterModify->setTabChangesFocus(true);
    // Hex text only: no input method, so no full-width characters.
    memoCmdStr_AfterModify->setAttribute(Qt::WA_InputMethodEnabled, false);
    memoCmdStr_AfterModify->installEventFilter(this);
    layout->addWidget(memoCmdStr_AfterModify);

    btnInsertWildCard = new QPushButton(QStringLiteral("ワイルドカードの挿入"), this);
    btnInsertWildCard->setAutoDefault(false);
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
    btnOk->setAutoDefault(false);
    btnCancel->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnInsertWildCard, &QPushButton::clicked, this, &TFormCmdEdit::btnInsertWildCardClick);
    connect(btnOk, &QPushButton::clicked, this, &TFormCmdEdit::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(memoCmdStr_AfterModify, &QPlainTextEdit::textChanged, this, [this] {
        DoProcess_UpperCase();
        DoProcess_UpdateOk();
    });
    DoProcess_UpdateOk();
}

void TFormCmdEdit::Init(const QString& a_CmdType, const QString& a_CmdStr) {
    edtCmdType->setText(a_CmdType);
    memoCmdStr_BeforeModify->setPlainText(a_CmdStr);
    memoCmdStr_AfterModify->setPlainText(a_CmdStr);
    DoProcess_UpdateOk();
}

void TFormCmdEdit::showEvent(QShowEvent* a_Event) {
    QDialog::showEvent(a_Event);
    memoCmdStr_AfterModify->setFocus();
}

bool TFormCmdEdit::eventFilter(QObject* a_Watched, QEvent* a_Event) {
    if (a_Watched == memoCmdStr_AfterModify && a_Event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(a_Event);
        // With Control held the usual shortcuts (copy, paste, undo) work.
        if (key->modifiers().testFlag(Qt::ControlModifier) || key->text().isEmpty()) {
            return QDialog::eventFilter(a_Watched, a_Event);
        }
        // Editing and moving keys are no characters to filter.
        switch (key->key()) {
            case Qt::Key_Backspace:
            case Qt::Key_Delete:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                return QDialog::eventFilter(a_Watched, a_Event);
            default:
                break;
        }
        if (!IsCmdEditChar(key->text().front())) {
            return true;  // discarded, Enter and space included
        }
    }
    return QDialog::eventFilter(a_Watched, a_Event);
}

void TFormCmdEdit::DoProcess_UpperCase() {
    if (f_InUpperCase) {
        return;
    }
    const QString text = memoCmdStr_AfterModify->toPlainText();
    const QString upper = text.toUpper();
    if (upper == text) {
        return;
    }
    f_InUpperCase = true;
    QTextCursor cursor = memoCmdStr_AfterModify->textCursor();
    const int position = cursor.position();
    const int anchor = cursor.anchor();
    memoCmdStr_AfterModify->setPlainText(upper);
    cursor = memoCmdStr_AfterModify->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    memoCmdStr_AfterModify->setTextCursor(cursor);
    f_InUpperCase = false;
}

void TFormCmdEdit::DoProcess_UpdateOk() {
    btnOk->setEnabled(TrimCmdText(memoCmdStr_BeforeModify->toPlainText()) !=
                      TrimCmdText(memoCmdStr_AfterModify->toPlainText()));
}

void TFormCmdEdit::btnInsertWildCardClick() {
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
        return;
    }
    memoCmdStr_BeforeModify->setPlainText(text);
    f_ModifiedCmdStr = text;
    f_CmdStrModified = true;
    accept();
}
