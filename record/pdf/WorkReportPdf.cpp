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
#include <QTextLayout>

namespace {

constexpr int kDpi = 300;

// Draws lines of text down the pages, a new page where one is full.
class TPageWriter {
  public:
    TPageWriter(QPdfWriter& a_Writer, QPainter& a_Painter)
        : f_Writer(a_Writer), f_Painter(a_Painter) {
        f_Area = a_Writer.pageLayout().paintRectPixels(kDpi);
        f_Area.moveTo(0, 0);
        f_Y = 0;
    }

    // a_Text wrapped to the width, a_Indent in points: at a space or
    // between Japanese characters where it can, anywhere where a word (a
    // place, a name without spaces) is wider than the page. A text kept on
    // one page when it fits on one goes on over the pages when it does not:
    // whatever its length, all of it is drawn inside the pages.
    void Text(const QString& a_Text, const QFont& a_Font, qreal a_Indent = 0) {
        const qreal indent = a_Indent * kDpi / 72.0;
        QTextLayout layout(a_Text, a_Font, &f_Writer);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(f_Area.width() - indent);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        if (f_Y > 0 && f_Y + height > f_Area.height() && height <= f_Area.height()) {
            NewPage();
        }
        f_Painter.setFont(a_Font);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (f_Y > 0 && f_Y + line.height() > f_Area.height()) {
                NewPage();
            }
            // Plain text: whatever a name holds, it is drawn as it stands.
            line.draw(&f_Painter, QPointF(indent, f_Y - line.y()));
            f_Y += line.height();
        }
    }
    void Gap(qreal a_Points) { f_Y += a_Points * kDpi / 72.0; }
    void NewPage() {
        f_Writer.newPage();
        f_Y = 0;
    }

  private:
    QPdfWriter& f_Writer;
    QPainter& f_Painter;
    QRect f_Area;
    qreal f_Y = 0;
};

