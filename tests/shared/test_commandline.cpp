/*
 * Runs the five built programs as child processes in a display-less environment and checks their
 * command-line conventions, alongside direct calls to CommandLine's locale and early-request
 * parsers. The helpers in the anonymous namespace build that environment, start a program and
 * collect its status and both output streams, and read expected messages out of the built language
 * files, so assertions compare against the text the programs themselves load. initTestCase runs
 * first and stops the run if any executable is missing from the directory program() points into.
 * The port-fallback case copies one program into its own directory with a per-row com.cfg and maps
 * COM2 to a simulator device through KORVEL_PORTS_CFG.
 */
#include "shared/commandline.h"
#include "shared/inifile.h"
#include "shared/version.h"

#include "simprocess.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The conventions all five programs keep on the command line: --help and --version without a
// display, status 2 for wrong usage, the locale as the tools' default language, com.cfg's port
// as the tools' default port.
namespace {

// Outcome of one child run; exitCode stays -1 when the program timed out or did not exit normally,
// so such a run fails any check for status 0 or 2.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// The environment of a desktop-less shell: no display of any kind, no platform chosen, and the
// locale variables only as given.
QProcessEnvironment bareEnvironment(const QHash<QString, QString>& locale = {}) {
    // Starts from the full system environment so PATH and library paths survive, then strips only
    // the display, platform, locale and port-override variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // KORVEL_PORTS_CFG is removed as well, so a port map set in the calling shell cannot redirect
    // the programs; the port-fallback case inserts it again on purpose.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL",
                             "LC_MESSAGES", "LANG", "LANGUAGE", "KORVEL_PORTS_CFG"})
        env.remove(QLatin1String(name));
    // The given variables are inserted after the removal, so each row sees exactly the locale
    // variables it lists and no others.
    for (auto it = locale.cbegin(); it != locale.cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

// Blocks until the program ends; the default environment has no locale at all, which the locale
// rows below expect to mean language 1.
Run run(const QString& executable, const QStringList& args,
        const QProcessEnvironment& env = bareEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(executable, args);
    Run r;
    // After 60 seconds the child is killed and reaped, and the untouched Run (status -1, empty
    // output) is returned.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash yields -1 instead of whatever exitCode() reports, so it cannot pass as a clean exit.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Both streams are read only after the process has finished and are decoded as UTF-8.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Path inside the built application directory, used for the executables and for the LANG*.DAT and
// par1.ini files beside them.
QString program(const QString& name) {
    return QDir(builtAppDir()).filePath(name);
}

// The message a program would print from the language file: language 0 reads LANG0.DAT, language 1
// reads LANG1.DAT, looked up by section and key.
QString langText(int language, const char* section, const char* key) {
    clsIniFile ini;
    ini.setINIFile(program(QStringLiteral("LANG%1.DAT").arg(language)));
    return ini.GetINIStr(QLatin1String(section), QLatin1String(key));
}

// "a=b c=d" as a map.
QHash<QString, QString> vars(const char* text) {
    QHash<QString, QString> out;
    for (const QString& pair :
         QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    return out;
}

// True only if the file opened, was truncated, and every byte was written; callers wrap it in
// QVERIFY so a short write fails the case.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// Each slot with a _data twin runs once per row the twin adds; QTest calls initTestCase before all
// of them.
class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void localeChoosesTheLanguage_data();
    void localeChoosesTheLanguage();
    void earlyRequests_data();
    void earlyRequests();
    void helpAndVersionWithoutDisplay_data();
    void helpAndVersionWithoutDisplay();
    void wrongUsageExitsTwo_data();
    void wrongUsageExitsTwo();
    void korvelCliHelpListsEveryCommand();
    void toolsFollowTheLocale_data();
    void toolsFollowTheLocale();
    void toolsFallBackToTheConfiguredPort_data();
    void toolsFallBackToTheConfiguredPort();

private:
    // Scratch directory for the files toolsFollowTheLocale writes; it lives for the whole run and
    // rows reuse the same paths inside it.
    QTemporaryDir m_dir;
};

void TestCommandLine::initTestCase() {
    // Stops the whole run early if the scratch directory could not be created.
    QVERIFY(m_dir.isValid());
    // A missing executable fails here with its name as the message, before any child-process row
    // would fail with less to go on.
    for (const char* p : {"korvel", "baxwin", "korvel-cli", "baxwin-cli", "controller-sim"})
        QVERIFY2(QFile::exists(program(QLatin1String(p))), p);
}

void TestCommandLine::localeChoosesTheLanguage_data() {
    QTest::addColumn<QString>("environment");
    QTest::addColumn<int>("language");
    // With nothing set the answer is 1, so 1 is the fallback and 0 comes only from a locale naming
    // Japanese.
    QTest::newRow("nothing set") << "" << 1;
    QTest::newRow("Japanese") << "LANG=ja_JP.UTF-8" << 0;
    QTest::newRow("Japanese, EUC") << "LANG=ja_JP.eucJP" << 0;
    QTest::newRow("Japanese, language only") << "LANG=ja" << 0;
    QTest::newRow("English") << "LANG=en_US.UTF-8" << 1;
    QTest::newRow("German") << "LANG=de_DE.UTF-8" << 1;
    QTest::newRow("C") << "LANG=C" << 1;
    QTest::newRow("C.UTF-8") << "LANG=C.UTF-8" << 1;
    // A code that merely begins with ja must not match; the language part has to be ja itself.
    QTest::newRow("another language starting with ja") << "LANG=jam_JM" << 1;
    // Precedence runs LC_ALL, then LC_MESSAGES, then LANG, as the next rows pin down.
    QTest::newRow("LC_ALL beats LANG") << "LC_ALL=C LANG=ja_JP.UTF-8" << 1;
    QTest::newRow("LC_ALL names Japanese") << "LC_ALL=ja_JP.UTF-8 LANG=en_US.UTF-8" << 0;
    QTest::newRow("LC_MESSAGES beats LANG") << "LC_MESSAGES=ja_JP.UTF-8 LANG=en_US.UTF-8" << 0;
    QTest::newRow("LC_ALL beats LC_MESSAGES") << "LC_ALL=en_GB LC_MESSAGES=ja_JP" << 1;
    // LANGUAGE, a colon-separated list, outranks them by its first entry, but only while the
    // locale is set and is not C.
    QTest::newRow("LANGUAGE's first entry") << "LANG=de_DE.UTF-8 LANGUAGE=ja:en" << 0;
    QTest::newRow("LANGUAGE's first entry, English") << "LANG=ja_JP.UTF-8 LANGUAGE=en:ja" << 1;
    QTest::newRow("LANGUAGE ignored in the C locale") << "LANG=C LANGUAGE=ja" << 1;
    QTest::newRow("LANGUAGE ignored without a locale") << "LANGUAGE=ja" << 1;
}

// The user's locale decides, as the C library's message catalogues would.
void TestCommandLine::localeChoosesTheLanguage() {
    QFETCH(QString, environment);
    QFETCH(int, language);
    // The row's text becomes a map and the lambda answers in place of getenv, so the test process
    // environment is never touched; names absent from the map give an empty string.
    const QHash<QString, QString> env = vars(qPrintable(environment));
    QCOMPARE(CommandLine::languageFromLocale(
                 [&env](const char* name) { return env.value(QLatin1String(name)); }),
             language);
}

void TestCommandLine::earlyRequests_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("request");
    // The enum is carried as int so a plain int column holds it without registering the type with
    // QTest.
    const int none = static_cast<int>(CommandLine::EarlyRequest::None);
    const int help = static_cast<int>(CommandLine::EarlyRequest::Help);
    const int version = static_cast<int>(CommandLine::EarlyRequest::Version);
    QTest::newRow("no argument") << QStringList() << none;
    QTest::newRow("the language argument") << QStringList{"1"} << none;
    // A leading non-option argument, digits or not, is taken as the language argument and never
    // becomes a request.
    QTest::newRow("a text is the language argument too") << QStringList{"abc"} << none;
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"-h"} << help;
    QTest::newRow("--version") << QStringList{"--version"} << version;
    // A request is found anywhere in the list, not only in first place.
    QTest::newRow("after the language") << QStringList{"1", "--version"} << version;
    // With both present help wins, whatever the order.
    QTest::newRow("help wins") << QStringList{"--version", "--help"} << help;
    // Matching is exact, so a longer word that starts with --help is no request.
    QTest::newRow("not a prefix") << QStringList{"--helpme"} << none;
}

