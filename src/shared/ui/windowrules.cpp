/*
 * Implements two event filters and the title-width arithmetic. MinimiseRefuser, owned by its
 * window, undoes any minimise of that window. TitleFitter, owned by and installed on the
 * application, sees the events of every object and widens a top-level window whose shown title
 * would not fit. Both filters only observe: they return false, so each event still reaches its
 * target.
 */
#include "shared/ui/windowrules.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QTimer>
#include <QWidget>

namespace WindowRules {

namespace {

class MinimiseRefuser : public QObject {
public:
    explicit MinimiseRefuser(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::WindowStateChange &&
            m_window->isMinimized()) {
            // The state change is reported before it has taken effect; undo it afterwards.
            QTimer::singleShot(0, m_window, [w = m_window] {
                // Checked again because the window may have been restored in the meantime.
                if (w->isMinimized())
                    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            });
        }
        return false;
    }

private:
    QWidget* m_window;
};

class TitleFitter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Only showing a window or changing its title can make the title too wide, so all other
        // events pass at once.
        if (type != QEvent::Show && type != QEvent::WindowTitleChange)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // A hidden window is measured when it is shown, so title changes before then are skipped.
        if (w == nullptr || !w->isWindow() ||
            (type == QEvent::WindowTitleChange && !w->isVisible()))
            return false;
        const Qt::WindowType kind = w->windowType();
        // Only plain windows, dialogs and tool windows are widened; popups and other kinds are
        // left alone.
        if (kind != Qt::Window && kind != Qt::Dialog && kind != Qt::Tool)
            return false;
        const int need = titleWidth(w);
        if (w->width() >= need)
            return false;
        // A window of fixed width could not be resized past its maximum, so its fixed width is
        // raised instead.
        if (w->minimumWidth() == w->maximumWidth())
            w->setFixedWidth(need);
        else
            w->resize(need, w->height());
        return false;
    }
};

} // namespace

int titleWidth(const QWidget* window) {
    return titleWidth(shownTitle(window), window->font());
}

// Example: with the title "Find" and the display name "Korvel", the text measured is "Find —
// Korvel". A title that already ends in "Korvel" is measured as it is, and an empty title is
// measured as the name alone.
int titleWidth(const QString& title, const QFont& font) {
    // What the toolkit shows: the program's name after the title, unless it ends with it.
    const QString name = QGuiApplication::applicationDisplayName();
    QString shown = title;
    if (!name.isEmpty() && !shown.endsWith(name))
        shown += (shown.isEmpty() ? QString() : QStringLiteral(" \u2014 ")) + name;
    QFont titleFont = font;
    titleFont.setBold(true);
    const QFontMetrics fm(titleFont);
    // The window manager's icon and its three buttons, and the margins around the title.
    return fm.horizontalAdvance(shown) + 8 * fm.height();
}

void fitTitles(QCoreApplication& app) {
    // The filter is a child of the application and lives as long as it does.
    app.installEventFilter(new TitleFitter(&app));
}

void refuseMinimise(QWidget* window) {
    new MinimiseRefuser(window);
}

// Example: "Log[*]" becomes "Log*" while the window is modified and "Log" otherwise.
QString shownTitle(const QWidget* window) {
    QString title = window->windowTitle();
    title.replace(QStringLiteral("[*]"),
                  window->isWindowModified() ? QStringLiteral("*") : QString());
    return title;
}

} // namespace WindowRules
