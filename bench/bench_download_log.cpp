// Twenty downloads of a full 200-step three-axis program in one open download dialog, through
// Korvel's main window and controller-sim at 38400 bit/s: the wall and CPU time of each, from
// the click on Download to the completion message, the log's lines and the resident memory.
// Every download must cost what the first did, however long the dialog's log has grown. A
// second series keeps a small log limit, so that dropping the oldest lines is measured too.
#include "fullprogram.h"
#include "korvel/controller/dlgDown.h"
#include "korvel/model/FrmProg.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/MDIFormMain.h"
#include "korvel/shell/dlgInit.h"
#include "korvel/shell/messages.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/messagebox.h"
#include "shared/portmap.h"
#include "simprocess.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double residentMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The message boxes: the completion message ends a download's clock.
class Messages : public MessagePresenter {
public:
    MsgResult present(const MessageRequest& request) override {
        endWall = clock.nsecsElapsed();
        endCpu = cpuSeconds();
        texts << request.text;
        return request.defaultButton;
    }
    QElapsedTimer clock;
    qint64 endWall = 0;
    double endCpu = 0;
    QStringList texts;
};

// Lets events run in slices until the condition holds or the time is up; never spins.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QEventLoop slice;
        QTimer::singleShot(20, &slice, &QEventLoop::quit);
        slice.exec();
    }
    return true;
}

bool idle(const dlgDown* d) {
    return d->cmdTx()->isEnabled() && d->cmdClose()->isEnabled() && !d->cmdStop()->isEnabled();
}

struct Figures {
    double wall;
    double cpu;
    qsizetype lines;
    qint64 dropped;
    double rss;
};

// Opens the download dialog and runs `count` downloads in it; empty on a failure.
std::vector<Figures> runSeries(MDIFormMain& main, Messages& messages, int count, int limit) {
    std::vector<Figures> out;
    bool ran = false;
    bool failed = false;
    QTimer script;
    script.setInterval(10);
    QObject::connect(&script, &QTimer::timeout, [&] {
        auto* d = qobject_cast<dlgDown*>(QApplication::activeModalWidget());
        if (d == nullptr || !d->isVisible())
            return;
        script.stop();
        ran = true;
        if (limit > 0)
            d->setLogLimit(limit);
        // Every download after the first goes over the program of the one before.
        d->chkNoAsk()->setChecked(true);
        // The dialog asks for channel 1's state as it opens.
        failed = !waitUntil([&] { return !d->lblStatus()->text().isEmpty() && idle(d); }, 30000);
        const QString done = messageRequest(Msg::DownloadDone).text;
        for (int i = 0; i < count && !failed; ++i) {
            messages.texts.clear();
            const qint64 startWall = messages.clock.nsecsElapsed();
            const double startCpu = cpuSeconds();
            d->cmdTx()->click();
            failed = !waitUntil([&] { return !messages.texts.isEmpty() && idle(d); }, 120000) ||
                     messages.texts != QStringList{done};
            if (failed) {
                std::printf("download %d failed: %s\n", i + 1,
                            qPrintable(messages.texts.join(QStringLiteral(" | "))));
                break;
            }
            out.push_back({double(messages.endWall - startWall) / 1e9, messages.endCpu - startCpu,
                           d->logLines().size(), d->droppedLogLines(), residentMb()});
        }
        d->cmdClose()->click();
    });
    script.start();
    main.menuEntry(QStringLiteral("mnuComTx"))->trigger();
    if (!ran || failed)
        return {};
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char* title, const std::vector<Figures>& f) {
    std::printf("%s\n", title);
    std::printf("  download   wall s    CPU s   log lines   dropped   RSS MB\n");
    for (size_t i = 0; i < f.size(); ++i)
        std::printf("  %8zu  %7.3f  %7.3f  %10lld  %8lld  %7.1f\n", i + 1, f[i].wall, f[i].cpu,
                    static_cast<long long>(f[i].lines), static_cast<long long>(f[i].dropped),
                    f[i].rss);
    const Figures& first = f.front();
    const Figures& last = f.back();
    const double wallRatio = last.wall / first.wall;
    const double cpuRatio = last.cpu / first.cpu;
    std::printf("  download %zu against the first: wall %.3f, CPU %.3f (target <= 1.10)  %s\n",
                f.size(), wallRatio, cpuRatio,
                wallRatio <= 1.10 && cpuRatio <= 1.10 ? "ok" : "MISSED");
    // A loaded machine shows in single downloads: the medians of the first and the last three.
    if (f.size() >= 6) {
        std::vector<double> w0, c0, w1, c1;
        for (size_t i = 0; i < 3; ++i) {
            w0.push_back(f[i].wall);
            c0.push_back(f[i].cpu);
            w1.push_back(f[f.size() - 1 - i].wall);
            c1.push_back(f[f.size() - 1 - i].cpu);
        }
        std::printf("  medians of the last three against the first three: wall %.3f, CPU %.3f\n",
                    median(w1) / median(w0), median(c1) / median(c0));
    }
    std::printf("  resident memory from the first to the last download: %+.1f MB\n",
                last.rss - first.rss);
}

} // namespace

