/*
 * Exercises SerialSettings as it reads com.cfg, normalises and rewrites it, probes which COM ports
 * open, and falls back to a user folder when the application directory is read-only, together with
 * PortMap's parsing and lookup of COMn device paths. The comInit cases make a ScratchAppDir, which
 * getCfgPath then treats as the application directory, write a ports.cfg in which COM1 is a live
 * pseudo-terminal and COM2..COM8 are never-created files, and only then call comInit, because the
 * probe and the stored settings are read there. The PortMap override variable is cleared in
 * initTestCase, and each case that sets it clears it again, so lookups otherwise go to the map
 * files.
 */
#include "ptypair.h"
#include "testenv.h"

#include "shared/comsettings.h"
#include "shared/portmap.h"
#include "shared/serial/qtserialport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

// com.cfg through comInit with a real port probe: COM1 is a pseudo-terminal, COM2..COM8 name
// devices that do not exist.
class TestComSettings : public QObject {
    Q_OBJECT

    static void writePortMap(const ScratchAppDir& dir, const QString& com1) {
        // COM1 gets the given device; COM2..COM8 get files none2..none8 in the scratch directory,
        // which are never written, so opening them fails.
        QByteArray map = "COM1=" + com1.toLocal8Bit() + "\n";
        for (int n = 2; n <= 8; ++n)
            map += "COM" + QByteArray::number(n) + "=" +
                   dir.file(QStringLiteral("none%1").arg(n)).toLocal8Bit() + "\n";
        dir.write(QStringLiteral("ports.cfg"), map);
    }

private Q_SLOTS:
    // Clears an inherited override so the port maps written by the cases are the ones read.
    void initTestCase() { qunsetenv(PortMap::OverrideVariable); }

    void comInitReadsNormalisesAndRewrites_data() {
        // The text "<absent>" marks a row with no file at all; an empty array is a real, empty
        // file.
        QTest::addColumn<QByteArray>("file"); // "<absent>" for no file
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("settingsString");
        QTest::addColumn<bool>("applied");

        QTest::newRow("no file: created with the defaults, nothing applied")
            << QByteArray("<absent>") << QByteArray("02121\r\n") << QStringLiteral("9600,N,8,1")
            << false;
        QTest::newRow("empty file")
            << QByteArray() << QByteArray("02121\r\n") << QStringLiteral("9600,N,8,1") << false;
        QTest::newRow("four characters: defaults, port none")
            << QByteArray("3412\r\n") << QByteArray("02121\r\n") << QStringLiteral("9600,N,8,1")
            << false;
        // The digits are port, speed, parity, data and stop: in "95372" the port 9, speed 5 and
        // data 7 are out of range and take 0, 2 and 2, while parity 3 and stop 2 stay, giving
        // "02322", which is 9600,O,8,2.
        QTest::newRow("out-of-range digits take their defaults")
            << QByteArray("95372\r\n") << QByteArray("02322\r\n") << QStringLiteral("9600,O,8,2")
            << false;
        // A non-digit reads as 0, which for the speed means its default 2, so "4x121" becomes
        // "42121"; port 4 is still applied although COM4 does not open.
        QTest::newRow("non-digit counts 0") << QByteArray("4x121\r\n") << QByteArray("42121\r\n")
                                            << QStringLiteral("9600,N,8,1") << true;
        // A blank after the five digits makes the whole line invalid, so every digit, the port
        // included, reverts to its default.
        QTest::newRow("trailing blank rejects the whole line")
            << QByteArray("12121 \r\n") << QByteArray("02121\r\n") << QStringLiteral("9600,N,8,1")
            << false;
        QTest::newRow("COM1 38400 even 7 bits 2 stop")
            << QByteArray("14212\r\n") << QByteArray("14212\r\n") << QStringLiteral("38400,E,7,2")
            << true;
        QTest::newRow("without line end") << QByteArray("11311") << QByteArray("11311\r\n")
                                          << QStringLiteral("4800,O,7,1") << true;
        // Only the first line counts, whether it ends in LF or CRLF, and the rewrite ends in CRLF.
        QTest::newRow("LF line end, second line ignored")
            << QByteArray("13122\n99999\n") << QByteArray("13122\r\n")
            << QStringLiteral("19200,N,8,2") << true;
        // Port 0 stays 0 and the zero line digits take their defaults; every row marked false ends
        // with port 0, and such settings are not applied.
        QTest::newRow("zeros take the defaults")
            << QByteArray("00000\r\n") << QByteArray("02121\r\n") << QStringLiteral("9600,N,8,1")
            << false;
    }

