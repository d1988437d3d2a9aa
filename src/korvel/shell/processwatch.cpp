#include "korvel/shell/processwatch.h"

#include <QSocketNotifier>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QFile>
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// A descriptor that becomes readable when the process ends, whoever its parent is; -1 where
// the kernel has none (before Linux 5.3).
int openPidFd(qint64 pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

// An ended process stays visible to kill() until its parent has collected it.
bool isZombie(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The state follows the command name in parentheses, which may itself hold ')'.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text.at(close + 2) == 'Z';
}
#endif

} // namespace

ProcessWatch::ProcessWatch(qint64 pid, Notice notice, QObject* parent)
    : QObject(parent), m_pid(pid) {
    m_poll.setTimerType(Qt::PreciseTimer);
    m_poll.setInterval(PollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &ProcessWatch::check);
    if (m_pid <= 0) {
        m_ended = true;
        return;
    }
#ifndef Q_OS_LINUX
    Q_UNUSED(notice);
#endif
#ifdef Q_OS_WIN
    m_handle = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(m_pid));
    if (m_handle == nullptr) {
        // A process that cannot be opened cannot be waited for.
        m_ended = true;
        return;
    }
#endif
#ifdef Q_OS_LINUX
    if (notice == Notice::System)
        m_pidFd = openPidFd(m_pid);
    if (m_pidFd >= 0) {
        m_notifier =
            new QSocketNotifier(static_cast<qintptr>(m_pidFd), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ProcessWatch::finish);
    }
#endif
    // The process may have ended before the watch began; a descriptor opened on a process that
    // has already ended is readable at once all the same.
    if (m_notifier == nullptr) {
        if (!stillRunning()) {
            m_ended = true;
            return;
        }
        m_poll.start();
    }
}

ProcessWatch::~ProcessWatch() {
    delete m_notifier;
#ifndef Q_OS_WIN
    if (m_pidFd >= 0)
        ::close(m_pidFd);
#else
    if (m_handle != nullptr)
        ::CloseHandle(m_handle);
#endif
}

void ProcessWatch::check() {
    if (!stillRunning())
        finish();
}

void ProcessWatch::finish() {
    if (m_ended)
        return;
    m_ended = true;
    m_poll.stop();
    if (m_notifier != nullptr)
        m_notifier->setEnabled(false);
    Q_EMIT ended();
}

bool ProcessWatch::stillRunning() const {
#ifdef Q_OS_WIN
    DWORD code = 0;
    // 259 (STILL_ACTIVE) is how the system reports a process that has not ended yet.
    return ::GetExitCodeProcess(m_handle, &code) && code == STILL_ACTIVE;
#else
    if (::kill(static_cast<pid_t>(m_pid), 0) != 0 && errno != EPERM)
        return false;
#ifdef Q_OS_LINUX
    if (isZombie(m_pid))
        return false;
#endif
    return true;
#endif
}
