#include "LogPane.h"

#include "ThrottledCall.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <optional>

namespace {

// The pane's scroll bar, painted again only when what it shows changes.
// Every batch of lines moves its range and value, but once the pane holds a
// few screens its handle keeps its least length at the end: the same pixels.
// Painting them again is dear (the style fills the whole groove with a
// gradient, which the raster engine splits over threads) and, as the bar is
// not opaque, has the window under it painted first.
class TLogScrollBar : public QScrollBar {
  public:
    explicit TLogScrollBar(QWidget* a_Parent) : QScrollBar(Qt::Vertical, a_Parent) {}

  protected:
    void sliderChange(SliderChange a_Change) override {
        // Dragged or stepping, the bar follows the mouse as Qt has it.
        const bool byUser = isSliderDown() || repeatAction() != SliderNoAction;
        if (byUser || (a_Change != SliderRangeChange && a_Change != SliderValueChange)) {
            QScrollBar::sliderChange(a_Change);
            return;
        }
        // A batch changes the range and then the value: looked at once both
        // are done, the bar often shows what it showed before.
        if (!f_CheckPending) {
            f_CheckPending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    f_CheckPending = false;
                    if (!f_Painted.has_value() || *f_Painted != Look()) {
                        update();
                    }
                },
                Qt::QueuedConnection);
        }
    }
    void paintEvent(QPaintEvent* a_Event) override {
        f_Painted = Look();
        QScrollBar::paintEvent(a_Event);
    }

  private:
    // What a change of range or value can alter on screen.
    struct TLook {
        QRect Handle;
        bool AtMinimum = false;
        bool AtMaximum = false;
        bool operator==(const TLook&) const = default;
    };
    TLook Look() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        this),
                value() == minimum(), value() == maximum()};
    }

    std::optional<TLook> f_Painted;  // none until first painted
    bool f_CheckPending = false;
};

}  // namespace

TLogPane::TLogPane(QWidget* a_Parent)
    : QPlainTextEdit(a_Parent),
      f_Show(new TThrottledCall(
          kFlushMSec, [this] { ShowSomePending(); }, this)) {
    setReadOnly(true);
    // An undo history of a log only grows: every line would be kept twice.
    setUndoRedoEnabled(false);
    setVerticalScrollBar(new TLogScrollBar(this));
    // Qt's paging of the pane by whole lines (a click beside the handle),
    // made for the bar it had, goes with the new one where this Qt has it.
    if (metaObject()->indexOfSlot("_q_verticalScrollbarActionTriggered(int)") >= 0) {
        connect(verticalScrollBar(), SIGNAL(actionTriggered(int)), this,
                SLOT(_q_verticalScrollbarActionTriggered(int)));
    }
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
    // Scrolled to the end, the pane follows the new lines. With the
    // viewport's updates on, Qt would lay out every line it scrolls past
    // (most never come into sight) to move the old picture by that much,
    // and then paint the whole viewport all the same; held, it only takes
    // the new top line, and the viewport is painted once when they resume.
    QWidget* view = viewport();
    const bool updates = view->updatesEnabled();
    view->setUpdatesEnabled(false);
    appendPlainText(text);
    view->setUpdatesEnabled(updates);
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
