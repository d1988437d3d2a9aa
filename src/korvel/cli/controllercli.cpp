/*
 * The controller commands of korvel-cli. Their arguments are parsed into Options and checked for
 * combinations that do not fit, and the language and command tables are prepared. The commands
 * backup, restore and compare-backup are then handed to BackupCli; the others run over a Session.
 * A Session wires a serial link and KorvelProtocol to one Terminal, which stands in for every
 * dialog view and messenger. Each command starts its step inside Session::run, whose event loop
 * ends when a view reports idle or closes. The Terminal's failure code and its informed and
 * differs flags then become the exit status, and finish writes the traffic log last.
 */
#include "korvel/cli/controllercli.h"

#include "korvel/cli/backupcli.h"
#include "korvel/cli/options.h"
#include "korvel/controller/protocol.h"
#include "korvel/controller/trafficlog.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "korvel/model/uploadbuffer.h"
#include "korvel/shell/messages.h"
#include "korvel/shell/typcfg.h"
#include "shared/apppaths.h"
#include "shared/commandline.h"
#include "shared/comsettings.h"
#include "shared/inifile.h"
#include "shared/linesplitter.h"
#include "shared/numbers.h"
#include "shared/portfailure.h"
#include "shared/portmap.h"
#include "shared/savefile.h"
#include "shared/serial/serialsession.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <memory>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ControllerCli {

