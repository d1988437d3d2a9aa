/*
 * Entry point of korvel-cli. It checks, lists or prints a motion program file, or hands the
 * controller commands to ControllerCli. main builds a QGuiApplication only for pdf, answers
 * --version, and passes any controller command on with the full help text. Otherwise
 * parseArguments fills Options. main then stores the language and controller type in RunConfig and
 * builds the command table and parameter limits. loadProgramFile reads the file into a ProgramDoc
 * that its callback creates, and the command picks the output: step count and jump findings, a
 * PDF, or one sent line per step. Argument, file and output errors exit with ExitUsage; a load
 * failure exits with its message code.
 */
#include "korvel/cli/controllercli.h"
#include "korvel/cli/options.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/jumpcheck.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "korvel/print/programprint.h"
#include "korvel/shell/messages.h"
#include "shared/apppaths.h"
#include "shared/commandline.h"
#include "shared/inifile.h"
#include "shared/numbers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

// The exit status for every argument, missing-file, unreadable-file and PDF-writing error in this
// file.
constexpr int ExitUsage = CommandLine::ExitUsage;

// The first part of the help. helpText puts the controller commands' list, then the help entry,
// right after it, so the text ends inside the command list.
const char* const kUsage =
    "Usage: korvel-cli COMMAND [OPTIONS] [FILE]\n"
    "       korvel-cli pdf [OPTIONS] FILE OUTPUT.pdf\n"
    "\n"
    "Checks motion program files, shows what a download sends, prints them, and talks to the\n"
    "controller on a serial port, on the same logic as Korvel: a file is read exactly as\n"
    "Korvel's File Open reads it, and the requests are those of Korvel's dialogs.\n"
    "\n"
    "Commands:\n"
    "  check             Read FILE as a program of the given controller type and print the\n"
    "                    number of steps read, then one line for every Jump, Conditional\n"
    "                    jump or Loop whose target lies after the last step in use (the\n"
    "                    warning Korvel gives before a download). Such lines do not change\n"
    "                    the exit status.\n"
    "  steps             Read FILE the same way and print the text sent to the controller\n"
    "                    for every step, one line per step.\n"
    "  pdf               Read FILE the same way and write it to OUTPUT.pdf as Korvel's\n"
    "                    File > Export PDF does. Needs no display.\n";

// Printed after the whole command list, before the controller commands' own options.
const char* const kFileOptions =
    "\n"
    "Options of check, steps and pdf (after the command, in any order):\n"
    "  --type N          Controller type 1, 2 or 3 (number of axes; 100 steps for type 1,\n"
    "                    200 otherwise). Required, except for pdf, which takes the file's own.\n"
    "  --lang L          Language of the messages, read like Korvel's argument: 1 selects\n"
    "                    English, anything else Japanese. Without it the locale decides:\n"
    "                    Japanese when it names Japanese, English otherwise.\n"
    "  -h, --help        Show this text.\n"
    "  --version         Show the version.\n"
    "\n"
    "Exit status of check and steps:\n"
    "   0  the file was read\n"
    "  18  a step line is not valid (message 18; the line and piece are printed)\n"
    "  20  the header is not valid or its axis count differs from the controller type\n"
    "      (message 20)\n"
    "   2  wrong arguments, the file is missing or cannot be read, or OUTPUT.pdf cannot be\n"
    "      written\n";

