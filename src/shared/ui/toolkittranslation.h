#pragma once

#include <QLocale>

// The toolkit's own texts (the message boxes' buttons, the file dialog) in the language the
// operator chose, from Qt's translations as the system installs them (Debian:
// qt6-translations-l10n). Language 0 is Japanese, 1 English; English needs no translation.
namespace ToolkitTranslation {

QLocale localeOf(int languageNo);
// Installs the translation of the language into the application, in place of one installed
// before. False when the language needs none or its file is not there (the toolkit then
// speaks English).
bool install(int languageNo);

} // namespace ToolkitTranslation