namespace {

// Statuses that match the help text: 1 for an upload that broke off, and 3 for a read-back or
// comparison that differs.
constexpr int ExitUsage = CommandLine::ExitUsage;
constexpr int ExitUploadEnded = 1;
constexpr int ExitDiffers = 3;

// Progress lines rewrite themselves with "\r", so they are drawn only when stderr is a terminal,
// never into a redirected file.
bool stderrIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

// Only the one-channel commands; backup, restore and compare-backup are recognised through
// BackupCli::isCommand wherever both sets count.
const QStringList kCommands{
    QStringLiteral("check-connection"), QStringLiteral("chinf"), QStringLiteral("download"),
    QStringLiteral("upload"),           QStringLiteral("start"), QStringLiteral("stop")};

using CliOptions::err;
using CliOptions::out;

// Every argument error goes through here, so wrong arguments always end with the usage status and
// a pointer to --help.
int usageError(const QString& why) {
    err(QStringLiteral("korvel-cli: %1\nTry 'korvel-cli --help'.\n").arg(why));
    return ExitUsage;
}

struct Options {
    QString command;
    // The last --port given; ports keeps all of them for the backup commands.
    QString port;
    QStringList ports; // every --port, in order
    QString lang;
    bool langGiven = false;
    bool help = false;
    QString settings = QStringLiteral("9600,N,8,1");
    // 0 means not given; prepareTables then asks defaultType.
    int type = 0;
    // 0 means not given; parse requires a channel for chinf, download, upload and start, and run
    // falls back to 1 for the rest.
    int channel = 0;
    QString log;
    QString output;
    // The one positional argument: the program file for download, or the folder for the backup
    // commands.
    QString file;
    int replyTimeout = SerialLink::ReplyIntervalMs;
    bool wake = false;
    bool verify = false;
    bool json = false;       // backup, restore, compare-backup: the report as JSON on stdout
    bool clearEmpty = false; // restore: clear channels the backup has as empty
};

// Returns an error text, empty when the arguments are usable. args.front() is the command, so
// options that belong to one command (--json, --clear-empty, --verify) can be rejected as soon as
// they appear. After "--" every argument counts as positional, even one starting with "--".
QString parse(const QStringList& args, Options& o) {
    o.command = args.front();
    bool onlyFiles = false;
    // The options that carry a value, whether written as a separate argument or however
    // CliOptions::split accepts them.
    static const QStringList valued{
        QStringLiteral("--port"),   QStringLiteral("--lang"),         QStringLiteral("--settings"),
        QStringLiteral("--type"),   QStringLiteral("--channel"),      QStringLiteral("--log"),
        QStringLiteral("--output"), QStringLiteral("--reply-timeout")};
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        if (!onlyFiles && a == QLatin1String("--")) {
            onlyFiles = true;
            continue;
        }
        if (!onlyFiles && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
            o.help = true;
            continue;
        }
        if (!onlyFiles && a == QLatin1String("--wake")) {
            o.wake = true;
            continue;
        }
        if (!onlyFiles && a == QLatin1String("--json")) {
            if (!BackupCli::isCommand(o.command))
                return QStringLiteral("--json belongs to backup, restore and compare-backup");
            o.json = true;
            continue;
        }
        if (!onlyFiles && a == QLatin1String("--clear-empty")) {
            if (o.command != QLatin1String("restore"))
                return QStringLiteral("--clear-empty belongs to restore");
            o.clearEmpty = true;
            continue;
        }
        if (!onlyFiles && a == QLatin1String("--verify")) {
            if (o.command != QLatin1String("download"))
                return QStringLiteral("--verify belongs to download");
            o.verify = true;
            continue;
        }
        if (!onlyFiles && a.startsWith(QLatin1String("--"))) {
            QString name;
            QString value;
            const QString bad = CliOptions::split(args, i, valued, name, value);
            if (!bad.isEmpty())
                return bad;
            // Any other "--" name is refused here, e.g. "--speed 9600" gives "unknown option
            // '--speed'".
            if (!valued.contains(name))
                return QStringLiteral("unknown option '%1'").arg(a);
            bool ok = false;
            // Each --port is appended in order, so "--port COM1 --port COM2" leaves port "COM2"
            // and ports both.
            if (name == QLatin1String("--port")) {
                if (value.isEmpty())
                    return QStringLiteral("--port needs a port");
                o.port = value;
                o.ports << value;
            } else if (name == QLatin1String("--lang")) {
                o.lang = value;
                o.langGiven = true;
            } else if (name == QLatin1String("--settings")) {
                // Only these speeds, parities, data and stop bits pass: "19200,E,7,2" matches,
                // while "115200,N,8,1" or "9600,n,8,1" are refused.
                static const QRegularExpression form(
                    QStringLiteral("^(4800|9600|19200|38400),[NEO],[78],[12]$"));
                if (!form.match(value).hasMatch())
                    return QStringLiteral("--settings takes speed,parity,data bits,stop bits "
                                          "such as 9600,N,8,1, not '%1'")
                        .arg(value);
                o.settings = value;
            } else if (name == QLatin1String("--type")) {
                // toInt fails on text such as "2x", so ok guards it as well as the range.
                o.type = value.toInt(&ok);
                if (!ok || o.type < 1 || o.type > 3)
                    return QStringLiteral("--type must be 1, 2 or 3, not '%1'").arg(value);
            } else if (name == QLatin1String("--channel")) {
                o.channel = value.toInt(&ok);
                if (!ok || o.channel < 1 || o.channel > 15)
                    return QStringLiteral("--channel must be 1 to 15, not '%1'").arg(value);
            } else if (name == QLatin1String("--log")) {
                o.log = value;
            } else if (name == QLatin1String("--output")) {
                o.output = value;
            } else if (name == QLatin1String("--reply-timeout")) {
                o.replyTimeout = value.toInt(&ok);
                if (!ok || o.replyTimeout < 1)
                    return QStringLiteral("--reply-timeout takes milliseconds, not '%1'")
                        .arg(value);
            }
            continue;
        }
        // Only download and the backup commands take a positional argument, and at most one.
        if (o.command != QLatin1String("download") && !BackupCli::isCommand(o.command))
            return QStringLiteral("unexpected argument '%1'").arg(a);
        if (!o.file.isEmpty())
            return BackupCli::isCommand(o.command) ? QStringLiteral("more than one folder given")
                                                   : QStringLiteral("more than one file given");
        o.file = a;
    }
    // With --help the required-argument checks are skipped, so "download --help" prints help
    // without --channel or a file.
    if (o.help)
        return QString();
    // check-connection and stop need no channel; they run with channel 1.
    const bool needsChannel =
        o.command == QLatin1String("chinf") || o.command == QLatin1String("download") ||
        o.command == QLatin1String("upload") || o.command == QLatin1String("start");
    if (needsChannel && o.channel == 0)
        return QStringLiteral("--channel is required");
    if (o.command == QLatin1String("download") && o.file.isEmpty())
        return QStringLiteral("no file given");
    if (BackupCli::isCommand(o.command) && o.file.isEmpty())
        return QStringLiteral("no backup folder given");
    // Several ports are only run in parallel by BackupCli; a one-channel command would use just
    // the last.
    if (o.ports.size() > 1 && !BackupCli::isCommand(o.command))
        return QStringLiteral("--port may be given more than once only for backup, restore and "
                              "compare-backup");
    if (BackupCli::isCommand(o.command) && !o.log.isEmpty())
        return QStringLiteral("--log belongs to the commands of one channel");
    if (o.command == QLatin1String("upload") && o.output.isEmpty())
        return QStringLiteral("--output is required");
    return QString();
}

