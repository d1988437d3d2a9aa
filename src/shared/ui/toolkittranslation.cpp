/*
 * Keeps at most one Qt base translation installed, chosen by the operator's language number.
 * install removes and deletes the translator it installed before, then loads qtbase for the chosen
 * language from Qt's translations directory. English installs nothing. The QPointer clears itself
 * if the application deletes the translator first.
 */
#include "shared/ui/toolkittranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace ToolkitTranslation {

namespace {
// Owned by the application, so it goes with it.
QPointer<QTranslator>& installed() {
    static QPointer<QTranslator> translator;
    return translator;
}
} // namespace

// 0 gives Japanese (Japan); every other number gives English (United States).
QLocale localeOf(int languageNo) {
    return languageNo == 0 ? QLocale(QLocale::Japanese, QLocale::Japan)
                           : QLocale(QLocale::English, QLocale::UnitedStates);
}

bool install(int languageNo) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return false;
    // The old translator is removed before the English check, so switching to English drops the
    // earlier translation.
    if (QTranslator* previous = installed().data()) {
        QCoreApplication::removeTranslator(previous);
        delete previous;
    }
    const QLocale locale = localeOf(languageNo);
    if (locale.language() == QLocale::English)
        return false;
    auto* translator = new QTranslator(app);
    // Looks in Qt's translations directory for qtbase files named with "_" and the locale, for
    // example qtbase_ja.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed() = translator;
    return true;
}

} // namespace ToolkitTranslation
