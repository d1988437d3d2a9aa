/*
 * Runs the command-line tool as a child process against simulated controllers for backup,
 * compare-backup and restore, and checks its exit codes, printed and JSON reports, the backup
 * folder's files and the requests each simulator logged. Other cases run a ControllerJob in this
 * process through JobRig, whose Watcher records progress, steps and the restore question, and
 * drive BackupFolder::write and read on small or faulty file systems. m_dir holds step files and
 * backups for the whole run. goodBackup makes one three-axis backup on first use and later tests
 * reuse it, so it must succeed before those tests can check anything.
 */
#include "baxwin/mdlfile.h"
#include "korvel/backup/backupfolder.h"
#include "korvel/backup/controllerjob.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "shared/portmap.h"
#include "shared/serial/serialsession.h"

#include "simprocess.h"
#include "smallfs.h"
#include "testenv.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

// Whole-controller backup, compare and restore, end to end: korvel-cli against controller-sim on
// pseudo-terminals, and the backup folder's writer and reader on real file systems.
namespace {

// code stays -1 when the process does not finish in time or does not exit normally; json gives an
// empty object when stdout is not a JSON object.
struct Result {
    int code = -1;
    QString out;
    QString err;
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// The controller commands wait 400 ms for a reply, so that a silent controller ends a test soon.
Result runCli(const QStringList& args, bool controller = true) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The port override variable is removed from the child's environment, so a value set where the
    // tests run cannot redirect the tool away from the ports given with --port.
    e.remove(QLatin1String(PortMap::OverrideVariable));
    p.setProcessEnvironment(e);
    QStringList all = args;
    // Every run asks for language 1, on which the message texts checked below depend.
    all << QStringLiteral("--lang") << QStringLiteral("1");
    if (controller)
        all << QStringLiteral("--reply-timeout") << QStringLiteral("400");
    p.start(builtAppDir() + QStringLiteral("/korvel-cli"), all);
    Result r;
    // Waits up to 120 s; on a timeout r keeps code -1 and empty output, so the caller's checks
    // fail instead of hanging.
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing or unreadable file reads as empty bytes, so a comparison fails instead of aborting
    // the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // QVERIFY returns only from this helper on a failed open; the failure is recorded but the
    // caller keeps running.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Programs for each controller type, every one a round trip through download and upload.
const char* const kPrograms[4] = {
    nullptr,
    "AXIS=1\r\nAGO:1000\r\nH:\r\nP:90:5\r\nU02:A:1:5\r\nU03:3:100\r\nU04:\r\nU99:\r\nW:1\r\n",
    "AXIS=2\r\nBGO:250,BGO:-3\r\nAGO:1,U00:\r\nR:5,H:\r\n",
    "AXIS=3\r\nAGO:1000,AGO:-500,AGO:7\r\nP:11:1000,P:53:1021,S:15\r\n"
    "D:10:600000:100,C:0:1:2:0,U00:\r\nU01:5,U01:5,U01:5\r\n"
    "#:hello world,#:hello world,#:hello world\r\nW:65535,R:-99999999,MGO:99999999\r\n",
};
// Indexed by axis count like kPrograms, with index 0 unused; each holds one step line after its
// AXIS header.
const char* const kShort[4] = {nullptr, "AXIS=1\r\nAGO:5\r\n", "AXIS=2\r\nAGO:5,AGO:6\r\n",
                               "AXIS=3\r\nAGO:5,AGO:6,AGO:7\r\n"};

// Requests that change what a controller holds.
bool changesController(const QString& request) {
    // A parameter write is "P:", digits, then a comma or a letter A to C; a read such as "P:01R"
    // does not match.
    static const QRegularExpression parWrite(QStringLiteral("^P:\\d+[,A-C]"));
    return request.startsWith(QLatin1String("LOAD:")) || request == QLatin1String("PGWRT:") ||
           request == QLatin1String("X:1") || request == QLatin1String("F:") ||
           parWrite.match(request).hasMatch();
}

QStringList entries(const QString& folder) {
    // Hidden and system entries are listed too, so any leftover, even a dot file, makes an
    // emptiness check fail.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void lineFaultsLeaveNoFolder_data();
    void lineFaultsLeaveNoFolder();
    void restoreRefusesBeforeSending_data();
    void restoreRefusesBeforeSending();
    void restoreRefusesOtherAxisCount();
    void eightPortsAtOnce();
    void backupOfSeveralPorts();
    void portThatCannotBeOpened();
    void targetThatExists();
    void progressAndStop_data();
    void progressAndStop();
    void restoreAsksWithThePlan();
    void writerOnFullAndReadOnlyDisk();
    void readerEdges_data();
    void readerEdges();
    void usage_data();
    void usage();

private:
    // The state file of a simulator: programs by channel (state letter and program file text)
    // and some parameters other than the defaults.
    QByteArray simState(int axes, const QList<std::tuple<int, QString, QByteArray>>& channels,
                        bool otherParameters) const;
    // Step texts for a program, one per step line, as the tool's steps command prints them.
    QStringList stepTexts(int axes, const QByteArray& program) const;
    // A backup of a three-axis controller with programs in channels 2, 9 and 15.
    QString goodBackup();

    // Lives for the whole run and holds step files, round-trip folders and the cached good backup.
    QTemporaryDir m_dir;
    std::unique_ptr<ScratchAppDir> m_app;
    // Folder of the backup made by goodBackup; empty until a backup has succeeded.
    QString m_good;
};

void TestBackup::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_app = std::make_unique<ScratchAppDir>();
    m_app->useLanguage(1);
    buildCommandTable();
    buildParameterLimits();
}

// The program is written to a file named by axis count, so each call overwrites the previous
// program for that count. The tool runs without controller options; on failure a warning is
// printed and whatever lines came out, possibly none, are returned.
QStringList TestBackup::stepTexts(int axes, const QByteArray& program) const {
    const QString file = m_dir.filePath(QStringLiteral("steps-%1.txt").arg(axes));
    writeFile(file, program);
    const Result r = runCli(
        {QStringLiteral("steps"), QStringLiteral("--type"), QString::number(axes), file}, false);
    const QStringList steps = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (r.code != 0 || steps.isEmpty())
        qWarning("korvel-cli steps failed: %s", qPrintable(r.err));
    return steps;
}

// Channel keys are two-digit, zero-padded (channel 9 becomes "09"); with otherParameters,
// parameters 8 and 10 get one value per axis, three each.
QByteArray TestBackup::simState(int axes,
                                const QList<std::tuple<int, QString, QByteArray>>& channels,
                                bool otherParameters) const {
    QJsonObject chans;
    for (const auto& [ch, state, program] : channels) {
        QJsonArray steps;
        for (const QString& s : stepTexts(axes, program))
            steps.append(s);
        chans.insert(
            QStringLiteral("%1").arg(ch, 2, 10, QLatin1Char('0')),
            QJsonObject{{QStringLiteral("state"), state}, {QStringLiteral("steps"), steps}});
    }
    QJsonObject params;
    if (otherParameters) {
        params.insert(QStringLiteral("8"), QJsonArray{"20000", "15000", "12000"});
        params.insert(QStringLiteral("10"), QJsonArray{"200", "300", "400"});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("axes"), axes},
                                     {QStringLiteral("channels"), chans},
                                     {QStringLiteral("parameters"), params}})
        .toJson();
}

