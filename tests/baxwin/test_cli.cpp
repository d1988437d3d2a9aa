/*
 * Tests baxwin-cli by starting it as a separate process, mostly against a controller simulator
 * (SimProcess) reached through its device path. Each test builds a parameter file from the
 * defaults of the built par1.ini through MdlFile and runs one command (read, write, diff, pdf or
 * help) with runCli or QProcess. It then checks the exit status, stdout and stderr, and in some
 * tests the written files, the simulator's state or its request log. Messages are compared by key
 * through msg(), which reads the language file that initTestCase selects, so initTestCase must run
 * before any other slot. The exit statuses checked are 0 for success, 1 for a failed transfer or
 * file, 2 for bad arguments and 3 when diff finds differences.
 */
#include "baxpdftext.h"
#include "baxwin/mdlfile.h"
#include "baxwin/valuemarks.h"
#include "baxwincli.h"
#include "shared/inifile.h"
#include "simprocess.h"

#include "../support/smallfs.h"
#include "../support/testenv.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Looks the key up in the MsgBox section of the shared language file. initTestCase points that
// file at LANG1.DAT, so every text compared through msg() is a language 1 text.
QString msg(const char* key) {
    return langFile().GetINIStr(QStringLiteral("MsgBox"), QLatin1String(key));
}

// A list written as one text, its items separated by blanks.
QStringList items(const char* text) {
    // SkipEmptyParts keeps doubled or trailing blanks from adding empty items. For example,
    // "8,1,10000,20000 60,1,0,1" gives two items of four comma fields each.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Selects language 1 on the command line, the same language msg() reads. Output texts of runs
// given these arguments can then be compared with msg().
QStringList lang1() {
    return {QStringLiteral("--lang"), QStringLiteral("1")};
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readEditWriteFlashRead_data();
    void readEditWriteFlashRead();
    void bytesOnTheWire();
    void portByComNumber();
    void failures_data();
    void failures();
    void diffExitCodes_data();
    void diffExitCodes();
    void diffTwoFiles_data();
    void diffTwoFiles();
    void pdfOfAFile_data();
    void pdfOfAFile();
    void deviceFailureSaysWhy_data();
    void deviceFailureSaysWhy();
    void badParameterFile_data();
    void badParameterFile();
    void writeSendsNoValueItCannotStandBehind_data();
    void writeSendsNoValueItCannotStandBehind();
    void readOutputThatCannotBeWritten_data();
    void readOutputThatCannotBeWritten();
    void badArguments_data();
    void badArguments();
    void help_data();
    void help();

private:
    // Every slot writes into this one directory and reuses names such as w.txt and out.txt. That
    // is why several slots remove a file first when the run must not find it.
    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
};

void TestCli::initTestCase() {
    QVERIFY(m_dir.isValid());
    langFile().setINIFile(builtAppDir() + QStringLiteral("/LANG1.DAT"));
    // An empty msg() would make every later contains() check pass, since any text contains the
    // empty string. This check makes a missing or unreadable language file fail here instead.
    QVERIFY(!msg("Mes006").isEmpty());
}

void TestCli::readEditWriteFlashRead_data() {
    QTest::addColumn<int>("axes");
    QTest::newRow("two axes") << 2;
    QTest::newRow("three axes") << 3;
}

void TestCli::readEditWriteFlashRead() {
    QFETCH(int, axes);
    ParDefs defs;
    QVERIFY(MdlFile::loadParDefs(builtAppDir() + QStringLiteral("/par1.ini"), defs));
    // The simulator keeps its parameters in this file. Removing it first makes the first
    // controller start from its defaults, which the test relies on when it compares parameter 8
    // with its default. The same file then carries the flashed values over to the second
    // controller.
    const QString state = path("state.json");
    QFile::remove(state);
    {
        SimProcess sim(
            {QStringLiteral("--axes"), QString::number(axes), QStringLiteral("--state"), state});
        QVERIFY(!sim.device().isEmpty());
        const QStringList port{QStringLiteral("--port"), sim.device()};
        // The first read must succeed and say so on stdout before its file is edited and written
        // back.
        CliRun r = runCli(
            QStringList{QStringLiteral("read"), QStringLiteral("--output"), path("first.txt")} +
            port + lang1());
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(msg("Mes021")));

        ParValueTable t;
        QVERIFY(MdlFile::readParFile(path("first.txt"), t));
        // The read file holds the definition file's default, so the simulator started without a
        // state file.
        QCOMPARE(t.at(8, 1), defs[8].defaultValue);
        // Edit a value of every coding.
        t.at(8, 1) = QStringLiteral("20000");
        t.at(8, 2) = QStringLiteral("30000");
        t.at(8, 3) = QStringLiteral("40000");
        t.at(4, 2) = QStringLiteral("7");
        // Parameters 11 and 14 go out in the signed eight-digit form, so -1500 and 1500 exercise
        // both signs of it.
        t.at(11, 1) = QStringLiteral("-1500");
        t.at(14, 2) = QStringLiteral("1500");
        t.at(22, 1) = QStringLiteral("0"); // three digits: 000
        // Parameter 22 goes out as at least three digits, so 0 and 250000 cover both the padded
        // and the unpadded case.
        t.at(22, 2) = QStringLiteral("250000");
        // Parameter 53 is held as its four digits rather than as one number. Reading it back as
        // "3121" shows the digits survive the write, the flash and a fresh controller.
        t.at(53, 1) = QStringLiteral("3121");
        t.at(60, 1) = QStringLiteral("1");
        t.at(73, 1) = QStringLiteral("-2");
        // Parameter 90 is padded to at least two digits, so 30 already fills the field.
        t.at(90, 1) = QStringLiteral("30");
        QVERIFY(MdlFile::writeParFile(path("edited.txt"), t, false));
        r = runCli(
            QStringList{QStringLiteral("write"), path("edited.txt"), QStringLiteral("--flash")} +
            port + lang1());
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(msg("Mes008")));
        QVERIFY(r.out.contains(msg("Mes022")));
        QVERIFY(r.err.isEmpty());
        // The first simulator is stopped here, not at the end of the block. This way it is done
        // with the shared state file before sim2 is started on it.
        sim.stop();

        // A fresh controller with the flash-stored parameters of the first.
        SimProcess sim2(
            {QStringLiteral("--axes"), QString::number(axes), QStringLiteral("--state"), state});
        // Without --lang: language 0 and its definition file, the same parameters.
        r = runCli({QStringLiteral("read"), QStringLiteral("--port"), sim2.device(),
                    QStringLiteral("--output"), path("again.txt")});
        QCOMPARE(r.exitCode, 0);
        ParValueTable back;
        QVERIFY(MdlFile::readParFile(path("again.txt"), back));
        // Only used parameters are compared. A kind 0 parameter has one value per axis, so all
        // axes columns are checked; any other kind is checked in column 1 only. With two axes, the
        // third column of per-axis parameters is never compared.
        for (int n = 1; n <= MaxParNo; ++n) {
            if (defs[n].used != 1)
                continue;
            const int columns = defs[n].kind == 0 ? axes : 1;
            for (int a = 1; a <= columns; ++a)
                QCOMPARE(back.at(n, a), t.at(n, a));
        }
        // Plain text is checked as well: 22 must come back as "0", not in the three-digit form it
        // was sent in, and 53 must keep all four digits.
        QCOMPARE(back.at(22, 1), QStringLiteral("0"));
        QCOMPARE(back.at(53, 1), QStringLiteral("3121"));
    }
}

