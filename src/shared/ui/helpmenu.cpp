/*
 * Implements the Help menu's actions. The manual is opened through a replaceable opener, and the
 * About text is built and shown from the language file's Help section. The opener is a
 * function-local static that stays empty until setOpener installs one.
 */
#include "shared/ui/helpmenu.h"

#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/messagebox.h"
#include "shared/version.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>

namespace HelpMenu {

namespace {

// Empty by default, in which case openManual falls back to QDesktopServices.
Opener& opener() {
    static Opener o;
    return o;
}

QString text(const char* key) {
    return langFile().GetINIStr(QStringLiteral("Help"), QLatin1String(key));
}

} // namespace

void setOpener(Opener o) {
    opener() = std::move(o);
}

QUrl manualUrl() {
    return QUrl::fromLocalFile(AppPaths::manualPath());
}

bool openManual() {
    const QUrl url = manualUrl();
    // The file is checked first, and && stops there, so a missing manual never reaches any opener.
    const bool opened = QFileInfo::exists(url.toLocalFile()) &&
                        (opener() ? opener()(url) : QDesktopServices::openUrl(url));
    if (!opened) {
        MessageRequest r;
        r.title = QGuiApplication::applicationDisplayName();
        r.text = text("Mes005") + QLatin1Char('\n') + url.toLocalFile();
        r.icon = MsgIcon::Exclamation;
        presentMessage(r);
    }
    return opened;
}

// The text is the name, a space, Mes002 with the version filled in, a blank line, then Mes003 for
// Korvel or Mes004 for any other program, a blank line, and "Qt " with the runtime version.
QString aboutText(AppIdentity::Program program) {
    const QString name = AppIdentity::displayName(program);
    return name + QLatin1Char(' ') + text("Mes002").arg(QStringLiteral(KORVEL_VERSION)) +
           QStringLiteral("\n\n") +
           text(program == AppIdentity::Program::Korvel ? "Mes003" : "Mes004") +
           QStringLiteral("\n\nQt ") + QLatin1String(qVersion());
}

void showAbout(AppIdentity::Program program) {
    MessageRequest r;
    r.title = text("Mes001").arg(AppIdentity::displayName(program));
    r.text = aboutText(program);
    r.icon = MsgIcon::Information;
    presentMessage(r);
}

} // namespace HelpMenu
