/*
 * Parses the arguments into Options, points the message texts at the chosen language and routes
 * every message to the terminal through CliPresenter, then loads the parameter definitions. pdf
 * and diff --with work on parameter files alone. read, diff and write open the serial port once as
 * a probe, then run a ParamTransfer that a TransferWaiter drives to one outcome. The presenter is
 * installed before any definition or parameter file is loaded, so the errors those loaders show
 * reach stderr. The exit status is 0, 1, CommandLine::ExitUsage for bad arguments, or
 * ExitDifferent for a diff that found differences.
 */
#include "baxwin/cli/baxwincli.h"

#include "baxwin/baxmessages.h"
#include "baxwin/mdlfile.h"
#include "baxwin/paramlink.h"
#include "baxwin/paramlist.h"
#include "baxwin/paramtransfer.h"
#include "baxwin/print/paramprint.h"
#include "baxwin/transferwaiter.h"
#include "baxwin/valuemarks.h"
#include "shared/apppaths.h"
#include "shared/commandline.h"
#include "shared/comsettings.h"
#include "shared/inifile.h"
#include "shared/messagebox.h"
#include "shared/portfailure.h"
#include "shared/savefile.h"
#include "shared/serial/serialsession.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace BaxwinCli {

namespace {

// One function-local static stream, so every write to stdout goes through the same buffer; output
// appears when Qt::endl or flush() is called.
QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}
// The same single stream for stderr, used for problems, reasons and every message that is not
// information.
QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// Messages go to the terminal: information on stdout, everything else on stderr. A command
// whose output is data (diff) keeps stdout for the data.
class CliPresenter : public MessagePresenter {
public:
    // The texts use CR LF between lines, which become plain LF on the terminal. Every question is
    // answered with its default button, so no message can wait for a user.
    MsgResult present(const MessageRequest& request) override {
        QString text = request.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const bool information = request.icon == MsgIcon::Information;
        (information && !informationToStderr ? out() : err()) << text << Qt::endl;
        // Sticky: once a warning or error has been shown, failed stays true for the rest of the
        // run.
        failed = failed || !information;
        return request.defaultButton;
    }
    bool failed = false;
    // Set for diff, so information messages go to stderr and stdout holds only the difference
    // lines.
    bool informationToStderr = false;
};

// The exit status of a diff that found differences (0: all equal, 1: failure).
constexpr int ExitDifferent = 3;

// The parsed command line; each field keeps the default shown here when its option is absent.
struct Options {
    QString command;
    QString file;
    QString output;
    QString with; // diff: the other parameter file, instead of the controller
    QString pdf;  // pdf: the PDF file to write
    int axes = 0; // pdf: the axes shown of a per-axis parameter (0: all three)
    QString port;
    QString settings = QStringLiteral("9600,N,8,1");
    QString lang;
    // True when --lang came with a value, even an empty one; CommandLine::toolLanguage then uses
    // lang instead of the locale.
    bool langGiven = false;
    QString defs;
    bool flash = false;
    // Only a positive number from --timeout or --flash-timeout replaces these defaults.
    int timeoutMs = ParamLink::DefaultReplyMs;
    int flashTimeoutMs = ParamLink::DefaultFlashReplyMs;
};