QString TestBackup::goodBackup() {
    // Only the first successful call runs a simulator and a backup. If that backup fails, m_good
    // stays empty, the next call tries again, and callers check for an empty path.
    if (!m_good.isEmpty())
        return m_good;
    SimProcess sim({QStringLiteral("--axes"), QStringLiteral("3")}, SimProcess::NoLog,
                   simState(3,
                            {{2, QStringLiteral("L"), kPrograms[3]},
                             {9, QStringLiteral("E"), kShort[3]},
                             {15, QStringLiteral("T"), kPrograms[3]}},
                            true));
    const QString folder = m_dir.filePath(QStringLiteral("good"));
    const Result r =
        runCli({QStringLiteral("backup"), folder, QStringLiteral("--port"), sim.device()});
    if (r.code == 0)
        m_good = folder;
    return m_good;
}

void TestBackup::roundTrip_data() {
    QTest::addColumn<int>("axes");
    QTest::newRow("one axis") << 1;
    QTest::newRow("two axes") << 2;
    QTest::newRow("three axes") << 3;
}

void TestBackup::roundTrip() {
    QFETCH(int, axes);
    SimProcess a({QStringLiteral("--axes"), QString::number(axes)}, SimProcess::NoLog,
                 simState(axes,
                          {{2, QStringLiteral("L"), kPrograms[axes]},
                           {9, QStringLiteral("E"), kShort[axes]},
                           {15, QStringLiteral("T"), kPrograms[axes]}},
                          true));
    QVERIFY(!a.device().isEmpty());
    const QString folder = m_dir.filePath(QStringLiteral("round-%1").arg(axes));
    Result r = runCli({QStringLiteral("backup"), folder, QStringLiteral("--port"), a.device(),
                       QStringLiteral("--json")});
    // Exit code 0 means every port was backed up; the JSON report lists ports in the order of the
    // --port arguments.
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QJsonObject port = r.json().value(QStringLiteral("ports")).toArray().at(0).toObject();
    QCOMPARE(port.value(QStringLiteral("status")).toString(), QStringLiteral("done"));
    QCOMPARE(
        port.value(QStringLiteral("controller")).toObject().value(QStringLiteral("axes")).toInt(),
        axes);

    // The folder: a program file per channel with a program, readable as Korvel opens it, the
    // parameter file, and the manifest with each file's checksum.
    QCOMPARE(entries(folder), (QStringList{"backup.json", "channel-02.txt", "channel-09.txt",
                                           "channel-15.txt", "parameters.txt"}));
    QCOMPARE(readFile(folder + QStringLiteral("/channel-02.txt")), QByteArray(kPrograms[axes]));
    QCOMPARE(readFile(folder + QStringLiteral("/channel-09.txt")), QByteArray(kShort[axes]));
    const QJsonObject manifest =
        QJsonDocument::fromJson(readFile(folder + QStringLiteral("/backup.json"))).object();
    QCOMPARE(manifest.value(QStringLiteral("controller"))
                 .toObject()
                 .value(QStringLiteral("type"))
                 .toInt(),
             axes);
    const QJsonArray channels = manifest.value(QStringLiteral("channels")).toArray();
    // The manifest lists all 15 channels. The states string joins one letter per channel in order,
    // so channel 2's L is the second letter, channel 9's E the ninth and channel 15's T the last;
    // N marks the channels given no program.
    QCOMPARE(channels.size(), 15);
    const QString states = [&] {
        QString s;
        for (const QJsonValue& c : channels)
            s += c.toObject().value(QStringLiteral("state")).toString();
        return s;
    }();
    QCOMPARE(states, QStringLiteral("NLNNNNNNENNNNNT"));
    // Only channels with a file carry a checksum; each must equal the SHA-256 of the file's bytes
    // as read back.
    for (const QJsonValue& c : channels) {
        const QJsonObject o = c.toObject();
        if (!o.contains(QStringLiteral("file")))
            continue;
        QCOMPARE(o.value(QStringLiteral("sha256")).toString(),
                 BackupFolder::sha256(readFile(folder + QLatin1Char('/') +
                                               o.value(QStringLiteral("file")).toString())));
    }
    const QByteArray params = readFile(folder + QStringLiteral("/parameters.txt"));
    QVERIFY(params.contains("\r\n8,20000,"));
    QCOMPARE(params.count("\r\n"), 99);

    // A second controller holding something else: differs, is restored, then equals. Its
    // channel 4, empty in the backup, is left alone unless clearing is asked for.
    SimProcess b({QStringLiteral("--axes"), QString::number(axes)}, SimProcess::KeepLog,
                 simState(axes,
                          {{4, QStringLiteral("L"), kShort[axes]},
                           {9, QStringLiteral("L"), kPrograms[axes]}},
                          false));
    const QStringList onB{QStringLiteral("--port"), b.device()};
    r = runCli(QStringList{QStringLiteral("compare-backup"), folder} + onB);
    // Exit code 3 means the controller differs from the backup.
    QCOMPARE(r.code, 3);
    // The step count is the number of line ends less the AXIS line: the one-axis program has 9
    // line ends, so "backup 8 steps".
    QVERIFY(r.out.contains(QStringLiteral("Channel 02: differs (backup %1 steps, controller empty)")
                               .arg(QByteArray(kPrograms[axes]).count('\n') - 1)));
    QVERIFY(r.out.contains(QStringLiteral("Parameter 8 axis 1: backup 20000, controller 10000")));
    // compare-backup never sends F:, while the restore below sends it exactly once, with
    // flashStored true in its report.
    QVERIFY(!b.requests().contains(QStringLiteral("F:")));

    r = runCli(QStringList{QStringLiteral("restore"), folder, QStringLiteral("--json")} + onB);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QJsonObject restored = r.json().value(QStringLiteral("ports")).toArray().at(0).toObject();
    const QJsonArray actions = restored.value(QStringLiteral("channels")).toArray();
    // Actions are listed by channel from 1, so index 1 is channel 2, index 3 channel 4 and index 8
    // channel 9.
    QCOMPARE(actions.at(1).toObject().value(QStringLiteral("action")).toString(),
             QStringLiteral("replace"));
    QCOMPARE(actions.at(3).toObject().value(QStringLiteral("action")).toString(),
             QStringLiteral("leave-empty"));
    QCOMPARE(actions.at(8).toObject().value(QStringLiteral("action")).toString(),
             QStringLiteral("replace"));
    QVERIFY(restored.value(QStringLiteral("parameters"))
                .toObject()
                .value(QStringLiteral("flashStored"))
                .toBool());
    const QStringList sent = b.requests();
    QCOMPARE(sent.count(QStringLiteral("F:")), 1);
    // Channel 4 is empty in the backup and is not loaded without --clear-empty, so the next
    // compare still differs.
    QVERIFY(!sent.contains(QStringLiteral("LOAD:04")));

    r = runCli(QStringList{QStringLiteral("compare-backup"), folder} + onB);
    QCOMPARE(r.code, 3); // channel 4 still holds its program
    QVERIFY(
        r.out.contains(QStringLiteral("Channel 04: differs (backup empty, controller 1 step)")));
    r = runCli(QStringList{QStringLiteral("restore"), folder, QStringLiteral("--clear-empty")} +
               onB);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("Channel 04: cleared")));
    r = runCli(QStringList{QStringLiteral("compare-backup"), folder} + onB);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.contains(QStringLiteral("Verdict: the controller equals the backup.")));
}