// Unlike CliOptions::out this does not flush; stdout is flushed when main returns.
void out(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void err(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

// Returns ExitUsage so that callers can write "return usageError(...)".
int usageError(const QString& why) {
    err(QStringLiteral("korvel-cli: %1\nTry 'korvel-cli --help'.\n").arg(why));
    return ExitUsage;
}

// Filled by parseArguments. type stays 0 when --type is absent, which only pdf allows. langGiven
// tells an absent --lang from an empty "--lang=". help is set by -h or --help anywhere before
// "--".
struct Options {
    QString command;
    int type = 0;
    QString lang;
    bool langGiven = false;
    QString file;
    QString output; // pdf: the PDF file to write
    bool help = false;
};

// Parses "COMMAND [--type N] [--lang L] FILE" with the options in any order; an empty result
// means the arguments are fine, otherwise it says what is wrong.
QString parseArguments(const QStringList& args, Options& o) {
    // Nothing after the program name.
    if (args.isEmpty())
        return QStringLiteral("no command given");
    o.command = args.front();
    // Help as the command succeeds at once, whatever follows it.
    if (o.command == QLatin1String("--help") || o.command == QLatin1String("-h") ||
        o.command == QLatin1String("help")) {
        o.help = true;
        return QString();
    }
    const bool pdf = o.command == QLatin1String("pdf");
    if (o.command != QLatin1String("check") && o.command != QLatin1String("steps") && !pdf)
        return QStringLiteral("unknown command '%1'").arg(o.command);
    bool typeGiven = false;
    bool onlyFiles = false;
    // Starts at 1 because args[0] is the command.
    for (qsizetype i = 1; i < args.size(); ++i) {
        QString a = args[i];
        // After "--" every argument is positional, so "check --type 1 -- --x.prg" makes "--x.prg"
        // the file.
        if (!onlyFiles && a == QLatin1String("--")) {
            onlyFiles = true;
            continue;
        }
        if (!onlyFiles && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
            o.help = true;
            continue;
        }
        // split accepts "--type=2" as well as "--type 2". A name outside valued that has no "="
        // gets an empty value and falls to the unknown-option error below.
        if (!onlyFiles && a.startsWith(QLatin1String("--"))) {
            static const QStringList valued{QStringLiteral("--type"), QStringLiteral("--lang")};
            QString name;
            QString value;
            const QString bad = CliOptions::split(args, i, valued, name, value);
            if (!bad.isEmpty())
                return bad;
            if (name == QLatin1String("--type")) {
                bool ok = false;
                // toInt rejects text that is not a number, e.g. "x", and 0 or 4 fail the range
                // test, so only 1, 2 and 3 get through.
                const int t = value.toInt(&ok);
                if (!ok || t < 1 || t > 3)
                    return QStringLiteral("--type must be 1, 2 or 3, not '%1'").arg(value);
                o.type = t;
                typeGiven = true;
            } else if (name == QLatin1String("--lang")) {
                o.lang = value;
                o.langGiven = true;
            } else {
                // The error quotes the whole argument, "=value" included.
                return QStringLiteral("unknown option '%1'").arg(a);
            }
            continue;
        }
        // The first positional is the file. For pdf the second is the output; any further
        // positional is an error.
        if (o.file.isEmpty()) {
            o.file = a;
        } else if (pdf && o.output.isEmpty()) {
            o.output = a;
        } else {
            return pdf ? QStringLiteral("more than a file and its PDF given")
                       : QStringLiteral("more than one file given");
        }
    }
    // Help wins over missing parts: "check --help" alone succeeds.
    if (o.help)
        return QString();
    // pdf may omit --type; main then takes the file's own axis count.
    if (!typeGiven && !pdf)
        return QStringLiteral("--type is required");
    if (o.file.isEmpty())
        return QStringLiteral("no file given");
    if (pdf && o.output.isEmpty())
        return QStringLiteral("no PDF file given");
    return QString();
}

// The axis count in the header of a program file, 0 when it has none.
int headerAxes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // Only the first line is read. lines.value(0) gives an empty string when there is none, and
    // that is parsed as a header too.
    const QStringList lines = programFileLines(f.readLine());
    const ProgramHeader header = parseProgramHeader(lines.value(0));
    // 0 also when the file cannot be opened; main raises 0 to type 1, and the load then fails on
    // the header.
    return header.valid ? header.axes : 0;
}

// The whole help: every command in one list, then the options and exit codes of each group.
QString helpText() {
    // Order: usage and this tool's commands, the controller commands, the help entry, then this
    // tool's options and exit codes, then those of the controller commands.
    return QString::fromLatin1(kUsage) + QString::fromLatin1(ControllerCli::commandList()) +
           QStringLiteral("  help              Show this text.\n") +
           QString::fromLatin1(kFileOptions) + QString::fromLatin1(ControllerCli::helpText());
}

} // namespace