// Printed unchanged by run for help, -h or --help; usage prints the short synopsis instead.
const char* const kHelp =
    "Usage: baxwin-cli COMMAND [OPTIONS]\n"
    "\n"
    "Reads and writes the controller's parameters on the same transfer logic as Baxwin.\n"
    "\n"
    "Commands:\n"
    "  read --output FILE     Read every used parameter and write them as a parameter file\n"
    "                         (99 lines \"n,axis1,axis2,axis3\").\n"
    "  write FILE [--flash]   Write every used parameter from FILE; with --flash, then make\n"
    "                         the controller store them in its flash memory.\n"
    "  diff FILE              Read every used parameter and compare it with FILE: one line\n"
    "                         \"number,axis,file value,controller value\" per value that\n"
    "                         differs (axis is the file's column, 1 for a common parameter;\n"
    "                         values the controller does not report are left out).\n"
    "  diff FILE --with OTHER Compare the parameter file FILE with the parameter file OTHER\n"
    "                         instead, without a controller: one line\n"
    "                         \"number,axis,FILE's value,OTHER's value\" per value of a used\n"
    "                         parameter that differs (all three axes of a per-axis one).\n"
    "  pdf FILE OUTPUT.pdf    Write the parameter list of FILE as Baxwin's Export PDF does\n"
    "                         (A4; number, values, limits, name and the values that do not\n"
    "                         pass their check). Needs neither a controller nor a display.\n"
    "  help                   Show this text.\n"
    "\n"
    "Options (after the command, in any order):\n"
    "  --port P            A device path such as /dev/ttyUSB0, or COM1..COM8 through the\n"
    "                      port map (ports.cfg); default: the port of com.cfg. Not needed\n"
    "                      for diff --with and pdf.\n"
    "  --settings S        Line parameters, default 9600,N,8,1.\n"
    "  --lang L            Language of the messages and of the default definition file:\n"
    "                      1 selects English, anything else Japanese. Without it the\n"
    "                      locale decides: Japanese when it names Japanese, English\n"
    "                      otherwise.\n"
    "  --defs FILE         Parameter definition file (default par0.ini or par1.ini beside\n"
    "                      the program, by the language).\n"
    "  --timeout MS        Wait MS ms for each reply (default 3000).\n"
    "  --flash-timeout MS  Wait MS ms for the flash store's reply (default 10000).\n"
    "  --axes N            pdf: the axes of the controller, 1 to 3 (default 3).\n"
    "  -h, --help          Show this text.\n"
    "  --version           Show the version.\n"
    "\n"
    "Exit status: 0 on success; 1 with the message text on an error reply, a missing reply\n"
    "or a bad file, and at once, the first line naming why, when the port cannot be opened\n"
    "at all (no such device, no permission, in use); 2 for wrong arguments; for diff 0 when\n"
    "every value is equal and 3 when some differ, with --with as without. Values are equal\n"
    "when their texts are, or when both are numbers of the same value (010 and 10).\n";

// The problem and the synopsis go to stderr, and the usage exit status is returned so that callers
// can simply return usage(...).
int usage(const QString& problem) {
    err() << "baxwin-cli: " << problem << Qt::endl
          << "usage: baxwin-cli read --output FILE [options]" << Qt::endl
          << "       baxwin-cli write FILE [--flash] [options]" << Qt::endl
          << "       baxwin-cli diff FILE [options]" << Qt::endl
          << "       baxwin-cli diff FILE --with OTHER [--lang N] [--defs FILE]" << Qt::endl
          << "       baxwin-cli pdf FILE OUTPUT.pdf [--axes N] [--lang N] [--defs FILE]" << Qt::endl
          << "options: --port DEVICE|COMn  --settings 9600,N,8,1  --lang N  --defs FILE" << Qt::endl
          << "         --timeout MS  --flash-timeout MS" << Qt::endl
          << "Try 'baxwin-cli --help'." << Qt::endl;
    return CommandLine::ExitUsage;
}