// The requests of a write go out byte for byte as the controller expects them.
void TestCli::bytesOnTheWire() {
    ParValueTable t;
    ParDefs defs;
    QVERIFY(MdlFile::loadParDefs(builtAppDir() + QStringLiteral("/par1.ini"), defs));
    // All three columns are filled even for two axes, so the file holds a full table. The
    // simulator's two axes decide what is sent.
    for (int n = 1; n <= MaxParNo; ++n)
        for (int a = 1; a <= 3; ++a)
            t.at(n, a) = defs[n].defaultValue;
    t.at(4, 1) = QStringLiteral("7");
    t.at(11, 2) = QStringLiteral("-20");
    QVERIFY(MdlFile::writeParFile(path("w.txt"), t, false));
    // KeepLog keeps the simulator's record of the requests it received, which is read after
    // stop().
    SimProcess sim({QStringLiteral("--axes"), QStringLiteral("2")}, SimProcess::KeepLog);
    const CliRun r =
        runCli({QStringLiteral("write"), QStringLiteral("--port"), sim.device(), path("w.txt")});
    QCOMPARE(r.exitCode, 0);
    sim.stop();
    QFile f(sim.logPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // Each entry is a request text as it must appear on the line. For example, "P:04A07B00" is
    // parameter 4 with 7 padded to two digits and the default 0 as "00".
    // "P:11A+00000000B-00000020" is -20 in the signed eight-digit form, and "P:53,0,0,0,0" is
    // parameter 53 as four separate fields.
    for (const char* expected : {"?:", "P:01R", "X:1", "P:01A0B0", "P:04A07B00", "P:08A10000B10000",
                                 "P:11A+00000000B-00000020", "P:22A100B100", "P:53,0,0,0,0",
                                 "P:60,0", "P:90,00", "P:91,0"})
        QVERIFY2(all.contains(QByteArray(expected)), expected);
    // Any request naming parameter 28 starts with "P:28", so this rules out a read of it as well
    // as a write.
    QVERIFY(!all.contains("P:28"));
}

// COMn reaches the device that the port map names for it.
void TestCli::portByComNumber() {
    SimProcess sim({QStringLiteral("--axes"), QStringLiteral("2")});
    const QString map = path("ports.cfg");
    QFile f(map);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("COM3=" + sim.device().toLocal8Bit() + "\n");
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The CLI finds its port map through this variable, and this map names COM3 as the simulator's
    // device. The line settings are given explicitly, so the run does not depend on a com.cfg.
    env.insert(QStringLiteral("KORVEL_PORTS_CFG"), map);
    QFile::remove(path("com3.txt"));
    const CliRun r = runCli({QStringLiteral("read"), QStringLiteral("--output"), path("com3.txt"),
                             QStringLiteral("--port"), QStringLiteral("COM3"),
                             QStringLiteral("--settings"), QStringLiteral("38400,n,8,1")},
                            QString(), env);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QFile::exists(path("com3.txt")));
}

