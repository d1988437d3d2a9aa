#pragma once

#include <QIcon>
#include <QString>

class QApplication;

// What the window manager shows of a program: its display name (added to the titles of its
// top-level windows), its desktop entry and its own icon on every window.
namespace AppIdentity {

enum class Program { Korvel, Baxwin };

QString displayName(Program program);
QIcon icon(Program program);
// The name of the program's desktop entry without ".desktop": korvel, baxwin.
QString desktopFileName(Program program);
// Sets the application and display names, the version, the desktop entry's name and the
// default window icon.
void apply(QApplication& app, Program program);

} // namespace AppIdentity
