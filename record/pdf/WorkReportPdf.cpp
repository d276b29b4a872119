#include "WorkReportPdf.h"

#include "WorkRecordCsv.h"
#include "WorkReport.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr int kDpi = 300;
const QString kTitle = QStringLiteral("作業記録・引き渡し報告書");

qreal Pixels(qreal a_Points) {
    return a_Points * kDpi / 72.0;
}

QFont ReportFont(qreal a_Points, bool a_Bold = false) {
    QFont font(WorkReportFontFamily());
    font.setPointSizeF(a_Points);
    font.setBold(a_Bold);
    // Substituted glyphs (ligatures, the font's alternate figures) lose
    // their characters in the PDF's text: a search would not find "1.2".
    // Without shaping (no kerning either) a line is as wide as its
    // characters, which is how the lines are measured.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// One paragraph: a text wrapped to the width, a_Indent and the space above
// in points. Whole: the spans (a place, a setting's name, "ボーレート: 9600
// bps") broken only where one is longer than a line.
struct TPara {
    QString Text;
    QFont Font;
    qreal Indent = 0;
    qreal Above = 0;
    QList<std::pair<qsizetype, qsizetype>> Whole;
};

// Builds a paragraph of pieces, each given whole or not.
class TParaText {
  public:
    TParaText& Add(const QString& a_Text, bool a_Whole = false) {
        if (a_Whole && !a_Text.isEmpty()) {
            f_Para.Whole.append({f_Para.Text.size(), f_Para.Text.size() + a_Text.size()});
        }
        f_Para.Text += a_Text;
        return *this;
    }
    TPara Done(const QFont& a_Font, qreal a_Indent = 0, qreal a_Above = 0) const {
        TPara para = f_Para;
        para.Font = a_Font;
        para.Indent = a_Indent;
        para.Above = a_Above;
        return para;
    }

  private:
    TPara f_Para;
};

// Text with the given names whole wherever they stand in it.
TPara Named(const QString& a_Text, const QStringList& a_Names, const QFont& a_Font,
            qreal a_Indent = 0, qreal a_Above = 0) {
    TPara para{a_Text, a_Font, a_Indent, a_Above, {}};
    // A time reads as one: "2026/03/04 10:15" never ends a line at its day.
    static const QRegularExpression time(QStringLiteral("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d"));
    for (auto match = time.globalMatch(a_Text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        para.Whole.append({found.capturedStart(), found.capturedEnd()});
    }
    for (const QString& name : a_Names) {
        if (name.isEmpty()) {
            continue;
        }
        for (qsizetype at = a_Text.indexOf(name); at >= 0; at = a_Text.indexOf(name, at + 1)) {
            para.Whole.append({at, at + name.size()});
        }
    }
    return para;
}

// What stays on one page: an entry, a port's state, a heading with what it
// heads. One taller than a page is the only thing that goes on over pages.
struct TBlock {
    QList<TPara> Paras;
    qreal Below = 0;  // points of space after it
};

// A line laid out: its text, where it starts and how tall it is.
struct TLine {
    QString Text;
    QFont Font;
    qreal X = 0;
    qreal Above = 0;  // pixels of space before it
    qreal Height = 0;
    qreal Ascent = 0;
};

// Where a_Para breaks in lines of a_Width pixels: the lengths of its
// lines. Breaks fall where the text allows one (a space, between Japanese
// characters), never inside a whole span unless the span is wider than a
// line; a word or span wider than a line fills each line and goes on in
// the next.
QList<qsizetype> LineLengths(const TPara& a_Para, const QFontMetricsF& a_Metrics, qreal a_Width) {
    const QString& text = a_Para.Text;
    const qsizetype size = text.size();
    // x[i]: where character i starts; without shaping the advances add up.
    QList<qreal> x(size + 1, 0);
    for (qsizetype i = 0; i < size;) {
        const qsizetype step = text[i].isHighSurrogate() && i + 1 < size ? 2 : 1;
        const qreal advance = a_Metrics.horizontalAdvance(text.mid(i, step));
        for (qsizetype k = 1; k <= step; ++k) {
            x[i + k] = x[i] + (k == step ? advance : 0);
        }
        i += step;
    }
    const auto inWhole = [&a_Para](qsizetype a_At) {
        for (const auto& [begin, end] : a_Para.Whole) {
            if (begin < a_At && a_At < end) {
                return true;
            }
        }
        return false;
    };
    QList<qsizetype> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (at == size || !inWhole(at)) {
            breaks << at;
        }
    }
    if (breaks.isEmpty() || breaks.last() != size) {
        breaks << size;
    }
    // The width of text[a_Begin, a_End) without the spaces it ends in.
    const auto width = [&](qsizetype a_Begin, qsizetype a_End) {
        while (a_End > a_Begin && text[a_End - 1].isSpace()) {
            --a_End;
        }
        return x[a_End] - x[a_Begin];
    };
    QList<qsizetype> lengths;
    qsizetype next = 0;  // into breaks
    for (qsizetype start = 0; start < size;) {
        while (breaks[next] <= start) {
            ++next;
        }
        qsizetype fit = -1;
        qsizetype after = next;
        while (after < breaks.size() && width(start, breaks[after]) <= a_Width) {
            fit = breaks[after++];
        }
        // The piece after the last that fits is wider than a line: it must
        // break anyway, so it starts here and fills the line.
        const bool mustBreak =
            after < breaks.size() && width(fit < 0 ? start : fit, breaks[after]) > a_Width;
        qsizetype end = fit;
        if (fit < 0 || mustBreak) {
            end = start + 1;
            while (end < size && text[end].isLowSurrogate()) {
                ++end;
            }
            for (qsizetype at = end; at < size; ++at) {
                if (text[at].isLowSurrogate()) {
                    continue;
                }
                if (x[at + (at + 1 < size && text[at + 1].isLowSurrogate() ? 2 : 1)] - x[start] >
                    a_Width) {
                    break;
                }
                end = at + 1;
                while (end < size && text[end].isLowSurrogate()) {
                    ++end;
                }
            }
            end = std::max(end, fit);
        }
        lengths << end - start;
        start = end;
    }
    if (lengths.isEmpty()) {
        lengths << 0;  // an empty paragraph still takes its line
    }
    return lengths;
}

// Lays blocks out down the pages: a block that does not fit in what is
// left of a page starts the next, a heading goes with what follows it. It
// runs twice: once to count the pages, then to draw them, each with its
// number of all ("3 / 39") and the report's title and site at its head.
class TPageWriter {
  public:
    TPageWriter(QPdfWriter& a_Writer, QPainter* a_Painter, const QString& a_Site, int a_Pages)
        : f_Writer(a_Writer), f_Painter(a_Painter), f_Site(a_Site), f_Pages(a_Pages) {
        f_Area = a_Writer.pageLayout().paintRectPixels(kDpi);
        f_Area.moveTo(0, 0);
        const QFontMetricsF margin(ReportFont(8), &f_Writer);
        f_Top = margin.lineSpacing() + Pixels(10);
        f_Bottom = f_Area.height() - margin.lineSpacing() - Pixels(6);
        f_Y = f_Top;
        f_Page = 1;
        DrawMargins();
    }

    // a_Block whole on a page; with a_KeepWithNext (a heading) on the page
    // of the block that follows it.
    void Block(const TBlock& a_Block, bool a_KeepWithNext = false) {
        f_Pending.append(Lines(a_Block));
        if (a_KeepWithNext) {
            return;
        }
        Place();
    }
    void Gap(qreal a_Points) {
        Place();
        f_Y += Pixels(a_Points);
    }
    void NewPage() {
        Place();
        Break();
    }
    int Pages() {
        Place();
        return f_Page;
    }

  private:
    struct TLaid {
        QList<TLine> Lines;
        qreal Below = 0;
    };

    TLaid Lines(const TBlock& a_Block) const {
        TLaid laid;
        laid.Below = Pixels(a_Block.Below);
        for (const TPara& para : a_Block.Paras) {
            const QFontMetricsF metrics(para.Font, &f_Writer);
            const qreal indent = Pixels(para.Indent);
            qsizetype start = 0;
            qreal above = Pixels(para.Above);
            for (const qsizetype length : LineLengths(para, metrics, f_Area.width() - indent)) {
                laid.Lines.append({para.Text.mid(start, length), para.Font, indent, above,
                                   metrics.lineSpacing(), metrics.ascent()});
                start += length;
                above = 0;
            }
        }
        return laid;
    }

    qreal Height(const TLaid& a_Laid) const {
        qreal height = 0;
        for (const TLine& line : a_Laid.Lines) {
            height += line.Above + line.Height;
        }
        return height;
    }

    // The blocks waiting, a heading and what it heads, onto the page.
    void Place() {
        if (f_Pending.isEmpty()) {
            return;
        }
        // A heading's space below counts: it stands between it and its block.
        qreal height = 0;
        for (const TLaid& laid : f_Pending) {
            height += Height(laid) + (&laid != &f_Pending.last() ? laid.Below : 0);
        }
        // Not at the head of a page and too tall for what is left: the next
        // page, where it fits, or where one taller than a page starts.
        if (f_Y > f_Top && f_Y + height > f_Bottom) {
            Break();
        }
        for (const TLaid& laid : f_Pending) {
            for (const TLine& line : laid.Lines) {
                const qreal above = f_Y > f_Top ? line.Above : 0;
                if (f_Y > f_Top && f_Y + above + line.Height > f_Bottom) {
                    Break();
                } else {
                    f_Y += above;
                }
                if (f_Painter != nullptr) {
                    f_Painter->setFont(line.Font);
                    // Plain text: whatever a name holds, it is drawn as it stands.
                    f_Painter->drawText(QPointF(line.X, f_Y + line.Ascent), line.Text);
                }
                f_Y += line.Height;
            }
            f_Y += laid.Below;
        }
        f_Pending.clear();
    }

    void Break() {
        if (f_Painter != nullptr) {
            f_Writer.newPage();
        }
        ++f_Page;
        f_Y = f_Top;
        DrawMargins();
    }

    // The running head (the title and the site, on one line) and the
    // page's number.
    void DrawMargins() {
        if (f_Painter == nullptr) {
            return;
        }
        const QFont font = ReportFont(8);
        const QFontMetricsF metrics(font, &f_Writer);
        f_Painter->setFont(font);
        const QString head = QStringLiteral("%1　現場: %2").arg(kTitle, f_Site);
        f_Painter->drawText(QPointF(0, metrics.ascent()),
                            metrics.elidedText(head, Qt::ElideRight, f_Area.width()));
        const qreal rule = metrics.lineSpacing() + Pixels(3);
        f_Painter->drawLine(QPointF(0, rule), QPointF(f_Area.width(), rule));
        const QString number = QStringLiteral("%1 / %2").arg(f_Page).arg(f_Pages);
        f_Painter->drawText(QPointF((f_Area.width() - metrics.horizontalAdvance(number)) / 2,
                                    f_Area.height() - metrics.descent()),
                            number);
    }

    QPdfWriter& f_Writer;
    QPainter* f_Painter;  // null: only counting the pages
    QString f_Site;
    int f_Pages;
    QRect f_Area;
    qreal f_Top = 0;
    qreal f_Bottom = 0;
    qreal f_Y = 0;
    int f_Page = 1;
    QList<TLaid> f_Pending;
};

QString DayText(const QDateTime& a_Time) {
    return a_Time.toString(QStringLiteral("yyyy/MM/dd"));
}

QString PlaceText(const QString& a_Place) {
    return a_Place.isEmpty() ? QStringLiteral("（場所なし）") : a_Place;
}

TBlock OneBlock(const TPara& a_Para, qreal a_Below = 0) {
    return TBlock{{a_Para}, a_Below};
}

// The places a report holds, for the site line: each one whole.
QStringList PlacesOf(const QList<TWorkRecordEntry>& a_Entries) {
    QStringList places{QStringLiteral("（場所なし）")};
    for (const TWorkRecordEntry& entry : a_Entries) {
        if (!places.contains(entry.Place)) {
            places << entry.Place;
        }
    }
    return places;
}

TPara PlaceHeading(const QString& a_Place, const QFont& a_Font, qreal a_Above = 0) {
    return TParaText()
        .Add(QStringLiteral("場所: "))
        .Add(PlaceText(a_Place), true)
        .Done(a_Font, 0, a_Above);
}

void DrawTitlePage(TPageWriter& a_Page, const QList<TWorkRecordEntry>& a_Entries,
                   const QList<TPlaceState>& a_Places, const TWorkReportInfo& a_Info) {
    const QFont body = ReportFont(11);
    a_Page.Gap(24);
    const QString range = a_Entries.isEmpty() ? QStringLiteral("（記録なし）")
                                              : QStringLiteral("%1 〜 %2")
                                                    .arg(DayText(a_Entries.first().Time),
                                                         DayText(a_Entries.last().Time));
    a_Page.Block(TBlock{
        {TPara{kTitle, ReportFont(24, true), 0, 0, {}},
         Named(QStringLiteral("現場: %1").arg(a_Info.Site), PlacesOf(a_Entries), ReportFont(12), 0,
               24),
         TPara{QStringLiteral("期間: %1").arg(range), body, 0, 4, {}},
         TPara{QStringLiteral("記録の件数: %1").arg(a_Entries.size()), body, 0, 4, {}},
         TPara{QStringLiteral("作成: %1").arg(WorkReportTimeText(a_Info.Made)), body, 0, 4, {}},
         TPara{QStringLiteral("pjconfig %1").arg(a_Info.Version), body, 0, 4, {}}},
        24});
    // What the customer asks first: what each port holds now, and whether
    // a read confirmed it. The same states as the pages after.
    const QFont small = ReportFont(9);
    TBlock heading{
        {TPara{QStringLiteral("各 RS ポートの現在の状態"), ReportFont(16, true), 0, 0, {}}}, 4};
    QString legend;
    for (const TPortCheck check : {TPortCheck::Confirmed, TPortCheck::Unconfirmed,
                                   TPortCheck::Differs, TPortCheck::NoSetting}) {
        legend += (legend.isEmpty() ? QString() : QStringLiteral("　")) + WorkPortCheckText(check);
    }
    heading.Paras << TPara{
        QStringLiteral("%1（確認済み: 書き込みの後の読み込みで同じ内容）").arg(legend),
        small,
        0,
        2,
        {}};
    heading.Below = 8;
    a_Page.Block(heading, true);
    if (a_Places.isEmpty()) {
        a_Page.Block(OneBlock(TPara{
            QStringLiteral("成功した読み込み・書き込みの記録はありません。"), body, 0, 0, {}}));
    }
    for (const TPlaceState& place : a_Places) {
        a_Page.Block(OneBlock(PlaceHeading(place.Place, ReportFont(12, true)), 2), true);
        for (const TPortState& state : place.Ports) {
            const QString held = state.HoldsSetting
                                     ? QStringLiteral("設定: %1").arg(state.Entry.Setting)
                                     : QString();
            a_Page.Block(OneBlock(
                Named(WorkPortSummary(state), {held, state.Entry.Setting}, ReportFont(10), 8), 2));
        }
        a_Page.Gap(8);
    }
}

// "ボーレート: 9600 bps", each pair whole, for the values of an entry.
void AddValues(QList<TPara>& a_Paras, const TWorkRecordEntry& a_Entry, const QFont& a_Font,
               qreal a_Indent) {
    const QStringList captions = WorkRecordColumns();
    TParaText params;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            params.Add(QStringLiteral("　"));
        }
        params.Add(QStringLiteral("%1: %2").arg(captions[7 + i], a_Entry.Params.value(i)), true);
    }
    a_Paras << params.Done(a_Font, a_Indent);
    for (int i = 0; i < 5; ++i) {
        a_Paras << TParaText()
                       .Add(QStringLiteral("%1: ").arg(captions[12 + i]), true)
                       .Add(a_Entry.Commands.value(i))
                       .Done(a_Font, a_Indent);
    }
}

