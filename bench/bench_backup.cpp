// A whole-controller backup of a three-axis controller-sim holding fifteen full programs and
// every used parameter, paced at 38400 bit/s: its time against the simulator's wire-time bound
// of all its exchanges. Then a restore of that backup onto one fresh simulator, and onto eight
// at once in one process, one link each: the time of the eight against the time of one.
#include "baxwin/mdlfile.h"
#include "fullprogram.h"
#include "korvel/backup/controllerjob.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/runconfig.h"
#include "reportingsim.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/serial/serialsession.h"
#include "simprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Pass limit for the backup: its measured seconds divided by the simulator's wire-time bound must
// be above 0 and at most 1.10. For example, a 20 s bound allows up to 22 s.
constexpr double BackupTarget = 1.10;
// Pass limit for the eight simultaneous restores, as a multiple of the single restore's time. For
// example, if one restore takes 40 s, the eight must end within 50 s.
constexpr double RestoreTarget = 1.25;
constexpr int Controllers = 8;

// One link with a job on it; counts the jobs still running.
struct Run : JobObserver {
    // Each Run has its own session, so every job gets a separate link. The session is declared
    // before the job, so it is destroyed after the job that uses its link.
    SerialSession session;
    std::unique_ptr<ControllerJob> job;
    // Points to the counter on runAll's stack that all Runs share. runAll sets it, together with
    // loop, before any job starts.
    int* running = nullptr;
    QEventLoop* loop = nullptr;
    // Filled only by jobFinished. allDone and main read it after the loop returns.
    JobReport report;

    Run(const QString& device, const JobOptions& options) {
        session.selectPort(device);
        // The 38400 here matches the simulator's --baud 38400, so the wire-time bound and the link
        // use the same pace.
        session.port().setSettings(QStringLiteral("38400,N,8,1"));
        session.port().setReceiveNotifications(true);
        job = std::make_unique<ControllerJob>(session.link(), options);
        // The observer is set before any start call, so this Run receives the job's jobFinished.
        job->setObserver(this);
    }
    void jobProgress(qint64, qint64) override {}
    void jobStep(const QString&) override {}
    // Whichever job finishes last brings the counter to zero and ends runAll's loop. An earlier
    // finisher only decrements it.
    void jobFinished(const JobReport& r) override {
        report = r;
        if (--*running == 0)
            loop->quit();
    }
};

// Runs the jobs started by start() until all have finished; seconds.
double runAll(std::vector<std::unique_ptr<Run>>& runs, const std::function<void(Run&)>& start) {
    QEventLoop loop;
    // The counter starts at the number of runs. Each jobFinished takes one away.
    int running = int(runs.size());
    QElapsedTimer clock;
    // The clock starts before the first job is started, so the figure covers every start through
    // the last finish.
    clock.start();
    for (auto& r : runs) {
        r->running = &running;
        r->loop = &loop;
        start(*r);
    }
    loop.exec();
    return clock.nsecsElapsed() / 1e9;
}