// The port to use: --port (COMn or a device path), else the port of com.cfg as COMn. Empty
// with why not when there is none.
QString chosenPort(const Options& o, QString* why) {
    if (!o.port.isEmpty())
        return o.port;
    const int port = ComCode::configuredSettings().port;
    if (port == 0) {
        *why = QStringLiteral("no port configured in com.cfg; give --port");
        return QString();
    }
    return QStringLiteral("COM%1").arg(port);
}

// The dialogs and message boxes of Korvel as the terminal sees them; records the message codes
// and notices when the running step of a command is over.
class Terminal : public DownloadView,
                 public ExecuteView,
                 public UploadView,
                 public WaitView,
                 public ProtocolMessenger,
                 public LinkMessenger,
                 public ProgramWindowMaker {
public:
    QEventLoop* loop = nullptr;
    int channel = 1;
    int failure = 0; // the code of a message that ends the command unsuccessfully
    // The channel state text from dispChInf or DispStatus; runChinf prints it through
    // channelStatusText.
    QString status;
    // For download, the program's step count, used as the total of the progress line; for upload,
    // the number of lines received so far.
    int steps = 0;
    bool progressLine = false;
    // Set by a completion message; the commands take it, with no failure, as success.
    bool informed = false;
    bool differs = false; // a verification found a step that differs
    // Completion texts held back until the command's output file is safely written.
    bool holdInformation = false;
    QStringList held;
    // The document the upload fills; owned here so that runUpload can write it after the exchange
    // ends.
    std::unique_ptr<ProgramDoc> uploaded;

    // Ends the Session::run loop; outside a run loop is null and this does nothing.
    void done() {
        if (loop)
            loop->quit();
    }
    // DownloadView
    void dispChInf(const QString& sMsg) override { status = sMsg; }
    // Only the idle state ends the step; busy states keep the loop running.
    void comWait(Activity activity, DownloadWait) override {
        if (activity == Activity::Idle)
            done();
    }
    // Overwrites the same line, e.g. "\rstep 12/40" for step 12 of a 40-step program.
    void setProgressbar(int iNum) override {
        if (progressLine)
            err(QStringLiteral("\rstep %1/%2").arg(iNum).arg(steps));
    }
    // ExecuteView
    void comWait(Activity activity) override {
        if (activity == Activity::Idle)
            done();
    }
    int selectedChannel() const override { return channel; }
    // UploadView
    void DispStatus(const QString& sMsg) override { status = sMsg; }
    void SetEnabled(Activity activity) override {
        if (activity == Activity::Idle)
            done();
    }
    void Plus1Progress() override {
        ++steps;
        if (progressLine)
            err(QStringLiteral("\rline %1").arg(steps));
    }
    void unloadDialog() override { done(); }
    // WaitView
    void closeWait() override { done(); }
    // Messages
    void showMessage(int code) override {
        endProgressLine();
        if (code == Msg::DownloadDone) {
            informed = true;
            out(messageRequest(code).text + QLatin1Char('\n'));
            return;
        }
        failure = code;
        err(messageRequest(code).text + QLatin1Char('\n'));
    }
    void showInformation(const QString& key) override {
        endProgressLine();
        const QString text = langFile().GetINIStr(QStringLiteral("MsgBox"), key);
        // The refused line is reported but does not set informed, so the upload cannot be taken as
        // complete.
        if (key == QLatin1String("Mes001")) {
            err(text + QLatin1Char('\n'));
            // The refused line ends the upload; the answer to "NG:" is awaited apart, bounded.
            done();
            return;
        }
        // While holdInformation is set the completion text waits in held; runUpload prints it only
        // after the output file is written.
        informed = true;
        if (holdInformation)
            held << text;
        else
            out(text + QLatin1Char('\n'));
    }
    // A verified read-back goes to stdout; a difference sets differs but leaves failure alone, so
    // it yields status 3 rather than a message code.
    void showVerification(const VerifyResult& result) override {
        endProgressLine();
        if (result.kind == VerifyResult::Kind::Verified) {
            out(QStringLiteral("verified\n") + verificationText(result) + QLatin1Char('\n'));
            return;
        }
        err(verificationText(result) + QLatin1Char('\n'));
        if (result.kind == VerifyResult::Kind::Differs)
            differs = true;
        else if (failure == 0)
            failure = ExitUploadEnded; // a read-back that broke off without a message
    }
    // Link-level messages take the same path as protocol messages, so a missing reply seen by the
    // link also sets failure.
    void showLinkMessage(int code) override { showMessage(code); }
    // ProgramWindowMaker
    ProgramDoc* makeNewForm(int iAxisNum) override {
        uploaded = std::make_unique<ProgramDoc>(RunConfig::maxSteps());
        uploaded->setAxis(iAxisNum);
        uploaded->setDocNo(1);
        return uploaded.get();
    }
    // Nothing to release here, since uploaded owns the document.
    void discardForm(ProgramDoc*) override {}

    // Prints a newline only if a progress line was drawn, so the following message starts on its
    // own line, then stops further progress output.
    void endProgressLine() {
        if (progressLine && steps > 0)
            err(QStringLiteral("\n"));
        progressLine = false;
    }
};

