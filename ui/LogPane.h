#pragma once

#include <QPlainTextEdit>
#include <QStringList>

class TThrottledCall;

// A window's log: read-only, one line per entry, the newest at the bottom.
// Keeps the last kMaxLines lines (up to kTrimSlack more until the oldest go
// together, and never more than that, not even for a moment), so that a
// chatty line neither fills the memory nor makes each new line dearer than
// the one before.
//
// Laying out, scrolling and painting the pane once per line costs far more
// than the line itself, so lines are collected and shown together: a line
// after a quiet spell at the end of the event-loop turn it came in, the
// lines after it at most every kFlushMSec, and no more than kLinesPerTurn in
// one event-loop turn, so that the window stays responsive under a flood.
// Read the pane through Text() and LineCount(), which show what is collected
// first.
class TLogPane : public QPlainTextEdit {
    Q_OBJECT
  public:
    static constexpr int kMaxLines = 10000;
    static constexpr int kFlushMSec = 200;
    static constexpr int kLinesPerTurn = 500;
    // Lines shown past kMaxLines before the oldest go, all at once: taking
    // a few lines off the top with every showing costs several times more.
    static constexpr int kTrimSlack = 1000;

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
    // Shows up to a_MaxLines of the oldest collected lines.
    void ShowPending(qsizetype a_MaxLines);
    void ShowSomePending();
    // Removes the oldest lines down to a_Keep.
    void TrimTo(int a_Keep);

    QStringList f_Pending;
    TThrottledCall* f_Show;
};
