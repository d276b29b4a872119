#include "LogPane.h"

TLogPane::TLogPane(QWidget* a_Parent) : QPlainTextEdit(a_Parent) {
    setReadOnly(true);
    // An undo history of a log only grows: every line would be kept twice.
    setUndoRedoEnabled(false);
    setMaximumBlockCount(kMaxLines);
}

void TLogPane::AppendLine(const QString& a_Line) {
    appendPlainText(a_Line);
}