void TestCli::failures_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("key");
    // Each fault is the simulator's --fault text: what goes wrong, then after "@" the request it
    // hits, given by position or by request text. key is the message stderr must hold. Every row
    // without a reply expects Mes006, whatever the command.
    QTest::addColumn<int>("parNo"); // the parameter the failed request was for; 0: none
    // Request 1 is the wake-up, 2 the probe.
    QTest::newRow("read: error at the probe") << "read"
                                              << "error=3@2"
                                              << "Mes063" << 1;
    QTest::newRow("read: no reply at the probe") << "read"
                                                 << "noreply@2"
                                                 << "Mes006" << 1;
    QTest::newRow("read: error in the middle") << "read"
                                               << "error=0@P:20R"
                                               << "Mes009" << 20;
    QTest::newRow("read: no reply in the middle") << "read"
                                                  << "noreply@P:20R"
                                                  << "Mes006" << 20;
    QTest::newRow("read: undecodable reply") << "read"
                                             << "reply=5@P:08R"
                                             << "Mes018" << 8;
    QTest::newRow("write: error in the middle") << "write"
                                                << "error=5@P:20*"
                                                << "Mes014" << 20;
    QTest::newRow("write: no reply at X:1") << "write"
                                            << "noreply@X:1"
                                            << "Mes006" << 0;
    QTest::newRow("flash: error") << "flash"
                                  << "error=8@F:"
                                  << "Mes017" << 0;
    QTest::newRow("flash: no reply") << "flash"
                                     << "noreply@F:"
                                     << "Mes006" << 0;
}

void TestCli::failures() {
    QFETCH(QString, command);
    QFETCH(QString, fault);
    QFETCH(QString, key);
    QFETCH(int, parNo);
    ParDefs defs;
    QVERIFY(MdlFile::loadParDefs(builtAppDir() + QStringLiteral("/par1.ini"), defs));
    // Every parameter gets its default on all three axes, so the write reaches the faulted request
    // without refusing any value first.
    ParValueTable t;
    for (int n = 1; n <= MaxParNo; ++n)
        for (int a = 1; a <= 3; ++a)
            t.at(n, a) = defs[n].defaultValue;
    QVERIFY(MdlFile::writeParFile(path("w.txt"), t, false));
    QFile::remove(path("out.txt"));

    // The simulator runs without --axes, so these rows use its default axis count.
    SimProcess sim({QStringLiteral("--fault"), fault});
    QStringList args =
        command == QLatin1String("read")
            ? QStringList{QStringLiteral("read"), QStringLiteral("--output"), path("out.txt")}
            : QStringList{QStringLiteral("write"), path("w.txt")};
    if (command == QLatin1String("flash"))
        args << QStringLiteral("--flash");
    // Short timeouts keep the rows without a reply from waiting long. The flash timeout is set
    // too, because the flash rows wait on F: rather than on a parameter request.
    args << QStringLiteral("--port") << sim.device() << lang1() << QStringLiteral("--timeout")
         << QStringLiteral("300") << QStringLiteral("--flash-timeout") << QStringLiteral("300");
    const CliRun r = runCli(args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(msg(qPrintable(key))), qPrintable(r.err));
    // The message names the parameter, and a write says how far it got.
    if (parNo > 0) {
        const QString request = msg("Mes042").arg(ValueMarks::parameterLabel(defs, parNo));
        QVERIFY2(r.err.contains(request), qPrintable(r.err));
    }
    // A failed write must also name the range already written, from parameter 1 up to the last
    // used parameter before parNo. For parNo 20 the loop finds the highest n from 2 to 19 whose
    // used is 1; if there is none, last stays 1.
    if (command == QLatin1String("write") && parNo > 0) {
        int last = 1;
        for (int n = 2; n < parNo; ++n) {
            if (defs[n].used == 1)
                last = n;
        }
        const QString written = msg("Mes046").arg(parNoText(1), parNoText(last));
        QVERIFY2(r.err.contains(written), qPrintable(r.err));
    }
    // After a failed read no output file may be left behind. For write rows the file was removed
    // beforehand and must not be created either.
    QVERIFY(!QFile::exists(path("out.txt")));
}

