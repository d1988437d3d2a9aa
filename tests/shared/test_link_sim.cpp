/*
 * Runs SerialLink against the controller simulator over the real port. Each Rig starts a simulator
 * with the given arguments, maps COM1 to its link in a scratch ports.cfg, and wires port
 * notifications and both timers to the link. Requests go out with CR LF and start the reply timer.
 * Protocol records each reply, ends the exchange and has the link check the reply for an error
 * code, recording any message. Tests cover plain replies, error codes, time-outs, line-end
 * detection and a simulator that hangs up.
 */
#include "simprocess.h"
#include "testenv.h"

#include "shared/serial/qtlinktimer.h"
#include "shared/serial/qtserialport.h"
#include "shared/seriallink.h"

#include <QProcess>
#include <QTest>
#include <QTimer>

// The link against controller-sim: replies, error replies, time-outs and line ends as a
// controller gives them.
namespace {

struct Protocol : ReplyDispatcher, LinkMessenger {
    SerialLink* link = nullptr;
    QStringList replies;
    QList<int> messages;
    // Each reply is recorded even when the check then raises a message.
    void dispatchReply(const QString& line) override {
        replies << line;
        link->endExchange();
        link->checkReplyError(line);
    }
    void showLinkMessage(int code) override { messages << code; }
};

struct Rig {
    // Declared before sim, because members are built in declaration order and sim's arguments use
    // dir.file.
    ScratchAppDir dir{false};
    SimProcess sim;
    QtSerialPort port;
    QTimer replyTimer;
    QTimer crLfTimer;
    QtLinkTimer reply{&replyTimer};
    QtLinkTimer crLf{&crLfTimer};
    // Built after port and both timers, whose addresses it takes.
    SerialLink link{&port, &reply, &crLf};
    Protocol protocol;

    // COM1 reaches the simulator through its stable link, as in the run command.
    explicit Rig(const QStringList& simArgs)
        : sim(QStringList{QStringLiteral("--link"), dir.file(QStringLiteral("controller"))} +
              simArgs) {
        dir.write(QStringLiteral("ports.cfg"),
                  "COM1=" + dir.file(QStringLiteral("controller")).toLocal8Bit() + "\n");
        port.setCommPort(1);
        port.setSettings(QStringLiteral("9600,N,8,1"));
        port.setReceiveNotifications(true);
        port.setReceiveHandler([this] { link.onReceive(); });
        QObject::connect(&replyTimer, &QTimer::timeout, [this] { link.onReplyTimer(); });
        QObject::connect(&crLfTimer, &QTimer::timeout, [this] { link.onCrLfTimer(); });
        protocol.link = &link;
        link.setDispatcher(&protocol);
        link.setMessenger(&protocol);
        // The first interval is the reply time-out; tests that need a shorter one call
        // setIntervals again.
        link.setIntervals(2000, 100, 50);
    }
    void request(const QString& text) {
        link.sendText(text + LineEnds::CRLF);
        // The reply timer starts only after sendText has returned.
        link.setReplyTimer(true);
    }
};

} // namespace

