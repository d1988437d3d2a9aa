/*
 * Drives SerialLink's request and reply exchange over a pseudo-terminal, with a Protocol stub
 * standing in for every interface the link calls back and recording each call as one text line.
 * Rig wires one link to a QtSerialPort mapped to COM1, two QtLinkTimer wrappers over QTimers, and
 * two Protocol instances, one for ordinary replies and one for uploads. A test calls request(),
 * waits for the bytes at the pty, sends a reply and compares the transcript or the link's state.
 * The cases cover opening and closing the port per exchange, error codes in replies, time-outs,
 * line-end detection, logging, upload routing, the wake-up and the Baxwin-style use.
 */
#include "ptypair.h"
#include "testenv.h"

#include "shared/serial/qtlinktimer.h"
#include "shared/serial/qtserialport.h"
#include "shared/seriallink.h"

#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The protocol layer, the download log, the messages and the main window as the link sees
// them; every call is written to one transcript.
struct Protocol : ReplyDispatcher, PendingRequests, LinkMessenger, TrafficLog, WindowGate {
    // Must be set before any reply arrives, since dispatchReply calls back into the link.
    SerialLink* link = nullptr;
    QStringList events;
    // Prefixes each dispatched line; the upload instance uses upload: so the transcripts tell the
    // two dispatchers apart.
    QString prefix = QStringLiteral("reply:");

    // Like Korvel's dispatcher without a pending flag: end the exchange, check for an error.
    void dispatchReply(const QString& line) override {
        events << prefix + line;
        // The exchange is ended before the error check, so in the transcript any error message
        // follows the reply, and requestAndReply finds the port closed once the reply is
        // dispatched.
        link->endExchange();
        link->checkReplyError(line);
    }
    void clearPending(bool bUpOpen) override {
        // Recorded as 0 or 1; the time-out rows expect 1 only while the upload dialog is open.
        events << QStringLiteral("clearPending:%1").arg(int(bUpOpen));
    }
    void timeoutBeforeMessage() override { events << QStringLiteral("beforeMessage"); }
    void timeoutResetWaiting() override { events << QStringLiteral("resetWaiting"); }
    void timeoutUploadIdle() override { events << QStringLiteral("uploadIdle"); }
    void showLinkMessage(int code) override { events << QStringLiteral("message:%1").arg(code); }
    void putMsg(const QString& sMsg, bool bDir) override {
        // True is recorded as log< for received text and false as log> for sent text, matching
        // what the echo and time-out tests expect.
        events << (bDir ? QStringLiteral("log<") : QStringLiteral("log>")) + sMsg;
    }
    void setNewLine() override { events << QStringLiteral("newLine"); }
    void setMainWindowEnabled(bool bEnabled) override {
        events << QStringLiteral("window:%1").arg(int(bEnabled));
    }
    // Only dispatched lines from either dispatcher, without the bookkeeping calls.
    QStringList replies() const {
        QStringList out;
        for (const QString& e : events)
            if (e.startsWith(QLatin1String("reply:")) || e.startsWith(QLatin1String("upload:")))
                out << e;
        return out;
    }
    // Every event except those that start with the given text.
    QStringList without(const QString& start) const {
        QStringList out;
        for (const QString& e : events)
            if (!e.startsWith(start))
                out << e;
        return out;
    }
};

// One program's link over a pseudo-terminal at COM1; COM2 names a device that does not exist.
struct Rig {
    // Its device path is written to ports.cfg as COM1.
    PtyPair pty;
    // Scratch directory that holds the rig's ports.cfg.
    ScratchAppDir dir{false};
    QtSerialPort port;
    QTimer replyTimer;
    QTimer crLfTimer;
    QtLinkTimer reply{&replyTimer};
    QtLinkTimer crLf{&crLfTimer};
    // Declared after the port and both timers, so they exist when the link takes their addresses
    // and outlive it when the rig is destroyed.
    SerialLink link{&port, &reply, &crLf};
    Protocol protocol;
    // Second stub that receives only replies routed to the upload dispatcher.
    Protocol upload;