// Each command path returns its own status. Only the final fall-through, the steps command, ends
// with 0 at the bottom.
int main(int argc, char* argv[]) {
    // Only pdf paints: its fonts and pictures need the GUI application, but never a display,
    // so that it runs the same on a server and beside a desktop.
    const bool paints = argc > 1 && qstrcmp(argv[1], "pdf") == 0;
    // An existing QT_QPA_PLATFORM is left as it is; only an unset or empty one becomes offscreen.
    if (paints && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Held through the base class, so one object of either kind lives until main returns.
    std::unique_ptr<QCoreApplication> application;
    if (paints)
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    const QCoreApplication& app = *application;
    // mid(1) drops the program name, matching what ControllerCli::run expects.
    const QStringList args = app.arguments().mid(1);
    // --version counts only as the first argument; later it reaches parseArguments as an option.
    if (args.value(0) == QLatin1String("--version")) {
        out(CommandLine::versionText(QStringLiteral("korvel-cli")));
        return 0;
    }
    // Controller commands never reach parseArguments; they get the same full help text.
    if (!args.isEmpty() && ControllerCli::isCommand(args.front()))
        return ControllerCli::run(args, helpText());
    Options o;
    const QString bad = parseArguments(args, o);
    if (!bad.isEmpty())
        return usageError(bad);
    if (o.help) {
        out(helpText());
        return 0;
    }

    // With --lang its raw text becomes the command-line argument; otherwise the number chosen by
    // toolLanguage is stored as if it had been given.
    const int languageNo = CommandLine::toolLanguage(o.langGiven, o.lang);
    RunConfig::setCommandLineArgument(o.langGiven ? o.lang : QString::number(languageNo));
    RunConfig::setLanguageNo(languageNo);
    // The message file LANG<n>.DAT is set before any message is looked up, e.g. for the load
    // failures below.
    langFile().setINIFile(AppPaths::appFilePath(QStringLiteral("LANG%1.DAT").arg(languageNo)));
    const QFileInfo info(o.file);
    // Without --type the file's own axis count: a header that has none fails the reading below.
    RunConfig::setControllerType(o.type > 0 ? o.type : qMax(1, headerAxes(o.file)));
    // Run only after the language and controller type are set in RunConfig.
    buildCommandTable();
    buildParameterLimits();

    // A missing path and a folder are rejected before any reading, each with ExitUsage.
    if (!info.exists()) {
        err(QStringLiteral("korvel-cli: %1: no such file\n").arg(o.file));
        return ExitUsage;
    }
    if (info.isDir()) {
        err(QStringLiteral("korvel-cli: %1: is a folder, not a file\n").arg(o.file));
        return ExitUsage;
    }

    std::unique_ptr<ProgramDoc> doc;
    // loadProgramFile calls the lambda with the file's axis count. The lambda creates a ProgramDoc
    // of maxSteps steps, which doc owns, and returns it for the reader to fill.
    const ProgramLoad r =
        loadProgramFile(o.file, RunConfig::controllerType(), RunConfig::maxSteps(), [&](int axes) {
            doc = std::make_unique<ProgramDoc>(RunConfig::maxSteps());
            doc->setAxis(axes);
            return doc.get();
        });
    switch (r.status) {
    case ProgramLoad::Ok:
        break;
    case ProgramLoad::Unreadable:
        err(QStringLiteral("korvel-cli: cannot read %1\n").arg(r.detail));
        return ExitUsage;
    case ProgramLoad::HeaderInvalid:
    case ProgramLoad::AxisMismatch:
    case ProgramLoad::StepInvalid:
        // The message in the chosen language, then the file and r.where() on a second line. The
        // exit status is the message code itself.
        err(messageRequest(r.messageCode()).text + QLatin1Char('\n'));
        err(QStringLiteral("%1: %2\n").arg(o.file, r.where()));
        return r.messageCode();
    }

    // The number of steps read becomes the document's step count before any command looks at it.
    doc->setStep(r.steps);
    if (o.command == QLatin1String("check")) {
        // The count goes first, then one line per finding; findings still end with status 0.
        out(QStringLiteral("%1\n").arg(r.steps));
        const QStringList findings =
            JumpCheck::findingTexts(JumpCheck::targetsBeyondLastStep(*doc), r.steps);
        for (const QString& line : findings)
            out(line + QLatin1Char('\n'));
        return 0;
    }
    if (o.command == QLatin1String("pdf")) {
        // The heading names the file as the operator would find it.
        doc->setFileName(QDir::toNativeSeparators(info.absoluteFilePath()));
        QString reason;
        // On failure writePdf fills reason, which is printed after the output path.
        if (!ProgramPrint(*doc).writePdf(o.output, &reason)) {
            err(QStringLiteral("korvel-cli: %1: %2\n").arg(o.output, reason));
            return ExitUsage;
        }
        return 0;
    }
    // Steps are numbered from 1, so this prints r.steps lines, none for an empty program.
    for (int s = 1; s <= r.steps; ++s)
        out(doc->getSendStep(s) + QLatin1Char('\n'));
    return 0;
}