// The first argument must be read, write, diff or pdf. After it, options may come in any order,
// and bare arguments fill file and then pdf. An option that belongs to another command, such as
// --flash after read, is an unexpected argument. For example, "pdf a.par out.pdf --axes 2" gives
// file a.par, pdf out.pdf and axes 2. On false, problem holds the text for usage.
bool parse(const QStringList& args, Options& o, QString& problem) {
    if (args.isEmpty()) {
        problem = QStringLiteral("no command");
        return false;
    }
    o.command = args[0];
    const bool pdf = o.command == QLatin1String("pdf");
    const bool takesFile =
        o.command == QLatin1String("write") || o.command == QLatin1String("diff") || pdf;
    if (o.command != QLatin1String("read") && !takesFile) {
        problem = QStringLiteral("unknown command ") + o.command;
        return false;
    }
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument as the option's value and advances i past it, so the loop does
        // not also read it as a bare argument. It fails when the option is the last argument.
        auto value = [&](QString& target) {
            if (i + 1 >= args.size()) {
                problem = a + QStringLiteral(" needs a value");
                return false;
            }
            target = args[++i];
            return true;
        };
        // Refuses text that is not an integer, and refuses zero or less. For example, "--timeout
        // 3s" and "--timeout 0" both fail.
        auto number = [&](int& target) {
            QString v;
            if (!value(v))
                return false;
            bool ok = false;
            target = v.toInt(&ok);
            if (!ok || target <= 0) {
                problem = a + QStringLiteral(" needs a positive number");
                return false;
            }
            return true;
        };
        bool ok = true;
        if (a == QLatin1String("--output"))
            ok = value(o.output);
        else if (a == QLatin1String("--port"))
            ok = value(o.port);
        else if (a == QLatin1String("--settings"))
            ok = value(o.settings);
        else if (a == QLatin1String("--lang"))
            ok = o.langGiven = value(o.lang);
        else if (a == QLatin1String("--defs"))
            ok = value(o.defs);
        else if (a == QLatin1String("--timeout"))
            ok = number(o.timeoutMs);
        else if (a == QLatin1String("--flash-timeout"))
            ok = number(o.flashTimeoutMs);
        else if (a == QLatin1String("--with") && o.command == QLatin1String("diff"))
            ok = value(o.with);
        else if (a == QLatin1String("--axes") && pdf) {
            // number already refused zero and below, so only the upper bound MaxAxis remains to
            // check.
            ok = number(o.axes);
            if (ok && o.axes > MaxAxis) {
                problem = QStringLiteral("--axes needs 1, 2 or 3");
                return false;
            }
        } else if (a == QLatin1String("--flash") && o.command == QLatin1String("write"))
            o.flash = true;
        else if (!a.startsWith(QLatin1String("--")) && takesFile && o.file.isEmpty())
            o.file = a;
        else if (!a.startsWith(QLatin1String("--")) && pdf && o.pdf.isEmpty())
            o.pdf = a;
        else {
            // Reached by a third bare argument to pdf, a second one to write or diff, or any bare
            // argument to read.
            problem = QStringLiteral("unexpected argument ") + a;
            return false;
        }
        // value and number set problem themselves when they fail.
        if (!ok)
            return false;
    }
    if (o.command == QLatin1String("read") && o.output.isEmpty()) {
        problem = QStringLiteral("read needs --output FILE");
        return false;
    }
    if (takesFile && o.file.isEmpty()) {
        problem = o.command + QStringLiteral(" needs a parameter file");
        return false;
    }
    // For example, "pdf a.par" fills file but not pdf.
    if (pdf && o.pdf.isEmpty()) {
        problem = QStringLiteral("pdf needs the PDF file to write");
        return false;
    }
    // Two files are compared and a file printed without a controller.
    if (o.port.isEmpty() && o.with.isEmpty() && !pdf) {
        // As korvel-cli and the windows: the port the serial settings chose.
        const int port = ComCode::configuredSettings().port;
        // Port 0 in com.cfg means no port is set, so the command needs --port.
        if (port == 0) {
            problem = QStringLiteral("no port configured in com.cfg; give --port");
            return false;
        }
        // The configured number becomes a COMn name, the same form that --port accepts.
        o.port = QStringLiteral("COM%1").arg(port);
    }
    // This check runs for every command, even pdf and --with, which never use the settings.
    // Lowercase parity passes here, and run upper-cases it later. For example, "19200,e,7,2"
    // passes and "9600,N,8" fails.
    static const QRegularExpression settingsForm(
        QStringLiteral("^(4800|9600|19200|38400),[NEOneo],[78],[12]$"));
    if (!settingsForm.match(o.settings).hasMatch()) {
        problem = QStringLiteral("--settings must look like 9600,N,8,1");
        return false;
    }
    return true;
}

