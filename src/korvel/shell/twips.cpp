/*
 * Converts twips (1440 per inch) to pixels using the logical DPI of the widget's screen, else of
 * the primary screen, else 96.
 */
#include "korvel/shell/commandpictures.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

const QScreen* screenOf(const QWidget* widget) {
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

int toPixels(double twips, double dpi) {
    // Rounds to the nearest pixel: 15 twips at 96 dpi is exactly 1, and 7 twips gives 0.47, which
    // rounds to 0.
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

} // namespace

int twipsToPixelsX(double twips, const QWidget* widget) {
    const QScreen* s = screenOf(widget);
    return toPixels(twips, s ? s->logicalDotsPerInchX() : 96.0);
}

int twipsToPixelsY(double twips, const QWidget* widget) {
    const QScreen* s = screenOf(widget);
    return toPixels(twips, s ? s->logicalDotsPerInchY() : 96.0);
}