void TestCli::diffExitCodes_data() {
    QTest::addColumn<int>("axes");
    QTest::addColumn<QByteArray>("state"); // the controller's parameters; the rest are defaults
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("file");  // "n,axis,value" of the file; the rest are defaults
    QTest::addColumn<QStringList>("lines"); // stdout, one line per difference
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("key"); // the message on stderr
    // Each expected stdout line is "parameter,axis,file value,controller value", and the state
    // text is a JSON fragment of per-axis value arrays.
    QTest::newRow("all equal") << 3 << QByteArray() << QString() << QStringList() << QStringList()
                               << 0 << "Mes021";
    // The controller has 1 for parameter 60 on every axis, but only axis 1 is reported. Only one
    // line appears for 60 because it is compared in its first column only.
    QTest::newRow("controller differs on both tabs")
        << 3
        << QByteArray("\"8\": [\"20000\", \"10000\", \"10000\"], \"60\": [\"1\", \"1\", \"1\"]")
        << QString() << QStringList() << items("8,1,10000,20000 60,1,0,1") << 3 << "Mes021";
    // The file's 60,2 is not reported, for the same reason. Parameter 53 is shown as the
    // controller's four digits, "0000" for its default, rather than as a plain 0.
    QTest::newRow("file differs, parameter 53 by its digits")
        << 3 << QByteArray() << QString() << items("22,3,250 53,1,3121 60,2,1")
        << items("22,3,250,100 53,1,3121,0000") << 3 << "Mes021";
    // "010000", "+0" and "500.0" must compare equal to 10000, 0 and 500, so diff compares values
    // rather than their texts.
    QTest::newRow("same values written otherwise")
        << 3 << QByteArray() << QString() << items("8,1,010000 11,2,+0 9,3,500.0") << QStringList()
        << 0 << "Mes021";
    QTest::newRow("two axes: the third is not reported")
        << 2 << QByteArray() << QString() << items("9,3,999") << QStringList() << 0 << "Mes021";
    // A failed read exits 1 with its reason on stderr and prints no difference lines at all.
    QTest::newRow("no reply") << 3 << QByteArray() << "noreply@P:20R" << QStringList()
                              << QStringList() << 1 << "Mes006";
    QTest::newRow("error reply") << 3 << QByteArray() << "error=0@P:20R" << QStringList()
                                 << QStringList() << 1 << "Mes009";
}

