#include "shared/ui/appidentity.h"

#include "shared/ui/windowrules.h"
#include "shared/version.h"

#include <QApplication>

namespace AppIdentity {

QString displayName(Program program) {
    return program == Program::Korvel ? QStringLiteral("Korvel") : QStringLiteral("Baxwin");
}

QIcon icon(Program program) {
    const QString base = program == Program::Korvel ? QStringLiteral(":/icons/korvel-")
                                                    : QStringLiteral(":/icons/baxwin-");
    QIcon icon;
    for (const char* size : {"32", "48", "256"})
        icon.addFile(base + QLatin1String(size) + QStringLiteral(".png"));
    return icon;
}

QString desktopFileName(Program program) {
    return program == Program::Korvel ? QStringLiteral("korvel") : QStringLiteral("baxwin");
}

void apply(QApplication& app, Program program) {
    app.setApplicationName(displayName(program));
    app.setApplicationDisplayName(displayName(program));
    app.setApplicationVersion(QStringLiteral(KORVEL_VERSION));
    // The desktop entry's name, so that a desktop joins the windows to their launcher and its
    // icon, and a software centre to the AppStream entry that names the same launcher.
    QGuiApplication::setDesktopFileName(desktopFileName(program));
    app.setWindowIcon(icon(program));
    // The window system adds this name to every title; no title is cut for it.
    WindowRules::fitTitles(app);
}

} // namespace AppIdentity