// Checks every report rather than stopping at the first failure, so each failed job's message is
// printed.
bool allDone(const std::vector<std::unique_ptr<Run>>& runs) {
    bool ok = true;
    for (const auto& r : runs) {
        if (r->report.status != JobReport::Status::Done) {
            std::printf("  a job ended: %s\n", qPrintable(r->report.message));
            ok = false;
        }
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    useThreeAxisController();
    ParDefs defs;
    // The parameter definitions from file 1 reach the jobs through options.defs.
    if (!MdlFile::loadParDefs(MdlFile::definitionFilePath(1), defs)) {
        std::printf("no parameter definitions\n");
        return 1;
    }

    // Fifteen channels of 200 steps each.
    ProgramDoc doc(RunConfig::maxSteps());
    // Builds the simulator's starting state: the same step list copied into channels "01" to "15",
    // each with state "L". The arg width 2 with '0' fill turns channel 7 into "07".
    doc.setAxis(3);
    fillFullProgram(doc);
    QJsonArray steps;
    for (int s = 1; s <= doc.getStep(); ++s)
        steps.append(doc.getSendStep(s));
    QJsonObject channels;
    for (int ch = 1; ch <= 15; ++ch)
        channels.insert(QStringLiteral("%1").arg(ch, 2, 10, QLatin1Char('0')),
                        QJsonObject{{QStringLiteral("state"), QStringLiteral("L")},
                                    {QStringLiteral("steps"), steps}});
    const QByteArray state = QJsonDocument(QJsonObject{{QStringLiteral("axes"), 3},
                                                       {QStringLiteral("channels"), channels}})
                                 .toJson();

    // "backup" alone skips the restores (they take minutes at this speed).
    const bool restores = QCoreApplication::arguments().value(1) != QLatin1String("backup");
    // Holds the backup folder and every simulator's report file, and removes them at exit.
    QTemporaryDir dir;
    const QStringList paced{QStringLiteral("--axes"), QStringLiteral("3"), QStringLiteral("--baud"),
                            QStringLiteral("38400")};
    JobOptions options;
    options.settings = QStringLiteral("38400,N,8,1");
    options.defs = &defs;
    bool ok = true;

    // The backup.
    const QString folder = dir.filePath(QStringLiteral("backup"));
    {
        // Only this simulator is seeded with the fifteen-channel state. The restore simulators
        // below start without one.
        ReportingSim sim(paced, dir.filePath(QStringLiteral("backup.json")), state);
        std::vector<std::unique_ptr<Run>> runs;
        runs.push_back(std::make_unique<Run>(sim.process.device(), options));
        const double seconds = runAll(runs, [&](Run& r) { r.job->startBackup(folder); });
        // Called after runAll, so the bound covers every exchange of the finished job.
        const double wire = sim.finish();
        // allDone runs first so that its messages are printed even when ok is already false.
        ok = allDone(runs) && ok;
        const JobReport& r = runs.front()->report;
        // A zero bound gives ratio 0, which fails the ratio > 0 check.
        const double ratio = wire > 0 ? seconds / wire : 0;
        std::printf("backup of 15 channels x 200 steps x 3 axes and %d parameters at 38400 "
                    "bit/s: %.3f s, wire-time bound %.3f s, ratio %.3f (target %.2f) %s\n",
                    r.parameterCount, seconds, wire, ratio, BackupTarget,
                    ratio > 0 && ratio <= BackupTarget ? "ok" : "MISSED");
        // The backup must hold 15 × 200 = 3000 steps.
        ok = ok && r.totalSteps() == 15 * 200 && ratio > 0 && ratio <= BackupTarget;
    }

    if (!restores)
        return ok ? 0 : 1;
    BackupContent backup;
    QString why;
    // The restores use the folder that the backup above wrote, so they depend on that backup.
    if (!BackupFolder::read(folder, &backup, &why)) {
        std::printf("the backup cannot be read: %s\n", qPrintable(why));
        return 1;
    }

    // The restore onto one, then onto eight at once.
    double one = 0;
    // The single restore must run first: its time in one is the divisor for the eight.
    for (const int count : {1, Controllers}) {
        std::vector<std::unique_ptr<ReportingSim>> sims;
        std::vector<std::unique_ptr<Run>> runs;
        for (int i = 0; i < count; ++i) {
            // Each simulator writes its own report file, such as restore-8-3.json.
            sims.push_back(std::make_unique<ReportingSim>(
                paced, dir.filePath(QStringLiteral("restore-%1-%2.json").arg(count).arg(i))));
            runs.push_back(std::make_unique<Run>(sims.back()->process.device(), options));
        }
        // All eight jobs start inside one runAll and share one event loop and one clock.
        const double seconds = runAll(runs, [&](Run& r) { r.job->startRestore(backup); });
        double wire = 0;
        // The links run side by side, so the bound is the longest single bound, not the sum.
        for (auto& s : sims)
            wire = qMax(wire, s->finish());
        ok = allDone(runs) && ok;
        if (count == 1) {
            one = seconds;
            std::printf("restore onto 1 controller: %.3f s, wire-time bound %.3f s, ratio %.3f\n",
                        seconds, wire, wire > 0 ? seconds / wire : 0.0);
            continue;
        }
        const double ratio = one > 0 ? seconds / one : 0;
        std::printf("restore onto %d controllers at once: %.3f s, %.3f x the time of one "
                    "(target %.2f) %s\n",
                    count, seconds, ratio, RestoreTarget,
                    ratio > 0 && ratio <= RestoreTarget ? "ok" : "MISSED");
        ok = ok && ratio > 0 && ratio <= RestoreTarget;
    }
    return ok ? 0 : 1;
}