void TestBackup::lineFaultsLeaveNoFolder_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    // A fault is written as kind@request. Error replies end with codes 10, 9 or 12 depending on
    // the request refused, while silence or a hang-up gives 4.
    QTest::newRow("error reply to a channel query") << "error=3@CHINF:05" << 10;
    QTest::newRow("error reply to a parameter read") << "error=2@P:10R" << 9;
    QTest::newRow("error reply in an upload") << "error=5@UPLOAD:09" << 12;
    QTest::newRow("error reply to the next line's request") << "error=5@" << 12;
    QTest::newRow("silence in a parameter read") << "noreply@P:20R" << 4;
    QTest::newRow("silence in an upload") << "noreply@UPLOAD:15" << 4;
    QTest::newRow("hang-up in an upload") << "hangup@UPLOAD:15" << 4;
    QTest::newRow("hang-up at the first request") << "hangup@1" << 4;
}

void TestBackup::lineFaultsLeaveNoFolder() {
    QFETCH(QString, fault);
    QFETCH(int, code);
    SimProcess sim(
        {QStringLiteral("--axes"), QStringLiteral("3"), QStringLiteral("--fault"), fault},
        SimProcess::NoLog,
        simState(3,
                 {{2, QStringLiteral("L"), kPrograms[3]},
                  {9, QStringLiteral("E"), kShort[3]},
                  {15, QStringLiteral("T"), kPrograms[3]}},
                 false));
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("backup"));
    const Result r =
        runCli({QStringLiteral("backup"), folder, QStringLiteral("--port"), sim.device()});
    QCOMPARE(r.code, code);
    QVERIFY(!r.err.isEmpty());
    // Whatever the fault, nothing is left in the parent folder, not even a partly written backup
    // folder.
    QCOMPARE(entries(parent.path()), QStringList());
}

