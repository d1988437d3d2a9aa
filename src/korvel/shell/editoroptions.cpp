/*
 * Keeps one editor option, whether jump targets are kept, as a "keep-jump-targets=" line in a text
 * file. By default the file is editor.txt in the folder of the recent-files store. Reading scans
 * the file's lines, and writing replaces the file with that single line.
 */
#include "korvel/shell/editoroptions.h"

#include "korvel/shell/recentfiles.h"
#include "shared/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QByteArray kKeepJumpTargets = "keep-jump-targets=";
}

EditorOptions::EditorOptions(QString storePath) : m_storePath(std::move(storePath)) {
    // With no recent-files path the store path stays empty: reads give false and writes do
    // nothing.
    if (m_storePath.isEmpty()) {
        const QString recent = RecentFiles::defaultStorePath();
        if (!recent.isEmpty())
            m_storePath = QFileInfo(recent).dir().filePath(QStringLiteral("editor.txt"));
    }
}

bool EditorOptions::keepJumpTargets() const {
    QFile f(m_storePath);
    if (m_storePath.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    // The first line that starts with the key decides. "keep-jump-targets=1" gives true; any other
    // value, a missing line or a missing file give false.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.trimmed().startsWith(kKeepJumpTargets))
            return line.trimmed().mid(kKeepJumpTargets.size()) == "1";
    }
    return false;
}

void EditorOptions::setKeepJumpTargets(bool keep) {
    // A choice that cannot be kept is only a convenience lost; nothing to report.
    if (m_storePath.isEmpty() || !QDir().mkpath(QFileInfo(m_storePath).absolutePath()))
        return;
    // Writes "keep-jump-targets=1" or "=0" and a newline as the whole file, after making its
    // folder.
    SaveFile::replace(m_storePath, kKeepJumpTargets + (keep ? "1" : "0") + '\n');
}