// diff prints each value that differs from the controller's and tells by its exit status
// whether any did: 0 all equal, 3 some differ, 1 the read failed (and prints nothing).
void TestCli::diffExitCodes() {
    QFETCH(int, axes);
    QFETCH(QByteArray, state);
    QFETCH(QString, fault);
    QFETCH(QStringList, file);
    QFETCH(QStringList, lines);
    QFETCH(int, exitCode);
    QFETCH(QString, key);
    ParDefs defs;
    QVERIFY(MdlFile::loadParDefs(builtAppDir() + QStringLiteral("/par1.ini"), defs));
    ParValueTable t;
    for (int n = 1; n <= MaxParNo; ++n)
        for (int a = 1; a <= 3; ++a)
            t.at(n, a) = defs[n].defaultValue;
    for (const QString& f : file) {
        const QStringList p = f.split(QLatin1Char(','));
        // Each file item overrides one cell of the default table: field 0 is the parameter, field
        // 1 the axis and field 2 the text as written.
        t.at(p[0].toInt(), p[1].toInt()) = p[2];
    }
    QVERIFY(MdlFile::writeParFile(path("diff.txt"), t, false));
    QFile stateFile(path("diff-state.json"));
    QVERIFY(stateFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The row's fragment is wrapped as the simulator's state file; an empty fragment leaves every
    // parameter at its default.
    stateFile.write("{\"parameters\": {" + state + "}}");
    stateFile.close();

    QStringList simArgs{QStringLiteral("--axes"), QString::number(axes), QStringLiteral("--state"),
                        stateFile.fileName()};
    if (!fault.isEmpty())
        simArgs << QStringLiteral("--fault") << fault;
    SimProcess sim(simArgs);
    QVERIFY(!sim.device().isEmpty());
    const CliRun r =
        runCli(QStringList{QStringLiteral("diff"), path("diff.txt"), QStringLiteral("--port"),
                           sim.device(), QStringLiteral("--timeout"), QStringLiteral("300")} +
               lang1());
    QCOMPARE(r.exitCode, exitCode);
    // The difference lines must be the whole of stdout, each ending in a newline, and empty output
    // when nothing differs.
    QCOMPARE(r.out,
             lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    QVERIFY2(r.err.contains(msg(qPrintable(key))), qPrintable(r.err));
}

void TestCli::diffTwoFiles_data() {
    QTest::addColumn<QStringList>("first");  // "n,axis,value" of FILE; the rest are defaults
    QTest::addColumn<QStringList>("second"); // of OTHER
    QTest::addColumn<QString>("broken");     // "first" or "second": that file is not valid
    QTest::addColumn<QStringList>("lines");  // stdout, one line per difference
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("key"); // a message on stderr, if any
    QTest::newRow("all equal") << QStringList() << QStringList() << QString() << QStringList() << 0
                               << QString();
    // Lines are "parameter,axis,FILE value,OTHER value", in parameter order rather than the order
    // of the items. 60 is written first yet listed last, after 8 and 9.
    QTest::newRow("both tabs, in parameter order, each file's value")
        << items("60,1,1 8,3,400") << items("9,1,700") << QString()
        << items("8,3,400,10000 9,1,500,700 60,1,1,0") << 3 << QString();
    // "+0" and "-0" count as the same value as 0, as do "010000" and "500.0" against their plain
    // forms.
    QTest::newRow("same values written otherwise")
        << items("8,1,010000 11,2,+0 9,3,500.0") << items("11,2,-0") << QString() << QStringList()
        << 0 << QString();
    QTest::newRow("parameter 53 by its digits")
        << items("53,1,0101") << items("53,1,101") << QString() << items("53,1,0101,101") << 3
        << QString();
    // With no controller there is no axis count, so a per-axis parameter is compared on all three
    // axes, and 9,3 is reported.
    QTest::newRow("every axis of a per-axis parameter, without a controller")
        << items("9,3,999") << QStringList() << QString() << items("9,3,999,500") << 3 << QString();
    // The common parameter 60 is compared in column 1 only, and the unused parameter 37 is never
    // compared. That is why a value of 37 in the file alone must not show.
    QTest::newRow("not shown: a common parameter's other axes, an unused parameter")
        << items("60,2,1 60,3,1 37,1,5") << QStringList() << QString() << QStringList() << 0
        << QString();
    // The broken file gets an extra three-field line. This is the same fault that badParameterFile
    // expects Mes033 for, whichever of the two files carries it.
    QTest::newRow("OTHER not valid")
        << QStringList() << QStringList() << "second" << QStringList() << 1 << "Mes033";
    QTest::newRow("FILE not valid")
        << QStringList() << QStringList() << "first" << QStringList() << 1 << "Mes033";
    QTest::newRow("OTHER missing")
        << QStringList() << QStringList() << "second missing" << QStringList() << 1 << "Mes032";
}

// diff FILE --with OTHER compares two parameter files without a controller: the same lines and
// exit status as the compare with the controller; no port is needed.
void TestCli::diffTwoFiles() {
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QString, broken);
    QFETCH(QStringList, lines);
    QFETCH(int, exitCode);
    QFETCH(QString, key);
    ParDefs defs;
    QVERIFY(MdlFile::loadParDefs(builtAppDir() + QStringLiteral("/par1.ini"), defs));
    // The row about an unused parameter depends on 37 being unused in par1.ini. This check makes a
    // change there fail loudly instead of silently weakening that row.
    QCOMPARE(defs[37].used, 0);
    auto write = [&](const char* name, const QStringList& values) {
        ParValueTable t;
        for (int n = 1; n <= MaxParNo; ++n)
            for (int a = 1; a <= 3; ++a)
                t.at(n, a) = defs[n].defaultValue;
        for (const QString& f : values) {
            const QStringList p = f.split(QLatin1Char(','));
            t.at(p[0].toInt(), p[1].toInt()) = p[2];
        }
        QVERIFY(MdlFile::writeParFile(path(name), t, false));
    };
    write("with-a.txt", first);
    write("with-b.txt", second);
    if (broken == QLatin1String("second missing")) {
        QVERIFY(QFile::remove(path("with-b.txt")));
    } else if (!broken.isEmpty()) {
        QFile f(path(broken == QLatin1String("first") ? "with-a.txt" : "with-b.txt"));
        QVERIFY(f.open(QIODevice::Append));
        // A line of three fields appended after a valid table makes the whole file invalid.
        f.write("40,1,2\r\n");
    }
    const CliRun r = runCli(QStringList{QStringLiteral("diff"), path("with-a.txt"),
                                        QStringLiteral("--with"), path("with-b.txt")} +
                            lang1());
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out,
             lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // Rows without a key expect nothing on stderr at all, so even a successful diff with
    // differences must stay silent there.
    if (key.isEmpty())
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    else
        QVERIFY2(r.err.contains(msg(qPrintable(key))), qPrintable(r.err));
}

void TestCli::pdfOfAFile_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("axes");        // the axis columns printed
    QTest::addColumn<QString>("problem"); // "missing file", "no folder": the run fails
    QTest::newRow("language 1") << 1 << QStringList() << 3 << QString();
    QTest::newRow("language 0") << 0 << QStringList() << 3 << QString();
    QTest::newRow("two axes") << 1 << items("--axes 2") << 2 << QString();
    QTest::newRow("one axis") << 0 << items("--axes 1") << 1 << QString();
    QTest::newRow("missing file") << 1 << QStringList() << 3 << "missing file";
    QTest::newRow("output in a missing folder") << 1 << QStringList() << 3 << "no folder";
}

