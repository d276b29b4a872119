#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QStringList>

class QTimer;

// A window's log: read-only, one line per entry, the newest at the bottom.
// Keeps the last kMaxLines lines, so that a chatty line neither fills the
// memory nor makes each new line dearer than the one before.
//
// Laying out, scrolling and painting the pane once per line costs far more
// than the line itself, so lines are collected and shown together: a line
// after a quiet spell at the end of the event-loop turn it came in, the
// lines after it at most every kFlushMSec. Read the pane through Text() and
// LineCount(), which show what is collected first.
class TLogPane : public QPlainTextEdit {
    Q_OBJECT
  public:
    static constexpr int kMaxLines = 10000;
    static constexpr int kFlushMSec = 100;

    explicit TLogPane(QWidget* a_Parent = nullptr);

    // Adds one line below the others; the oldest goes past kMaxLines.
    void AppendLine(const QString& a_Line);
    // Shows the collected lines now.
    void Flush();
    // Every line, the collected ones included, joined by '\n'.
    QString Text();
    int LineCount();
    // Empties the pane; collected lines are dropped too.
    void Clear();

  private:
    QStringList f_Pending;
    QTimer* f_FlushTimer;
    QElapsedTimer f_SinceFlush;  // invalid until the first flush
};