void DrawPortState(TPageWriter& a_Page, const TPortState& a_State) {
    const QFont body = ReportFont(10);
    const TWorkRecordEntry& entry = a_State.Entry;
    TBlock block;
    block.Paras << Named(WorkPortStateHeading(a_State), {entry.Setting, entry.Model},
                         ReportFont(12, true), 8);
    block.Paras << Named(QStringLiteral("状態: %1").arg(WorkPortCheckText(WorkPortCheck(a_State))),
                         {}, body, 20, 2);
    if (a_State.HoldsSetting) {
        AddValues(block.Paras, entry, body, 20);
    }
    for (const QString& line : WorkPortStateLines(a_State)) {
        block.Paras << Named(line, {entry.Setting}, body, 20);
    }
    block.Below = 10;
    a_Page.Block(block);
}

void DrawPlaces(TPageWriter& a_Page, const QList<TPlaceState>& a_Places) {
    const QFont body = ReportFont(10);
    a_Page.Block(
        OneBlock(TPara{QStringLiteral("各場所の RS ポートの状態"), ReportFont(16, true), 0, 0, {}},
                 12),
        true);
    if (a_Places.isEmpty()) {
        a_Page.Block(OneBlock(TPara{
            QStringLiteral("成功した読み込み・書き込みの記録はありません。"), body, 0, 0, {}}));
    }
    for (const TPlaceState& place : a_Places) {
        a_Page.Block(OneBlock(PlaceHeading(place.Place, ReportFont(14, true)), 4), true);
        for (const TPortState& state : place.Ports) {
            DrawPortState(a_Page, state);
        }
        a_Page.Gap(8);
    }
}

