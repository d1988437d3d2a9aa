/*
 * Lays out and paints a program's used steps as a paged table. print first calls layOut, which
 * measures each row's height from the wrapped cell texts and splits the steps into pages of whole
 * rows. For each page, print then paints the heading, the table head, the rows and the page-number
 * foot, starting a new device page before every page after the first. writePdf paints into an
 * in-memory A4 PDF and hands the bytes to SaveFile::replace only after drawing succeeds. Labels
 * come from the language file.
 */
#include "korvel/print/programprint.h"

#include "korvel/model/programdoc.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/commandpictures.h"
#include "shared/inifile.h"
#include "shared/savefile.h"

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

#include <vector>

namespace {

QString text(const char* section, const QString& key) {
    return langFile().GetINIStr(QLatin1String(section), key);
}

QString text(const char* section, const char* key) {
    return text(section, QLatin1String(key));
}

// Steps are shown counted from zero: step 1 prints as "000" and step 12 as "011".
QString shownStep(int step) {
    return QStringLiteral("%1").arg(step - 1, 3, 10, QLatin1Char('0'));
}

// The application's font, and for Japanese the CJK font after it: digits and Latin letters
// come from the first, whose glyphs map back to their characters in the PDF's text (the CJK
// font's Latin-script digits would not: a search or pdftotext would miss them).
QFont pageFont(double points, bool bold = false) {
    QFont f = QGuiApplication::font();
    // The family the application's font resolves to: a generic name ("Sans Serif") would be
    // passed over in a list of families.
    if (RunConfig::languageNo() == 0)
        f.setFamilies({QFontInfo(f).family(), QStringLiteral("Noto Sans CJK JP")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Where everything goes on a page, in the device's units.
struct Layout {
    double mm = 1;
    double width = 0;
    double height = 0;
    double pad = 0;
    double headingHeight = 0;
    double tableHeadHeight = 0;
    double footHeight = 0;
    double stepWidth = 0;
    double pictureSide = 0;
    double pictureWidth = 0;
    double textWidth = 0;
    std::vector<double> rowHeights;         // by step - 1
    std::vector<std::pair<int, int>> pages; // first and last step of each page (0, -1: none)

    double axisLeft(int axis) const { return stepWidth + (axis - 1) * (pictureWidth + textWidth); }
    double tableTop() const { return headingHeight; }
    double rowsTop() const { return headingHeight + tableHeadHeight; }
    double rowsBottom() const { return height - footHeight; }
};

QString cellText(const ProgramDoc& doc, int axis, int step) {
    QString t = doc.cell(axis, step).text;
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QTextOption cellOption() {
    QTextOption o(Qt::AlignLeft | Qt::AlignVCenter);
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return o;
}

Layout layOut(QPainter& p, const ProgramDoc& doc, const QPagedPaintDevice* device) {
    Layout l;
    // mm is device units per millimetre; at 300 dpi that is 300 / 25.4, about 11.8 units.
    l.mm = device->logicalDpiY() / 25.4;
    l.width = device->width();
    l.height = device->height();
    l.pad = 1.0 * l.mm;
    const QFontMetricsF heading(pageFont(10, true), device);
    const QFontMetricsF body(pageFont(9), device);
    const QFontMetricsF foot(pageFont(8), device);
    // The heading holds two text lines (name and date, then controller type) plus 4 mm, and
    // paintHeading draws its rule 2 mm above the bottom.
    l.headingHeight = 2 * heading.lineSpacing() + 4 * l.mm;
    l.tableHeadHeight = body.lineSpacing() + 2 * l.pad;
    l.footHeight = foot.lineSpacing() + 3 * l.mm;
    const QString stepTitle = text("FrmProg", "Mes001");
    // The step column fits either three digits or the bold column title, whichever is wider, plus
    // two pads on each side.
    l.stepWidth = qMax(body.horizontalAdvance(QStringLiteral("000")),
                       QFontMetricsF(pageFont(9, true), device).horizontalAdvance(stepTitle)) +
                  4 * l.pad;
    l.pictureSide = 7 * l.mm;
    l.pictureWidth = l.pictureSide + 2 * l.pad;
    const int axes = doc.getAxis();
    // The axes share the width left after the step column and their pictures, each getting at
    // least 10 mm. With 180 mm of width, a 12 mm step column, 3 axes and 9 mm pictures, each text
    // gets (180 − 12 − 27) / 3 = 47 mm.
    l.textWidth = qMax(10 * l.mm, (l.width - l.stepWidth - axes * l.pictureWidth) / axes);

    // The painter's font is set before measuring, so heights match the 9-point text paintRow
    // draws. The 1e6 height leaves the wrapped height unbounded.
    p.setFont(pageFont(9));
    const QTextOption option = cellOption();
    const int steps = doc.getStep();
    for (int step = 1; step <= steps; ++step) {
        // A row is never lower than a picture with its pads.
        double h = l.pictureSide + 2 * l.pad;
        for (int axis = 1; axis <= axes; ++axis) {
            const QRectF r = p.boundingRect(QRectF(0, 0, l.textWidth - 2 * l.pad, 1e6),
                                            cellText(doc, axis, step), option);
            h = qMax(h, r.height() + 2 * l.pad);
        }
        l.rowHeights.push_back(h);
    }

    // Whole rows to a page; a page holds at least one row.
    int first = 1;
    double y = l.rowsTop();
    for (int step = 1; step <= steps; ++step) {
        const double h = l.rowHeights[static_cast<size_t>(step - 1)];
        // A row that would cross the foot starts a new page, unless it is the first on its page. A
        // row taller than the whole row area therefore gets a page to itself and runs past the
        // foot.
        if (y + h > l.rowsBottom() && step > first) {
            l.pages.emplace_back(first, step - 1);
            first = step;
            y = l.rowsTop();
        }
        y += h;
    }
    // With no steps, this adds the single page (1, 0), so print paints one page with a heading, an
    // empty table head and no rows.
    l.pages.emplace_back(first, steps);
    return l;
}

void paintHeading(QPainter& p, const Layout& l, const ProgramDoc& doc, const QDate& date) {
    p.setPen(Qt::black);
    p.setFont(pageFont(10, true));
    const QFontMetricsF fm(p.font(), p.device());
    const QString when = date.toString(Qt::ISODate);
    const double dateWidth = fm.horizontalAdvance(when);
    // The file name is shortened in the middle so it leaves the date plus 5 mm free.
    const QString name =
        fm.elidedText(doc.getFileName(true), Qt::ElideMiddle, l.width - dateWidth - 5 * l.mm);
    const QRectF line1(0, 0, l.width, fm.lineSpacing());
    p.drawText(line1, Qt::AlignLeft | Qt::AlignVCenter, name);
    p.drawText(line1, Qt::AlignRight | Qt::AlignVCenter, when);
    p.setFont(pageFont(10));
    // The start-up window's name of the controller type with this axis count.
    const QString type = text(
        "frmStart", QStringLiteral("Caption%1").arg(2 + doc.getAxis(), 3, 10, QLatin1Char('0')));
    p.drawText(QRectF(0, fm.lineSpacing(), l.width, fm.lineSpacing()),
               Qt::AlignLeft | Qt::AlignVCenter, type);
    p.setPen(QPen(Qt::black, 0.3 * l.mm));
    const double rule = l.headingHeight - 2 * l.mm;
    p.drawLine(QPointF(0, rule), QPointF(l.width, rule));
}

void paintTableHead(QPainter& p, const Layout& l, int axes) {
    // axisLeft(axes + 1) is the right edge of the last axis column, so the head spans the whole
    // table.
    const QRectF head(0, l.tableTop(), l.axisLeft(axes + 1), l.tableHeadHeight);
    p.fillRect(head, QColor(0xe8, 0xe8, 0xe8));
    p.setPen(QPen(Qt::black, 0.2 * l.mm));
    p.setFont(pageFont(9, true));
    p.drawText(QRectF(0, head.top(), l.stepWidth, head.height()), Qt::AlignCenter,
               text("FrmProg", "Mes001"));
    // Only three axis titles exist, so this loop relies on at most three axes.
    static const char* const kAxisKeys[] = {"Mes002", "Mes003", "Mes004"};
    for (int axis = 1; axis <= axes; ++axis) {
        const QRectF cell(l.axisLeft(axis), head.top(), l.pictureWidth + l.textWidth,
                          head.height());
        p.drawText(cell, Qt::AlignCenter, text("FrmProg", kAxisKeys[axis - 1]));
        p.drawLine(cell.topLeft(), cell.bottomLeft());
    }
    p.drawRect(head);
}

void paintRow(QPainter& p, const Layout& l, const ProgramDoc& doc, int step, double top) {
    const double h = l.rowHeights[static_cast<size_t>(step - 1)];
    const int axes = doc.getAxis();
    const QRectF row(0, top, l.axisLeft(axes + 1), h);
    p.setPen(Qt::black);
    p.setFont(pageFont(9));
    p.drawText(QRectF(0, top, l.stepWidth, h), Qt::AlignCenter, shownStep(step));
    const QTextOption option = cellOption();
    for (int axis = 1; axis <= axes; ++axis) {
        const double left = l.axisLeft(axis);
        const int picture = doc.cell(axis, step).picture;
        // A picture number of 0 draws no picture; any other is centred vertically in the row.
        if (picture > 0) {
            const QRectF pic(left + l.pad, top + (h - l.pictureSide) / 2, l.pictureSide,
                             l.pictureSide);
            CommandPictures::paint(p, pic, picture);
        }
        // Pen and font are set again for each axis, so the text is black and 9-point whatever the
        // picture painting left set.
        p.setPen(Qt::black);
        p.setFont(pageFont(9));
        p.drawText(QRectF(left + l.pictureWidth + l.pad, top + l.pad, l.textWidth - 2 * l.pad,
                          h - 2 * l.pad),
                   cellText(doc, axis, step), option);
    }
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 0.15 * l.mm));
    p.drawLine(row.bottomLeft(), row.bottomRight());
    // These vertical lines run between the columns and along the right edge; the line at 704 adds
    // the left edge.
    for (int axis = 1; axis <= axes + 1; ++axis)
        p.drawLine(QPointF(l.axisLeft(axis), top), QPointF(l.axisLeft(axis), top + h));
    p.drawLine(row.topLeft(), row.bottomLeft());
}

void paintFoot(QPainter& p, const Layout& l, int page, int pages) {
    p.setPen(Qt::black);
    p.setFont(pageFont(8));
    // The text's first placeholder takes the page number and the second the page count.
    p.drawText(QRectF(0, l.rowsBottom(), l.width, l.footHeight), Qt::AlignHCenter | Qt::AlignBottom,
               text("Print", "Mes001").arg(page).arg(pages));
}

} // namespace

// The document is held by reference and must outlive this object; the date is taken once, at
// construction.
ProgramPrint::ProgramPrint(const ProgramDoc& doc) : m_doc(doc), m_date(QDate::currentDate()) {}

int ProgramPrint::print(QPagedPaintDevice* device) const {
    QPainter p;
    if (device == nullptr || !p.begin(device))
        return 0;
    p.setRenderHint(QPainter::Antialiasing);
    const Layout l = layOut(p, m_doc, device);
    const int pages = static_cast<int>(l.pages.size());
    for (int page = 1; page <= pages; ++page) {
        // The first page is painted on the device's current page; every later one needs newPage,
        // and a failure there returns 0.
        if (page > 1 && !device->newPage())
            return 0;
        paintHeading(p, l, m_doc, m_date);
        paintTableHead(p, l, m_doc.getAxis());
        double top = l.rowsTop();
        const auto [first, last] = l.pages[static_cast<size_t>(page - 1)];
        for (int step = first; step <= last; ++step) {
            paintRow(p, l, m_doc, step, top);
            top += l.rowHeights[static_cast<size_t>(step - 1)];
        }
        paintFoot(p, l, page, pages);
    }
    p.end();
    return pages;
}

bool ProgramPrint::writePdf(const QString& path, QString* reason) const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                         QPageLayout::Millimeter));
        writer.setTitle(m_doc.getFileName(false));
        writer.setCreator(QStringLiteral("Korvel"));
        if (print(&writer) == 0) {
            if (reason != nullptr)
                *reason = QStringLiteral("the PDF could not be drawn");
            return false;
        }
    }
    // The file is touched only here, after the whole PDF has been drawn into memory.
    return SaveFile::replace(path, buffer.data(), reason);
}