// pdf FILE OUTPUT.pdf prints the file's list without a controller or a display: every used
// parameter's number, values, limits and name, and a value that does not pass its check marked.
void TestCli::pdfOfAFile() {
    QFETCH(int, language);
    QFETCH(QStringList, options);
    QFETCH(int, axes);
    QFETCH(QString, problem);
    ParDefs defs;
    // The definition file of the row's own language gives the names and limits, which are printed
    // in that language.
    QVERIFY(MdlFile::loadParDefs(builtAppDir() + QStringLiteral("/par%1.ini").arg(language), defs));
    ParValueTable t;
    for (int n = 1; n <= MaxParNo; ++n)
        for (int a = 1; a <= 3; ++a)
            t.at(n, a) = defs[n].defaultValue;
    t.at(8, 1) = QStringLiteral("20000");
    // Parameter 9 on axis 2 is the only value made to fail its check, so at most one mark may
    // appear in the list.
    t.at(9, 2) = QStringLiteral("5"); // below its lower limit of 10
    t.at(60, 1) = QStringLiteral("1");
    const QString file = path("print.txt");
    QVERIFY(MdlFile::writeParFile(file, t, false));
    QString pdf = path("print.pdf");
    QFile::remove(pdf);
    // A missing input is made by removing the written file. A missing folder is made by pointing
    // the output into a folder that was never created.
    if (problem == QLatin1String("missing file"))
        QVERIFY(QFile::remove(file));
    if (problem == QLatin1String("no folder"))
        pdf = path("no-such-folder/print.pdf");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // it needs no display of its own
    env.remove(QStringLiteral("DISPLAY"));
    const CliRun r = runCli(QStringList{QStringLiteral("pdf"), file, pdf, QStringLiteral("--lang"),
                                        QString::number(language)} +
                                options,
                            QString(), env);
    // msg() is tied to language 1, so the row's own language file is opened here for the texts the
    // PDF and the errors must carry.
    clsIniFile lang;
    lang.setINIFile(builtAppDir() + QStringLiteral("/LANG%1.DAT").arg(language));
    auto frm = [&lang](const char* key) {
        return lang.GetINIStr(QStringLiteral("frmBaxwin"), QLatin1String(key));
    };
    if (!problem.isEmpty()) {
        QCOMPARE(r.exitCode, 1);
        // A failed print must leave no PDF behind. The missing-folder error must name the output
        // path it could not write.
        QVERIFY(!QFile::exists(pdf));
        if (problem == QLatin1String("missing file"))
            QVERIFY2(
                r.err.contains(lang.GetINIStr(QStringLiteral("MsgBox"), QStringLiteral("Mes032"))),
                qPrintable(r.err));
        else
            QVERIFY2(r.err.contains(pdf), qPrintable(r.err));
        return;
    }
    QCOMPARE(r.exitCode, 0);
    const BaxPdfText::Text text = BaxPdfText::read(pdf);
    QVERIFY2(text.why.isEmpty(), qPrintable(text.why));
    // The PDF's second line is Mes028 filled with the file's absolute path in native separators.
    // value() gives an empty text when the PDF has fewer lines, so the comparison fails rather
    // than crashing.
    QCOMPARE(text.lines.value(1), BaxPdfText::fold(frm("Mes028").arg(QDir::toNativeSeparators(
                                      QFileInfo(file).absoluteFilePath()))));
    // Kind 0 rows print one value per axis column, other kinds one value. Then come the limits,
    // the name and, for the refused value, the mark Mes026 followed by its axis.
    for (int kind : {0, 1}) {
        for (int n : defs.usedOfKind(kind)) {
            QStringList fields{parNoText(n)};
            for (int a = 1; a <= (kind == 0 ? axes : 1); ++a)
                fields << t.at(n, a);
            fields << defs[n].lowerLimit << defs[n].upperLimit << defs[n].name;
            // With a single axis the axis 2 value of parameter 9 is not printed, so no mark
            // appears for it.
            if (n == 9 && axes >= 2)
                fields << frm("Mes026") + QStringLiteral(" 2");
            // The expected row is folded the same way as the read text, so blanks and
            // compatibility characters in names do not decide the match.
            QCOMPARE(BaxPdfText::rowOf(text, parNoText(n), defs[n].name),
                     BaxPdfText::fold(fields.join(QLatin1Char(' '))));
        }
    }
}

void TestCli::deviceFailureSaysWhy_data() {
    QTest::addColumn<QString>("fault");       // empty: no controller, a device that does not exist
    QTest::addColumn<QStringList>("reasons"); // one of them is in the message
    QTest::newRow("missing device")
        << QString() << QStringList{QStringLiteral("/nonexistent/ttyK0: cannot open")};
    QTest::newRow("hang-up in the middle")
        << QStringLiteral("hangup@P:20R")
        << QStringList{QStringLiteral("hang-up"), QStringLiteral("the device has gone")};
}

// A transfer that fails at the device says why: the path and the system's reason.
void TestCli::deviceFailureSaysWhy() {
    QFETCH(QString, fault);
    QFETCH(QStringList, reasons);
    std::unique_ptr<SimProcess> sim;
    // Without a fault no simulator is started, and this path is given as the port so that opening
    // it fails.
    QString device = QStringLiteral("/nonexistent/ttyK0");
    if (!fault.isEmpty()) {
        sim = std::make_unique<SimProcess>(QStringList{QStringLiteral("--fault"), fault});
        device = sim->device();
    }
    const CliRun r = runCli(QStringList{QStringLiteral("read"), QStringLiteral("--output"),
                                        path("out.txt"), QStringLiteral("--port"), device}
                            << lang1() << QStringLiteral("--timeout") << QStringLiteral("300"));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(msg("Mes006")), qPrintable(r.err));
    bool named = false;
    // Any one of the listed reasons is enough, since a hang-up may be described either way.
    for (const QString& reason : reasons)
        named = named || r.err.contains(reason);
    QVERIFY2(named, qPrintable(r.err));
    // strerror's text for ENOTTY must not stand in for the reason.
    QVERIFY2(!r.err.contains(QLatin1String("Inappropriate ioctl")), qPrintable(r.err));
}