// Owns the serial session, the protocol and the traffic log for one command. m_protocol is built
// from m_serial's link, which works only because m_serial is declared before it.
class Session {
public:
    explicit Session(const Options& o)
        : m_protocol(&m_serial.link()), m_logWanted(!o.log.isEmpty()) {
        SerialLink& link = m_serial.link();
        // The reply wait comes from --reply-timeout; the line-end and wake intervals keep the
        // link's defaults.
        link.setIntervals(o.replyTimeout, SerialLink::CrLfIntervalMs, SerialLink::WakeWaitMs);
        link.setMessenger(&term);
        m_protocol.attach();
        m_protocol.setMessenger(&term);
        m_protocol.setDownloadView(&term);
        m_protocol.setExecuteView(&term);
        m_protocol.setUploadView(&term);
        m_protocol.setWaitView(&term);
        m_protocol.setUploadBuffer(&uploadBuffer());
        m_protocol.setWindowMaker(&term);
        // The settings text, e.g. "9600,N,8,1", already matched by parse.
        m_serial.port().setSettings(o.settings);
        m_serial.port().setReceiveNotifications(true);
    }

    ~Session() { link().endExchange(); }

    // Returns an error text for a port that cannot be selected, empty when it was accepted.
    QString selectPort(const QString& port) { return m_serial.selectPort(port); }
    SerialLink& link() { return m_serial.link(); }
    KorvelProtocol& protocol() { return m_protocol; }
    const QStringList& logLines() const { return m_log.lines(); }

    // The wake-up exchange of the dialogs when asked for; the link taken as the dialog takes
    // it, with the log when one is wanted (the line-end detection armed, since a new process
    // has never seen the controller's line end).
    void open(bool bWake, LinkDialog dialog) {
        // The wake-up goes out before the dialog begins; its answer is not checked.
        if (bWake)
            link().wakeController();
        m_dialog = dialog;
        link().beginDialog(dialog, m_logWanted ? &m_log : nullptr);
    }
    void close() { link().endDialog(m_dialog); }
    // Lets the exchange run until a view reports the step over.
    void run(const std::function<void()>& start) {
        // Starting through a zero timer means the protocol's first events, even an immediate
        // done(), arrive while exec runs; a quit issued before exec would not end the loop. start
        // is taken by reference, which holds because run returns only after the loop ends.
        QEventLoop loop;
        term.loop = &loop;
        QTimer::singleShot(0, [&start] { start(); });
        loop.exec();
        term.loop = nullptr;
    }
    QString portError() { return m_serial.device().lastError(); }
    // Opens the port and lets it go again (the next request finds it still held).
    bool portOpens() {
        if (!m_serial.port().open())
            return false;
        m_serial.port().close();
        return true;
    }
    PortOpenFailure openFailure() { return m_serial.device().openFailure(); }

