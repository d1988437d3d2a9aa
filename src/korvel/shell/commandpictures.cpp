/*
 * Draws one small picture per command number: the command's code in bold white, centred on a
 * rounded square in the colour of its command family. paint draws into any rectangle by scaling
 * from a 32-unit square, so print and screen share one drawing. draw renders that into a 32-pixel
 * transparent pixmap. pictures() keeps all of them in one array, built the first time it is asked
 * for. picture and icon serve copies from that array.
 */
#include "korvel/shell/commandpictures.h"

#include "korvel/model/commandtable.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <array>

namespace {

// Side, in pixels, of every cached picture, and the unit square paint draws in before scaling to
// the target.
constexpr int kSide = 32;

// Code shown on the picture and its family colour, by command number.
struct Look {
    const char* label;
    QRgb colour;
};

constexpr QRgb kMotion = 0xff1f5fa8;
constexpr QRgb kSetting = 0xff2e7d32;
constexpr QRgb kFlow = 0xffc26a00;
constexpr QRgb kWait = 0xff6a3d9a;
constexpr QRgb kNote = 0xff5f6b73;

// Entry cmd - 1 belongs to command cmd, so the table must hold Cmd::Count entries in command
// order, or a code and its colour land on the wrong command.
constexpr Look kLooks[Cmd::Count] = {
    {"AGO", kMotion}, {"BGO", kMotion}, {"MGO", kMotion}, {"H", kMotion},  {"P", kSetting},
    {"D", kSetting},  {"R", kMotion},   {"C", kSetting},  {"S", kSetting}, {"U00", kFlow},
    {"U01", kFlow},   {"U02", kFlow},   {"U03", kFlow},   {"U04", kWait},  {"U99", kFlow},
    {"W", kWait},     {"#", kNote},
};

QPixmap draw(int cmd) {
    QPixmap pm(kSide, kSide);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    CommandPictures::paint(p, QRectF(0, 0, kSide, kSide), cmd);
    return pm;
}

const std::array<QPixmap, Cmd::Count>& pictures() {
    // A function-local static, so the pictures are drawn once, on the first call, and each later
    // call reads the same array.
    static const std::array<QPixmap, Cmd::Count> all = [] {
        std::array<QPixmap, Cmd::Count> a;
        for (int cmd = Cmd::First; cmd <= Cmd::Last; ++cmd)
            a[static_cast<size_t>(cmd - 1)] = draw(cmd);
        return a;
    }();
    return all;
}

} // namespace

namespace CommandPictures {

void paint(QPainter& p, const QRectF& target, int cmd) {
    if (cmd < Cmd::First || cmd > Cmd::Last)
        return;
    // Drawn in the picture's own units, scaled to the target: a printed page gets the same
    // picture as sharp as its text.
    const Look& look = kLooks[cmd - 1];
    // save and restore leave the caller's transform, pen, brush and font as they were after the
    // scaling below.
    p.save();
    p.translate(target.topLeft());
    p.scale(target.width() / kSide, target.height() / kSide);
    p.setPen(QPen(QColor(look.colour).darker(140), 1));
    p.setBrush(QColor(look.colour));
    // The half-unit inset and the size of kSide - 1 keep the one-unit border inside the square,
    // not clipped at its edges.
    p.drawRoundedRect(QRectF(0.5, 0.5, kSide - 1, kSide - 1), 5, 5);
    const QString label = QString::fromLatin1(look.label);
    QFont f = QGuiApplication::font();
    f.setBold(true);
    // Sizes are in picture units and scale with the target. Codes of two or more letters, such as
    // "AGO", get 11 so that three letters fit in 32; single signs such as "H" or "#" get 18.
    f.setPixelSize(label.size() > 1 ? 11 : 18);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, kSide, kSide), Qt::AlignCenter, label);
    p.restore();
}

QSize pictureSize() {
    return QSize(kSide, kSide);
}

// Numbers out of range, 0 among them, give a null pixmap without building the cache.
QPixmap picture(int cmd) {
    if (cmd < Cmd::First || cmd > Cmd::Last)
        return QPixmap();
    return pictures()[static_cast<size_t>(cmd - 1)];
}

QIcon icon(int cmd) {
    return QIcon(picture(cmd));
}

} // namespace CommandPictures
