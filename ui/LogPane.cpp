#include "LogPane.h"

#include "ThrottledCall.h"

#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

TLogPane::TLogPane(QWidget* a_Parent)
    : QPlainTextEdit(a_Parent),
      f_Show(new TThrottledCall(
          kFlushMSec, [this] { ShowSomePending(); }, this)) {
    setReadOnly(true);
    // An undo history of a log only grows: every line would be kept twice.
    setUndoRedoEnabled(false);
}

void TLogPane::AppendLine(const QString& a_Line) {
    // More than the pane keeps would only be trimmed again when shown.
    if (f_Pending.size() >= kMaxLines) {
        f_Pending.removeFirst();
    }
    f_Pending.append(a_Line);
    f_Show->Request();
}

void TLogPane::Flush() {
    f_Show->Cancel();
    ShowPending(f_Pending.size());
}

void TLogPane::ShowSomePending() {
    ShowPending(kLinesPerTurn);
    if (!f_Pending.isEmpty()) {
        f_Show->RequestNextTurn();  // the rest in the next turns
    }
}

void TLogPane::ShowPending(qsizetype a_MaxLines) {
    if (f_Pending.isEmpty()) {
        return;
    }
    const qsizetype count = std::min(a_MaxLines, f_Pending.size());
    // One paragraph per line, as if each had been appended on its own.
    const QString text = f_Pending.mid(0, count).join(u'\n');
    f_Pending.remove(0, count);
    // The oldest lines go before the new ones are shown: laying out lines
    // only to take them off again costs the most, and the pane never holds
    // more than kMaxLines + kTrimSlack.
    const qsizetype shown = document()->isEmpty() ? 0 : blockCount();
    if (shown + count > kMaxLines + kTrimSlack) {
        TrimTo(static_cast<int>(std::max<qsizetype>(0, kMaxLines - count)));
    }
    appendPlainText(text);
}

void TLogPane::TrimTo(int a_Keep) {
    if (blockCount() <= a_Keep) {
        return;
    }
    if (a_Keep <= 0) {
        clear();
        return;
    }
    QTextCursor cursor(document());
    cursor.setPosition(document()->findBlockByNumber(blockCount() - a_Keep).position(),
                       QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

QString TLogPane::Text() {
    Flush();
    TrimTo(kMaxLines);
    return toPlainText();
}

int TLogPane::LineCount() {
    Flush();
    TrimTo(kMaxLines);
    return document()->isEmpty() ? 0 : blockCount();
}

void TLogPane::Clear() {
    f_Show->Cancel();
    f_Pending.clear();
    clear();
}