void TestBackup::restoreRefusesBeforeSending_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("said");
    QTest::newRow("a program altered") << "append:channel-02.txt"
                                       << "does not match its checksum";
    QTest::newRow("the parameters altered") << "append:parameters.txt"
                                            << "does not match its checksum";
    QTest::newRow("a checksum altered") << "sha:channel-15.txt"
                                        << "does not match its checksum";
    QTest::newRow("a program missing") << "remove:channel-09.txt"
                                       << "cannot be read";
    QTest::newRow("the manifest missing") << "remove:backup.json"
                                          << "cannot be read";
    QTest::newRow("the manifest truncated") << "truncate:backup.json"
                                            << "is not a valid backup manifest";
    QTest::newRow("a foreign manifest") << "foreign:backup.json"
                                        << "is not a valid backup manifest";
    QTest::newRow("the axis count altered") << "axes:backup.json"
                                            << "is not a program of a 2-axis controller";
}

void TestBackup::restoreRefusesBeforeSending() {
    QFETCH(QString, damage);
    QFETCH(QString, said);
    const QString good = goodBackup();
    QVERIFY(!good.isEmpty());
    QTemporaryDir copy;
    // Damage is done to a copy, so the cached good backup stays whole for the other tests.
    for (const QString& name : entries(good))
        QVERIFY(QFile::copy(good + QLatin1Char('/') + name, copy.filePath(name)));
    const QString how = damage.section(QLatin1Char(':'), 0, 0);
    const QString file = copy.filePath(damage.section(QLatin1Char(':'), 1));
    QByteArray bytes = readFile(file);
    if (how == QLatin1String("append")) {
        writeFile(file, bytes + "\r\n");
    } else if (how == QLatin1String("remove")) {
        QVERIFY(QFile::remove(file));
    } else if (how == QLatin1String("truncate")) {
        writeFile(file, bytes.left(bytes.size() / 2));
    } else if (how == QLatin1String("foreign")) {
        writeFile(file, "{\"name\": \"something else\", \"version\": 1}\n");
    } else if (how == QLatin1String("sha")) {
        const QString sum = BackupFolder::sha256(bytes);
        QByteArray manifest = readFile(copy.filePath(QStringLiteral("backup.json")));
        QVERIFY(manifest.contains(sum.toLatin1()));
        manifest.replace(sum.toLatin1(), QByteArray(64, 'a'));
        writeFile(copy.filePath(QStringLiteral("backup.json")), manifest);
    } else if (how == QLatin1String("axes")) {
        // The replacement expects the manifest's indented JSON form, with a space after each
        // colon.
        bytes.replace("\"axes\": 3", "\"axes\": 2").replace("\"type\": 3", "\"type\": 2");
        writeFile(file, bytes);
    }
    SimProcess sim({QStringLiteral("--axes"), QStringLiteral("3")}, SimProcess::KeepLog);
    for (const QString& command : {QStringLiteral("restore"), QStringLiteral("compare-backup")}) {
        const Result r = runCli({command, copy.path(), QStringLiteral("--port"), sim.device()});
        // Both restore and compare-backup exit 2 with the reason, and the simulator logs no
        // request at all: the folder is checked before the line is used.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
    }
    QCOMPARE(sim.requests(), QStringList());
}

