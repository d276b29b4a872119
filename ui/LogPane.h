#pragma once

#include <QPlainTextEdit>

// A window's log: read-only, one line per entry, the newest at the bottom.
// Keeps the last kMaxLines lines, so that a chatty line neither fills the
// memory nor makes each new line dearer than the one before.
class TLogPane : public QPlainTextEdit {
    Q_OBJECT
  public:
    static constexpr int kMaxLines = 10000;

    explicit TLogPane(QWidget* a_Parent = nullptr);

    // Adds one line below the others; the oldest goes past kMaxLines.
    void AppendLine(const QString& a_Line);
};