void TestCommandLine::earlyRequests() {
    QFETCH(QStringList, args);
    QFETCH(int, request);
    QCOMPARE(static_cast<int>(CommandLine::earlyRequest(args)), request);
}

void TestCommandLine::helpAndVersionWithoutDisplay_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("version"); // else the help
    // Every one of the five programs gets a --help and a --version row; the rows after the loop
    // add the other spellings some programs accept.
    for (const char* p : {"korvel", "baxwin", "korvel-cli", "baxwin-cli", "controller-sim"}) {
        QTest::addRow("%s --help", p) << p << QStringList{"--help"} << false;
        QTest::addRow("%s --version", p) << p << QStringList{"--version"} << true;
    }
    QTest::newRow("korvel -h") << "korvel" << QStringList{"-h"} << false;
    QTest::newRow("baxwin 1 --help") << "baxwin" << QStringList{"1", "--help"} << false;
    // korvel-cli also answers a help command, and --help given after a command name.
    QTest::newRow("korvel-cli help") << "korvel-cli" << QStringList{"help"} << false;
    QTest::newRow("korvel-cli upload --help")
        << "korvel-cli" << QStringList{"upload", "--help"} << false;
    QTest::newRow("baxwin-cli -h") << "baxwin-cli" << QStringList{"-h"} << false;
}