void DrawEntries(TPageWriter& a_Page, const QList<TWorkRecordEntry>& a_Entries) {
    const QFont body = ReportFont(9);
    a_Page.Block(
        OneBlock(TPara{QStringLiteral("作業記録の一覧"), ReportFont(16, true), 0, 0, {}}, 10),
        true);
    for (const TWorkRecordEntry& entry : a_Entries) {
        const QStringList values = WorkRecordValues(entry);
        TBlock block;
        // The time first: every entry starts so, on whichever page.
        block.Paras << TParaText()
                           .Add(values[0] + QStringLiteral("　"))
                           .Add(PlaceText(entry.Place), true)
                           .Add(QStringLiteral("　%1%2　")
                                    .arg(values[4].isEmpty() ? QString() : values[4] + u'　',
                                         WorkOperationCaption(entry.Operation)))
                           .Add(entry.Setting, true)
                           .Done(ReportFont(9, true));
        block.Paras << TPara{
            QStringLiteral("結果: %1").arg(WorkOutcomeText(entry)), body, 12, 0, {}};
        if (WorkEntryHoldsSetting(entry)) {
            AddValues(block.Paras, entry, body, 12);
        }
        if (entry.Equal.has_value()) {
            const QString with = QStringLiteral("「%1」").arg(entry.ComparedWith);
            block.Paras << Named(
                *entry.Equal ? QStringLiteral("%1と一致").arg(with)
                             : QStringLiteral("%1と相違（項目: 対象機器の値 ／ %1の値）").arg(with),
                {with}, body, 12);
            for (const QString& line : WorkDifferenceLines(entry)) {
                block.Paras << TPara{line, body, 24, 0, {}};
            }
        }
        block.Paras << TParaText()
                           .Add(QStringLiteral("機種: "))
                           .Add(entry.Model, true)
                           .Add(QStringLiteral("　COM: "))
                           .Add(entry.ComPort, true)
                           .Done(body, 12);
        block.Below = 6;
        a_Page.Block(block);
    }
}