    // The interval arguments are, in order, the reply time-out, the CR/LF wait and a third that
    // only wakeController raises: timeOut reads 60 back from the reply timer and stopTimers reads
    // 40 from the CR/LF timer.
    Rig() {
        // COM1 maps to the pty and COM2 to a file that is never created, so COM2 cannot be opened.
        dir.write(QStringLiteral("ports.cfg"),
                  "COM1=" + pty.path().toLocal8Bit() +
                      "\nCOM2=" + dir.file(QStringLiteral("missing")).toLocal8Bit() + "\n");
        port.setCommPort(1);
        port.setReceiveNotifications(true);
        // Incoming bytes reach link.onReceive from the event loop, which QTRY_ and qWait keep
        // running.
        port.setReceiveHandler([this] { link.onReceive(); });
        // The link's timer handlers run on the QTimers' timeout signals.
        QObject::connect(&replyTimer, &QTimer::timeout, [this] { link.onReplyTimer(); });
        QObject::connect(&crLfTimer, &QTimer::timeout, [this] { link.onCrLfTimer(); });
        protocol.link = &link;
        upload.link = &link;
        upload.prefix = QStringLiteral("upload:");
        link.setDispatcher(&protocol);
        link.setUploadDispatcher(&upload);
        // protocol also stands in for pending requests, messages and the window gate; no traffic
        // log is attached until a test sets one.
        link.setPendingRequests(&protocol);
        link.setMessenger(&protocol);
        link.setWindowGate(&protocol);
        // Long enough not to expire in the tests that expect a reply.
        link.setIntervals(5000, 40, 30);
    }

    // A request with the reply timer armed, as every sender does.
    void request(const QString& text) {
        // The port is not opened beforehand; requestAndReply finds it open after the send.
        link.sendText(text + LineEnds::CRLF);
        // Armed without an interval, so the reply time-out from setIntervals applies.
        link.setReplyTimer(true);
    }