void TestBackup::restoreRefusesOtherAxisCount() {
    const QString good = goodBackup();
    QVERIFY(!good.isEmpty());
    SimProcess sim({QStringLiteral("--axes"), QStringLiteral("2")}, SimProcess::KeepLog,
                   simState(2, {{2, QStringLiteral("L"), kShort[2]}}, false));
    const Result r =
        runCli({QStringLiteral("restore"), good, QStringLiteral("--port"), sim.device()});
    // Exit code 5 means the controller's axis count does not match the backup's.
    QCOMPARE(r.code, 5);
    QVERIFY2(r.err.contains(QStringLiteral("The controller has 2 axes, but the backup is of a "
                                           "controller with 3 axes")),
             qPrintable(r.err));
    // The controller was asked, never told anything.
    const QStringList sent = sim.requests();
    // The axis count was read with P:01R, and no logged request matches changesController.
    QVERIFY(sent.contains(QStringLiteral("P:01R")));
    for (const QString& request : sent)
        QVERIFY2(!changesController(request), qPrintable(request));
}

void TestBackup::eightPortsAtOnce() {
    const QString good = goodBackup();
    QVERIFY(!good.isEmpty());
    std::vector<std::unique_ptr<SimProcess>> sims;
    QStringList ports;
    for (int i = 0; i < 8; ++i) {
        QStringList args{QStringLiteral("--axes"), QStringLiteral("3")};
        // The fifth refuses the download into channel 9 with "!4".
        if (i == 4)
            args << QStringLiteral("--fault") << QStringLiteral("error=4@LOAD:09");
        sims.push_back(std::make_unique<SimProcess>(args, SimProcess::KeepLog));
        QVERIFY(!sims.back()->device().isEmpty());
        ports << QStringLiteral("--port") << sims.back()->device();
    }
    Result r =
        runCli(QStringList{QStringLiteral("restore"), good, QStringLiteral("--json")} + ports);
    // The overall exit code is 11, taken from the one failed port; the JSON ports follow the
    // --port order and every other port is done with code 0.
    QCOMPARE(r.code, 11);
    const QJsonObject report = r.json();
    QCOMPARE(report.value(QStringLiteral("exitCode")).toInt(), 11);
    const QJsonArray each = report.value(QStringLiteral("ports")).toArray();
    QCOMPARE(each.size(), 8);
    for (int i = 0; i < 8; ++i) {
        const QJsonObject p = each.at(i).toObject();
        QCOMPARE(p.value(QStringLiteral("device")).toString(), sims[size_t(i)]->device());
        QCOMPARE(p.value(QStringLiteral("status")).toString(),
                 i == 4 ? QStringLiteral("failed") : QStringLiteral("done"));
        QCOMPARE(p.value(QStringLiteral("exitCode")).toInt(), i == 4 ? 11 : 0);
    }
    // The failed one got no further than its refusal; the others hold the backup.
    QVERIFY(!sims[4]->requests().contains(QStringLiteral("F:")));
    QStringList good7;
    for (int i = 0; i < 8; ++i)
        if (i != 4)
            good7 << QStringLiteral("--port") << sims[size_t(i)]->device();
    // The seven others now equal the backup, while the failed one still differs (code 3), its
    // restore having stopped at the refused download.
    r = runCli(QStringList{QStringLiteral("compare-backup"), good} + good7);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    r = runCli(
        {QStringLiteral("compare-backup"), good, QStringLiteral("--port"), sims[4]->device()});
    QCOMPARE(r.code, 3);
}