void TestCli::badParameterFile_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    for (const char* command : {"write", "diff"}) {
        // A null array means no file is written at all, which the missing rows rely on.
        QTest::addRow("%s, missing", command) << command << QByteArray() << "Mes032";
        QTest::addRow("%s, three fields", command)
            << command << QByteArray("1,0,0\r\n") << "Mes033";
        QTest::addRow("%s, number out of range", command)
            << command << QByteArray("100,0,0,0\r\n") << "Mes033";
        // QByteArray("") is empty but not null, so an empty file is created and the Mes037 case is
        // reached instead of Mes032.
        QTest::addRow("%s, empty", command) << command << QByteArray("") << "Mes037";
    }
}

void TestCli::badParameterFile() {
    QFETCH(QString, command);
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    const QString file = path("bad.txt");
    QFile::remove(file);
    if (!content.isNull()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The port is a device that does not exist. With the file fault found first, stderr must be
    // exactly the file's message and nothing else, which is why it is compared after trimming.
    const CliRun r = runCli(
        QStringList{command, file, QStringLiteral("--port"), QStringLiteral("/nonexistent")} +
        lang1());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.trimmed(), msg(qPrintable(key)));
}

void TestCli::writeSendsNoValueItCannotStandBehind_data() {
    QTest::addColumn<QByteArray>("tail"); // lines after every default ("" for none)
    QTest::addColumn<bool>("defaults");   // the file holds every default first
    QTest::addColumn<QString>("first");   // "parameter,axis,text" of the first refused value
    QTest::addColumn<int>("count");
    QTest::newRow("blank, placeholder, foreign text, fraction in a fixed format")
        << QByteArray("4,7.6,*,x\r\n") << true << "4,1,7.6" << 3;
    QTest::newRow("a table of parameters 1 to 3 only")
        << QByteArray("1,0,0,0\r\n2,0,0,0\r\n3,0,0,0\r\n") << false << "4,1," << -1;
}

