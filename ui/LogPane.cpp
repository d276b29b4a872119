#include "LogPane.h"

#include <QTimer>

#include <algorithm>

TLogPane::TLogPane(QWidget* a_Parent) : QPlainTextEdit(a_Parent), f_FlushTimer(new QTimer(this)) {
    setReadOnly(true);
    // An undo history of a log only grows: every line would be kept twice.
    setUndoRedoEnabled(false);
    setMaximumBlockCount(kMaxLines);
    f_FlushTimer->setSingleShot(true);
    connect(f_FlushTimer, &QTimer::timeout, this, &TLogPane::Flush);
}

void TLogPane::AppendLine(const QString& a_Line) {
    // More than the pane keeps would only be trimmed again when shown.
    if (f_Pending.size() >= kMaxLines) {
        f_Pending.removeFirst();
    }
    f_Pending.append(a_Line);
    if (f_FlushTimer->isActive()) {
        return;
    }
    // Nothing shown for a while: this line (and whatever else comes in the
    // same turn) goes out at once, otherwise with the next batch.
    const qint64 since = f_SinceFlush.isValid() ? f_SinceFlush.elapsed() : kFlushMSec;
    f_FlushTimer->start(static_cast<int>(std::max<qint64>(kFlushMSec - since, 0)));
}

void TLogPane::Flush() {
    f_FlushTimer->stop();
    if (f_Pending.isEmpty()) {
        return;
    }
    // One paragraph per line, as if each had been appended on its own.
    const QString text = f_Pending.join(u'\n');
    f_Pending.clear();
    appendPlainText(text);
    f_SinceFlush.start();
}

QString TLogPane::Text() {
    Flush();
    return toPlainText();
}

int TLogPane::LineCount() {
    Flush();
    return document()->isEmpty() ? 0 : blockCount();
}

void TLogPane::Clear() {
    f_FlushTimer->stop();
    f_Pending.clear();
    clear();
}