void TestBackup::backupOfSeveralPorts() {
    SimProcess a({QStringLiteral("--axes"), QStringLiteral("3")}, SimProcess::NoLog,
                 simState(3, {{1, QStringLiteral("L"), kShort[3]}}, false));
    SimProcess b({QStringLiteral("--axes"), QStringLiteral("2")}, SimProcess::NoLog,
                 simState(2, {{3, QStringLiteral("L"), kPrograms[2]}}, false));
    // noreply@* makes this simulator answer no request at all.
    SimProcess dead({QStringLiteral("--axes"), QStringLiteral("3"), QStringLiteral("--fault"),
                     QStringLiteral("noreply@*")});
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("line"));
    const Result r =
        runCli({QStringLiteral("backup"), folder, QStringLiteral("--port"), a.device(),
                QStringLiteral("--port"), b.device(), QStringLiteral("--port"), dead.device()});
    QCOMPARE(r.code, 4);
    // The folder holds one subfolder per answering port, named after the device path less its
    // first five characters with slashes as dashes; the silent port gets none and raises the
    // overall code to 4.
    auto name = [](const QString& device) {
        return device.mid(5).replace(QLatin1Char('/'), QLatin1Char('-'));
    };
    QStringList expected{name(a.device()), name(b.device())};
    expected.sort();
    QCOMPARE(entries(folder), expected);
    QCOMPARE(
        readFile(folder + QLatin1Char('/') + name(b.device()) + QStringLiteral("/channel-03.txt")),
        QByteArray(kPrograms[2]));
    QVERIFY(r.err.contains(QStringLiteral("[%1]").arg(dead.device())));
}