// A write whose table holds a value that could not be written as it stands sends nothing after
// the probe, names the first such value and exits 1.
void TestCli::writeSendsNoValueItCannotStandBehind() {
    QFETCH(QByteArray, tail);
    QFETCH(bool, defaults);
    QFETCH(QString, first);
    QFETCH(int, count);
    ParDefs defs;
    QVERIFY(MdlFile::loadParDefs(builtAppDir() + QStringLiteral("/par1.ini"), defs));
    QByteArray file;
    // The defaults condition is part of the loop test, so a row without defaults writes only its
    // tail.
    for (int n = 1; defaults && n <= MaxParNo; ++n) {
        const QByteArray v = defs[n].defaultValue.toUtf8();
        file += QByteArray::number(n) + "," + v + "," + v + "," + v + "\r\n";
    }
    file += tail;
    QFile f(path("foreign.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    SimProcess sim({}, SimProcess::KeepLog);
    const CliRun r = runCli(QStringList{QStringLiteral("write"), path("foreign.txt"),
                                        QStringLiteral("--port"), sim.device()} +
                            lang1());
    // The simulator is stopped before its log is read.
    sim.stop();
    QCOMPARE(r.exitCode, 1);
    const QStringList at = first.split(QLatin1Char(','));
    const int n = at[0].toInt();
    QString expected = msg("Mes039");
    if (count >= 0)
        expected = expected.arg(count);
    // Only the part of Mes039 before its first colon is searched for, so the rest of the message
    // does not have to match.
    const qsizetype summary = r.err.indexOf(expected.section(QLatin1Char(':'), 0, 0));
    QVERIFY2(summary >= 0, qPrintable(r.err));
    // The named value reads as the parameter's label, ", ", Mes040 with the axis, then the refused
    // text in quotes. For the first row that is `: "7.6"`; for the second it is `: ""`.
    QVERIFY2(r.err.contains(ValueMarks::parameterLabel(defs, n) + QStringLiteral(", ") +
                            msg("Mes040").arg(at[1]) + QStringLiteral(": \"") + at[2] +
                            QStringLiteral("\"")),
             qPrintable(r.err));
    QFile l(sim.logPath());
    QVERIFY(l.open(QIODevice::ReadOnly));
    const QByteArray transcript = l.readAll();
    // The log marks each received request with "> ". The P:01R read must have gone out, but no X:1
    // request, so nothing was written.
    QVERIFY(transcript.contains("> P:01R"));
    QVERIFY2(!transcript.contains("> X:1"), transcript.constData());
}

void TestCli::readOutputThatCannotBeWritten_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("full before the read") << "full";
    QTest::newRow("read-only") << "read-only";
    QTest::newRow("full once the read runs") << "fills";
}

// An output that cannot be written is found before anything goes on the line; when the disk
// fills during the read the old file stays, the read is not told complete and the exit is 1.
void TestCli::readOutputThatCannotBeWritten() {
    QFETCH(QString, fault);
    SmallFileSystem fs;
    REQUIRE_SMALL_FS(fs);
    // The old content must be found unchanged at the end of every row, including the row where the
    // disk fills mid-read.
    const QByteArray old("1,1,1,1\r\n");
    fs.write(QStringLiteral("params.txt"), old);
    const QString out = fs.file(QStringLiteral("params.txt"));
    // The 20 latency slows the replies, so the "fills" row has time to fill the disk while the
    // read is still running.
    SimProcess sim({QStringLiteral("--latency"), QStringLiteral("20")}, SimProcess::KeepLog);
    if (fault == QLatin1String("full"))
        fs.fill();
    if (fault == QLatin1String("read-only"))
        fs.setReadOnly(true);
    // QProcess is used directly because runCli blocks until the run ends, and the "fills" row must
    // act while the CLI is still reading.
    QProcess p;
    p.start(qEnvironmentVariable("KORVEL_APP_DIR") + QStringLiteral("/baxwin-cli"),
            QStringList{QStringLiteral("read"), QStringLiteral("--output"), out,
                        QStringLiteral("--port"), sim.device()} +
                lang1());
    QVERIFY(p.waitForStarted());
    auto transcript = [&sim] {
        QFile l(sim.logPath());
        return l.open(QIODevice::ReadOnly) ? l.readAll() : QByteArray();
    };
    if (fault == QLatin1String("fills")) {
        // The disk is filled only once the log shows the P:01R request. That way the fault happens
        // after the output was found writable and the transfer had begun.
        QTRY_VERIFY(transcript().contains("> P:01R"));
        fs.fill();
    }
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(err.contains(msg("Mes036")), qPrintable(err));
    QVERIFY2(err.contains(out), qPrintable(err));
    // A failed output must not be reported as a completed read on stdout.
    QVERIFY(!QString::fromUtf8(p.readAllStandardOutput()).contains(msg("Mes021")));
    QCOMPARE(fs.read(QStringLiteral("params.txt")), old);
    // Rows found unwritable before the transfer must send no parameter request at all, while the
    // "fills" row must have sent some.
    QCOMPARE(transcript().contains("> P:"), fault == QLatin1String("fills"));
}

void TestCli::badArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no command") << QStringList();
    QTest::newRow("unknown command") << QStringList{QStringLiteral("erase")};
    QTest::newRow("read without output")
        << QStringList{QStringLiteral("read"), QStringLiteral("--port"), QStringLiteral("COM1")};
    QTest::newRow("write without file")
        << QStringList{QStringLiteral("write"), QStringLiteral("--port"), QStringLiteral("COM1")};
    QTest::newRow("diff without file")
        << QStringList{QStringLiteral("diff"), QStringLiteral("--port"), QStringLiteral("COM1")};
    QTest::newRow("diff with two files")
        << QStringList{QStringLiteral("diff"), QStringLiteral("a"), QStringLiteral("b"),
                       QStringLiteral("--port"), QStringLiteral("COM1")};
    QTest::newRow("flash with diff")
        << QStringList{QStringLiteral("diff"), QStringLiteral("a"), QStringLiteral("--port"),
                       QStringLiteral("COM1"), QStringLiteral("--flash")};
    QTest::newRow("no port, and none in com.cfg")
        << QStringList{QStringLiteral("read"), QStringLiteral("--output"), QStringLiteral("x")};
    QTest::newRow("bad settings") << QStringList{
        QStringLiteral("read"),      QStringLiteral("--output"), QStringLiteral("x"),
        QStringLiteral("--port"),    QStringLiteral("COM1"),     QStringLiteral("--settings"),
        QStringLiteral("9600,X,8,1")};
    QTest::newRow("--with without its file")
        << QStringList{QStringLiteral("diff"), QStringLiteral("a"), QStringLiteral("--with")};
    QTest::newRow("pdf without its output")
        << QStringList{QStringLiteral("pdf"), QStringLiteral("a")};
    QTest::newRow("pdf with four axes")
        << QStringList{QStringLiteral("pdf"), QStringLiteral("a"), QStringLiteral("b.pdf"),
                       QStringLiteral("--axes"), QStringLiteral("4")};
    QTest::newRow("--with with write")
        << QStringList{QStringLiteral("write"), QStringLiteral("a"),      QStringLiteral("--with"),
                       QStringLiteral("b"),     QStringLiteral("--port"), QStringLiteral("COM1")};
    QTest::newRow("flash with read") << QStringList{
        QStringLiteral("read"),   QStringLiteral("--output"), QStringLiteral("x"),
        QStringLiteral("--port"), QStringLiteral("COM1"),     QStringLiteral("--flash")};
}

void TestCli::badArguments() {
    QFETCH(QStringList, args);
    const CliRun r = runCli(args);
    // Every malformed command line, including invalid combinations such as --flash with read or
    // diff, must exit 2 with a usage text on stderr.
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.err.contains(QStringLiteral("usage")));
}

void TestCli::help_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")};
    QTest::newRow("help") << QStringList{QStringLiteral("help")};
    QTest::newRow("after a command")
        << QStringList{QStringLiteral("write"), QStringLiteral("--help")};
}

void TestCli::help() {
    QFETCH(QStringList, args);
    const CliRun r = runCli(args);
    QCOMPARE(r.exitCode, 0);
    // The help must name each command form and option, and the diff exit status 3 ("3 when some"),
    // on stdout with exit status 0.
    for (const char* word : {"read --output FILE", "write FILE [--flash]", "diff FILE", "--port",
                             "--settings", "--lang", "--defs", "3 when some"})
        QVERIFY2(r.out.contains(QLatin1String(word)), word);
}

// The tests need no GUI application object. pdfOfAFile in particular checks that the CLI itself
// prints without a display.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
