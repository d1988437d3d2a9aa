/*
 * Runs controller-sim with the caller's options, plus --log and --state paths in a temporary
 * folder made on first need, and takes the first line the simulator prints as its device path.
 * stop asks it to end, kills it if it does not, and gathers its stderr. requests reads the
 * transcript back into the requests the simulator received.
 */
#include "simprocess.h"

#include <QDeadlineTimer>
#include <QFile>

#include <csignal>
#include <sys/prctl.h>

SimProcess::SimProcess(const QStringList& args, LogFile log, const QByteArray& state) {
    QStringList all = args;
    if (log == KeepLog) {
        m_logPath = scratchFile(QStringLiteral("sim.log"));
        all << QStringLiteral("--log") << m_logPath;
    }
    if (!state.isEmpty()) {
        m_statePath = scratchFile(QStringLiteral("state.json"));
        QFile f(m_statePath);
        if (f.open(QIODevice::WriteOnly))
            f.write(state);
        all << QStringLiteral("--state") << m_statePath;
    }
    // A test that crashes or is killed leaves no simulator behind.
    m_proc.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_proc.start(executable(), all);
    // One deadline covers both the start and the first line, so a slow start leaves less time for
    // the line.
    const QDeadlineTimer deadline(StartWaitMs);
    if (m_proc.waitForStarted(int(deadline.remainingTime()))) {
        while (!m_proc.canReadLine() && m_proc.waitForReadyRead(int(deadline.remainingTime()))) {
        }
    }
    if (m_proc.canReadLine())
        m_device = QString::fromLocal8Bit(m_proc.readLine()).trimmed();
    else
        stop(); // never came up: nothing to wait for later
}

SimProcess::~SimProcess() {
    stop();
}

QString SimProcess::stop() {
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.terminate();
        // SIGTERM comes first so the simulator can still write its totals to stderr; it is killed
        // only when it has not ended within StopWaitMs.
        if (!m_proc.waitForFinished(StopWaitMs)) {
            m_proc.kill();
            m_proc.waitForFinished(StopWaitMs);
        }
    }
    // The text is appended rather than replaced, so the destructor's second stop keeps what an
    // earlier stop already read.
    m_stderr += QString::fromLocal8Bit(m_proc.readAllStandardError());
    return m_stderr;
}

QStringList SimProcess::requests() const {
    QStringList out;
    QFile f(m_logPath);
    if (m_logPath.isEmpty() || !f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        // "yyyy-MM-dd HH:mm:ss.zzz " then the entry
        const QString entry = line.mid(24);
        // An entry "> x" gives the request x, and a bare ">" gives an empty request; every other
        // entry is skipped.
        if (entry.startsWith(QLatin1String("> ")))
            out << entry.mid(2);
        else if (entry == QLatin1String(">"))
            out << QString();
    }
    return out;
}

QString SimProcess::executable() {
    const QString dir = qEnvironmentVariable("KORVEL_APP_DIR");
    return (dir.isEmpty() ? QStringLiteral(KORVEL_BUILT_APP_DIR) : dir) +
           QStringLiteral("/controller-sim");
}

QString SimProcess::scratchFile(const QString& name) {
    if (!m_dir)
        m_dir = std::make_unique<QTemporaryDir>();
    return m_dir->filePath(name);
}