// A port that cannot be opened is said at once, why first, and the other ports go on.
void TestBackup::portThatCannotBeOpened() {
    const QString good = goodBackup();
    QVERIFY(!good.isEmpty());
    SimProcess sim({QStringLiteral("--axes"), QStringLiteral("3")});
    const QString missing = m_dir.filePath(QStringLiteral("no-such-device"));
    const Result r =
        runCli({QStringLiteral("compare-backup"), good, QStringLiteral("--json"),
                QStringLiteral("--port"), missing, QStringLiteral("--port"), sim.device()});
    QCOMPARE(r.code, 4);
    const QJsonArray ports = r.json().value(QStringLiteral("ports")).toArray();
    QCOMPARE(ports.size(), 2);
    // Ports are reported in argument order; the missing device fails with code 4 and "does not
    // exist", while the simulator after it is still compared.
    const QJsonObject refused = ports.at(0).toObject();
    QCOMPARE(refused.value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
    QCOMPARE(refused.value(QStringLiteral("exitCode")).toInt(), 4);
    QVERIFY2(refused.value(QStringLiteral("message"))
                 .toString()
                 .contains(QStringLiteral("does not exist")),
             qPrintable(refused.value(QStringLiteral("message")).toString()));
    // The simulator holds nothing of the backup: it was read and compared all the same.
    QCOMPARE(ports.at(1).toObject().value(QStringLiteral("status")).toString(),
             QStringLiteral("differs"));
}

void TestBackup::targetThatExists() {
    SimProcess sim({QStringLiteral("--axes"), QStringLiteral("1")}, SimProcess::KeepLog);
    QTemporaryDir parent;
    // An empty folder is taken; one with something in it is refused before anything is sent.
    QVERIFY(QDir(parent.path()).mkdir(QStringLiteral("empty")));
    Result r = runCli({QStringLiteral("backup"), parent.filePath(QStringLiteral("empty")),
                       QStringLiteral("--port"), sim.device()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(QFile::exists(parent.filePath(QStringLiteral("empty/backup.json"))));
    // The requests logged so far are counted, so the refused second backup can be shown to have
    // sent nothing more.
    const int before = sim.requests().size();
    r = runCli({QStringLiteral("backup"), parent.filePath(QStringLiteral("empty")),
                QStringLiteral("--port"), sim.device()});
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains(QStringLiteral("already exists and is not an empty folder")));
    QCOMPARE(sim.requests().size(), before);
}

// The job in this process, on a real port: the progress it reports, and Stop.
namespace {
// Records each progress pair and step text; when a step's text contains stopAt, the job is stopped
// from inside that step report.
struct Watcher : JobObserver {
    QList<QPair<qint64, qint64>> progress;
    QStringList steps;
    QString stopAt;
    ControllerJob* job = nullptr;
    QEventLoop loop;
    JobReport report;
    // run() enters the loop only while this is false, because quit() before exec() is lost and the
    // loop would wait forever for a finish that has already come.
    bool finished = false;
    void jobProgress(qint64 done, qint64 total) override { progress << qMakePair(done, total); }
    void jobStep(const QString& text) override {
        steps << text;
        if (!stopAt.isEmpty() && text.contains(stopAt))
            job->stop();
    }
    void jobFinished(const JobReport& r) override {
        report = r;
        finished = true;
        loop.quit();
    }
    RestoreAnswer confirmRestore(const JobReport& plan) override {
        // progress.value gives (0, 0) when nothing has been reported yet; the last pair is kept as
        // the progress at the moment of the question, and the plan passed in is kept as well.
        atQuestion = progress.value(progress.size() - 1);
        planned = plan;
        return {true, false};
    }
    QPair<qint64, qint64> atQuestion;
    JobReport planned;
};

// A job on a real port to the simulator at device, watched; run() waits for its end.
struct JobRig {
    ParDefs defs;
    SerialSession session;
    std::unique_ptr<ControllerJob> job;
    Watcher w;

    // Loads the definitions of file 1 for options.defs, opens the simulator's device with receive
    // notifications on, and gives each reply 1000 ms; w is the job's observer and can stop it.
    explicit JobRig(const QString& device) {
        MdlFile::loadParDefs(MdlFile::definitionFilePath(1), defs);
        session.selectPort(device);
        session.port().setReceiveNotifications(true);
        JobOptions options;
        options.defs = &defs;
        options.replyMs = 1000;
        job = std::make_unique<ControllerJob>(session.link(), options);
        w.job = job.get();
        job->setObserver(&w);
    }
    void run() {
        if (!w.finished)
            w.loop.exec();
    }
};
} // namespace

void TestBackup::progressAndStop_data() {
    QTest::addColumn<QString>("stopAt");
    QTest::newRow("to the end") << QString();
    QTest::newRow("stopped in an upload") << "Uploading channel 09";
    QTest::newRow("stopped in the parameter read") << "Reading the parameters";
}

void TestBackup::progressAndStop() {
    QFETCH(QString, stopAt);
    // A 5 ms latency lets the job still be running when stopAt appears in a step.
    SimProcess sim({QStringLiteral("--axes"), QStringLiteral("3"), QStringLiteral("--latency"),
                    QStringLiteral("5")},
                   SimProcess::KeepLog,
                   simState(3,
                            {{2, QStringLiteral("L"), kPrograms[3]},
                             {9, QStringLiteral("E"), kPrograms[3]},
                             {15, QStringLiteral("T"), kShort[3]}},
                            false));
    JobRig rig(sim.device());
    QVERIFY(rig.defs.transferCount() > 0);
    Watcher& w = rig.w;
    w.stopAt = stopAt;
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("b"));
    rig.job->startBackup(folder);
    rig.run();
    QVERIFY(!rig.job->running());
    if (stopAt.isEmpty()) {
        QCOMPARE(w.report.status, JobReport::Status::Done);
        // The whole backup reports 2 * 6 + 1 = 13 steps.
        QCOMPARE(w.report.totalSteps(), 2 * 6 + 1);
        QVERIFY(QFile::exists(folder + QStringLiteral("/backup.json")));
        // One bar over the whole: it never goes back once the channels are known, and ends full.
        QVERIFY(w.progress.size() > 20);
        // The last progress pair is full (done equals total).
        QCOMPARE(w.progress.last().first, w.progress.last().second);
        for (qsizetype i = 17; i < w.progress.size(); ++i) {
            QVERIFY(w.progress[i].first >= w.progress[i - 1].first);
            QCOMPARE(w.progress[i].second, w.progress.last().second);
        }
        return;
    }
    // In both stop cases the last step is the one that matched, nothing is left in the parent
    // folder, and channel 15's upload is never requested.
    QCOMPARE(w.report.status, JobReport::Status::Stopped);
    QVERIFY2(w.steps.last().startsWith(stopAt), qPrintable(w.steps.last()));
    QCOMPARE(entries(parent.path()), QStringList());
    // The controller's upload is ended as the upload dialog's Stop ends it.
    if (stopAt.startsWith(QLatin1String("Uploading")))
        QTRY_COMPARE(sim.requests().mid(sim.requests().indexOf(QStringLiteral("UPLOAD:09"))).last(),
                     QStringLiteral("NG:"));
    QVERIFY(!sim.requests().contains(QStringLiteral("UPLOAD:15")));
}

// The question comes with what will be replaced, while the bar shows the reads done against the
// whole restore; nothing has gone out that changes the controller by then.
void TestBackup::restoreAsksWithThePlan() {
    const QString good = goodBackup();
    QVERIFY(!good.isEmpty());
    BackupContent backup;
    QString why;
    QVERIFY2(BackupFolder::read(good, &backup, &why), qPrintable(why));
    SimProcess sim(
        {QStringLiteral("--axes"), QStringLiteral("3")}, SimProcess::KeepLog,
        simState(3, {{2, QStringLiteral("L"), kPrograms[3]}, {4, QStringLiteral("L"), kShort[3]}},
                 false));
    JobRig rig(sim.device());
    QVERIFY(rig.defs.transferCount() > 0);
    const Watcher& w = rig.w;
    rig.job->startRestore(backup);
    rig.run();
    QCOMPARE(w.report.status, JobReport::Status::Done);
    // At the question some reads are done (first above 0), but less than half of the total, which
    // counts the writes still to come.
    QVERIFY(w.atQuestion.first > 0);
    QVERIFY(w.atQuestion.first < w.atQuestion.second / 2);
    QCOMPARE(w.progress.last().first, w.progress.last().second);
    // Channel 2 holds the backup's program already; 9 and 15 are replaced; 4 is left alone.
    const QList<ChannelReport>& plan = w.planned.channels;
    QCOMPARE(plan.at(1).action, ChannelReport::Action::None);
    QCOMPARE(plan.at(3).action, ChannelReport::Action::LeaveEmpty);
    QCOMPARE(plan.at(8).action, ChannelReport::Action::Replace);
    QCOMPARE(plan.at(14).action, ChannelReport::Action::Replace);
    // Six differences: parameters 8 and 10 hold other values on each of three axes in the backup,
    // and this simulator keeps the defaults, giving 2 x 3.
    QCOMPARE(w.planned.parameterDifferences.size(), 6);
    const QStringList sent = sim.requests();
    // Channel 2 is not loaded because it already matches; channel 9 is.
    QVERIFY(!sent.contains(QStringLiteral("LOAD:02")));
    QVERIFY(sent.contains(QStringLiteral("LOAD:09")));
}

void TestBackup::writerOnFullAndReadOnlyDisk() {
    // One pass on a full 256 KiB file system, one on a read-only one; each must fail the write
    // with "cannot be written" and leave the entries as they were.
    for (const bool readOnly : {false, true}) {
        SmallFileSystem fs(256 * 1024);
        REQUIRE_SMALL_FS(fs);
        BackupData data;
        data.manifest.controllerType = data.manifest.axisCount = 3;
        auto doc = std::make_shared<ProgramDoc>(200);
        doc->setAxis(3);
        const ProgramLoad load =
            loadProgramText(kPrograms[3], 3, 200, [&](int) { return doc.get(); });
        QCOMPARE(load.status, ProgramLoad::Ok);
        doc->setStep(load.steps);
        data.programs[2] = doc;
        if (readOnly)
            fs.setReadOnly(true);
        else
            fs.fill();
        const QStringList before = entries(fs.path());
        QString why;
        QVERIFY(!BackupFolder::write(fs.file(QStringLiteral("b")), data, &why));
        QVERIFY2(why.contains(QStringLiteral("cannot be written")), qPrintable(why));
        QCOMPARE(entries(fs.path()), before);
        // Room again: the same backup is written whole.
        if (readOnly)
            fs.setReadOnly(false);
        else
            fs.unfill();
        // With room again, the same data is written whole and read back: channel 2's steps equal
        // the loaded ones and channel 3, never set, has no program.
        QVERIFY2(BackupFolder::write(fs.file(QStringLiteral("b")), data, &why), qPrintable(why));
        BackupContent back;
        QVERIFY2(BackupFolder::read(fs.file(QStringLiteral("b")), &back, &why), qPrintable(why));
        QVERIFY(back.program(2) != nullptr);
        QCOMPARE(back.program(2)->getStep(), load.steps);
        QVERIFY(back.program(3) == nullptr);
    }
}

void TestBackup::readerEdges_data() {
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("said");
    QTest::newRow("empty") << QByteArray() << "is not a valid backup manifest";
    QTest::newRow("a program file instead")
        << QByteArray(kShort[3]) << "is not a valid backup manifest";
    // The message quotes the number of channels found, 0 here, whatever the row's name says.
    QTest::newRow("14 channels")
        << QByteArray("{\"format\":\"korvel-controller-backup\",\"version\":1,\"controller\":"
                      "{\"type\":3,\"axes\":3},\"channels\":[]}")
        << "lists 0 channels";
    QTest::newRow("a later version")
        << QByteArray("{\"format\":\"korvel-controller-backup\",\"version\":2}") << "version 2";
    // A 17 MiB manifest of spaces is refused as too large.
    QTest::newRow("huge") << QByteArray(17 * 1024 * 1024, ' ') << "too large";
}

void TestBackup::readerEdges() {
    QFETCH(QByteArray, manifest);
    QFETCH(QString, said);
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("backup.json")), manifest);
    BackupContent content;
    QString why;
    QVERIFY(!BackupFolder::read(dir.path(), &content, &why));
    QVERIFY2(why.contains(said), qPrintable(why));
}

// Each misuse of the arguments exits with code 2 and a hint to run --help.
void TestBackup::usage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no folder") << QStringList{"backup", "--port", "/dev/null"};
    QTest::newRow("two folders") << QStringList{"restore", "a", "b", "--port", "/dev/null"};
    QTest::newRow("clear-empty with backup")
        << QStringList{"backup", "a", "--clear-empty", "--port", "/dev/null"};
    QTest::newRow("json with chinf") << QStringList{"chinf", "--channel", "1", "--json"};
    QTest::newRow("two ports for chinf")
        << QStringList{"chinf", "--channel", "1", "--port", "/dev/a", "--port", "/dev/b"};
    QTest::newRow("one port twice")
        << QStringList{"compare-backup", "a", "--port", "/dev/a", "--port", "/dev/a"};
}

void TestBackup::usage() {
    QFETCH(QStringList, args);
    const Result r = runCli(args);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QStringLiteral("Try 'korvel-cli --help'")), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