QFont ReportFont(qreal a_Points, bool a_Bold = false) {
    QFont font(WorkReportFontFamily());
    font.setPointSizeF(a_Points);
    font.setBold(a_Bold);
    // Substituted glyphs (ligatures, the font's alternate figures) lose
    // their characters in the PDF's text: a search would not find "1.2".
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QString DayText(const QDateTime& a_Time) {
    return a_Time.toString(QStringLiteral("yyyy/MM/dd"));
}

QString TimeText(const QDateTime& a_Time) {
    return WorkReportTimeText(a_Time);
}

QString OneLine(const QString& a_Text) {
    QString text = a_Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return text;
}

QString PlaceText(const QString& a_Place) {
    return a_Place.isEmpty() ? QStringLiteral("（場所なし）") : a_Place;
}

void DrawTitlePage(TPageWriter& a_Page, const QList<TWorkRecordEntry>& a_Entries,
                   const TWorkReportInfo& a_Info) {
    a_Page.Gap(160);
    a_Page.Text(QStringLiteral("作業記録・引き渡し報告書"), ReportFont(24, true));
    a_Page.Gap(36);
    const QFont body = ReportFont(12);
    a_Page.Text(QStringLiteral("現場: %1").arg(a_Info.Site), body);
    a_Page.Gap(6);
    const QString range = a_Entries.isEmpty() ? QStringLiteral("（記録なし）")
                                              : QStringLiteral("%1 〜 %2")
                                                    .arg(DayText(a_Entries.first().Time),
                                                         DayText(a_Entries.last().Time));
    a_Page.Text(QStringLiteral("期間: %1").arg(range), body);
    a_Page.Gap(6);
    a_Page.Text(QStringLiteral("記録の件数: %1").arg(a_Entries.size()), body);
    a_Page.Gap(6);
    a_Page.Text(QStringLiteral("作成: %1").arg(TimeText(a_Info.Made)), body);
    a_Page.Gap(6);
    a_Page.Text(QStringLiteral("pjconfig %1").arg(a_Info.Version), body);
}

void DrawPortState(TPageWriter& a_Page, const TPortState& a_State) {
    const QStringList captions = WorkRecordColumns();
    const QFont port = ReportFont(12, true);
    const QFont body = ReportFont(10);
    const TWorkRecordEntry& entry = a_State.Entry;
    a_Page.Text(WorkPortStateHeading(a_State), port, 8);
    if (a_State.HoldsSetting) {
        for (int i = 0; i < 5; ++i) {
            a_Page.Text(QStringLiteral("%1: %2").arg(captions[7 + i], entry.Params.value(i)), body,
                        20);
        }
        for (int i = 0; i < 5; ++i) {
            a_Page.Text(QStringLiteral("%1: %2").arg(captions[12 + i], entry.Commands.value(i)),
                        body, 20);
        }
    }
    for (const QString& line : WorkPortStateLines(a_State)) {
        a_Page.Text(line, body, 20);
    }
    a_Page.Gap(8);
}

void DrawPlaces(TPageWriter& a_Page, const QList<TWorkRecordEntry>& a_Entries) {
    const QFont heading = ReportFont(16, true);
    const QFont body = ReportFont(10);
    a_Page.Text(QStringLiteral("各場所の RS ポートの状態"), heading);
    a_Page.Gap(12);
    const QList<TPlaceState> places = WorkPlaceStates(a_Entries);
    if (places.isEmpty()) {
        a_Page.Text(QStringLiteral("成功した読み込み・書き込みの記録はありません。"), body);
    }
    for (const TPlaceState& place : places) {
        a_Page.Text(QStringLiteral("場所: %1").arg(PlaceText(place.Place)), ReportFont(14, true));
        a_Page.Gap(4);
        for (const TPortState& state : place.Ports) {
            DrawPortState(a_Page, state);
        }
        a_Page.Gap(8);
    }
}

void DrawEntries(TPageWriter& a_Page, const QList<TWorkRecordEntry>& a_Entries) {
    const QFont body = ReportFont(9);
    const QFont first = ReportFont(9, true);
    a_Page.Text(QStringLiteral("作業記録の一覧"), ReportFont(16, true));
    a_Page.Gap(10);
    for (const TWorkRecordEntry& entry : a_Entries) {
        const QStringList values = WorkRecordValues(entry);
        a_Page.Text(QStringLiteral("%1　%2　%3　%4　%5")
                        .arg(values[0], PlaceText(entry.Place), values[4],
                             WorkOperationCaption(entry.Operation), entry.Setting),
                    first);
        a_Page.Text(QStringLiteral("結果: %1").arg(OneLine(entry.Outcome)), body, 12);
        if (!entry.Params.isEmpty()) {
            a_Page.Text(entry.Params.join(QStringLiteral(" / ")), body, 12);
        }
        if (!entry.Commands.isEmpty()) {
            a_Page.Text(entry.Commands.join(QStringLiteral("  |  ")), body, 12);
        }
        if (entry.Equal.has_value()) {
            a_Page.Text(*entry.Equal ? QStringLiteral("「%1」と一致").arg(entry.ComparedWith)
                                     : QStringLiteral("「%1」と相違: %2")
                                           .arg(entry.ComparedWith, entry.Differences.join(u' ')),
                        body, 12);
        }
        a_Page.Text(QStringLiteral("%1　COM: %2").arg(entry.Model, entry.ComPort), body, 12);
        a_Page.Gap(5);
    }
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
        writer.setTitle(QStringLiteral("作業記録・引き渡し報告書"));
        writer.setCreator(QStringLiteral("pjconfig %1").arg(a_Info.Version));
        QPainter painter(&writer);
        TPageWriter page(writer, painter);
        DrawTitlePage(page, a_Entries, a_Info);
        page.NewPage();
        DrawPlaces(page, a_Entries);
        page.NewPage();
        DrawEntries(page, a_Entries);
    }
    return buffer.data();
}
