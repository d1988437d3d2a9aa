// The peak memory of opening a 50 MB program file and a 50 MB parameter file: in Korvel's and
// Baxwin's windows (this program again, as a child that opens the file in the real window) and
// in the command-line tools (korvel-cli check, baxwin-cli write, which reads its file before it
// goes to the port). Each runs in a process of its own, whose peak resident size the kernel
// reports when it ends. Prints each figure against its target.
#include "baxwin/mdlfile.h"
#include "baxwin/ui/frmbaxwin.h"
#include "korvel/model/FrmProg.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/MDIFormMain.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qint64 FileBytes = 50LL * 1024 * 1024;
constexpr double WindowTargetMb = 64;
constexpr double ToolTargetMb = 40;

QString appDir() {
    return QStringLiteral(KORVEL_BENCH_APP_DIR);
}

// A three-axis program whose steps go on far beyond the 200 the controller holds.
void writeProgram(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("AXIS=3\r\n");
    QByteArray block;
    while (block.size() < 1024 * 1024)
        block += "AGO:1000,D:10:600000:100,#:corner of the part\r\n";
    for (qint64 written = 0; written < FileBytes; written += block.size())
        f.write(block);
}

// A parameter file whose 99 lines repeat until the file is 50 MB; every line is read.
void writeParameters(const QString& path, const QString& definitions) {
    ParDefs defs;
    MdlFile::loadParDefs(definitions, defs);
    QByteArray lines;
    for (int n = 1; n <= MaxParNo; ++n) {
        const QByteArray v = defs[n].defaultValue.toUtf8();
        lines += QByteArray::number(n) + ',' + v + ',' + v + ',' + v + "\r\n";
    }
    QByteArray block;
    while (block.size() < 1024 * 1024)
        block += lines;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    for (qint64 written = 0; written < FileBytes; written += block.size())
        f.write(block);
}

// The child: the real window opens the file, and the event loop runs until it is shown.
int openInWindow(int argc, char** argv, const QString& which, const QString& file) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppPaths::setApplicationDirOverride(appDir());
    langFile().setINIFile(appDir() + QStringLiteral("/LANG1.DAT"));
    QElapsedTimer t;
    t.start();
    bool opened = false;
    if (which == QLatin1String("korvel")) {
        RunConfig::setLanguageNo(1);
        RunConfig::setControllerType(3);
        MDIFormMain w;
        w.ShowMainDialog();
        class Maker : public ProgramWindowMaker {
        public:
            explicit Maker(MDIFormMain& main) : m_main(main) {}
            ProgramDoc* makeNewForm(int axes) override { return &m_main.makeNewForm(axes)->doc(); }
            void discardForm(ProgramDoc*) override {}

        private:
            MDIFormMain& m_main;
        } maker(w);
        opened = openProgramFile(file, maker);
        QCoreApplication::processEvents();
        std::fprintf(stderr, "  %s: %d steps in %lld ms\n", qPrintable(which),
                     opened ? w.programWindows().front()->getStep() : 0, t.elapsed());
    } else {
        QDir::setCurrent(QFileInfo(file).absolutePath());
        frmBaxwin w(1);
        w.show();
        w.setButtonsEnabled(true);
        opened = w.ShowDialog(ParamSource::File);
        QCoreApplication::processEvents();
        std::fprintf(stderr, "  %s: value 8/1 %s in %lld ms\n", qPrintable(which),
                     qPrintable(w.values().at(8, 1)), t.elapsed());
    }
    return opened ? 0 : 1;
}

// Runs a program to its end and gives its peak resident size in MB (-1 when it could not run).
double peakMb(const QString& program, const QStringList& args, const QString& workDir) {
    std::fflush(nullptr); // the child must not print what this one has buffered
    const pid_t pid = fork();
    if (pid == 0) {
        if (!workDir.isEmpty() && chdir(QFile::encodeName(workDir).constData()) != 0)
            _exit(127);
        // The figures are this program's output; the children's own goes nowhere.
        if (FILE* null = std::freopen("/dev/null", "w", stdout); null == nullptr)
            _exit(127);
        if (FILE* null = std::freopen("/dev/null", "w", stderr); null == nullptr)
            _exit(127);
        QList<QByteArray> bytes;
        bytes << QFile::encodeName(program);
        for (const QString& a : args)
            bytes << a.toLocal8Bit();
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 127)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void report(const char* what, double mb, double target) {
    std::printf("%-48s peak %7.1f MB  target < %.0f MB  %s\n", what, mb, target,
                mb >= 0 && mb < target ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return openInWindow(argc, argv, QString::fromLocal8Bit(argv[2]),
                            QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("big-program.txt"));
    const QString definitions = appDir() + QStringLiteral("/par1.ini");
    ParDefs defs;
    MdlFile::loadParDefs(definitions, defs);
    const QString parameters = dir.filePath(defs.parFileName);
    writeProgram(program);
    writeParameters(parameters, definitions);
    std::printf("files: program %lld MB, parameters %lld MB\n", QFileInfo(program).size() >> 20,
                QFileInfo(parameters).size() >> 20);
    const QString self = QCoreApplication::applicationFilePath();
    report("Korvel window opens the program file",
           peakMb(self, {QStringLiteral("--child"), QStringLiteral("korvel"), program}, {}),
           WindowTargetMb);
    report("Baxwin window loads the parameter file",
           peakMb(self, {QStringLiteral("--child"), QStringLiteral("baxwin"), parameters}, {}),
           WindowTargetMb);
    report("korvel-cli check of the program file",
           peakMb(appDir() + QStringLiteral("/korvel-cli"),
                  {QStringLiteral("check"), QStringLiteral("--type"), QStringLiteral("3"),
                   QStringLiteral("--lang"), QStringLiteral("1"), program},
                  {}),
           ToolTargetMb);
    report("baxwin-cli write reads the parameter file",
           peakMb(appDir() + QStringLiteral("/baxwin-cli"),
                  {QStringLiteral("write"), parameters, QStringLiteral("--port"),
                   dir.filePath(QStringLiteral("no-such-device")), QStringLiteral("--lang"),
                   QStringLiteral("1"), QStringLiteral("--timeout"), QStringLiteral("1")},
                  dir.path()),
           ToolTargetMb);
    return 0;
}