// Arguments: the number of downloads of the first series (default 20).
int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int given = QCoreApplication::arguments().value(1).toInt();
    const int count = given > 1 ? given : 20;
    const QString built = QStringLiteral(KORVEL_BENCH_APP_DIR);

    // A scratch application directory, so that com.cfg and ports.cfg of the build stay as they
    // are: COM1 at 38400 bit/s is the simulator.
    QTemporaryDir dir;
    for (const char* name : {"LANG0.DAT", "LANG1.DAT"})
        QFile::copy(built + QLatin1Char('/') + QLatin1String(name),
                    dir.filePath(QLatin1String(name)));
    AppPaths::setApplicationDirOverride(dir.path());
    qunsetenv(PortMap::OverrideVariable);
    SimProcess sim({QStringLiteral("--axes"), QStringLiteral("3"), QStringLiteral("--baud"),
                    QStringLiteral("38400")});
    const QByteArray device = sim.device().toLocal8Bit();
    if (device.isEmpty()) {
        std::printf("controller-sim did not start\n");
        return 1;
    }
    {
        QFile ports(dir.filePath(QStringLiteral("ports.cfg")));
        QFile com(dir.filePath(QStringLiteral("com.cfg")));
        if (!ports.open(QIODevice::WriteOnly) || !com.open(QIODevice::WriteOnly))
            return 1;
        ports.write("COM1=" + device + "\n");
        com.write("14121\r\n");
    }
    langFile().setINIFile(dir.filePath(QStringLiteral("LANG1.DAT")));
    RunConfig::setLanguageNo(1);
    RunConfig::setControllerType(3);

    Messages messages;
    messages.clock.start();
    setMessagePresenter(&messages);
    dlgInit::setDisplayTime(5);
    int status = 0;
    {
        MDIFormMain main;
        main.ShowMainDialog();
        FrmProg* form = main.makeNewForm(3);
        fillFullProgram(form->doc());
        main.setMenuEnabled();
        QApplication::processEvents();

        std::printf("Downloads of 200 steps x 3 axes at 38400 bit/s in one open download dialog "
                    "(offscreen, controller-sim paced)\n");
        const std::vector<Figures> series = runSeries(main, messages, count, 0);
        if (series.size() != size_t(count)) {
            status = 1;
        } else {
            report("Series 1: the default log limit", series);
            const std::vector<Figures> bounded = runSeries(main, messages, 8, 1500);
            if (bounded.size() != 8) {
                status = 1;
            } else {
                report("Series 2: a log limit of 1500 lines, reached in the third download",
                       bounded);
                // The machine's load changes over a minute; a fresh dialog's first download,
                // right after the twentieth, tells the log's share from the machine's.
                const Figures& last = series.back();
                const Figures& fresh = bounded.front();
                std::printf("Download %d of series 1 against the first of a fresh dialog right "
                            "after it: wall %.3f, CPU %.3f\n",
                            count, last.wall / fresh.wall, last.cpu / fresh.cpu);
            }
        }
        form->setDirty(false);
    }
    setMessagePresenter(nullptr);
    sim.stop();
    return status;
}
