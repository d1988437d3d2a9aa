/*
 * Paints ParamList tables onto a paged device and writes the same painting to an A4 PDF. print
 * works in two passes. First it picks a font size and the column widths, and gives every table
 * title, header row and value row a page and a vertical position in a Layout. Then it paints each
 * page from that plan, under a heading of title, origin and date, with the page number at the
 * foot. writePdf paints into a memory buffer and hands the bytes on only when painting succeeded,
 * so a failed print leaves the file untouched.
 */
#include "baxwin/print/paramprint.h"

#include "shared/inifile.h"
#include "shared/savefile.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <utility>

namespace {

// What goes where on a page: a table's title, its header row, or one of its rows.
struct Line {
    enum class Kind { Title, Header, Row };
    Kind kind;
    // table indexes m_tables; row indexes that table's rows and is -1 for a title or header; y is
    // the line's top in device units.
    int table;
    int row;
    double y;
};

// The plan that one call of print builds and then paints: widths holds each table's column widths,
// and pages holds the lines of each page in paint order.
struct Layout {
    QFont font;
    QFont bold;
    double lineHeight = 0;
    double padding = 0;
    QList<QList<double>> widths; // per table, per column
    double headTop = 0;          // where the tables start on every page
    double footTop = 0;          // where they end
    QList<QList<Line>> pages;
};

// The footer text is language key Mes030, with the page number as %1 and the page count as %2.
QString pageText(int page, int pages) {
    return langFile()
        .GetINIStr(QStringLiteral("frmBaxwin"), QStringLiteral("Mes030"))
        .arg(QString::number(page), QString::number(pages));
}

} // namespace

// The date starts as today; setDate can replace it before printing.
ParamPrint::ParamPrint(QList<ParamList::Table> tables, QString title, QString origin)
    : m_tables(std::move(tables)), m_title(std::move(title)), m_origin(std::move(origin)),
      m_date(QDate::currentDate()) {}