    Terminal term;

private:
    SerialSession m_serial;
    KorvelProtocol m_protocol;
    TrafficLogLines m_log;
    bool m_logWanted;
    LinkDialog m_dialog = LinkDialog::Download;
};

// Returns true when no --log was asked for, so finish only complains about a log that was wanted.
bool writeLog(const Options& o, const Session& s) {
    if (o.log.isEmpty())
        return true;
    return writeTrafficLog(o.log, QString(), s.logLines(), nullptr);
}

// Called last by every command, after the exchange. A log that cannot be written turns a success
// into the usage status, but keeps any failure status already set.
int finish(const Options& o, const Session& s, int status) {
    if (!writeLog(o, s)) {
        err(QStringLiteral("korvel-cli: cannot write the log %1\n").arg(o.log));
        if (status == 0)
            status = ExitUsage;
    }
    return status;
}

// Returns the Terminal's failure code, 0 when none was recorded; for a missing reply it also
// prints the port's last error, when it has one.
int failureCode(Session& s) {
    if (s.term.failure == Msg::NoReply && !s.portError().isEmpty())
        err(QStringLiteral("korvel-cli: %1\n").arg(s.portError()));
    return s.term.failure;
}

// A true result means the channel state arrived in term.status with no failure message.
bool queryChannel(Session& s, int channel) {
    s.run([&] { s.protocol().sendChInfDown(channel); });
    return s.term.failure == 0;
}

} // namespace

// The set of commands this file handles, including those it passes on to BackupCli.
bool isCommand(const QString& name) {
    return kCommands.contains(name) || BackupCli::isCommand(name);
}

const char* commandList() {
    return "  check-connection  Ask the controller whether it answers (\"?:\" then \"CHINF:01\").\n"
           "  chinf             Print the state of program channel --channel C (1..15).\n"
           "  download          Read FILE as 'check' does and transmit it into channel C; a\n"
           "                    progress line on a terminal. With --verify the channel is read\n"
           "                    back afterwards and compared step by step with what was sent.\n"
           "  upload            Read channel C back and write it as a program file (--output).\n"
           "  start             Start the program of channel C (\"LOAD:99\", \"Z:\").\n"
           "  stop              Stop the running program (\"LOAD:99\", \"U07:\").\n"
           "  backup DIR        Back up the whole controller into the new folder DIR: the\n"
           "                    fifteen channels' programs (channel-01.txt ..), the parameters\n"
           "                    (parameters.txt) and backup.json with every file's SHA-256.\n"
           "                    The folder appears only when the backup is complete.\n"
           "  restore DIR       Check the backup DIR, read the controller, then download each\n"
           "                    program that differs with its read-back, write the parameters,\n"
           "                    store them in flash and read back to confirm.\n"
           "  compare-backup DIR\n"
           "                    Read the whole controller and compare it with the backup DIR,\n"
           "                    channel by channel and parameter by parameter; changes nothing.\n";
}

