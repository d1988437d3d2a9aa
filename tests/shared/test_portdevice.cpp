#include "ptypair.h"
#include "testenv.h"
#include "unopenable.h"

#include "shared/comsettings.h"
#include "shared/inifile.h"
#include "shared/portfailure.h"
#include "shared/portmap.h"
#include "shared/serial/qtserialport.h"
#include "shared/ui/dlgcomsetup.h"

#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using Unopenable::ownName;
using Unopenable::reason;

// The device behind a port, whatever name reaches it: one opener at a time.
class TestPortDevice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void oneDeviceOneOpener_data();
    void oneDeviceOneOpener();
    void whyNotOpened_data();
    void whyNotOpened();
};

void TestPortDevice::initTestCase() {
    qunsetenv(PortMap::OverrideVariable);
}

void TestPortDevice::oneDeviceOneOpener_data() {
    // How COM1 and COM2 name the pty: "device" its path, "link" a symlink to it, "chain" a
    // symlink to that symlink, "dotted" its path spelt with a "/./".
    QTest::addColumn<QString>("com1");
    QTest::addColumn<QString>("com2");
    QTest::newRow("device, symlink") << "device"
                                     << "link";
    QTest::newRow("symlink, device") << "link"
                                     << "device";
    QTest::newRow("symlink, symlink to the symlink") << "link"
                                                     << "chain";
    QTest::newRow("device, another spelling") << "device"
                                              << "dotted";
}

// With the port held open through one name, opening it through the other fails; once it is
// closed the other name opens it, and then the first is refused in turn.
void TestPortDevice::oneDeviceOneOpener() {
    QFETCH(QString, com1);
    QFETCH(QString, com2);
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("ttyLINK"));
    const QString chain = links.filePath(QStringLiteral("ttyCHAIN"));
    QVERIFY(QFile::link(pty.path(), link));
    QVERIFY(QFile::link(link, chain));
    const QString dotted =
        QString(pty.path()).replace(QStringLiteral("/pts/"), QStringLiteral("/./pts/"));
    auto name = [&](const QString& kind) {
        return kind == QLatin1String("device")  ? pty.path()
               : kind == QLatin1String("link")  ? link
               : kind == QLatin1String("chain") ? chain
                                                : dotted;
    };
    ScratchAppDir dir(false);
    dir.write(QStringLiteral("ports.cfg"),
              "COM1=" + name(com1).toLocal8Bit() + "\nCOM2=" + name(com2).toLocal8Bit() + "\n");

    QtSerialPort first;
    first.setCommPort(1);
    QtSerialPort second;
    second.setCommPort(2);
    QVERIFY2(first.open(), qPrintable(first.lastError()));
    QVERIFY(!second.open());
    QVERIFY(!second.isOpen());
    QCOMPARE(second.openFailure().kind, PortOpenFailure::Kind::InUse);
    first.close();
    QVERIFY2(second.open(), qPrintable(second.lastError()));
    QVERIFY(!first.open());
    second.close();
    QVERIFY(first.open());
}

void TestPortDevice::whyNotOpened_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing device") << "missing";
    QTest::newRow("held by another opener, reached by a symlink") << "held";
    QTest::newRow("not a serial device") << "file";
    QTest::newRow("only its owner may, not its group") << "owner";
    QTest::newRow("a group the user is not in may") << "group";
    QTest::newRow("a group the user joined after the session began") << "joined";
}