int ParamPrint::print(QPagedPaintDevice* device) const {
    QPainter p;
    // A device that cannot be painted on yields 0 pages and nothing is drawn.
    if (!p.begin(device))
        return 0;
    // All sizes below are in the device's own units, so the layout follows the device's
    // resolution.
    const double width = device->width();
    const double height = device->height();
    const double dpi = device->logicalDpiY();

    // The font shrinks until the widest table fits the page, down to 6 points.
    Layout l;
    // Seven sizes from 9 down to 6 points are tried. When none fits, the loop ends with the
    // 6-point layout, which is then used even though it is wider than the page.
    for (double points = 9; points >= 6; points -= 0.5) {
        l.font = QFont(QStringLiteral("Sans Serif"));
        l.font.setPointSizeF(points);
        // Without ligatures: the PDF's text is searched and copied as the grid shows it.
        l.font.setStyleStrategy(QFont::PreferNoShaping);
        l.bold = l.font;
        l.bold.setBold(true);
        const QFontMetricsF fm(l.font, device);
        const QFontMetricsF fb(l.bold, device);
        l.padding = fm.averageCharWidth();
        l.widths.clear();
        double widest = 0;
        for (const ParamList::Table& t : m_tables) {
            QList<double> w;
            for (qsizetype c = 0; c < t.headers.size(); ++c) {
                // A column is as wide as its bold header or its widest cell, whichever is wider,
                // plus one average character of padding on each side. A row shorter than the
                // headers counts as empty in the missing columns.
                double m = fb.horizontalAdvance(t.headers[c]);
                for (const QStringList& r : t.rows)
                    m = qMax(m, fm.horizontalAdvance(r.value(c)));
                w << m + 2 * l.padding;
            }
            double sum = 0;
            for (double x : w)
                sum += x;
            widest = qMax(widest, sum);
            l.widths << w;
        }
        l.lineHeight = fm.height() * 1.35;
        if (widest <= width)
            break;
    }
    p.setFont(l.font);

    // The heading: title and origin on the left, the date on the right; the page number below.
    const double top = l.lineHeight * 2 + dpi / 10;
    l.headTop = top;
    l.footTop = height - l.lineHeight * 1.5;
    double y = l.headTop;
    l.pages.append(QList<Line>());
    auto newPage = [&] {
        l.pages.append(QList<Line>());
        y = l.headTop;
    };
    for (int t = 0; t < m_tables.size(); ++t) {
        const ParamList::Table& table = m_tables[t];
        // A title with its header row and at least one row, or a new page.
        const double gap = t == 0 ? 0 : l.lineHeight * 0.8;
        // Three lines must fit above the foot, or the table starts a new page. A table that starts
        // on an empty page is never pushed on. The gap of 0.8 lines is kept only between tables on
        // the same page.
        if (y + gap + l.lineHeight * 3 > l.footTop && !l.pages.back().isEmpty())
            newPage();
        else
            y += l.pages.back().isEmpty() ? 0 : gap;
        l.pages.back().append({Line::Kind::Title, t, -1, y});
        y += l.lineHeight;
        l.pages.back().append({Line::Kind::Header, t, -1, y});
        y += l.lineHeight;
        for (int r = 0; r < table.rows.size(); ++r) {
            // A row that would cross the foot moves to a new page, which first repeats the table's
            // header row; the title is not repeated.
            if (y + l.lineHeight > l.footTop) {
                newPage();
                l.pages.back().append({Line::Kind::Header, t, -1, y});
                y += l.lineHeight;
            }
            l.pages.back().append({Line::Kind::Row, t, r, y});
            y += l.lineHeight;
        }
    }

    const int pages = static_cast<int>(l.pages.size());
    const QString date = QLocale::c().toString(m_date, QStringLiteral("yyyy-MM-dd"));
    const QColor rule(0x99, 0x99, 0x99);
    for (int page = 0; page < pages; ++page) {
        // The first page is the device's current page. Each later page needs newPage, and a
        // failure there returns 0.
        if (page > 0 && !device->newPage())
            return 0;
        p.setFont(l.bold);
        // The bold title at the left and the date at the right share the first line; the origin
        // takes the second line, and a grey rule closes the heading.
        p.drawText(QRectF(0, 0, width, l.lineHeight), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        p.setFont(l.font);
        p.drawText(QRectF(0, 0, width, l.lineHeight), Qt::AlignRight | Qt::AlignVCenter, date);
        p.drawText(QRectF(0, l.lineHeight, width, l.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   m_origin);
        p.setPen(rule);
        p.drawLine(QPointF(0, l.lineHeight * 2), QPointF(width, l.lineHeight * 2));
        p.setPen(Qt::black);
        for (const Line& line : std::as_const(l.pages[page])) {
            const ParamList::Table& table = m_tables[line.table];
            const QList<double>& w = l.widths[line.table];
            if (line.kind == Line::Kind::Title) {
                p.setFont(l.bold);
                p.drawText(QRectF(0, line.y, width, l.lineHeight), Qt::AlignLeft | Qt::AlignBottom,
                           table.title);
                p.setFont(l.font);
                continue;
            }
            const bool header = line.kind == Line::Kind::Header;
            const QStringList& cells = header ? table.headers : table.rows[line.row];
            double total = 0;
            for (double x : w)
                total += x;
            // Only the header row is shaded, and only across the table's own width rather than the
            // page's.
            if (header)
                p.fillRect(QRectF(0, line.y, total, l.lineHeight), QColor(0xe8, 0xe8, 0xe8));
            p.setFont(header ? l.bold : l.font);
            double x = 0;
            for (qsizetype c = 0; c < cells.size() && c < w.size(); ++c) {
                // Numbers to the right, texts (the name, the marks) to the left.
                const bool text = c >= cells.size() - 2;
                p.drawText(QRectF(x + l.padding, line.y, w[c] - 2 * l.padding, l.lineHeight),
                           (text || header ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                           cells[c]);
                x += w[c];
            }
            p.setPen(rule);
            // A grey rule runs under every header and row line.
            p.drawLine(QPointF(0, line.y + l.lineHeight), QPointF(total, line.y + l.lineHeight));
            p.setPen(Qt::black);
            p.setFont(l.font);
        }
        // The page number sits centred at the bottom of the foot band.
        p.drawText(QRectF(0, l.footTop, width, l.lineHeight * 1.5),
                   Qt::AlignHCenter | Qt::AlignBottom, pageText(page + 1, pages));
    }
    p.end();
    return pages;
}

bool ParamPrint::writePdf(const QString& path, QString* reason) const {
    // The PDF is painted into memory first, and the file is touched only once the whole document
    // exists.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own block, so it is destroyed before the buffer's bytes are
        // read.
        QPdfWriter pdf(&buffer);
        pdf.setCreator(m_title);
        pdf.setTitle(m_title + QStringLiteral(" - ") + m_origin);
        // A4 portrait with kMarginMm on every side, the same margins the window gives a printer.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                      QPageLayout::Millimeter));
        // Zero pages means the painter could not begin or a page could not be added; the reason
        // says so and no file is written.
        if (print(&pdf) == 0) {
            if (reason != nullptr)
                *reason = QStringLiteral("the PDF could not be painted");
            return false;
        }
    }
    // SaveFile::replace writes the bytes in place of the file and fills reason on failure.
    return SaveFile::replace(path, buffer.data(), reason);
}
