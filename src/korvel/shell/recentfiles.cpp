/*
 * Keeps the recent-programs list as UTF-8 lines in a store file, reading it afresh on every call
 * and rewriting the whole file on each change. entries reads the legacy file until the store
 * exists. add and remove edit that list and write only to the store, so the first change moves the
 * list over.
 */
#include "korvel/shell/recentfiles.h"

#include "shared/apppaths.h"
#include "shared/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString RecentFiles::defaultStorePath() {
    const QString dir = AppPaths::userConfigDir();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("recent.txt"));
}

QString RecentFiles::legacyStorePath() {
    // Korvel's application name made the folder; the name is written out, since tests and the
    // tools run under other names.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/Korvel/recent.txt");
}

RecentFiles::RecentFiles(QString storePath, QString legacyPath)
    : m_storePath(std::move(storePath)), m_legacyPath(std::move(legacyPath)) {}

QStringList RecentFiles::entries() const {
    QStringList out;
    // moved is also true without a store path, so the empty store path is opened and the list is
    // empty rather than the legacy one.
    const bool moved = m_storePath.isEmpty() || QFileInfo::exists(m_storePath);
    QFile f(moved || m_legacyPath.isEmpty() ? m_storePath : m_legacyPath);
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString path = QString::fromUtf8(raw).trimmed();
        // Blank lines, repeats and lines past the eighth are dropped; a file holding a, a, b gives
        // [a, b].
        if (!path.isEmpty() && !out.contains(path) && out.size() < MaxEntries)
            out << path;
    }
    return out;
}

void RecentFiles::add(const QString& path) {
    if (path.isEmpty())
        return;
    QStringList list = entries();
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > MaxEntries)
        list.removeLast();
    write(list);
}

void RecentFiles::remove(const QString& path) {
    QStringList list = entries();
    if (list.removeAll(path) > 0)
        write(list);
}

void RecentFiles::write(const QStringList& list) const {
    // A list that cannot be kept is only a convenience lost; nothing to report.
    if (m_storePath.isEmpty() || !QDir().mkpath(QFileInfo(m_storePath).absolutePath()))
        return;
    SaveFile::replace(m_storePath, list.join(QLatin1Char('\n')).toUtf8() + '\n');
}
