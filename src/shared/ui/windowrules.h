#pragma once

#include <QString>

class QCoreApplication;
class QFont;
class QWidget;

// Window manager rules Qt's own flags cannot express everywhere.
namespace WindowRules {

// A fixed dialog that must stay in front of the operator: some window managers offer to
// minimise every window whatever its hints say, so a minimise is undone at once.
void refuseMinimise(QWidget* window);

// A window's title as the window system shows it: its "[*]" a "*" while the window is modified,
// nothing otherwise.
QString shownTitle(const QWidget* window);

// The width a window needs for its title as the window system draws it: the title, the " — "
// and program name the toolkit adds to it, and room for the frame's icon and buttons.
int titleWidth(const QWidget* window);
// The same for a title in a window's font before there is a window.
int titleWidth(const QString& title, const QFont& font);

// From now on every window of the application is made at least as wide as its title needs,
// when it is shown and when its title changes while shown.
void fitTitles(QCoreApplication& app);

} // namespace WindowRules