// Both window programs answer before they need a display; every program prints one version, the
// build's.
void TestCommandLine::helpAndVersionWithoutDisplay() {
    QFETCH(QString, name);
    QFETCH(QStringList, args);
    QFETCH(bool, version);
    // The bare environment has no display, so a window program that tried to open one would fail
    // here instead of printing.
    const Run r = run(program(name), args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Nothing may reach standard error, not even a platform warning.
    QCOMPARE(r.err, QString());
    if (version) {
        // The whole output is the program name, a space, the build's KORVEL_VERSION and a newline,
        // so every program reports the same version string.
        QCOMPARE(r.out, name + QStringLiteral(" " KORVEL_VERSION "\n"));
        return;
    }
    // Help must open with "Usage: " and mention --version.
    QVERIFY2(r.out.startsWith(QLatin1String("Usage: ")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QLatin1String("--version")), qPrintable(r.out));
    // Lines fit a terminal and a manual page.
    for (const QString& line : r.out.split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= 100, qPrintable(line));
}

void TestCommandLine::wrongUsageExitsTwo_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("args");
    // Each row is one kind of misuse: a missing or unknown command, an unknown option, a value out
    // of range or not a number, a required option or value left out, a stray argument.
    QTest::newRow("korvel-cli, no command") << "korvel-cli" << QStringList();
    QTest::newRow("korvel-cli, unknown command") << "korvel-cli" << QStringList{"erase"};
    QTest::newRow("korvel-cli, unknown option")
        << "korvel-cli" << QStringList{"check", "--type", "1", "--fast", "x.txt"};
    QTest::newRow("korvel-cli, channel out of range")
        << "korvel-cli" << QStringList{"chinf", "--channel", "16", "--port", "/dev/null"};
    QTest::newRow("baxwin-cli, no command") << "baxwin-cli" << QStringList();
    QTest::newRow("baxwin-cli, unknown command") << "baxwin-cli" << QStringList{"erase"};
    QTest::newRow("baxwin-cli, read without output")
        << "baxwin-cli" << QStringList{"read", "--port", "/dev/null"};
    QTest::newRow("baxwin-cli, timeout not a number")
        << "baxwin-cli"
        << QStringList{"read", "--output", "x", "--port", "/dev/null", "--timeout", "soon"};
    QTest::newRow("controller-sim, unknown option")
        << "controller-sim" << QStringList{"--no-such-option"};
    QTest::newRow("controller-sim, option without value")
        << "controller-sim" << QStringList{"--axes"};
    QTest::newRow("controller-sim, axes out of range")
        << "controller-sim" << QStringList{"--axes", "4"};
    QTest::newRow("controller-sim, stray argument") << "controller-sim" << QStringList{"extra"};
    QTest::newRow("controller-sim, bad fault") << "controller-sim" << QStringList{"--fault", "x"};
}

// Status 2 and a pointer to --help, in all three tools; 1 stays the status of a failed transfer.
void TestCommandLine::wrongUsageExitsTwo() {
    QFETCH(QString, name);
    QFETCH(QStringList, args);
    const Run r = run(program(name), args);
    // The status must equal CommandLine::ExitUsage, which the file comment gives as 2.
    QCOMPARE(r.exitCode, CommandLine::ExitUsage);
    // Standard output stays empty; the complaint and the pointer to "<name> --help" go to standard
    // error.
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(QStringLiteral("Try '%1 --help'.").arg(name)), qPrintable(r.err));
}