// A line "number,axis,first value,second value" per cell.
void printDifferences(const QList<ParCell>& cells, const ParValueTable& first,
                      const ParValueTable& second) {
    // Values are printed as their stored texts, so "010" prints as it was written even where it
    // counted as equal to 10.
    for (const ParCell& c : cells) {
        out() << c.parNo << ',' << c.axis << ',' << first.at(c.parNo, c.axis) << ','
              << second.at(c.parNo, c.axis) << '\n';
    }
    out().flush();
}

} // namespace

// Help is checked before parse, so --help anywhere wins even after an unknown command. --version
// counts only as the first argument.
int run(const QStringList& args) {
    if (!args.isEmpty() &&
        (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h") ||
         args[0] == QLatin1String("help") || args.contains(QStringLiteral("--help")))) {
        // A temporary stream, which flushes when the statement ends.
        QTextStream(stdout) << kHelp;
        return 0;
    }
    if (args.value(0) == QLatin1String("--version")) {
        QTextStream(stdout) << CommandLine::versionText(QStringLiteral("baxwin-cli"));
        return 0;
    }
    Options o;
    QString problem;
    if (!parse(args, o, problem))
        return usage(problem);

    // The same number picks LANG%1.DAT for the messages and par0.ini or par1.ini as the default
    // definitions.
    const int langNo = CommandLine::toolLanguage(o.langGiven, o.lang);
    langFile().setINIFile(AppPaths::appFilePath(QStringLiteral("LANG%1.DAT").arg(langNo)));
    CliPresenter presenter;
    presenter.informationToStderr = o.command == QLatin1String("diff");
    setMessagePresenter(&presenter);

    // Definitions are loaded for every command; on failure, loadParDefs has already shown its
    // Critical message.
    ParDefs defs;
    const QString defsPath = o.defs.isEmpty() ? MdlFile::definitionFilePath(langNo) : o.defs;
    if (!MdlFile::loadParDefs(defsPath, defs))
        return 1;

    ParValueTable values;
    // Every command except read needs FILE. With defaultsFollow false, a missing or bad file is a
    // Critical error and no defaults are put in its place.
    if (o.command != QLatin1String("read") && !MdlFile::readParFile(o.file, values, false))
        return 1;
    if (o.command == QLatin1String("pdf")) {
        const QFileInfo info(o.file);
        // With the file as the reference, ParamList can mark the values that fail their checks.
        // axes 0 from Options means all three axes.
        ValueMarkState marks(defs);
        marks.setReference(values);
        const ParamPrint list(
            ParamList::tables(defs, values, marks, o.axes),
            langFile().GetINIStr(QStringLiteral("frmBaxwin"), QStringLiteral("Title001")),
            langFile()
                .GetINIStr(QStringLiteral("frmBaxwin"), QStringLiteral("Mes028"))
                .arg(QDir::toNativeSeparators(info.absoluteFilePath())));
        QString reason;
        // writePdf reports failure only through reason, so it is printed here with the PDF path.
        if (!list.writePdf(o.pdf, &reason)) {
            err() << "baxwin-cli: " << o.pdf << ": " << reason << Qt::endl;
            return 1;
        }
        return 0;
    }
    if (!o.with.isEmpty()) {
        ParValueTable other;
        if (!MdlFile::readParFile(o.with, other, false))
            return 1;
        // shownCells limits the comparison to used parameters; per-axis ones are compared on all
        // three axes.
        const QList<ParCell> differ =
            ValueMarks::differingCells(ValueMarks::shownCells(defs), values, other);
        printDifferences(differ, values, other);
        return differ.isEmpty() ? 0 : ExitDifferent;
    }
    // A read is not spent on an output that cannot be written.
    QString why;
    if (o.command == QLatin1String("read") && !SaveFile::checkWritable(o.output, &why)) {
        // The message has the same Mes036 layout that writeParFile shows when a save fails.
        BaxMsg::showText(BaxMsg::text(QStringLiteral("Mes036")) + QStringLiteral("\r\n") +
                             o.output + QStringLiteral("\r\n") + why,
                         MsgIcon::Critical);
        return 1;
    }

    SerialSession session;
    // An empty result means the port name was accepted. Any text is handled as an argument error
    // and ends with the usage exit status.
    const QString portProblem = session.selectPort(o.port);
    if (!portProblem.isEmpty())
        return usage(portProblem);
    LingeringPort& port = session.port();
    QtSerialPort& device = session.device();
    // Upper-casing turns lowercase parity that passed the check, such as "9600,n,8,1", into the N
    // form.
    port.setSettings(o.settings.toUpper());
    port.setReceiveNotifications(true);
    ParamLink link(session.link());
    // The per-reply and flash time-outs from the options are applied to the link that the transfer
    // uses.
    link.setIntervals(o.timeoutMs, o.flashTimeoutMs);
    // A port that cannot be opened at all is said at once, why first, instead of after a reply
    // time-out; then the missing reply's message, as the window shows it.
    if (!port.open()) {
        err() << "baxwin-cli: " << PortFailure::reasonText(device.openFailure()) << Qt::endl;
        BaxMsg::show(QStringLiteral("Mes006"), MsgIcon::Critical);
        err() << "baxwin-cli: " << device.lastError() << Qt::endl;
        return 1;
    }
    // The open was only a probe, and the port is closed again before the transfer starts.
    port.close();

    ParamTransfer transfer(link, defs);
    TransferWaiter driver;
    // The waiter is both the view and the receiver, so waitForOutcome can follow the transfer
    // until it reports how it ended.
    transfer.setView(&driver);
    transfer.setReceiver(&driver);

    // After a failed transfer: why the device failed, when it did (a silent controller leaves
    // no reason of the device's own).
    auto failed = [&device] {
        if (!device.lastError().isEmpty())
            std::fprintf(stderr, "baxwin-cli: %s\n", qPrintable(device.lastError()));
        return 1;
    };
    if (o.command == QLatin1String("read")) {
        // The file is written before the read is told complete.
        driver.keep = [&o](const ParValueTable& t) {
            // writeParFile shows its own Mes036 message and returns false when the file cannot be
            // replaced.
            return MdlFile::writeParFile(o.output, t, false);
        };
        transfer.prepare(TransferMode::Read);
        transfer.cmdDo();
        if (driver.waitForOutcome(transfer) != TransferState::Outcome::ReadDone)
            return failed();
        return 0;
    }
    if (o.command == QLatin1String("diff")) {
        transfer.prepare(TransferMode::Read);
        transfer.cmdDo();
        if (driver.waitForOutcome(transfer) != TransferState::Outcome::ReadDone)
            return failed();
        ValueMarkState marks(defs);
        // Values the controller did not report get unreadText, which lets differentCells leave
        // them out as the help describes.
        marks.setControllerValues(driver.values, ParamTransfer::unreadText());
        const QList<ParCell> differ = marks.differentCells(values);
        printDifferences(differ, values, driver.values);
        return differ.isEmpty() ? 0 : ExitDifferent;
    }

    // The file's values are handed to the transfer before the write is prepared.
    transfer.GetGridData(values);
    transfer.prepare(TransferMode::Write);
    transfer.cmdDo();
    if (driver.waitForOutcome(transfer) != TransferState::Outcome::WriteDone)
        return failed();
    if (!o.flash)
        return 0;
    // The flash store starts only after WriteDone, and it waits on the flash time-out instead of
    // the reply time-out.
    transfer.cmdROM();
    return driver.waitForOutcome(transfer) == TransferState::Outcome::FlashDone ? 0 : failed();
}

} // namespace BaxwinCli
