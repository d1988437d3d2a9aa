/*
 * Decides where the programs find their own files, the configuration files, the administrator's
 * defaults and the manual. Three function-local statics hold test overrides for the application
 * directory, the defaults directory and the writability check. Each query reads them afresh, so
 * setting an override changes every later answer at once. configFilePath decides between the
 * application directory and the user's folder. configFallbackPath and configReadPath build on it,
 * so all three follow the same writability decision.
 */
#include "shared/apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString& overrideDir() {
    static QString dir;
    return dir;
}

QString& defaultsOverride() {
    static QString dir;
    return dir;
}

std::function<bool(const QString&)>& writableCheck() {
    static std::function<bool(const QString&)> check;
    return check;
}

// The directory is made native first, so the separator test sees the same character that is added:
// on Windows "C:/k" becomes "C:\k\name".
QString joined(const QString& directory, const QString& name) {
    QString dir = QDir::toNativeSeparators(directory);
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir + name;
}
} // namespace

namespace AppPaths {

QString applicationDir() {
    if (!overrideDir().isEmpty())
        return overrideDir();
    // Resolves symbolic links: started as /usr/bin/korvel this is still the installed folder.
    return QCoreApplication::applicationDirPath();
}

void setApplicationDirOverride(const QString& dir) {
    overrideDir() = dir;
}

QString appFilePath(const QString& name) {
    return joined(applicationDir(), name);
}

QString userConfigDir() {
    // The generic location, not the per-application one: Korvel and Baxwin carry different
    // application names but share com.cfg.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base.isEmpty() ? QString() : QDir::toNativeSeparators(base + QStringLiteral("/korvel"));
}

bool installedCopy() {
#ifdef KORVEL_INSTALLED_APP_DIR
    const QString installed =
        QFileInfo(QStringLiteral(KORVEL_INSTALLED_APP_DIR)).canonicalFilePath();
    // Canonical paths let a link or another spelling of the installed folder still match; a
    // missing folder gives an empty canonical path and counts as not installed.
    return !installed.isEmpty() && QFileInfo(applicationDir()).canonicalFilePath() == installed;
#else
    return false;
#endif
}

bool applicationDirWritable() {
    const QString dir = applicationDir();
    // A test's check wins over both the installed rule and the file system.
    if (writableCheck())
        return writableCheck()(dir);
    if (installedCopy())
        return false;
    return QFileInfo(dir).isWritable();
}

void setWritableCheckOverride(std::function<bool(const QString& dir)> check) {
    writableCheck() = std::move(check);
}

QString configFilePath(const QString& name) {
    // Without a home to write to, the files stay where they always were; writing them fails
    // there as it would have before.
    if (applicationDirWritable() || userConfigDir().isEmpty())
        return appFilePath(name);
    return joined(userConfigDir(), name);
}

QString defaultsDir() {
    if (!defaultsOverride().isEmpty())
        return defaultsOverride();
#ifdef KORVEL_DEFAULTS_DIR
    if (installedCopy())
        return QDir::toNativeSeparators(QStringLiteral(KORVEL_DEFAULTS_DIR));
#endif
    return applicationDir();
}

void setDefaultsDirOverride(const QString& dir) {
    defaultsOverride() = dir;
}

QString configFallbackPath(const QString& name) {
    // Equal paths mean the files live beside the programs, so there is no separate copy to fall
    // back on.
    if (configFilePath(name) == appFilePath(name))
        return QString();
    return joined(defaultsDir(), name);
}

QString configReadPath(const QString& name) {
    const QString path = configFilePath(name);
    if (QFileInfo::exists(path))
        return path;
    const QString fallback = configFallbackPath(name);
    if (!fallback.isEmpty() && QFileInfo::exists(fallback))
        return fallback;
    return path;
}

QString manualPath() {
    const QString name = QStringLiteral("manual.html");
    const QString beside = joined(joined(applicationDir(), QStringLiteral("doc")), name);
    const QString shared =
        QDir::cleanPath(applicationDir() + QStringLiteral("/../../share/doc/korvel/") + name);
    // The folder beside the programs is tried first, so a build's manual wins over a package's.
    for (const QString& candidate : {beside, shared}) {
        if (QFileInfo::exists(candidate))
            return QDir::toNativeSeparators(candidate);
    }
    return beside;
}

} // namespace AppPaths
