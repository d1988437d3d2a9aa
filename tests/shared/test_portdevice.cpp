#include "ptypair.h"
#include "testenv.h"

#include "shared/portmap.h"
#include "shared/ui/qtserialport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The device behind a port, whatever name reaches it: one opener at a time.
class TestPortDevice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void oneDeviceOneOpener_data();
    void oneDeviceOneOpener();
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
    first.close();
    QVERIFY2(second.open(), qPrintable(second.lastError()));
    QVERIFY(!first.open());
    second.close();
    QVERIFY(first.open());
}

QTEST_GUILESS_MAIN(TestPortDevice)
#include "test_portdevice.moc"