    void sendBytewise(const QByteArray& bytes) {
        for (char c : bytes) {
            // Each byte goes out alone with a 3 ms pause, so the link tends to receive the bytes
            // in separate reads.
            pty.send(QByteArray(1, c));
            QTest::qWait(3);
        }
    }
};

} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Cleared so a value from the environment cannot take part in the port lookup.
    void initTestCase() { qunsetenv("KORVEL_PORTS_CFG"); }

    void requestAndReply() {
        Rig r;
        QVERIFY(r.pty.isValid());
        r.request(QStringLiteral("CHINF:01"));
        QVERIFY(r.port.isOpen());
        QVERIFY(r.reply.isActive());
        QCOMPARE(r.pty.waitForRequest(), QByteArray("CHINF:01\r\n"));
        r.pty.send("L 12\r");
        QTRY_COMPARE(r.protocol.replies(), QStringList{QStringLiteral("reply:L 12")});
        QVERIFY(!r.port.isOpen());
        // The reply ends the exchange: port closed and reply timer stopped.
        QVERIFY(!r.reply.isActive());
        // No log is attached, so only the reply and clearPending with flag 0 are recorded.
        QCOMPARE(r.protocol.events,
                 (QStringList{QStringLiteral("reply:L 12"), QStringLiteral("clearPending:0")}));
    }

    // Characters of an earlier exchange never reach the next one: each request opens the port
    // afresh and empties the receive buffer.
    void staleCharactersAreDropped() {
        Rig r;
        r.request(QStringLiteral("?:"));
        r.pty.waitForRequest();
        r.pty.send("half a line");
        // Without a line end the text stays in the buffer and nothing is dispatched.
        QTRY_COMPARE(r.link.rxBuffer(), QStringLiteral("half a line"));
        // Ending by hand closes the port; what the pty sends while it is closed must not appear
        // later.
        r.link.endExchange();
        r.pty.send("sent while closed\r");
        QTest::qWait(20);
        r.request(QStringLiteral("CHINF:02"));
        QCOMPARE(r.pty.waitForRequest(), QByteArray("CHINF:02\r\n"));
        // The buffer is already empty once the new request is out.
        QVERIFY(r.link.rxBuffer().isEmpty());
        r.pty.send("E 3\r");
        QTRY_COMPARE(r.protocol.replies(), QStringList{QStringLiteral("reply:E 3")});
    }

    void errorReplies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("code");
        // As the rows expect, ! alone, !9 and ! with a letter give 16, each listed digit gives the
        // digit plus 7 (!4 gives 11), and longer text, ordinary replies and an empty line give 0.
        QTest::newRow("! alone") << QByteArray("!") << 16;
        QTest::newRow("!0") << QByteArray("!0") << 7;
        QTest::newRow("!1") << QByteArray("!1") << 8;
        QTest::newRow("!4") << QByteArray("!4") << 11;
        QTest::newRow("!8") << QByteArray("!8") << 15;
        QTest::newRow("!9 is the other error") << QByteArray("!9") << 16;
        QTest::newRow("! and a letter") << QByteArray("!x") << 16;
        QTest::newRow("! and two more is no error") << QByteArray("!12") << 0;
        QTest::newRow("ordinary reply") << QByteArray("OK") << 0;
        QTest::newRow("empty line") << QByteArray() << 0;
    }

    void errorReplies() {
        QFETCH(QByteArray, reply);
        QFETCH(int, code);
        Rig r;
        r.request(QStringLiteral("LOAD:05"));
        r.pty.waitForRequest();
        // The error arrives in pieces: it is judged once, as a whole.
        r.sendBytewise(reply);
        // Only the final CR ends the line, so the dispatched text is the whole reply.
        r.pty.send("\r");
        QTRY_COMPARE(r.protocol.replies().size(), 1);
        QCOMPARE(r.protocol.replies().first(),
                 QStringLiteral("reply:") + QString::fromLatin1(reply));
        // Messages are picked from the non-reply events; a code of 0 must produce none.
        const QStringList messages =
            r.protocol.without(QStringLiteral("reply:")).filter(QStringLiteral("message:"));
        if (code == 0)
            QVERIFY(messages.isEmpty());
        else
            QCOMPARE(messages, QStringList{QStringLiteral("message:%1").arg(code)});
        // replyErrorCode gives the same code straight from the text.
        QCOMPARE(replyErrorCode(QString::fromLatin1(reply)), code);
    }

    void messageKeys() {
        // Each key is Mes and the code plus 2 in three digits, so 7 gives Mes009; code 5 has no
        // key and gives an empty text.
        QCOMPARE(linkMessageKey(4), QStringLiteral("Mes006"));
        QCOMPARE(linkMessageKey(7), QStringLiteral("Mes009"));
        QCOMPARE(linkMessageKey(16), QStringLiteral("Mes018"));
        QCOMPARE(linkMessageKey(5), QString());
    }

    void timeOut_data() {
        QTest::addColumn<bool>("upOpen");
        QTest::addColumn<bool>("logged"); // a traffic log is attached (the download dialog's)
        QTest::addColumn<QStringList>("expected");
        // Every row shows message 4 between beforeMessage and resetWaiting, followed by
        // clearPending.
        QTest::newRow("main dialogs")
            << false << false
            << QStringList{QStringLiteral("beforeMessage"), QStringLiteral("message:4"),
                           QStringLiteral("resetWaiting"), QStringLiteral("clearPending:0")};
        // With a log attached the sent request is logged first, and newLine follows the message
        // and ends the sequence.
        QTest::newRow("download dialog open")
            << false << true
            << QStringList{QStringLiteral("log>CHINF:01\r\n"), QStringLiteral("beforeMessage"),
                           QStringLiteral("message:4"),        QStringLiteral("newLine"),
                           QStringLiteral("resetWaiting"),     QStringLiteral("clearPending:0"),
                           QStringLiteral("newLine")};
        // With the upload dialog open clearPending gets 1 and uploadIdle follows.
        QTest::newRow("upload dialog open")
            << true << false
            << QStringList{QStringLiteral("beforeMessage"), QStringLiteral("message:4"),
                           QStringLiteral("resetWaiting"), QStringLiteral("clearPending:1"),
                           QStringLiteral("uploadIdle")};
    }

    void timeOut() {
        QFETCH(bool, upOpen);
        QFETCH(bool, logged);
        QFETCH(QStringList, expected);
        Rig r;
        // A 60 ms reply time-out so the case fires quickly.
        r.link.setIntervals(60, 40, 30);
        if (upOpen)
            r.link.beginDialog(LinkDialog::Upload);
        // protocol doubles as the traffic log, so log calls land in the same transcript.
        r.link.setTrafficLog(logged ? &r.protocol : nullptr);
        r.request(QStringLiteral("CHINF:01"));
        QCOMPARE(r.reply.interval(), 60);
        QTRY_COMPARE(r.protocol.events, expected);
        QVERIFY(!r.port.isOpen());
        QVERIFY(!r.reply.isActive());
        // One arming fires once.
        QTest::qWait(150);
        QCOMPARE(r.protocol.events, expected);
    }

    void portThatCannotBeOpened() {
        Rig r;
        r.link.setIntervals(60, 40, 30);
        // COM2 maps to a file that does not exist.
        r.port.setCommPort(2);
        r.link.setTrafficLog(&r.protocol);
        r.request(QStringLiteral("?:"));
        QVERIFY(!r.port.isOpen());
        QVERIFY(!r.port.lastError().isEmpty());
        QVERIFY(r.protocol.events.isEmpty()); // nothing shown, nothing logged at once
        // The failure shows up later as message 4.
        QTRY_VERIFY(r.protocol.events.contains(QStringLiteral("message:4")));
        // Nothing reached the pty.
        QVERIFY(r.pty.take().isEmpty());
    }

    void portHeldByAnotherProgram() {
        Rig r;
        r.link.setIntervals(60, 40, 30);
        QtSerialPort other;
        other.setCommPort(1);
        // A second port holds COM1 open while the rig's request is made.
        QVERIFY(other.open());
        r.request(QStringLiteral("?:"));
        QVERIFY(!r.port.isOpen());
        QVERIFY(r.protocol.events.isEmpty());
        QTRY_VERIFY(r.protocol.events.contains(QStringLiteral("message:4")));
        // Once released, the next request opens the port again.
        other.close();
        r.request(QStringLiteral("?:"));
        QVERIFY(r.port.isOpen());
    }

    void lineEndDetection_data() {
        QTest::addColumn<QByteArray>("end");
        QTest::addColumn<bool>("bytewise");
        // Expected values: 0 for CR, 1 for LF, 2 for CR LF, each sent whole and byte by byte.
        QTest::addColumn<int>("lineEnd");
        for (bool bytewise : {false, true}) {
            const char* how = bytewise ? "single bytes" : "whole";
            QTest::addRow("CR, %s", how) << QByteArray("\r") << bytewise << 0;
            QTest::addRow("LF, %s", how) << QByteArray("\n") << bytewise << 1;
            QTest::addRow("CR LF, %s", how) << QByteArray("\r\n") << bytewise << 2;
        }
    }

    void lineEndDetection() {
        QFETCH(QByteArray, end);
        QFETCH(bool, bytewise);
        QFETCH(int, lineEnd);
        Rig r;
        // Armed makes the link learn the line end from the first reply.
        r.link.setRxState(LineSplitter::Armed);
        r.request(QStringLiteral("CHINF:01"));
        r.pty.waitForRequest();
        const QByteArray first = "L 12" + end;
        if (bytewise)
            r.sendBytewise(first);
        else
            r.pty.send(first);
        // The dispatched text has no line end in any row.
        QTRY_COMPARE(r.protocol.replies(), QStringList{QStringLiteral("reply:L 12")});
        QCOMPARE(int(r.link.rxState()), int(LineSplitter::Detected));
        QCOMPARE(int(r.link.lineEnd()), lineEnd);
        // Detection is finished, so the CR/LF timer is not left running.
        QVERIFY(!r.crLf.isActive());

        // Later replies split with the detected line end at once, and end to end.
        r.request(QStringLiteral("CHINF:02"));
        r.pty.waitForRequest();
        // A lone ! is error code 16, as in errorReplies.
        const QByteArray second = "!" + end;
        if (bytewise)
            r.sendBytewise(second);
        else
            r.pty.send(second);
        QTRY_COMPARE(r.protocol.replies().size(), 2);
        QCOMPARE(r.protocol.replies().at(1), QStringLiteral("reply:!"));
        QVERIFY(r.protocol.events.contains(QStringLiteral("message:16")));
        // The detected end is taken whole, so no part of it stays in the buffer.
        QVERIFY(r.link.rxBuffer().isEmpty());
    }

    void detectionHoldsTheLineForTheTimer() {
        Rig r;
        // A 400 ms CR/LF wait, long enough to observe the link waiting after a CR.
        r.link.setIntervals(5000, 400, 30);
        r.link.setRxState(LineSplitter::Armed);
        r.request(QStringLiteral("CHINF:01"));
        r.pty.waitForRequest();
        // A CR alone may be a full end or the start of CR LF, so the link holds the line, starts
        // the CR/LF timer and dispatches nothing yet.
        r.pty.send("N\r");
        QTRY_VERIFY(r.crLf.isActive());
        QCOMPARE(int(r.link.rxState()), int(LineSplitter::Waiting));
        QVERIFY(r.protocol.replies().isEmpty());
        // An LF within the wait completes a CR LF end and the line is dispatched.
        r.pty.send("\n");
        QTRY_COMPARE(r.protocol.replies(), QStringList{QStringLiteral("reply:N")});
        QCOMPARE(int(r.link.lineEnd()), int(LineSplitter::EndCrLf));
    }

    void unarmedCrLfControllerSplitsAtCr() {
        Rig r;
        r.request(QStringLiteral("CHINF:01"));
        r.pty.waitForRequest();
        // Not armed, the link splits at CR, so the LF stays in the buffer.
        r.pty.send("L 3\r\n");
        QTRY_COMPARE(r.protocol.replies(), QStringList{QStringLiteral("reply:L 3")});
        QTRY_COMPARE(r.link.rxBuffer(), QStringLiteral("\n"));
        r.request(QStringLiteral("CHINF:02"));
        // The next request empties the buffer, dropping the leftover LF.
        QVERIFY(r.link.rxBuffer().isEmpty());
        r.pty.waitForRequest();
        r.pty.send("N\r\n");
        QTRY_COMPARE(r.protocol.replies().size(), 2);
        QCOMPARE(r.protocol.replies().at(1), QStringLiteral("reply:N"));
    }

    void echoWhileALogIsAttached() {
        Rig r;
        // With a log, the sent request and the raw received text are logged and newLine follows
        // clearPending.
        r.link.setTrafficLog(&r.protocol);
        r.request(QStringLiteral("LOAD:01"));
        r.pty.waitForRequest();
        r.pty.send("OK\r");
        QTRY_VERIFY(r.protocol.events.contains(QStringLiteral("reply:OK")));
        QCOMPARE(r.protocol.events,
                 (QStringList{QStringLiteral("log>LOAD:01\r\n"), QStringLiteral("log<OK\r"),
                              QStringLiteral("reply:OK"), QStringLiteral("clearPending:0"),
                              QStringLiteral("newLine")}));
        r.protocol.events.clear();
        // Once detached, no log or newLine entries appear.
        r.link.setTrafficLog(nullptr);
        r.request(QStringLiteral("LOAD:02"));
        r.pty.waitForRequest();
        r.pty.send("OK\r");
        QTRY_COMPARE(r.protocol.events,
                     (QStringList{QStringLiteral("reply:OK"), QStringLiteral("clearPending:0")}));
    }

    void upOpenRoutesToTheUploadDispatcher() {
        Rig r;
        // With the upload dialog begun, replies go to the upload stub and none to protocol.
        r.link.beginDialog(LinkDialog::Upload);
        r.request(QStringLiteral("UPLOAD:01"));
        r.pty.waitForRequest();
        r.pty.send("0000 AGO:A+00001000\r");
        QTRY_COMPARE(r.upload.replies(), QStringList{QStringLiteral("upload:0000 AGO:A+00001000")});
        QVERIFY(r.protocol.replies().isEmpty());
    }

    // The wake-up sends "?:", keeps events running for its wait with the main window disabled
    // and never hands the answer on.
    void wakeController() {
        Rig r;
        // A 2 ms ticker counts timer events during the blocking wake-up, showing that events keep
        // running.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(2);
        r.link.setIntervals(5000, 40, 80);
        // After 20 ms the fake controller checks the ?: request and answers; its entry marks when
        // that happened relative to the window calls.
        QTimer::singleShot(20, [&r] {
            r.protocol.events << QStringLiteral("controller answers");
            QCOMPARE(r.pty.take(), QByteArray("?:\r\n"));
            r.pty.send("OK\r");
        });
        // Returns after its wait with the main window enabled again.
        r.link.wakeController();
        QVERIFY(ticks > 0);
        QVERIFY(r.port.isOpen());
        // The port is left open but no reply timer stays armed.
        QVERIFY(!r.reply.isActive());
        QTest::qWait(50);
        // No reply: entry appears, so the OK answer was not dispatched.
        QCOMPARE(r.protocol.events,
                 (QStringList{QStringLiteral("window:0"), QStringLiteral("controller answers"),
                              QStringLiteral("window:1")}));
        // The next request reopens the port and gets only its own reply.
        r.request(QStringLiteral("CHINF:01"));
        QCOMPARE(r.pty.waitForRequest(), QByteArray("CHINF:01\r\n"));
        r.pty.send("T 9\r");
        QTRY_COMPARE(r.protocol.replies(), QStringList{QStringLiteral("reply:T 9")});
    }

    // Baxwin's use: its own time-out handling and reply interval per request, no log, lines
    // split at CR for the whole run.
    void baxwinVariant() {
        Rig r;
        // Neither an upload dispatcher nor a messenger is attached for this use.
        r.link.setUploadDispatcher(nullptr);
        r.link.setMessenger(nullptr);
        QStringList timeouts;
        // Replaces the built-in time-out path, so it must end the exchange itself.
        r.link.setReplyTimeoutHandler([&] {
            timeouts << QStringLiteral("own time-out");
            r.link.endExchange();
        });
        r.link.sendText(QStringLiteral("P:01R\r\n"));
        // The second argument sets the interval for this request.
        r.link.setReplyTimer(true, 70);
        QCOMPARE(r.reply.interval(), 70);
        QCOMPARE(r.pty.waitForRequest(), QByteArray("P:01R\r\n"));
        // Sent with CR LF; the dispatched text has neither.
        r.pty.send("10,20,30,0\r\n");
        QTRY_COMPARE(r.protocol.replies(), QStringList{QStringLiteral("reply:10,20,30,0")});
        // F: gets no answer, so the reply timer fires.
        r.link.sendText(QStringLiteral("F:\r\n"));
        r.link.setReplyTimer(true, 70);
        QTRY_COMPARE(timeouts, QStringList{QStringLiteral("own time-out")});
        // None of the built-in time-out calls are made.
        QVERIFY(!r.protocol.events.contains(QStringLiteral("beforeMessage")));
        QVERIFY(!r.port.isOpen());
        // Line-end detection is never armed in this use.
        QCOMPARE(int(r.link.rxState()), int(LineSplitter::NotArmed));
    }

    void stopTimers() {
        Rig r;
        r.link.setReplyTimer(true);
        // Both timers are armed and then stopped by one call.
        r.link.setCrLfTimer(true);
        QCOMPARE(r.crLf.interval(), 40);
        r.link.stopTimers();
        QVERIFY(!r.reply.isActive());
        QVERIFY(!r.crLf.isActive());
        // An explicit interval replaces the default, and false disarms the timer.
        r.link.setReplyTimer(true, 10000);
        QCOMPARE(r.reply.interval(), 10000);
        r.link.setReplyTimer(false);
        QVERIFY(!r.reply.isActive());
    }
};

QTEST_GUILESS_MAIN(TestSerialLink)
#include "test_seriallink.moc"