const char* helpText() {
    return "\n"
           "Options of the controller commands (after the command, in any order):\n"
           "  --channel C        Program channel 1..15; required by chinf, download, upload\n"
           "                     and start.\n"
           "  --port P           A device path such as /dev/ttyUSB0, or COM1..COM8 through the\n"
           "                     port map (ports.cfg); default: the port of com.cfg.\n"
           "  --settings S       Line parameters, default 9600,N,8,1.\n"
           "  --lang L           Language of the messages, as for 'check'.\n"
           "  --type N           Controller type 1, 2 or 3. Default: for download the\n"
           "                     file's axis count, otherwise the type Korvel last\n"
           "                     used (typ.cfg).\n"
           "  --output FILE      upload: the program file to write. Required.\n"
           "  --verify           download: read the channel back and compare.\n"
           "  --log FILE         Write the traffic log as the download dialog shows it.\n"
           "  --reply-timeout MS Wait MS ms for each reply (default 3000).\n"
           "  --wake             Send the wake-up \"?:\" first (not with check-connection),\n"
           "                     as Korvel does before it shows a transfer dialog; its answer\n"
           "                     is ignored.\n"
           "\n"
           "Options of backup, restore and compare-backup:\n"
           "  --port P           May be given several times: the operation then runs on every\n"
           "                     port at once, each port with its own report. backup then\n"
           "                     writes one folder per port inside DIR, named after the port\n"
           "                     (ttyUSB0, COM3); restore and compare-backup use DIR for all.\n"
           "  --json             Print the report as JSON on stdout (progress goes to stderr).\n"
           "  --clear-empty      restore: also clear the channels the backup has as empty\n"
           "                     (without it they are left alone).\n"
           "\n"
           "Exit status of the controller commands:\n"
           "   0  done (the completion message was printed; with --verify: verified);\n"
           "      compare-backup: the controller equals the backup\n"
           "   3  download --verify: a step read back differs (it is printed, both texts);\n"
           "      compare-backup: the controller differs; restore: it still differs after\n"
           "   5  the controller's axis count is not the backup's, or it reports none\n"
           "   6  stopped, or the restore was not confirmed\n"
           "   4  no reply from the controller, or the port cannot be opened at all (said at\n"
           "      once, the first line naming why: no such device, no permission, in use)\n"
           "   7..16  the controller answered with an error (\"!0\" .. \"!8\", other)\n"
           "  18, 20  FILE is not a valid program (as for 'check')\n"
           "   1  an upload ended by an unexpected line or a line that could not be read\n"
           "   2  wrong arguments, or a file that cannot be read or written (a backup folder\n"
           "      that exists already, a manifest or file that fails its checksum)\n"
           "  With several --port: the status of the first port that failed, else 3 when\n"
           "  one differs, else 0.\n";
}

// Without --type a download takes the axis count of its file, and the other commands the
// controller type Korvel remembers in typ.cfg.
int defaultType(const Options& o) {
    // Only the first 4096 bytes are read, enough for the header on the first line; a missing file
    // or an invalid header falls back to typ.cfg.
    if (o.command == QLatin1String("download")) {
        QFile f(o.file);
        if (f.open(QIODevice::ReadOnly)) {
            const ProgramHeader h = parseProgramHeader(programFileLines(f.read(4096)).value(0));
            if (h.valid)
                return h.axes;
        }
    }
    return readControllerType();
}

