#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;

// Watches another process by its process number and says once when it has ended. The process
// need not be a child of this one: a program started detached outlives its starter, and the
// starter only waits for it.
class ProcessWatch : public QObject {
    Q_OBJECT
public:
    // Without a readiness notice from the system, the process is looked at this often.
    static constexpr int PollIntervalMs = 50;

    // How the end is noticed: by the system's notice where it gives one (a process descriptor on
    // Linux), else by looking; tests choose the looking to try it where the notice exists.
    enum class Notice { System, Polling };

    explicit ProcessWatch(qint64 pid, Notice notice = Notice::System, QObject* parent = nullptr);
    ~ProcessWatch() override;
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    qint64 pid() const { return m_pid; }
    bool hasEnded() const { return m_ended; }

Q_SIGNALS:
    void ended();

private:
    void check();
    void finish();
    bool stillRunning() const;

    qint64 m_pid;
    bool m_ended = false;
    QTimer m_poll;
    QSocketNotifier* m_notifier = nullptr;
    int m_pidFd = -1;
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#endif
};
