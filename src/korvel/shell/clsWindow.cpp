/*
 * Resolves a command line's program name to an executable, starts it detached and runs a nested
 * event loop until a process watch reports its end or stopWaiting quits the loop. findProgram
 * tries the name as given, then, on systems other than Windows, the name without ".exe" and its
 * lowercase form. Names without a directory are looked for in the application directory before the
 * system search path. m_loop points at the loop only while the wait runs.
 */
#include "korvel/shell/clsWindow.h"

#include "korvel/shell/processwatch.h"

#include "shared/apppaths.h"
#include "shared/numbers.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace {

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

QString clsWindow::findProgram(const QString& name) {
    if (name.isEmpty())
        return QString();
    QStringList candidates{name};
#ifndef Q_OS_WIN
    // For example, "Baxwin.exe" gives the candidates "Baxwin.exe", "Baxwin" and "baxwin", tried in
    // that order.
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        const QString bare = name.left(name.size() - 4);
        candidates << bare << bare.toLower();
    }
#endif
    const bool hasDirectory = name.contains(QLatin1Char('/')) || name.contains(QDir::separator());
    for (const QString& candidate : candidates) {
        const QString path = hasDirectory ? candidate : AppPaths::appFilePath(candidate);
        if (isExecutableFile(path))
            return path;
    }
    // A name with a directory is checked only at the path as written, never on the search path.
    if (hasDirectory)
        return QString();
    for (const QString& candidate : candidates) {
        const QString path = QStandardPaths::findExecutable(candidate);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

void clsWindow::AppWait(const QString& strApp) {
    QStringList parts = QProcess::splitCommand(strApp);
    if (parts.isEmpty())
        return;
    const QString program = findProgram(parts.takeFirst());
    if (program.isEmpty())
        return;

    qint64 pid = 0;
    if (!QProcess::startDetached(program, parts, QString(), &pid))
        return;
    ProcessWatch watch(pid);
    if (watch.hasEnded())
        return;
    QEventLoop loop;
    QObject::connect(&watch, &ProcessWatch::ended, &loop, &QEventLoop::quit);
    // Nothing of this object is touched after the wait: the loop's end clears the pointer.
    m_loop = &loop;
    loop.exec();
}

void clsWindow::stopWaiting() {
    // When no wait is in progress the pointer is null and nothing happens.
    if (m_loop)
        m_loop->quit();
}

QString baxwinCommandLine(const QString& korvelArgument) {
    return QStringLiteral("Baxwin.exe ") + Numbers::plainForm(korvelArgument);
}