// A port that cannot be opened says why, by the device as it is: missing, in use (by whom, when
// its lock shows it), or not permitted, naming the group that may use it. Communication settings
// greys the port out with the same reason in its tool tip.
void TestPortDevice::whyNotOpened() {
    QFETCH(QString, kind);
    const bool permission = kind == QLatin1String("owner") || kind == QLatin1String("group") ||
                            kind == QLatin1String("joined");
    if (permission && !Unopenable::whyNotAsNobody().isEmpty())
        QSKIP(qPrintable(Unopenable::whyNotAsNobody()));
    ScratchAppDir dir;
    dir.useLanguage(1);
    Unopenable::letOthersRead(dir.path());
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("ttyLINK"));
    QVERIFY(QFile::link(pty.path(), link));

    QString device = pty.path();
    QString expected;
    if (kind == QLatin1String("missing")) {
        device = QStringLiteral("/nonexistent/ttyK9");
        expected = reason("Mes001").arg(device);
    } else if (kind == QLatin1String("file")) {
        device = links.filePath(QStringLiteral("plain"));
        QFile plain(device);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        expected = reason("Mes007").arg(device);
    } else if (kind == QLatin1String("held")) {
        device = link;
        expected = reason("Mes006").arg(link, ownName(), QString::number(getpid()));
    } else if (kind == QLatin1String("owner")) {
        QVERIFY(Unopenable::restrictDevice(pty.path(), "tty", 0600));
        expected = reason("Mes004").arg(device, QStringLiteral("root"), QStringLiteral("tty"));
    } else if (kind == QLatin1String("group")) {
        QVERIFY(Unopenable::restrictDevice(pty.path(), "dialout", 0660));
        expected =
            reason("Mes002").arg(device, QStringLiteral("dialout"), QStringLiteral("nobody"));
    } else {
        // nobody's own group, which the session below does not have.
        QVERIFY(Unopenable::restrictDevice(pty.path(), "nogroup", 0660));
        expected =
            reason("Mes003").arg(device, QStringLiteral("nogroup"), QStringLiteral("nobody"));
    }
    QVERIFY(!expected.isEmpty());
    dir.write(QStringLiteral("ports.cfg"),
              "COM1=" + device.toLocal8Bit() + "\nCOM2=" + pty.path().toLocal8Bit() + "\n");
    std::unique_ptr<QtSerialPort> holder;
    if (kind == QLatin1String("held")) {
        holder = std::make_unique<QtSerialPort>();
        holder->setCommPort(2);
        QVERIFY(holder->open());
    }

    QtSerialPort port;
    port.setCommPort(1);
    SerialSettings settings(&port);
    {
        std::optional<Unopenable::AsNobody> nobody;
        if (permission) {
            nobody.emplace(kind == QLatin1String("joined") ? "tty" : nullptr);
            QVERIFY(nobody->ok());
        }
        QVERIFY(!port.open());
        QCOMPARE(PortFailure::reasonText(port.openFailure()), expected);
        QCOMPARE(PortFailure::withReason(QStringLiteral("No reply."), port.openFailure()),
                 QStringLiteral("No reply.\n\n") + expected);
        QVERIFY2(port.lastError().startsWith(device + QStringLiteral(" (") + pty.path()) ||
                     port.lastError().startsWith(device + QStringLiteral(": cannot open")),
                 qPrintable(port.lastError()));
        settings.probePorts();
    }

    dlgComSetup d(settings);
    QVERIFY(!d.optPort(1)->isEnabled());
    QCOMPARE(d.optPort(1)->toolTip(), dlgComSetup::portToolTip(1) + QLatin1Char('\n') + expected);

    // Once the device can be opened, no reason is left over.
    if (kind == QLatin1String("missing") || kind == QLatin1String("file"))
        return;
    holder.reset();
    QVERIFY2(port.open(), qPrintable(port.lastError()));
    QVERIFY(!port.openFailure().failed());
    QCOMPARE(PortFailure::withReason(QStringLiteral("No reply."), port.openFailure()),
             QStringLiteral("No reply."));
    port.close();
    settings.probePorts();
    dlgComSetup again(settings);
    QVERIFY(again.optPort(1)->isEnabled());
    QCOMPARE(again.optPort(1)->toolTip(), dlgComSetup::portToolTip(1));
}

QTEST_MAIN(TestPortDevice)
#include "test_portdevice.moc"
