/*
 * Runs the built korvel-cli as a child process against controller-sim and checks its exit codes,
 * its output, its log files and the exact requests the simulator received. runCli removes the
 * port-map override from the environment unless the caller sets it, so only the given --port
 * decides the device. Printed texts are looked up in LANG1.DAT next to the built binary, so the
 * tests follow the language file instead of copying strings. initTestCase writes the program files
 * into a shared temporary folder that later tests read, and faults are given to the simulator as
 * --fault specs that name a request by its 1-based number or by its text.
 */
#include "shared/inifile.h"
#include "shared/portmap.h"

#include "simprocess.h"
#include "smallfs.h"
#include "testenv.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// korvel-cli's controller commands against controller-sim.
namespace {

// `code` stays -1 when the process did not finish in time or did not exit normally.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

Result runCli(const QStringList& args, const QProcessEnvironment& env = {}) {
    QProcess p;
    // An empty environment means the system one; the override variable is always removed first and
    // put back only when the caller's own environment carries it, so a variable set in the shell
    // never redirects a test.
    QProcessEnvironment e = env.isEmpty() ? QProcessEnvironment::systemEnvironment() : env;
    e.remove(QLatin1String(PortMap::OverrideVariable));
    if (!env.isEmpty() && env.contains(QLatin1String(PortMap::OverrideVariable)))
        e.insert(QLatin1String(PortMap::OverrideVariable),
                 env.value(QLatin1String(PortMap::OverrideVariable)));
    p.setProcessEnvironment(e);
    p.start(builtAppDir() + QStringLiteral("/korvel-cli"), args);
    Result r;
    // A run may take at most 60 s; past that, the result keeps code -1 and empty output.
    if (!p.waitForFinished(60000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The file is opened again on each call, which is enough for the handful of lookups a test makes.
QString langText(const QString& section, const QString& key) {
    clsIniFile ini;
    ini.setINIFile(builtAppDir() + QStringLiteral("/LANG1.DAT"));
    return ini.GetINIStr(section, key);
}

// Each of the six step lines holds three commands separated by commas, one for each of the three
// axes named in the header; the downloads therefore send six step requests.
const QByteArray kProgram3 = "AXIS=3\r\n"
                             "AGO:1000,AGO:-500,AGO:7\r\n"
                             "P:11:1000,P:53:1021,S:15\r\n"
                             "D:10:600000:100,C:0:1:2:0,U00:\r\n"
                             "U01:5,U01:5,U01:5\r\n"
                             "#:hello world,#:hello world,#:hello world\r\n"
                             "W:65535,R:-99999999,MGO:99999999\r\n";

} // namespace

class TestCliController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void downloadFailures_data();
    void downloadFailures();
    void uploadFailures_data();
    void uploadFailures();
    void uploadOutputThatCannotBeWritten_data();
    void uploadOutputThatCannotBeWritten();
    void checkConnection_data();
    void checkConnection();
    void verifiedDownload_data();
    void verifiedDownload();
    void deviceFailureSaysWhy_data();
    void deviceFailureSaysWhy();
    void chinfAndRunControl();
    void portThroughPortMap();
    void usage_data();
    void usage();

private:
    // The folder is created once and shared by every test, so files written by initTestCase are
    // visible to all of them.
    QTemporaryDir m_dir;
    QString file(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    void write(const char* name, const QByteArray& bytes) const {
        QFile f(file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty.
    QByteArray read(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

void TestCliController::initTestCase() {
    QVERIFY(m_dir.isValid());
    write("p3.txt", kProgram3);
    write("p1.txt", "AXIS=1\r\nAGO:1000\r\nH:\r\nP:90:5\r\nU02:A:1:5\r\nU03:3:100\r\nU04:\r\n"
                    "U99:\r\nW:1\r\n");
    write("p2.txt", "AXIS=2\r\nBGO:250,BGO:-3\r\nAGO:1,U00:\r\nR:5,H:\r\n");
}

void TestCliController::roundTrip_data() {
    QTest::addColumn<int>("axes");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("lineEnd");
    // Without --type a download takes the axis count of its file.
    QTest::addColumn<bool>("typeOnDownload");
    // Each row sets the simulator's line ending; `typeOnDownload` false leaves the axis count to
    // the file header.
    QTest::newRow("one axis") << 1 << "p1.txt"
                              << "crlf" << true;
    QTest::newRow("two axes, LF, download without --type") << 2 << "p2.txt"
                                                           << "lf" << false;
    QTest::newRow("three axes, CR") << 3 << "p3.txt"
                                    << "cr" << true;
}

void TestCliController::roundTrip() {
    QFETCH(int, axes);
    QFETCH(QString, program);
    QFETCH(QString, lineEnd);
    QFETCH(bool, typeOnDownload);
    // The simulator gets as many axes as the program declares.
    SimProcess sim(
        {QStringLiteral("--axes"), QString::number(axes), QStringLiteral("--line-end"), lineEnd},
        SimProcess::KeepLog);
    QVERIFY(!sim.device().isEmpty());
    const QString type = QString::number(axes);
    const QString in = m_dir.filePath(program);
    const QString log = m_dir.filePath(QStringLiteral("log-%1.txt").arg(axes));
    // Options after the command in any order, the file among them.
    QStringList download{QStringLiteral("download"),
                         QStringLiteral("--lang"),
                         QStringLiteral("1"),
                         in,
                         QStringLiteral("--channel"),
                         QStringLiteral("7"),
                         QStringLiteral("--port=") + sim.device(),
                         QStringLiteral("--log"),
                         log};
    if (typeOnDownload)
        download << QStringLiteral("--type") << type;
    Result r = runCli(download);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), langText(QStringLiteral("MsgBox"), QStringLiteral("Mes008")));
    const QString out = m_dir.filePath(QStringLiteral("up-%1.txt").arg(axes));
    // The upload names channel "07" where the download used "7"; both must reach the same channel.
    r = runCli({QStringLiteral("upload"), QStringLiteral("--output"), out, QStringLiteral("--type"),
                type, QStringLiteral("--channel"), QStringLiteral("07"), QStringLiteral("--port"),
                sim.device(), QStringLiteral("--lang"), QStringLiteral("1")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), langText(QStringLiteral("MsgBox"), QStringLiteral("Mes021")));
    // The uploaded file must be byte for byte the downloaded file, CRLF endings included, whatever
    // line end the simulator used.
    QCOMPARE(read(out), read(in));

    // The log as the download dialog shows it.
    const QStringList lines = QString::fromUtf8(read(log)).split(QLatin1Char('\n'));
    // Requests always show [CR][LF], while replies show the simulator's own line ending, for
    // example "<OK[LF]" for the lf row.
    const QString end = lineEnd == QLatin1String("cr")   ? QStringLiteral("[CR]")
                        : lineEnd == QLatin1String("lf") ? QStringLiteral("[LF]")
                                                         : QStringLiteral("[CR][LF]");
    // The log opens with the LOAD exchange and an empty line, and ends with the REMOTE exchange
    // followed by the split's trailing empty entry.
    QCOMPARE(lines.mid(0, 3), (QStringList{QStringLiteral(">LOAD:07[CR][LF]"),
                                           QStringLiteral("<OK") + end, QString()}));
    QCOMPARE(lines.mid(lines.size() - 3), (QStringList{QStringLiteral(">REMOTE:[CR][LF]"),
                                                       QStringLiteral("<OK") + end, QString()}));

    // Each command sends its chain alone.
    const QStringList requests = sim.requests();
    // Step count is the number of newlines minus the header line: p3.txt has 7 newlines, so 6
    // steps. The requests are then LOAD, the steps, PGWRT:, REMOTE:, UPLOAD:07 and one empty
    // request for each uploaded step.
    const int steps = read(in).count('\n') - 1;
    QCOMPARE(requests.at(0), QStringLiteral("LOAD:07"));
    QCOMPARE(requests.mid(1 + steps, 3),
             (QStringList{QStringLiteral("PGWRT:"), QStringLiteral("REMOTE:"),
                          QStringLiteral("UPLOAD:07")}));
    QCOMPARE(requests.mid(4 + steps), QStringList(steps, QString()));
}

void TestCliController::downloadFailures_data() {
    // p3.txt to channel 2: requests 1 "LOAD:02", 2..7 the steps, 8 "PGWRT:", 9 "REMOTE:".
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("requests");
    QTest::newRow("error to LOAD") << "error=3@1"
                                   << "p3.txt" << 10 << 1;
    QTest::newRow("error to a middle step") << "error=1@4"
                                            << "p3.txt" << 8 << 4;
    QTest::newRow("error to REMOTE") << "error@9"
                                     << "p3.txt" << 7 << 9;
    QTest::newRow("! alone") << "reply=!@7"
                             << "p3.txt" << 16 << 7;
    QTest::newRow("no reply to the last step") << "noreply@7"
                                               << "p3.txt" << 4 << 7;
    // The bad header row downloads the one-axis p1.txt with --type 3; both file rows must fail
    // before any request is sent.
    QTest::newRow("bad header") << ""
                                << "p1.txt" << 20 << 0;
    QTest::newRow("bad step") << ""
                              << "bad.txt" << 18 << 0;
}

void TestCliController::downloadFailures() {
    QFETCH(QString, fault);
    QFETCH(QString, program);
    QFETCH(int, code);
    QFETCH(int, requests);
    // The second command of the step is not a number, so the file is refused while being read.
    write("bad.txt", "AXIS=3\r\nAGO:1000,AGO:x,U00:\r\n");
    QStringList args{QStringLiteral("--axes"), QStringLiteral("3")};
    if (!fault.isEmpty())
        args << QStringLiteral("--fault") << fault;
    SimProcess sim(args, SimProcess::KeepLog);
    const Result r =
        runCli({QStringLiteral("download"), m_dir.filePath(program), QStringLiteral("--type"),
                QStringLiteral("3"), QStringLiteral("--channel"), QStringLiteral("2"),
                QStringLiteral("--port"), sim.device(), QStringLiteral("--reply-timeout"),
                QStringLiteral("400"), QStringLiteral("--lang"), QStringLiteral("1")});
    QCOMPARE(r.code, code);
    QVERIFY(r.out.isEmpty());
    // The expected message key is the exit code plus 2, zero-padded to three digits, except for
    // code 20, which maps to Mes051; code 4, for instance, expects Mes006.
    const int key = code == 20 ? 51 : code + 2;
    QVERIFY2(r.err.contains(langText(QStringLiteral("MsgBox"),
                                     QStringLiteral("Mes%1").arg(key, 3, 10, QLatin1Char('0')))),
             qPrintable(r.err));
    QCOMPARE(sim.requests().size(), requests);
}

void TestCliController::uploadFailures_data() {
    // Channel 4 holds three steps: requests 1 "UPLOAD:04", 2..4 the next lines.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("lastRequest");
    QTest::newRow("error line") << "error=4@2" << 1 << "";
    QTest::newRow("unexpected line") << "reply=ok@1" << 1 << "UPLOAD:04";
    QTest::newRow("refused line") << "reply=AGO:A+1@3" << 1 << "NG:";
    // A fault may name a request by its text, as "noreply@NG:" does, and several faults are given
    // separated by spaces.
    QTest::newRow("refused line, NG: unanswered") << "reply=AGO:A+1@3 noreply@NG:" << 1 << "NG:";
    QTest::newRow("no reply") << "noreply@4" << 4 << "";
}

void TestCliController::uploadFailures() {
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(QString, lastRequest);
    QTemporaryDir state;
    QFile f(state.filePath(QStringLiteral("s.json")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\"axes\":2,\"channels\":{\"04\":{\"state\":\"L\",\"steps\":"
            "[\"AGO:A1|AGO:B2\",\"W:10|U00:\",\"H:A|H:B\"]}}}");
    f.close();
    QStringList args{QStringLiteral("--axes"), QStringLiteral("2"), QStringLiteral("--state"),
                     f.fileName()};
    // Each space-separated fault becomes its own --fault option.
    for (const QString& one : fault.split(QLatin1Char(' ')))
        args << QStringLiteral("--fault") << one;
    SimProcess sim(args, SimProcess::KeepLog);
    const QString out = m_dir.filePath(QStringLiteral("never.txt"));
    const Result r =
        runCli({QStringLiteral("upload"), QStringLiteral("--channel"), QStringLiteral("4"),
                QStringLiteral("--type"), QStringLiteral("2"), QStringLiteral("--output"), out,
                QStringLiteral("--port"), sim.device(), QStringLiteral("--reply-timeout"),
                QStringLiteral("400")});
    QCOMPARE(r.code, code);
    // No output file may be created when the upload fails.
    QVERIFY(!QFile::exists(out));
    if (!lastRequest.isEmpty())
        QCOMPARE(sim.requests().last(), lastRequest);
}

void TestCliController::uploadOutputThatCannotBeWritten_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("full before the upload") << "full";
    QTest::newRow("read-only") << "read-only";
    QTest::newRow("full once the upload runs") << "fills";
}

// An output that cannot be written: checked before anything goes on the line, and when the disk
// fills during the upload the old file stays, no completion is printed and the exit is not 0.
void TestCliController::uploadOutputThatCannotBeWritten() {
    QFETCH(QString, fault);
    SmallFileSystem fs;
    REQUIRE_SMALL_FS(fs);
    // The old contents must survive every case.
    const QByteArray old("AXIS=2\r\nH:,H:\r\n");
    fs.write(QStringLiteral("up.txt"), old);
    const QString out = fs.file(QStringLiteral("up.txt"));
    // The 60 latency keeps the upload running long enough for the "fills" case to fill the file
    // system while it runs.
    SimProcess sim({QStringLiteral("--axes"), QStringLiteral("2"), QStringLiteral("--latency"),
                    QStringLiteral("60")},
                   SimProcess::KeepLog,
                   "{\"axes\":2,\"channels\":{\"04\":{\"state\":\"L\",\"steps\":"
                   "[\"AGO:A1|AGO:B2\",\"W:10|U00:\",\"H:A|H:B\"]}}}");
    if (fault == QLatin1String("full"))
        fs.fill();
    if (fault == QLatin1String("read-only"))
        fs.setReadOnly(true);
    // The process is started directly instead of through runCli because the "fills" case must act
    // while it runs.
    QProcess p;
    p.start(builtAppDir() + QStringLiteral("/korvel-cli"),
            {QStringLiteral("upload"), QStringLiteral("--channel"), QStringLiteral("4"),
             QStringLiteral("--type"), QStringLiteral("2"), QStringLiteral("--output"), out,
             QStringLiteral("--port"), sim.device(), QStringLiteral("--lang"),
             QStringLiteral("1")});
    QVERIFY(p.waitForStarted());
    if (fault == QLatin1String("fills")) {
        // QTRY_VERIFY polls until the simulator has seen the upload request, then the file system
        // is filled mid-transfer.
        QTRY_VERIFY(sim.requests().contains(QStringLiteral("UPLOAD:04")));
        fs.fill();
    }
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Each case exits with 2, names the output path on stderr and prints nothing on stdout.
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(err.contains(out), qPrintable(err));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QString());
    QCOMPARE(fs.read(QStringLiteral("up.txt")), old);
    // Full or read-only output is refused before any request, while the filling case has already
    // gone past the first request.
    if (fault == QLatin1String("fills"))
        QVERIFY(sim.requests().size() > 1);
    else
        QCOMPARE(sim.requests(), QStringList());
}

void TestCliController::checkConnection_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("requests");
    // The check sends "?:" and then "CHINF:01"; an error to the first stops it with code 7, a
    // silent second ends it with code 4.
    QTest::newRow("answered") << "" << 0 << QStringList{"?:", "CHINF:01"};
    QTest::newRow("error to ?:") << "error=0@1" << 7 << QStringList{"?:"};
    QTest::newRow("no reply to CHINF") << "noreply@2" << 4 << QStringList{"?:", "CHINF:01"};
}

void TestCliController::checkConnection() {
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(QStringList, requests);
    // No --axes is given here; the rows rely only on the line end.
    QStringList args{QStringLiteral("--line-end"), QStringLiteral("lf")};
    if (!fault.isEmpty())
        args << QStringLiteral("--fault") << fault;
    SimProcess sim(args, SimProcess::KeepLog);
    const Result r =
        runCli({QStringLiteral("check-connection"), QStringLiteral("--port"), sim.device(),
                QStringLiteral("--reply-timeout"), QStringLiteral("400")});
    QCOMPARE(r.code, code);
    QCOMPARE(sim.requests(), requests);
}

void TestCliController::verifiedDownload_data() {
    // p2.txt to channel 3: requests 1 "LOAD:03", 2..4 the steps, then PGWRT:, REMOTE:, and
    // the read-back: UPLOAD:03 and an empty request per line.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("printed"); // on stdout (0) or stderr
    QTest::newRow("verified") << "" << 0 << "verified";
    QTest::newRow("step 2 kept altered") << "corrupt@3" << 3 << "001"; // shown as 001
    // A fault that targets a request by its text is used to silence the read-back.
    QTest::newRow("no reply to UPLOAD") << "noreply@UPLOAD:03" << 4 << "Mes057";
}

void TestCliController::verifiedDownload() {
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(QString, printed);
    QStringList simArgs{QStringLiteral("--axes"), QStringLiteral("2")};
    if (!fault.isEmpty())
        simArgs << QStringLiteral("--fault") << fault;
    SimProcess sim(simArgs, SimProcess::KeepLog);
    const Result r =
        runCli({QStringLiteral("download"), m_dir.filePath(QStringLiteral("p2.txt")),
                QStringLiteral("--channel"), QStringLiteral("3"), QStringLiteral("--verify"),
                QStringLiteral("--lang"), QStringLiteral("1"), QStringLiteral("--port"),
                sim.device(), QStringLiteral("--reply-timeout"), QStringLiteral("400")});
    QCOMPARE(r.code, code);
    // Every row gets as far as the read-back.
    QVERIFY(sim.requests().contains(QStringLiteral("UPLOAD:03")));
    if (code == 0) {
        QVERIFY2(r.out.contains(QStringLiteral("verified\n")), qPrintable(r.out));
        QVERIFY(r.out.contains(langText(QStringLiteral("MsgBox"), QStringLiteral("Mes055"))));
    } else if (code == 3) {
        // The first step that differs, with both texts.
        QVERIFY2(r.err.contains(printed), qPrintable(r.err));
        // The step as sent and as read back, in upload form: the file's "AGO:1,U00:" becomes
        // "AGO:A1|U00:", while the altered copy reads "AGO:A0|U00:".
        QVERIFY2(r.err.contains(QStringLiteral("AGO:A1|U00:")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("AGO:A0|U00:")), qPrintable(r.err));
    } else {
        // A fault of the read-back is a fault, not a difference.
        QVERIFY(r.err.contains(langText(QStringLiteral("MsgBox"), QStringLiteral("Mes006"))));
        QVERIFY(r.err.contains(langText(QStringLiteral("MsgBox"), QStringLiteral("Mes057"))));
        QVERIFY(!r.err.contains(QStringLiteral("AGO:A1|U00:")));
    }
}

// Each row's reasons are alternatives: a hang-up may be reported in either wording.
void TestCliController::deviceFailureSaysWhy_data() {
    QTest::addColumn<QString>("fault"); // empty: no controller, a device that does not exist
    QTest::addColumn<QStringList>("reasons");
    QTest::newRow("missing device") << "" << QStringList{"/nonexistent/ttyK0: cannot open"};
    QTest::newRow("hang-up at CHINF")
        << "hangup@2" << QStringList{"hang-up", "the device has gone"};
}

// A request that fails at the device prints why, never a stale reason of an earlier call.
void TestCliController::deviceFailureSaysWhy() {
    QFETCH(QString, fault);
    QFETCH(QStringList, reasons);
    std::unique_ptr<SimProcess> sim;
    QString device = QStringLiteral("/nonexistent/ttyK0");
    if (!fault.isEmpty()) {
        // The hang-up at request 2 drops the line during CHINF.
        sim = std::make_unique<SimProcess>(QStringList{QStringLiteral("--fault"), fault});
        device = sim->device();
    }
    const Result r = runCli({QStringLiteral("check-connection"), QStringLiteral("--port"), device,
                             QStringLiteral("--reply-timeout"), QStringLiteral("400")});
    QCOMPARE(r.code, 4);
    bool named = false;
    for (const QString& reason : reasons)
        named = named || r.err.contains(reason);
    QVERIFY2(named, qPrintable(r.err));
    // "Inappropriate ioctl" is the standard text of ENOTTY; finding it would mean a reason was
    // taken from an earlier terminal call.
    QVERIFY2(!r.err.contains(QLatin1String("Inappropriate ioctl")), qPrintable(r.err));
}

void TestCliController::chinfAndRunControl() {
    SimProcess sim({QStringLiteral("--axes"), QStringLiteral("3")}, SimProcess::KeepLog);
    Result r = runCli({QStringLiteral("download"), m_dir.filePath(QStringLiteral("p3.txt")),
                       QStringLiteral("--type"), QStringLiteral("3"), QStringLiteral("--channel"),
                       QStringLiteral("12"), QStringLiteral("--port"), sim.device()});
    QCOMPARE(r.code, 0);
    // Only the requests after the download count, so the count before is kept.
    const int before = sim.requests().size();
    r = runCli({QStringLiteral("chinf"), QStringLiteral("--channel"), QStringLiteral("12"),
                QStringLiteral("--port"), sim.device(), QStringLiteral("--lang"),
                QStringLiteral("1")});
    QCOMPARE(r.code, 0);
    // Channel 12 now holds the six steps of p3.txt, shown after "LOAD" and two spaces, followed by
    // the dlgDown Mes001 text.
    QCOMPARE(r.out, QStringLiteral("LOAD  6") +
                        langText(QStringLiteral("dlgDown"), QStringLiteral("Mes001")) +
                        QLatin1Char('\n'));
    r = runCli({QStringLiteral("start"), QStringLiteral("--channel"), QStringLiteral("12"),
                QStringLiteral("--port"), sim.device()});
    QCOMPARE(r.code, 0);
    r = runCli({QStringLiteral("stop"), QStringLiteral("--port"), sim.device()});
    QCOMPARE(r.code, 0);
    r = runCli({QStringLiteral("start"), QStringLiteral("--channel"), QStringLiteral("3"),
                QStringLiteral("--port"), sim.device()});
    // Starting empty channel 3 exits with 13, after the CLI has sent LOAD:99 and Z:03.
    QCOMPARE(r.code, 13);
    r = runCli(
        {QStringLiteral("stop"), QStringLiteral("--wake"), QStringLiteral("--port"), sim.device()});
    QCOMPARE(r.code, 0);
    // Start sends LOAD:99 and Z: with the channel, stop sends LOAD:99 and U07:, and --wake puts
    // "?:" in front of the stop.
    QCOMPARE(sim.requests().mid(before),
             (QStringList{"CHINF:12", "LOAD:99", "Z:12", "LOAD:99", "U07:", "LOAD:99", "Z:03",
                          "?:", "LOAD:99", "U07:"}));
}

void TestCliController::portThroughPortMap() {
    SimProcess sim({}, SimProcess::KeepLog);
    const QString map = m_dir.filePath(QStringLiteral("ports.cfg"));
    QFile f(map);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The map file resolves COM3 to the pseudo-terminal, and the override variable points the CLI
    // at it.
    f.write("COM3=" + sim.device().toLocal8Bit() + "\n");
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(PortMap::OverrideVariable), map);
    Result r = runCli({QStringLiteral("check-connection"), QStringLiteral("--port"),
                       QStringLiteral("COM3"), QStringLiteral("--settings"),
                       QStringLiteral("19200,E,7,2")},
                      env);
    QCOMPARE(r.code, 0);
    // The same two requests as a plain check show that COM3 and the given serial settings reached
    // the simulator.
    QCOMPARE(sim.requests(), (QStringList{"?:", "CHINF:01"}));
}

void TestCliController::usage_data() {
    QTest::addColumn<QStringList>("args");
    // This row passes a port, so the only missing argument is the channel.
    QTest::newRow("no channel") << QStringList{"chinf", "--port", "/dev/null"};
    QTest::newRow("channel 16") << QStringList{"start", "--channel", "16"};
    QTest::newRow("bad settings") << QStringList{"stop", "--settings", "9600,X,8,1"};
    QTest::newRow("download without file") << QStringList{"download", "--channel", "1"};
    QTest::newRow("upload without output")
        << QStringList{"upload", "--channel", "1", "--type", "2"};
    QTest::newRow("unknown option") << QStringList{"stop", "--speed", "1"};
    QTest::newRow("stray argument") << QStringList{"stop", "extra"};
    // A download file that does not exist is a usage error as well.
    QTest::newRow("missing file") << QStringList{"download", "--channel", "1",
                                                 "--type",   "2",         "/nonexistent/x.txt"};
}

void TestCliController::usage() {
    QFETCH(QStringList, args);
    const Result r = runCli(args);
    // Every bad call exits with 2 and writes something to stderr; rows without --port show that
    // the arguments are checked before any port is needed.
    QCOMPARE(r.code, 2);
    QVERIFY(!r.err.isEmpty());
}

// QTEST_GUILESS_MAIN uses a QCoreApplication, which is enough for QProcess and the simulator.
QTEST_GUILESS_MAIN(TestCliController)
#include "test_cli_controller.moc"