class TestLinkSim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qunsetenv("KORVEL_PORTS_CFG"); }

    void requestAndReply() {
        Rig r({});
        QVERIFY(!r.sim.device().isEmpty());
        r.request(QStringLiteral("CHINF:01"));
        QTRY_COMPARE(r.protocol.replies, QStringList{QStringLiteral("N")});
        QVERIFY(r.protocol.messages.isEmpty());
        // After the reply ends the exchange, the port is no longer open.
        QVERIFY(!r.port.isOpen());
        // A controller ending its lines with CR LF, detection never armed: the LF is dropped by
        // the next request.
        r.request(QStringLiteral("?:"));
        QTRY_COMPARE(r.protocol.replies.size(), 2);
        QCOMPARE(r.protocol.replies.at(1), QStringLiteral("OK"));
    }

    void errorReplies_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("code");
        // In these rows !0, !3, !6 and !8 give messages 7, 10, 13 and 15; a bare ! and !9 give 16;
        // and !12 gives none, written as 0.
        QTest::newRow("bad channel")
            << QStringList() << QStringLiteral("CHINF:99") << QStringLiteral("!3") << 10;
        QTest::newRow("start of an empty channel")
            << QStringList() << QStringLiteral("Z:05") << QStringLiteral("!6") << 13;
        QTest::newRow("not understood")
            << QStringList() << QStringLiteral("HELLO:") << QStringLiteral("!0") << 7;
        QTest::newRow("!8") << QStringList{QStringLiteral("--fault"), QStringLiteral("error=8@1")}
                            << QStringLiteral("?:") << QStringLiteral("!8") << 15;
        QTest::newRow("! alone") << QStringList{QStringLiteral("--fault"),
                                                QStringLiteral("reply=!@1")}
                                 << QStringLiteral("?:") << QStringLiteral("!") << 16;
        QTest::newRow("!9") << QStringList{QStringLiteral("--fault"), QStringLiteral("reply=!9@1")}
                            << QStringLiteral("?:") << QStringLiteral("!9") << 16;
        QTest::newRow("!12 is no error")
            << QStringList{QStringLiteral("--fault"), QStringLiteral("reply=!12@1")}
            << QStringLiteral("?:") << QStringLiteral("!12") << 0;
        QTest::newRow("error in single bytes")
            << QStringList{QStringLiteral("--fault"), QStringLiteral("split=1,5@1")}
            << QStringLiteral("CHINF:00") << QStringLiteral("!3") << 10;
    }

    void errorReplies() {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, request);
        QFETCH(QString, reply);
        QFETCH(int, code);
        Rig r(simArgs);
        r.request(request);
        QTRY_COMPARE(r.protocol.replies, QStringList{reply});
        // A code of 0 means no message at all, not a message numbered 0.
        QCOMPARE(r.protocol.messages, code == 0 ? QList<int>() : QList<int>{code});
    }

    void timeOut() {
        Rig r({QStringLiteral("--fault"), QStringLiteral("noreply@1")});
        // A 150 ms reply time-out makes the unanswered request end quickly, with message 4.
        r.link.setIntervals(150, 100, 50);
        r.request(QStringLiteral("CHINF:01"));
        QTRY_COMPARE(r.protocol.messages, QList<int>{4});
        QVERIFY(r.protocol.replies.isEmpty());
        // The time-out also leaves the port closed, and the next request still gets its reply.
        QVERIFY(!r.port.isOpen());
        // The controller answers the next request again.
        r.request(QStringLiteral("CHINF:01"));
        QTRY_COMPARE(r.protocol.replies, QStringList{QStringLiteral("N")});
    }

    void lineEndDetection_data() {
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<bool>("bytewise");
        QTest::addColumn<int>("detected");
        const QStringList ends{QStringLiteral("cr"), QStringLiteral("lf"), QStringLiteral("crlf")};
        // Row names read like "crlf, single bytes"; the detected value is the index in ends: 0 for
        // CR, 1 for LF, 2 for CR LF.
        for (bool bytewise : {false, true})
            for (int i = 0; i < 3; ++i)
                QTest::addRow("%s%s", qPrintable(ends.at(i)), bytewise ? ", single bytes" : "")
                    << ends.at(i) << bytewise << i;
    }

    void lineEndDetection() {
        QFETCH(QString, lineEnd);
        QFETCH(bool, bytewise);
        QFETCH(int, detected);
        QStringList args{QStringLiteral("--line-end"), lineEnd};
        // Bytewise rows add split faults for the CHINF and ?: replies, so they come in single
        // bytes.
        if (bytewise)
            args << QStringLiteral("--fault") << QStringLiteral("split=1,5@CHINF:*")
                 << QStringLiteral("--fault") << QStringLiteral("split=1,5@?:");
        Rig r(args);
        // Detection is armed before the first request, so its reply decides the line end.
        r.link.setRxState(LineSplitter::Armed);
        r.request(QStringLiteral("CHINF:01"));
        QTRY_COMPARE(r.protocol.replies, QStringList{QStringLiteral("N")});
        QCOMPARE(int(r.link.lineEnd()), detected);
        // The later requests check that, once the line end is settled, no leftover LF or held line
        // spoils the next reply.
        r.request(QStringLiteral("?:"));
        QTRY_COMPARE(r.protocol.replies.size(), 2);
        QCOMPARE(r.protocol.replies.at(1), QStringLiteral("OK"));
        r.request(QStringLiteral("CHINF:02"));
        QTRY_COMPARE(r.protocol.replies.size(), 3);
        QCOMPARE(r.protocol.replies.at(2), QStringLiteral("N"));
        QVERIFY(r.protocol.messages.isEmpty());
    }

    // An unplugged adapter: the request goes unanswered, and the next one cannot open the port;
    // both end as a time-out, without a message at the moment of sending.
    void hangUpAndAPortThatCannotBeOpened() {
        Rig r({QStringLiteral("--fault"), QStringLiteral("hangup@2")});
        r.link.setIntervals(200, 100, 50);
        r.request(QStringLiteral("?:"));
        QTRY_COMPARE(r.protocol.replies, QStringList{QStringLiteral("OK")});
        r.request(QStringLiteral("?:"));
        QTRY_COMPARE(r.protocol.messages, QList<int>{4});
        // Waiting for the simulator to exit makes sure the third request meets a device that is
        // gone.
        QTRY_COMPARE(r.sim.process().state(), QProcess::NotRunning);
        r.request(QStringLiteral("?:"));
        QVERIFY(!r.port.isOpen());
        QVERIFY(!r.port.lastError().isEmpty());
        // The failed open adds no message at once; its 4 arrives only when the 200 ms reply
        // time-out runs out.
        QCOMPARE(r.protocol.messages, QList<int>{4});
        QTRY_COMPARE(r.protocol.messages, (QList<int>{4, 4}));
    }
};

QTEST_GUILESS_MAIN(TestLinkSim)
#include "test_link_sim.moc"
