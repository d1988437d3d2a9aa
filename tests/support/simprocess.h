#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The built controller-sim on a pseudo-terminal, for one test or benchmark: link `sim_process`
// and pass the simulator's own options. The device path is known once the constructor returns.
// stop() and the destructor end it with SIGTERM, and with SIGKILL when that has not ended it in
// time, so a simulator that hangs cannot hang the run; it also dies with the process that
// started it.
class SimProcess {
public:
    // Whether the simulator keeps its transcript (--log) in a scratch folder of its own.
    enum LogFile { NoLog, KeepLog };

    static constexpr int StartWaitMs = 5000;
    static constexpr int StopWaitMs = 5000;

    // state: the state file to start from (--state, written into the scratch folder; see
    // --help), or empty for none.
    explicit SimProcess(const QStringList& args = {}, LogFile log = NoLog,
                        const QByteArray& state = QByteArray());
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Empty when the simulator did not come up within StartWaitMs.
    QString device() const { return m_device; }
    // Empty without KeepLog.
    QString logPath() const { return m_logPath; }
    // Empty without a state to start from.
    QString statePath() const { return m_statePath; }
    // The requests the simulator received, in order, as its transcript shows them (KeepLog).
    QStringList requests() const;

    // Ends the simulator; everything it wrote to stderr (its totals among them).
    QString stop();
    QProcess& process() { return m_proc; }

    // controller-sim of the build: KORVEL_APP_DIR/controller-sim, or the build's application
    // directory when that is not set.
    static QString executable();

private:
    QString scratchFile(const QString& name);

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_proc;
    QString m_device;
    QString m_logPath;
    QString m_statePath;
    QString m_stderr;
};