// The whole report, once to count (a_Painter null) and once to draw.
int DrawReport(QPdfWriter& a_Writer, QPainter* a_Painter, int a_Pages,
               const QList<TWorkRecordEntry>& a_Entries, const QList<TPlaceState>& a_Places,
               const TWorkReportInfo& a_Info) {
    TPageWriter page(a_Writer, a_Painter, a_Info.Site, a_Pages);
    DrawTitlePage(page, a_Entries, a_Places, a_Info);
    page.NewPage();
    DrawPlaces(page, a_Places);
    page.NewPage();
    DrawEntries(page, a_Entries);
    return page.Pages();
}

}  // namespace

QString WorkReportFontFamily() {
    static const QString family = [] {
        // IPAGothic before Noto Sans CJK JP: Noto draws a kanji and its
        // radical (一 U+4E00, ⼀ U+2F00) with one glyph, and the PDF's text
        // then gives the radical, so that a search for "一覧" or "大会議室"
        // finds nothing.
        const QStringList wanted{QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                                 QStringLiteral("Yu Gothic"), QStringLiteral("Meiryo"),
                                 QStringLiteral("MS Gothic")};
        const QStringList families = QFontDatabase::families();
        for (const QString& name : wanted) {
            if (families.contains(name)) {
                return name;
            }
        }
        // A platform without a font configuration (the offscreen one) may
        // not list the system's fonts: load the usual files.
        for (const char* file : {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                                 "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
                                 "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            const QStringList loaded = QFontDatabase::applicationFontFamilies(id);
            for (const QString& name : wanted) {
                if (loaded.contains(name)) {
                    return name;
                }
            }
        }
        return QString();
    }();
    return family;
}

QByteArray WorkReportPdf(const QList<TWorkRecordEntry>& a_Entries, const TWorkReportInfo& a_Info) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kDpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
        writer.setTitle(kTitle);
        writer.setCreator(QStringLiteral("pjconfig %1").arg(a_Info.Version));
        const QList<TPlaceState> places = WorkPlaceStates(a_Entries);
        // Laid out first: every page's number says of how many.
        const int pages = DrawReport(writer, nullptr, 0, a_Entries, places, a_Info);
        QPainter painter(&writer);
        DrawReport(writer, &painter, pages, a_Entries, places, a_Info);
    }
    return buffer.data();
}
