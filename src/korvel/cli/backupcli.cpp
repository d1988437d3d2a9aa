/*
 * Runs the backup, restore and compare-backup commands on one or more serial ports at once. run
 * loads the parameter definitions, rejects ports that would share a backup folder name, and reads
 * the backup first for a restore or compare. It then makes one PortRun per port: each PortRun
 * tests that its port opens, builds a ControllerJob on the session's link and observes it. One
 * QEventLoop runs until every job has ended, and its finish callbacks quit the loop. The reports
 * are then merged into one exit status and printed as text or as JSON.
 */
#include "korvel/cli/backupcli.h"
#include "korvel/cli/options.h"

#include "baxwin/mdlfile.h"
#include "korvel/backup/backupfolder.h"
#include "korvel/backup/controllerjob.h"
#include "korvel/controller/trafficlog.h"
#include "korvel/shell/messages.h"
#include "shared/commandline.h"
#include "shared/portfailure.h"
#include "shared/serial/serialsession.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace BackupCli {

namespace {

using CliOptions::err;
using CliOptions::out;

// The folder a port's backup goes in when several ports are backed up at once: its name
// without /dev/, slashes made dashes ("ttyUSB0", "serial-by-id-usb-...", "COM3").
QString portFolderName(const QString& port) {
    // Example: "/dev/serial/by-id/usb-x" loses "/dev/" to give "serial/by-id/usb-x", and the
    // slashes become dashes: "serial-by-id-usb-x".
    QString name = port;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // Leading dashes and dots are stripped, so ".." becomes empty and then "port"; a bare "/dev/"
    // also ends as "port".
    while (name.startsWith(QLatin1Char('-')) || name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("port") : name;
}

QString statusName(JobReport::Status s) {
    switch (s) {
    case JobReport::Status::Done:
        return QStringLiteral("done");
    case JobReport::Status::Differs:
        return QStringLiteral("differs");
    case JobReport::Status::Failed:
        return QStringLiteral("failed");
    case JobReport::Status::Stopped:
        return QStringLiteral("stopped");
    // Running falls through to the text after the switch, as would any value not listed.
    case JobReport::Status::Running:
        break;
    }
    return QStringLiteral("running");
}

QString actionName(ChannelReport::Action a) {
    switch (a) {
    case ChannelReport::Action::Replace:
        return QStringLiteral("replace");
    case ChannelReport::Action::Clear:
        return QStringLiteral("clear");
    case ChannelReport::Action::LeaveEmpty:
        return QStringLiteral("leave-empty");
    case ChannelReport::Action::None:
        break;
    }
    return QStringLiteral("none");
}

// The fields depend on the job kind. A backup gives each channel "saved" and the report a
// "folder". Compare and restore give backup-side fields only for channels that were compared, and
// the first-difference details only where the channel is not equal.
QJsonObject reportJson(const JobReport& r, const QString& device) {
    QJsonArray channels;
    for (const ChannelReport& c : r.channels) {
        QJsonObject o{{QStringLiteral("channel"), c.channel},
                      {QStringLiteral("state"), c.state},
                      {QStringLiteral("steps"), c.steps}};
        if (r.kind == JobKind::Backup) {
            o.insert(QStringLiteral("saved"), c.saved);
        } else if (c.compared) {
            o.insert(QStringLiteral("backupState"), c.backupState);
            o.insert(QStringLiteral("backupSteps"), c.backupSteps);
            o.insert(QStringLiteral("equal"), c.equal);
            if (!c.equal) {
                o.insert(QStringLiteral("firstDifference"), c.firstDifference);
                o.insert(QStringLiteral("backupStep"), c.backupStep);
                o.insert(QStringLiteral("controllerStep"), c.controllerStep);
            }
            if (r.kind == JobKind::Restore) {
                o.insert(QStringLiteral("action"), actionName(c.action));
                o.insert(QStringLiteral("written"), c.written);
            }
        }
        channels.append(o);
    }
    QJsonArray differences;
    for (const ParameterDifference& d : r.parameterDifferences)
        differences.append(QJsonObject{{QStringLiteral("number"), d.parNo},
                                       {QStringLiteral("axis"), d.axis},
                                       {QStringLiteral("backup"), d.backup},
                                       {QStringLiteral("controller"), d.controller}});
    QJsonObject parameters{{QStringLiteral("count"), r.parameterCount}};
    if (r.kind != JobKind::Backup)
        parameters.insert(QStringLiteral("differences"), differences);
    if (r.kind == JobKind::Restore) {
        parameters.insert(QStringLiteral("written"), r.parametersWritten);
        parameters.insert(QStringLiteral("flashStored"), r.flashStored);
    }
    QJsonObject o{
        {QStringLiteral("port"), r.port},
        {QStringLiteral("device"), device},
        {QStringLiteral("status"), statusName(r.status)},
        {QStringLiteral("exitCode"), r.exitCode},
        {QStringLiteral("message"), r.message},
        {QStringLiteral("controller"), QJsonObject{{QStringLiteral("type"), r.controllerType},
                                                   {QStringLiteral("axes"), r.axisCount}}},
        {QStringLiteral("channels"), channels},
        {QStringLiteral("parameters"), parameters}};
    if (r.kind == JobKind::Backup)
        o.insert(QStringLiteral("folder"), r.folder);
    return o;
}

// One port's run: its session and link, the job on it, and its report when it ends.
class PortRun : public JobObserver {
public:
    // The "[port] " prefix is used only when several ports run, so a single port's lines are
    // printed bare.
    PortRun(const Request& request, const QString& port, bool prefixed)
        : m_request(request), m_port(port),
          m_prefix(prefixed ? QStringLiteral("[%1] ").arg(port) : QString()) {}

    // True when the port could be opened and the job is made; otherwise the failed report is.
    // finished is called when the job has ended.
    bool prepare(const JobOptions& base, std::function<void()> finished) {
        m_finished = std::move(finished);
        // An empty result means the port was selected. Settings and the device name are taken
        // before the check, so even a failed report carries the device.
        const QString problem = m_session.selectPort(m_port);
        m_session.port().setSettings(m_request.settings);
        m_session.port().setReceiveNotifications(true);
        m_device = m_session.device().deviceName();
        // Any command other than backup or restore is reported as Compare. The failed report gets
        // exit code Msg::NoReply, and the job is never made.
        if (!problem.isEmpty() || !m_session.port().open()) {
            m_report.port = m_port;
            m_report.kind = m_request.command == QLatin1String("backup")    ? JobKind::Backup
                            : m_request.command == QLatin1String("restore") ? JobKind::Restore
                                                                            : JobKind::Compare;
            m_report.status = JobReport::Status::Failed;
            m_report.exitCode = Msg::NoReply;
            // A selection problem is shown as it stands. An open failure is shown as three lines:
            // the reason, the NoReply message text and the device's last error.
            m_report.message = problem.isEmpty()
                                   ? PortFailure::reasonText(m_session.device().openFailure()) +
                                         QStringLiteral("\n") + messageRequest(Msg::NoReply).text +
                                         QStringLiteral("\n") + m_session.device().lastError()
                                   : problem;
            return false;
        }
        // The open only checks that the port can be opened. The port is closed again before the
        // job is made on the session's link.
        m_session.port().close();
        JobOptions options = base;
        options.port = m_port;
        options.device = m_device;
        m_job = std::make_unique<ControllerJob>(m_session.link(), options);
        m_job->setObserver(this);
        return true;
    }

    ControllerJob* job() { return m_job.get(); }
    const JobReport& report() const { return m_report; }
    const QString& device() const { return m_device; }

    void jobProgress(qint64, qint64) override {}
    void jobStep(const QString& text) override { err(m_prefix + text + QLatin1Char('\n')); }
    // The report is stored before the callback runs, because the callback may quit the loop and
    // run then reads every report.
    void jobFinished(const JobReport& report) override {
        m_report = report;
        m_finished();
    }
    RestoreAnswer confirmRestore(const JobReport&) override {
        // The command itself is the operator's answer.
        return {true, m_request.clearEmpty};
    }

    // Failed or stopped runs go to stderr with the "korvel-cli: " prefix, and all others go to
    // stdout. CRLF in the summary lines becomes LF.
    void print() const {
        const bool failed = m_report.status == JobReport::Status::Failed ||
                            m_report.status == JobReport::Status::Stopped;
        for (const QString& line : jobSummary(m_report)) {
            QString text = line;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            const QString shown = m_prefix + text + QLatin1Char('\n');
            if (failed)
                err(QStringLiteral("korvel-cli: ") + shown);
            else
                out(shown);
        }
    }

private:
    // Only a reference is kept, so the Request must outlive this run. In run it is the caller's
    // argument, which does.
    const Request& m_request;
    QString m_port;
    QString m_prefix;
    QString m_device;
    SerialSession m_session;
    std::unique_ptr<ControllerJob> m_job;
    JobReport m_report;
    std::function<void()> m_finished;
};

// With one port, its own exit code is returned as it is. With several, the first failed or stopped
// run in order decides, using its code, or 1 if that code is 0. Otherwise any Differs gives
// ExitDiffers (3), else 0. Example: done, differs, then failed with 6 gives 6.
int overallStatus(const std::vector<std::unique_ptr<PortRun>>& runs) {
    if (runs.size() == 1)
        return runs.front()->report().exitCode;
    bool differs = false;
    for (const auto& run : runs) {
        const JobReport& r = run->report();
        if (r.status == JobReport::Status::Failed || r.status == JobReport::Status::Stopped)
            return r.exitCode != 0 ? r.exitCode : 1;
        differs = differs || r.status == JobReport::Status::Differs;
    }
    return differs ? ControllerJob::ExitDiffers : 0;
}

} // namespace

bool isCommand(const QString& name) {
    return name == QLatin1String("backup") || name == QLatin1String("restore") ||
           name == QLatin1String("compare-backup");
}

int run(const Request& request) {
    ParDefs defs;
    const QString defsPath = MdlFile::definitionFilePath(request.langNo);
    // The definitions are loaded before any port is touched. Failure ends the run with ExitFile
    // (2).
    if (!MdlFile::loadParDefs(defsPath, defs)) {
        err(QStringLiteral("korvel-cli: cannot read the parameter definitions %1\n")
                .arg(QDir::toNativeSeparators(defsPath)));
        return ControllerJob::ExitFile;
    }

    // Duplicates are found by folder name, so "/dev/ttyUSB0" and "ttyUSB0" count as the same port.
    // The check runs for every command, not only for backup.
    QSet<QString> names;
    for (const QString& port : request.ports) {
        if (names.contains(portFolderName(port))) {
            err(QStringLiteral("korvel-cli: the port %1 is given twice\nTry 'korvel-cli "
                               "--help'.\n")
                    .arg(port));
            return CommandLine::ExitUsage;
        }
        names.insert(portFolderName(port));
    }

    // A restore or a compare reads the backup before anything goes on the line.
    BackupContent backup;
    const bool backingUp = request.command == QLatin1String("backup");
    if (!backingUp) {
        QString why;
        if (!BackupFolder::read(request.folder, &backup, &why)) {
            err(QStringLiteral("korvel-cli: %1\n").arg(why));
            return ControllerJob::ExitFile;
        }
    }
    // With a single port, the folder given is the backup target itself. With several, it becomes
    // the parent of one folder per port.
    const bool several = request.ports.size() > 1;
    QString parent;
    if (backingUp && several) {
        // Each port's backup is a folder of its own in the folder given.
        if (!QDir().mkpath(request.folder)) {
            err(QStringLiteral("korvel-cli: cannot create the folder %1\n").arg(request.folder));
            return ControllerJob::ExitFile;
        }
        parent = request.folder;
    }

    JobOptions base;
    base.settings = request.settings;
    base.wake = request.wake;
    base.replyMs = request.replyMs;
    base.clearEmpty = request.clearEmpty;
    // defs is a local, and runs is declared after it, so the jobs are destroyed before the
    // definitions they point to.
    base.defs = &defs;
    base.definitions = QFileInfo(defsPath).fileName();

    QEventLoop loop;
    std::vector<std::unique_ptr<PortRun>> runs;
    // A run without a job, because its port failed to open, counts as ended.
    const auto allEnded = [&runs] {
        return std::all_of(runs.begin(), runs.end(),
                           [](const auto& r) { return !r->job() || !r->job()->running(); });
    };
    for (const QString& port : request.ports) {
        runs.push_back(std::make_unique<PortRun>(request, port, several));
        PortRun& r = *runs.back();
        // The callback captures loop and allEnded by reference. It runs from jobFinished and quits
        // the loop only after the last job ends, whatever the order in which they finish.
        if (!r.prepare(base, [&] {
                if (allEnded())
                    loop.quit();
            }))
            continue;
        // Restore and compare share the one BackupContent read above. Each job is given it by
        // reference.
        if (!backingUp) {
            if (request.command == QLatin1String("restore"))
                r.job()->startRestore(backup);
            else
                r.job()->startCompare(backup);
        } else {
            const QString target =
                several ? QDir(parent).filePath(portFolderName(port)) : request.folder;
            r.job()->startBackup(target);
        }
    }
    // A job that refuses at once has ended already.
    if (!allEnded())
        loop.exec();

    // The status is computed before printing, because the JSON root carries it as "exitCode".
    const int status = overallStatus(runs);
    if (request.json) {
        QJsonArray ports;
        for (const auto& r : runs)
            ports.append(reportJson(r->report(), r->device()));
        const QJsonObject root{
            {QStringLiteral("operation"), request.command},
            {QStringLiteral("folder"), QFileInfo(request.folder).absoluteFilePath()},
            {QStringLiteral("exitCode"), status},
            {QStringLiteral("ports"), ports}};
        out(QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
        // In JSON mode the messages go to stderr after the document, so stdout holds only the
        // JSON.
        for (const auto& r : runs)
            if (!r->report().message.isEmpty())
                err(QStringLiteral("korvel-cli: ") +
                    (several ? QStringLiteral("[%1] ").arg(r->report().port) : QString()) +
                    r->report().message + QLatin1Char('\n'));
    } else {
        for (const auto& r : runs)
            r->print();
    }
    return status;
}

} // namespace BackupCli