    void comInitReadsNormalisesAndRewrites() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, written);
        QFETCH(QString, settingsString);
        QFETCH(bool, applied);
        PtyPair pty;
        QVERIFY(pty.isValid());
        ScratchAppDir dir(false);
        writePortMap(dir, pty.path());
        if (file != "<absent>")
            dir.write(QStringLiteral("com.cfg"), file);

        QtSerialPort port;
        // The port starts as 3 with a marker settings text, so a row that applies nothing can show
        // the port was left alone.
        port.setCommPort(3);
        port.setSettings(QStringLiteral("sentinel"));
        SerialSettings com(&port);
        com.comInit();

        // In every row com.cfg is rewritten in normalised form, even when it was absent, empty or
        // already normal.
        QCOMPARE(dir.read(QStringLiteral("com.cfg")), written);
        const ComSettings s = com.getComSettings();
        // The settings held in memory encode back to exactly the written line without its CRLF.
        QCOMPARE(ComCode::settingsCode(s).toLatin1() + "\r\n", written);
        QCOMPARE(ComCode::settingsString(s), settingsString);
        // Applied rows put both the port number and the settings string onto the port.
        if (applied) {
            QCOMPARE(port.commPort(), int(s.port));
            QCOMPARE(port.settings(), settingsString);
        } else {
            // The probe leaves the port it found; nothing else is changed.
            QCOMPARE(port.commPort(), 3);
            QCOMPARE(port.settings(), QStringLiteral("sentinel"));
        }
        // The probe inside comInit must leave the port closed.
        QVERIFY(!port.isOpen());
    }

    void probeFindsTheOpenablePorts() {
        PtyPair pty;
        QVERIFY(pty.isValid());
        ScratchAppDir dir(false);
        writePortMap(dir, pty.path());
        dir.write(QStringLiteral("com.cfg"), "22121\r\n");
        QtSerialPort port;
        SerialSettings com(&port);
        com.comInit();
        // Only COM1, the pseudo-terminal, opens; 9 and -1 lie outside 1..8 and count as unusable.
        QVERIFY(com.isPortUsable(1));
        for (qint16 n = 2; n <= 8; ++n)
            QVERIFY2(!com.isPortUsable(n), qPrintable(QString::number(n)));
        QVERIFY(!com.isPortUsable(9));
        QVERIFY(!com.isPortUsable(-1));
        // The configured port is COM2, which does not open.
        QCOMPARE(com.getComSettings().port, qint16(2));
        // Index 0 asks about the configured port, here COM2, which does not open.
        QVERIFY(!com.isPortUsable(0));

        // The fields are port, speed, parity, data and stop, written in that order, so {1, 3, 1,
        // 2, 1} becomes "13121".
        com.setComSettings(ComSettings{1, 3, 1, 2, 1});
        QVERIFY(com.isPortUsable(0));
        // setComSettings writes com.cfg at once and makes the configured port COM1, which opens.
        QCOMPARE(dir.read(QStringLiteral("com.cfg")), QByteArray("13121\r\n"));
        // Stored but not applied until asked.
        QCOMPARE(port.commPort(), 2);
        // applySettings pushes port 1 and "19200,N,8,1" onto the port.
        com.applySettings();
        QCOMPARE(port.commPort(), 1);
        QCOMPARE(port.settings(), QStringLiteral("19200,N,8,1"));
    }

    void defaultDigits() {
        // Positions 1..5 answer the five defaults of "02121"; positions 0 and 6 answer 0.
        const qint16 expected[] = {0, 0, 2, 1, 2, 1, 0};
        for (int pos = 0; pos <= 6; ++pos)
            QCOMPARE(SerialSettings::getDefaultDigit(pos), expected[pos]);
    }

    void writeDefaultKeepsTheCurrentPortDigit() {
        ScratchAppDir dir(false);
        SerialSettings com;
        // Only the port digit 5 survives; the line digits go back to 2121.
        com.setComSettings(ComSettings{5, 4, 3, 1, 2});
        com.writeDefaultCfg(dir.file(QStringLiteral("x.cfg")));
        QCOMPARE(dir.read(QStringLiteral("x.cfg")), QByteArray("52121\r\n"));
    }

    void cfgPathIsInTheApplicationDirectory() {
        ScratchAppDir dir(false);
        // getCfgPath follows the scratch application directory; separators are normalised so the
        // comparison also holds on Windows.
        QCOMPARE(QDir::fromNativeSeparators(SerialSettings::getCfgPath()),
                 QDir(dir.path()).filePath(QStringLiteral("com.cfg")));
    }

    // An installed, read-only application directory: com.cfg is read from the user's folder,
    // or from the installed copy while the user has none, and written to the user's folder
    // only.
    void readOnlyDirectoryUsesTheUserFolder_data() {
        QTest::addColumn<QByteArray>("appCopy");  // "<absent>" for no file
        QTest::addColumn<QByteArray>("userCopy"); // "<absent>" for no file
        QTest::addColumn<QByteArray>("written");  // the user's copy afterwards

        QTest::newRow("no copy anywhere: created in the user folder")
            << QByteArray("<absent>") << QByteArray("<absent>") << QByteArray("02121\r\n");
        QTest::newRow("installed copy taken over")
            << QByteArray("14212\r\n") << QByteArray("<absent>") << QByteArray("14212\r\n");
        QTest::newRow("installed copy normalised into the user folder")
            << QByteArray("95372\r\n") << QByteArray("<absent>") << QByteArray("02322\r\n");
        QTest::newRow("installed copy too short: the defaults, in the user folder")
            << QByteArray("3412\r\n") << QByteArray("<absent>") << QByteArray("02121\r\n");
        QTest::newRow("user copy wins over the installed one")
            << QByteArray("14212\r\n") << QByteArray("13122\r\n") << QByteArray("13122\r\n");
        // A user copy that exists but is too short is normalised to the defaults rather than
        // replaced by the installed copy.
        QTest::newRow("a bad user copy is not replaced by the installed one")
            << QByteArray("14212\r\n") << QByteArray("3412\r\n") << QByteArray("02121\r\n");
    }

    void readOnlyDirectoryUsesTheUserFolder() {
        QFETCH(QByteArray, appCopy);
        QFETCH(QByteArray, userCopy);
        QFETCH(QByteArray, written);
        PtyPair pty;
        QVERIFY(pty.isValid());
        ScratchAppDir dir(false);
        ScratchConfigHome home;
        writePortMap(dir, pty.path());
        if (appCopy != "<absent>")
            dir.write(QStringLiteral("com.cfg"), appCopy);
        if (userCopy != "<absent>")
            home.write(QStringLiteral("com.cfg"), userCopy);
        // From here the application directory counts as unwritable, so com.cfg is looked up in the
        // user folder first and written there.
        dir.pretendReadOnly();

        QtSerialPort port;
        SerialSettings com(&port);
        com.comInit();
        // In read-only mode getCfgPath names the user copy, even one comInit has only just
        // created.
        QCOMPARE(QDir::fromNativeSeparators(SerialSettings::getCfgPath()),
                 home.file(QStringLiteral("com.cfg")));
        QCOMPARE(home.read(QStringLiteral("com.cfg")), written);
        QCOMPARE(ComCode::settingsCode(com.getComSettings()).toLatin1() + "\r\n", written);
        // The port map beside the programs still serves: COM1 is the pseudo-terminal.
        QVERIFY(com.isPortUsable(1));

        // The new settings "24212" go to the user copy at once; the installed file keeps its bytes
        // or stays absent.
        com.setComSettings(ComSettings{2, 4, 2, 1, 2});
        QCOMPARE(home.read(QStringLiteral("com.cfg")), QByteArray("24212\r\n"));
        // Nothing is ever written beside the programs.
        if (appCopy == "<absent>")
            QVERIFY(!QFile::exists(dir.file(QStringLiteral("com.cfg"))));
        else
            QCOMPARE(dir.read(QStringLiteral("com.cfg")), appCopy);
    }

    // Korvel stores the settings, Baxwin (another application name) reads them at its next
    // initialisation, and back.
    void bothProgramsShareTheUserCopy_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("beside the programs") << false;
        QTest::newRow("in the user folder") << true;
    }

    void bothProgramsShareTheUserCopy() {
        QFETCH(bool, readOnly);
        ScratchAppDir dir(false);
        ScratchConfigHome home;
        dir.write(QStringLiteral("com.cfg"), "14212\r\n");
        if (readOnly)
            dir.pretendReadOnly();
        // The application name is process-wide, so it is saved here and restored below to keep the
        // change inside this case.
        const QString before = QCoreApplication::applicationName();

        // Each object is initialised only after its name is set, and korvel is initialised again
        // at the end to pick up what baxwin stored.
        QCoreApplication::setApplicationName(QStringLiteral("Korvel"));
        SerialSettings korvel;
        korvel.comInit();
        QCOMPARE(korvel.getComSettings(), (ComSettings{1, 4, 2, 1, 2}));
        korvel.setComSettings(ComSettings{3, 1, 3, 2, 2});

        QCoreApplication::setApplicationName(QStringLiteral("Baxwin"));
        SerialSettings baxwin;
        baxwin.comInit();
        QCOMPARE(baxwin.getComSettings(), (ComSettings{3, 1, 3, 2, 2}));
        baxwin.setComSettings(ComSettings{5, 2, 1, 2, 1});

        QCoreApplication::setApplicationName(QStringLiteral("Korvel"));
        korvel.comInit();
        QCOMPARE(korvel.getComSettings(), (ComSettings{5, 2, 1, 2, 1}));
        QCoreApplication::setApplicationName(before);

        // Writable directory: the file beside the programs holds the last write and no user copy
        // appears; read-only: the installed file keeps its original bytes and a user copy exists.
        QCOMPARE(dir.read(QStringLiteral("com.cfg")),
                 readOnly ? QByteArray("14212\r\n") : QByteArray("52121\r\n"));
        QCOMPARE(home.exists(QStringLiteral("com.cfg")), readOnly);
    }

    void portMapEntries_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("device");
        QTest::newRow("plain") << QStringLiteral("COM1=/dev/ttyUSB0") << 1
                               << QStringLiteral("/dev/ttyUSB0");
        // Keys match regardless of case, and blanks around the key, the '=' and the value, as well
        // as the line end, are trimmed.
        QTest::newRow("blanks and lower case")
            << QStringLiteral("  com3 = /dev/ttyACM0  \r\n") << 3 << QStringLiteral("/dev/ttyACM0");
        // A line starting with '#' is skipped, so only the second COM2 line counts.
        QTest::newRow("comment skipped")
            << QStringLiteral("# COM2=/dev/x\nCOM2=/dev/y") << 2 << QStringLiteral("/dev/y");
        // Only COM1..COM8 are taken: COM9 and COM0 give no entry, so looking up 9 yields an empty
        // string.
        QTest::newRow("out of range ignored")
            << QStringLiteral("COM9=/dev/x\nCOM0=/dev/y") << 9 << QString();
        QTest::newRow("empty device ignored") << QStringLiteral("COM4=") << 4 << QString();
    }

    void portMapEntries() {
        QFETCH(QString, text);
        QFETCH(int, port);
        QFETCH(QString, device);
        // value() on a missing key gives an empty QString, so an ignored entry compares equal to
        // QString().
        QCOMPARE(PortMap::parsePortMap(text).value(port), device);
    }

    void overrideFileWinsAndUnnamedPortsDefault() {
        ScratchAppDir dir(false);
        dir.write(QStringLiteral("ports.cfg"), "COM1=/dev/ttyUSB0\nCOM2=/dev/ttyUSB1\n");
        dir.write(QStringLiteral("run.cfg"), "COM1=/tmp/sim-link\n");
        // Without the override, ports.cfg beside the programs answers.
        QCOMPARE(PortMap::devicePath(1), QStringLiteral("/dev/ttyUSB0"));
        qputenv(PortMap::OverrideVariable, dir.file(QStringLiteral("run.cfg")).toLocal8Bit());
        // The override file replaces COM1 only; COM2 still comes from ports.cfg.
        QCOMPARE(PortMap::devicePath(1), QStringLiteral("/tmp/sim-link"));
        QCOMPARE(PortMap::devicePath(2), QStringLiteral("/dev/ttyUSB1"));
        qunsetenv(PortMap::OverrideVariable);
        // A port named by no file falls back to defaultDevice; off Windows COMn is /dev/ttyS with
        // n-1, as the checks for 1 and 8 show.
        QCOMPARE(PortMap::devicePath(5), PortMap::defaultDevice(5));
#ifndef Q_OS_WIN
        QCOMPARE(PortMap::defaultDevice(1), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(PortMap::defaultDevice(8), QStringLiteral("/dev/ttyS7"));
#endif
    }

    // The whole port map found first counts: a user copy replaces the installed one instead of
    // adding to it, and the run's override still wins over both.
    void portMapOfAReadOnlyDirectory() {
        ScratchAppDir dir(false);
        ScratchConfigHome home;
        // The directory is marked read-only before the map is written; the scratch helper still
        // writes to it.
        dir.pretendReadOnly();
        dir.write(QStringLiteral("ports.cfg"), "COM1=/dev/ttyUSB0\nCOM2=/dev/ttyUSB1\n");
        QCOMPARE(PortMap::devicePath(1), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(PortMap::devicePath(2), QStringLiteral("/dev/ttyUSB1"));

        home.write(QStringLiteral("ports.cfg"), "COM1=/dev/ttyACM0\n");
        QCOMPARE(PortMap::devicePath(1), QStringLiteral("/dev/ttyACM0"));
        // COM2 is absent from the user copy and, since the installed map is no longer read, falls
        // to the default device.
        QCOMPARE(PortMap::devicePath(2), PortMap::defaultDevice(2));

        dir.write(QStringLiteral("run.cfg"), "COM1=/tmp/sim-link\n");
        qputenv(PortMap::OverrideVariable, dir.file(QStringLiteral("run.cfg")).toLocal8Bit());
        QCOMPARE(PortMap::devicePath(1), QStringLiteral("/tmp/sim-link"));
        qunsetenv(PortMap::OverrideVariable);
    }
};

QTEST_GUILESS_MAIN(TestComSettings)
#include "test_comsettings.moc"
