/*
 * Checks LingeringPort over a FakePort. A close keeps the device open until the event loop runs
 * again, so an open in the same event reuses it. A closed port ignores arrivals, reads and writes,
 * and a reopen discards what arrived meanwhile. A new port number or new settings release the
 * device at once, and a failed device open leaves the port closed.
 */
#include "shared/lingeringport.h"

#include "fakelink.h"

#include <QTest>

class TestLingeringPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chainKeepsDevice();
    void closedPortReceivesNothing();
    void reopeningDropsWhatCameMeanwhile();
    void otherPortReleasesDevice();
    void newSettingsReleaseDevice();
    void failedOpen();
};

void TestLingeringPort::chainKeepsDevice() {
    FakePort dev;
    LingeringPort port(&dev);
    QVERIFY(port.open());
    // A second open while the port is already open fails.
    QVERIFY(!port.open());
    port.close();
    QVERIFY(!port.isOpen());
    QVERIFY(port.deviceOpen());
    // The next request of a chain, within the same event.
    QVERIFY(port.open());
    // There is still only one device opening, because the reopen reused the lingering device.
    QCOMPARE(dev.openings, 1);
    port.close();
    // Back in the event loop: the device is released.
    QTRY_VERIFY(!port.deviceOpen());
    QCOMPARE(dev.closings, 1);
    QVERIFY(port.open());
    QCOMPARE(dev.openings, 2);
}

void TestLingeringPort::closedPortReceivesNothing() {
    FakePort dev;
    LingeringPort port(&dev);
    int notified = 0;
    port.setReceiveHandler([&] { ++notified; });
    QVERIFY(port.open());
    dev.arrive("OK\r\n");
    QCOMPARE(notified, 1);
    QCOMPARE(port.readAll(), QByteArray("OK\r\n"));
    port.close();
    dev.arrive("late\r\n");
    // Arrivals after close neither call the handler nor stay readable.
    QCOMPARE(notified, 1);
    QCOMPARE(port.readAll(), QByteArray());
    QVERIFY(!port.write("X"));
}

void TestLingeringPort::reopeningDropsWhatCameMeanwhile() {
    FakePort dev;
    LingeringPort port(&dev);
    QVERIFY(port.open());
    port.close();
    dev.waiting = "\n"; // the late LF of a CR LF reply
    QVERIFY(port.open());
    QCOMPARE(port.readAll(), QByteArray());
}

void TestLingeringPort::otherPortReleasesDevice() {
    FakePort dev;
    LingeringPort port(&dev);
    QVERIFY(port.open());
    port.close();
    port.setCommPort(2);
    // Here the release happens at once, with no trip through the event loop.
    QVERIFY(!port.deviceOpen());
    QVERIFY(port.open());
    QCOMPARE(dev.openings, 2);
    QCOMPARE(dev.commPort(), 2);
}

void TestLingeringPort::newSettingsReleaseDevice() {
    FakePort dev;
    LingeringPort port(&dev);
    QVERIFY(port.open());
    port.close();
    // New line parameters take effect only at a real opening.
    port.setSettings(QStringLiteral("38400,N,8,1"));
    QVERIFY(!port.deviceOpen());
    QVERIFY(port.open());
    QCOMPARE(dev.openings, 2);
    QCOMPARE(dev.settings(), QStringLiteral("38400,N,8,1"));
}

void TestLingeringPort::failedOpen() {
    FakePort dev;
    dev.failOpen = true;
    LingeringPort port(&dev);
    QVERIFY(!port.open());
    QVERIFY(!port.isOpen());
    QVERIFY(!port.write("x"));
}

QTEST_GUILESS_MAIN(TestLingeringPort)
#include "test_lingeringport.moc"
