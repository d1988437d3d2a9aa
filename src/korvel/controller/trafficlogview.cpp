/*
 * Paints a TrafficLogLines log in a scroll area without copying it. The vertical scroll bar counts
 * rows; the horizontal one counts pixels up to the widest line measured so far. The owner calls
 * showEnd after each change at the log's end and reset after a clear; paintEvent reads the log
 * directly and draws only the rows the damaged rectangle touches.
 */
#include "korvel/controller/trafficlogview.h"

#include "korvel/controller/trafficlog.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr int Margin = 3;
}

TrafficLogView::TrafficLogView(const TrafficLogLines* log, QWidget* parent)
    : QAbstractScrollArea(parent), m_log(log) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

int TrafficLogView::rowHeight() const {
    // At least 1, because row counts are computed by dividing by this height.
    return qMax(1, fontMetrics().lineSpacing());
}

int TrafficLogView::rowsInView() const {
    // Whole rows below the top margin only; at least 1 so the page step and the range stay
    // sensible on a tiny viewport.
    return qMax(1, (viewport()->height() - Margin) / rowHeight());
}

void TrafficLogView::updateScrollBars() {
    const int rows = static_cast<int>(m_log->lines().size());
    QScrollBar* v = verticalScrollBar();
    v->setPageStep(rowsInView());
    v->setSingleStep(1);
    v->setRange(0, qMax(0, rows - rowsInView()));
    QScrollBar* h = horizontalScrollBar();
    h->setPageStep(viewport()->width());
    h->setSingleStep(fontMetrics().averageCharWidth());
    // Scrolling stops once the widest line's right edge, plus a margin on each side, reaches the
    // viewport's right side.
    h->setRange(0, qMax(0, m_widest + 2 * Margin - viewport()->width()));
}

void TrafficLogView::showEnd() {
    // Only the last line changes; a blank line before it is narrower than any.
    if (!m_log->lines().isEmpty())
        m_widest = qMax(m_widest, fontMetrics().horizontalAdvance(m_log->lines().last()));
    updateScrollBars();
    // Always jumps to the end, even after the operator has scrolled up.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

void TrafficLogView::reset() {
    m_widest = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

QStringList TrafficLogView::visibleLines() const {
    const QStringList& lines = m_log->lines();
    const int first = verticalScrollBar()->value();
    // Rounded up, so a partly shown bottom row is included; mid stops at the end of the list.
    const int shown = (viewport()->height() - Margin + rowHeight() - 1) / rowHeight();
    return lines.mid(first, qMax(0, shown));
}

void TrafficLogView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Text));
    const QStringList& lines = m_log->lines();
    const int h = rowHeight();
    // Starts at the first row the damaged rectangle touches, not at the first row in view, so a
    // small repaint draws few rows.
    const int first = verticalScrollBar()->value() + qMax(0, event->rect().top() - Margin) / h;
    // Shifted left by the horizontal scroll value, which counts pixels.
    const int x = Margin - horizontalScrollBar()->value();
    const int ascent = fontMetrics().ascent();
    for (int row = first; row < lines.size(); ++row) {
        const int top = Margin + (row - verticalScrollBar()->value()) * h;
        if (top > event->rect().bottom())
            break;
        p.drawText(x, top + ascent, lines.at(row));
    }
}

void TrafficLogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Read before the range changes, so a view that was following the end keeps following it after
    // a resize.
    const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    updateScrollBars();
    if (atEnd)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TrafficLogView::scrollContentsBy(int, int) {
    // paintEvent reads both scroll positions itself, so a full repaint replaces the default pixel
    // scrolling of the viewport.
    viewport()->update();
}
