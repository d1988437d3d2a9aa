#pragma once

#include "shared/ui/appidentity.h"

#include <QUrl>

#include <functional>

// What the Help menus of both programs do: open the operator's manual in the desktop's browser
// and show which version runs. Their texts come from the language file's section "Help".
namespace HelpMenu {

// Opens a URL on the desktop; true when the desktop took it.
using Opener = std::function<bool(const QUrl& url)>;
// Tests put a recording opener in place; an empty one restores the desktop's
// (QDesktopServices::openUrl).
void setOpener(Opener opener);

// The manual of this copy, as a file URL (AppPaths::manualPath).
QUrl manualUrl();
// Opens the manual. When it is missing, or the desktop cannot open it, a message says so and
// names the file; false then.
bool openManual();

// The About box: the program's name and version, what it is for and the toolkit's version.
void showAbout(AppIdentity::Program program);
// Its text, for the box and for tests.
QString aboutText(AppIdentity::Program program);

} // namespace HelpMenu