namespace {

// Must run before BackupCli or any Session, because it sets the language, its message file and the
// controller type that the command and parameter tables are built for.
void prepareTables(const Options& o) {
    const int languageNo = CommandLine::toolLanguage(o.langGiven, o.lang);
    // The command-line argument is the --lang text as given, or else the chosen language number.
    RunConfig::setCommandLineArgument(o.langGiven ? o.lang : QString::number(languageNo));
    RunConfig::setLanguageNo(languageNo);
    langFile().setINIFile(AppPaths::appFilePath(QStringLiteral("LANG%1.DAT").arg(languageNo)));
    RunConfig::setControllerType(o.type == 0 ? defaultType(o) : o.type);
    buildCommandTable();
    buildParameterLimits();
}

// Reads the program to download before anything goes on the line; -1 when it is ready,
// otherwise the exit status.
int readDownloadProgram(const Options& o, std::unique_ptr<ProgramDoc>& doc) {
    // A directory passes QFile opening checks on some platforms, so it is refused here as a
    // missing file.
    const QFileInfo info(o.file);
    if (!info.exists() || info.isDir())
        return usageError(QStringLiteral("%1: no such file").arg(o.file));
    // The loader calls the lambda with the file's axis count, so doc exists whenever the status is
    // Ok.
    const ProgramLoad r =
        loadProgramFile(o.file, RunConfig::controllerType(), RunConfig::maxSteps(), [&](int axes) {
            doc = std::make_unique<ProgramDoc>(RunConfig::maxSteps());
            doc->setAxis(axes);
            return doc.get();
        });
    if (r.status == ProgramLoad::Unreadable)
        return usageError(QStringLiteral("cannot read %1").arg(r.detail));
    // A program that fails validation exits with its message code, e.g. the 18 or 20 of the help
    // text, after the message and its position.
    if (r.status != ProgramLoad::Ok) {
        err(messageRequest(r.messageCode()).text + QLatin1Char('\n'));
        err(QStringLiteral("%1: %2\n").arg(o.file, r.where()));
        return r.messageCode();
    }
    doc->setStep(r.steps);
    // A file with a valid header but no steps would send nothing, so it counts as a usage error.
    if (r.steps < 1)
        return usageError(QStringLiteral("%1 holds no step to download").arg(o.file));
    return -1;
}

// Never wakes the controller first, even with --wake. Success requires the completion message;
// without it the status is the failure code.
int runCheckConnection(const Options& o, Session& s, ProgramDoc*) {
    s.open(false, LinkDialog::Download);
    s.run([&] { s.protocol().startConnectionCheck(); });
    return finish(o, s, s.term.informed ? 0 : failureCode(s));
}

int runChinf(const Options& o, Session& s, ProgramDoc*) {
    s.open(o.wake, LinkDialog::Download);
    if (!queryChannel(s, s.term.channel))
        return finish(o, s, failureCode(s));
    out(channelStatusText(s.term.status) + QLatin1Char('\n'));
    return finish(o, s, 0);
}

// The run ends when the view reports idle after the command is sent, without waiting for a reply.
int runStartStop(const Options& o, Session& s, ProgramDoc*) {
    s.open(o.wake, LinkDialog::Download);
    s.run([&] {
        if (o.command == QLatin1String("start"))
            s.protocol().startExecute();
        else
            s.protocol().stopExecute();
    });
    if (s.term.failure == 0) {
        // The reply to "Z:" or "U07:" is not awaited, but an error that comes with it at
        // once is still reported.
        QEventLoop wait;
        // 100 ms is the whole grace period for an error reply to set failure before finish reads
        // it.
        QTimer::singleShot(100, Qt::PreciseTimer, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return finish(o, s, failureCode(s));
}

// The view's step count comes from the document, so the progress line reads "step n/total".
int runDownload(const Options& o, Session& s, ProgramDoc* doc) {
    s.open(o.wake, LinkDialog::Download);
    KorvelProtocol& p = s.protocol();
    p.setProgram(doc);
    s.term.steps = doc->getStep();
    s.term.progressLine = stderrIsTerminal();
    p.setVerifyAfterDownload(o.verify);
    s.run([&] { p.startDownload(s.term.channel); });
    s.term.endProgressLine();
    // With --verify, a completed download with no failure gives 3 if any step differs, else 0;
    // without --verify, completion alone gives 0.
    if (o.verify && s.term.informed && s.term.failure == 0)
        return finish(o, s, s.term.differs ? ExitDiffers : 0);
    return finish(o, s, s.term.informed && s.term.failure == 0 ? 0 : failureCode(s));
}

// Completion texts are held so that "upload done" never appears for a program that could not be
// saved.
int runUpload(const Options& o, Session& s, ProgramDoc*) {
    s.open(o.wake, LinkDialog::Upload);
    KorvelProtocol& p = s.protocol();
    s.term.steps = 0;
    s.term.holdInformation = true;
    s.term.progressLine = stderrIsTerminal();
    s.run([&] { p.startUpload(s.term.channel); });
    // After a refused line the "NG:" answer may still be due; a guard timer bounds the wait to one
    // reply timeout.
    if (p.lastUploadEnd() == UploadEnd::Refused && p.pending() == KorvelRequest::Ng) {
        // The answer to "NG:" has no timer of its own; do not wait for it forever.
        QTimer guard;
        guard.setSingleShot(true);
        guard.setTimerType(Qt::PreciseTimer);
        QObject::connect(&guard, &QTimer::timeout, [&s] { s.term.done(); });
        // The timer is started inside run, so its timeout's done() quits a loop that is already
        // running.
        s.run([&] { guard.start(o.replyTimeout); });
    }
    s.term.endProgressLine();
    s.close();
    // Only Completed goes on to write the file. A timeout reports its failure code; any other end
    // keeps a controller error code, but a missing reply or no message becomes status 1.
    switch (p.lastUploadEnd()) {
    case UploadEnd::Completed:
        break;
    case UploadEnd::TimedOut:
        return finish(o, s, failureCode(s));
    default:
        if (s.term.failure != 0 && s.term.failure != Msg::NoReply)
            return finish(o, s, failureCode(s));
        err(QStringLiteral("korvel-cli: the upload ended before the end of the program\n"));
        return finish(o, s, ExitUploadEnded);
    }
    // Completed without a document made by makeNewForm still counts as an upload that ended early.
    if (!s.term.uploaded)
        return finish(o, s, ExitUploadEnded);
    QString why;
    if (!writeProgramFile(*s.term.uploaded, o.output, &why)) {
        err(QStringLiteral("korvel-cli: the program was not saved: cannot write %1: %2\n")
                .arg(o.output, why));
        return finish(o, s, ExitUsage);
    }
    // Printed only now, after the file exists on disk.
    for (const QString& text : s.term.held)
        out(text + QLatin1Char('\n'));
    return finish(o, s, 0);
}

using CommandRunner = int (*)(const Options&, Session&, ProgramDoc*);

// The backup commands have no runner here and get nullptr; run sends them to BackupCli before any
// runner is called.
CommandRunner runnerFor(const QString& command) {
    static const QHash<QString, CommandRunner> runners = {
        {QStringLiteral("check-connection"), &runCheckConnection},
        {QStringLiteral("chinf"), &runChinf},
        {QStringLiteral("start"), &runStartStop},
        {QStringLiteral("stop"), &runStartStop},
        {QStringLiteral("download"), &runDownload},
        {QStringLiteral("upload"), &runUpload},
    };
    return runners.value(command, nullptr);
}

} // namespace

// The order matters: arguments, help, tables, the backup hand-off, the download program or upload
// output, the port, a trial open, then the runner, so local problems are found before anything
// goes on the line.
int run(const QStringList& args, const QString& help) {
    Options o;
    const QString bad = parse(args, o);
    if (!bad.isEmpty())
        return usageError(bad);
    if (o.help) {
        out(help);
        return 0;
    }
    const CommandRunner runner = runnerFor(o.command);
    // A command that neither table knows, e.g. "reset", is a usage error before any table is
    // built.
    if (runner == nullptr && !BackupCli::isCommand(o.command))
        return usageError(QStringLiteral("unknown command %1").arg(o.command));
    prepareTables(o);

    if (BackupCli::isCommand(o.command)) {
        BackupCli::Request r;
        r.command = o.command;
        r.folder = o.file;
        r.ports = o.ports;
        // Without --port the backup commands get exactly one port, from com.cfg.
        if (r.ports.isEmpty()) {
            QString why;
            const QString port = chosenPort(o, &why);
            if (port.isEmpty())
                return usageError(why);
            r.ports << port;
        }
        r.settings = o.settings;
        r.langNo = RunConfig::languageNo();
        r.replyMs = o.replyTimeout;
        r.wake = o.wake;
        r.json = o.json;
        r.clearEmpty = o.clearEmpty;
        return BackupCli::run(r);
    }

    std::unique_ptr<ProgramDoc> doc;
    if (o.command == QLatin1String("download")) {
        // -1 means the program is ready; any other value is the exit status.
        const int status = readDownloadProgram(o, doc);
        if (status >= 0)
            return status;
    }
    // A long upload is not spent on an output that cannot be written.
    if (o.command == QLatin1String("upload")) {
        QString why;
        if (!SaveFile::checkWritable(o.output, &why)) {
            err(QStringLiteral("korvel-cli: cannot write %1: %2\n").arg(o.output, why));
            return ExitUsage;
        }
    }

    QString portProblem;
    const QString port = chosenPort(o, &portProblem);
    if (port.isEmpty())
        return usageError(portProblem);
    Session s(o);
    portProblem = s.selectPort(port);
    if (!portProblem.isEmpty())
        return usageError(portProblem);
    // check-connection and stop have no --channel, so they use channel 1.
    s.term.channel = o.channel == 0 ? 1 : o.channel;
    // A port that cannot be opened at all is said at once, why first, instead of after a reply
    // time-out; then the missing reply's message and status, as the window shows them.
    if (!s.portOpens()) {
        err(QStringLiteral("korvel-cli: %1\n").arg(PortFailure::reasonText(s.openFailure())));
        // Prints the no-reply message and records it as the failure, as a real time-out would.
        s.term.showMessage(Msg::NoReply);
        err(QStringLiteral("korvel-cli: %1\n").arg(s.portError()));
        return finish(o, s, Msg::NoReply);
    }
    // runner is not null here, since every command without one has already returned.
    return runner(o, s, doc.get());
}

} // namespace ControllerCli
