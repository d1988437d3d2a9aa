#pragma once

#include <QString>
#include <QStringList>

// The programs last opened or saved, newest first, kept in a small file in the user's
// configuration folder (never in the application directory): one full path per line.
class RecentFiles {
public:
    static constexpr int MaxEntries = 8;

    // The store: recent.txt in the folder that holds the user's com.cfg and typ.cfg
    // (~/.config/korvel).
    static QString defaultStorePath();
    // Where earlier versions kept it, a folder of its own (~/.config/Korvel). Read while the
    // store does not exist yet, so the list survives the move; it is never written.
    static QString legacyStorePath();

    explicit RecentFiles(QString storePath = defaultStorePath(),
                         QString legacyPath = legacyStorePath());

    // Read afresh from the store, so that two windows of a run and a restart agree.
    QStringList entries() const;
    // Puts the path first (once), keeps the newest eight and writes the store.
    void add(const QString& path);
    void remove(const QString& path);
    QString storePath() const { return m_storePath; }

private:
    void write(const QStringList& entries) const;

    QString m_storePath;
    QString m_legacyPath;
};