// The list under "Commands:" names every command the tool takes, and each one it names is
// taken: an unknown option is what it refuses, not the command.
void TestCommandLine::korvelCliHelpListsEveryCommand() {
    const Run help = run(program(QStringLiteral("korvel-cli")), {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    const QStringList lines = help.out.split(QLatin1Char('\n'));
    // indexOf needs an exact "Commands:" line, without leading or trailing blanks.
    const qsizetype from = lines.indexOf(QStringLiteral("Commands:"));
    QVERIFY(from >= 0);
    QStringList listed;
    // An entry line starts with exactly two blanks and then the command; only the first run of
    // non-blanks is captured, so the description after it is ignored and more deeply indented
    // continuation lines do not match. Static, so the pattern is compiled once.
    static const QRegularExpression entry(QStringLiteral("^  (\\S+)"));
    // The list ends at the first empty line or the end of the output; lines inside it that do not
    // match are skipped.
    for (qsizetype i = from + 1; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
        const QRegularExpressionMatch m = entry.match(lines.at(i));
        if (m.hasMatch())
            listed << m.captured(1);
    }
    // The comparison is item by item, so the order of the help list is fixed as well as its
    // contents.
    QCOMPARE(listed, (QStringList{"check", "steps", "pdf", "check-connection", "chinf", "download",
                                  "upload", "start", "stop", "backup", "restore", "compare-backup",
                                  "help"}));
    for (const QString& command : listed) {
        // help is left out; every other listed command is run with an option no command has.
        if (command == QLatin1String("help"))
            continue;
        const Run r = run(program(QStringLiteral("korvel-cli")),
                          {command, QStringLiteral("--no-such-option")});
        // Status 2 with a message naming the unknown option shows the tool accepted the command
        // and refused only the option.
        QCOMPARE(r.exitCode, CommandLine::ExitUsage);
        QVERIFY2(r.err.contains(QLatin1String("unknown option")), qPrintable(command + r.err));
    }
}

void TestCommandLine::toolsFollowTheLocale_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<int>("language");
    // An empty option list leaves the language to the locale; the other two lists force it.
    const QStringList noLang;
    const QStringList lang1{"--lang", "1"};
    const QStringList lang0{"--lang", "0"};
    for (const char* tool : {"korvel-cli", "baxwin-cli"}) {
        QTest::addRow("%s, Japanese locale", tool) << tool << noLang << "LANG=ja_JP.UTF-8" << 0;
        QTest::addRow("%s, English locale", tool) << tool << noLang << "LANG=en_US.UTF-8" << 1;
        QTest::addRow("%s, no locale", tool) << tool << noLang << "" << 1;
        QTest::addRow("%s, LC_ALL Japanese", tool)
            << tool << noLang << "LC_ALL=ja_JP.UTF-8 LANG=en_US.UTF-8" << 0;
        // An explicit --lang overrides whatever the locale names, in both directions.
        QTest::addRow("%s, --lang 1 beats the locale", tool)
            << tool << lang1 << "LANG=ja_JP.UTF-8" << 1;
        QTest::addRow("%s, --lang 0 beats the locale", tool)
            << tool << lang0 << "LANG=en_US.UTF-8" << 0;
    }
}

// A message of the language file, in the language the locale names unless --lang says.
void TestCommandLine::toolsFollowTheLocale() {
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    QFETCH(QString, environment);
    QFETCH(int, language);
    QStringList args;
    QString expected;
    if (name == QLatin1String("korvel-cli")) {
        // An axis count that differs: message 20.
        const QString file = m_dir.filePath(QStringLiteral("axes.txt"));
        // The header says AXIS=3, three axes, which differs from what the type 1 check expects, so
        // the check reports Mes051 in the chosen language; each korvel-cli row rewrites the same
        // file.
        QVERIFY(writeFile(file, "AXIS=3\r\nH:,H:,H:\r\n"));
        args = QStringList{QStringLiteral("check"), QStringLiteral("--type"), QStringLiteral("1"),
                           file};
        expected = langText(language, "MsgBox", "Mes051");
    } else {
        // A parameter file that does not exist.
        args = QStringList{QStringLiteral("write"), m_dir.filePath(QStringLiteral("none.txt")),
                           QStringLiteral("--port"), QStringLiteral("/nonexistent")};
        expected = langText(language, "MsgBox", "Mes032");
    }
    // An empty expected text would make contains() pass for any output, so a missing key fails
    // here instead.
    QVERIFY(!expected.isEmpty());
    // Guards the meaning of the rows: if both language files held the same Mes032, output in the
    // wrong language would still pass.
    QVERIFY(langText(0, "MsgBox", "Mes032") != langText(1, "MsgBox", "Mes032"));
    const Run r =
        run(program(name), args + options, bareEnvironment(vars(qPrintable(environment))));
    // Either 20 or 1 is accepted as the failing status; what the row really checks is the message
    // text.
    QVERIFY2(r.exitCode == 20 || r.exitCode == 1, qPrintable(r.err));
    QVERIFY2(r.err.contains(expected), qPrintable(r.err));
}

void TestCommandLine::toolsFallBackToTheConfiguredPort_data() {
    QTest::addColumn<QString>("name");
    // An empty array means no com.cfg is written at all.
    QTest::addColumn<QByteArray>("comCfg"); // empty: none
    QTest::addColumn<int>("exitCode");
    for (const char* tool : {"korvel-cli", "baxwin-cli"}) {
        // The first digit of com.cfg is the port: 2 names COM2, which the map below points at the
        // simulator; 0 names no port and ends in a usage error, as does a missing file.
        QTest::addRow("%s, COM2 in com.cfg", tool) << tool << QByteArray("22121\r\n") << 0;
        QTest::addRow("%s, no port in com.cfg", tool)
            << tool << QByteArray("02121\r\n") << CommandLine::ExitUsage;
        QTest::addRow("%s, no com.cfg", tool) << tool << QByteArray() << CommandLine::ExitUsage;
    }
}

// Without --port both tools take the port the serial settings chose, through the port map.
// They run from a copy of the application directory that holds the com.cfg of the case.
void TestCommandLine::toolsFallBackToTheConfiguredPort() {
    QFETCH(QString, name);
    QFETCH(QByteArray, comCfg);
    QFETCH(int, exitCode);
    // A fresh directory per row holds only the program, LANG1.DAT and par1.ini, so the com.cfg
    // beside the running copy is the row's own.
    QTemporaryDir app;
    for (const QString& file : {name, QStringLiteral("LANG1.DAT"), QStringLiteral("par1.ini")})
        QVERIFY2(QFile::copy(program(file), app.filePath(file)), qPrintable(file));
    if (!comCfg.isEmpty())
        QVERIFY(writeFile(app.filePath(QStringLiteral("com.cfg")), comCfg));
    // The simulator's device path and its record of received requests show whether the tool
    // actually talked over COM2.
    SimProcess sim({}, SimProcess::KeepLog);
    QVERIFY(!sim.device().isEmpty());
    const QString map = app.filePath(QStringLiteral("sim-ports.cfg"));
    // Only COM2 is mapped, to the simulator's device; the map reaches the tool through
    // KORVEL_PORTS_CFG, which bareEnvironment had removed.
    QVERIFY(writeFile(map, "COM2=" + sim.device().toLocal8Bit() + "\n"));
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("KORVEL_PORTS_CFG"), map);
    // Both commands pass --lang 1 because LANG1.DAT is the only language file copied, and the
    // error text checked below is in that file's language.
    const QStringList args = name == QLatin1String("korvel-cli")
                                 ? QStringList{QStringLiteral("check-connection"),
                                               QStringLiteral("--lang"), QStringLiteral("1")}
                                 : QStringList{QStringLiteral("read"), QStringLiteral("--output"),
                                               app.filePath(QStringLiteral("params.txt")),
                                               QStringLiteral("--lang"), QStringLiteral("1")};
    const Run r = run(app.filePath(name), args, env);
    QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
    // Success must come with at least one request at the simulator, proving the tool used the
    // configured port.
    if (exitCode == 0) {
        QVERIFY(!sim.requests().isEmpty());
    } else {
        // A failing row must name the missing port and must not have sent the simulator anything.
        QVERIFY2(r.err.contains(QLatin1String("no port configured in com.cfg")), qPrintable(r.err));
        QVERIFY(sim.requests().isEmpty());
    }
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, which is all QProcess and file access need.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
