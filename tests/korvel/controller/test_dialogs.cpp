/*
 * Drives the download, upload and execute dialogs through a SerialLink whose port only records
 * what is written (`FakePort`). Its reply and line-end timers are `FakeTimer`s that tests fire by
 * hand with `onReplyTimer` and `onCrLfTimer`. `init()` rebuilds the presenter, port, timers, link
 * and protocol for every test. It also loads a two-axis `ProgramDoc` of four steps, which gives
 * the download dialog its progress range of 4. Replies enter through `receiveText`, so each check
 * runs at once; only the query a dialog sends once it is active is waited for with `QTRY`. The
 * traffic-log tests feed the same calls to `TrafficLogLines` and to `dlgDown`, and check that both
 * build the same lines.
 */
#include "korvel/controller/dlgDown.h"
#include "korvel/controller/dlgExe.h"
#include "korvel/controller/dlgUP.h"
#include "korvel/controller/trafficlog.h"
#include "korvel/controller/trafficlogview.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/runconfig.h"
#include "korvel/model/uploadbuffer.h"
#include "korvel/shell/linkmessenger.h"
#include "korvel/shell/messages.h"
#include "shared/inifile.h"
#include "shared/linesplitter.h"

#include "englishtype2.h"
#include "fakelink.h"
#include "recordingpresenter.h"
#include "testenv.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <memory>

// The dialogs on a port that only records what is written; replies are fed to the link.
namespace {

// One sequence of log calls: "> text" sent, "< text" received, "|" the end of an exchange.
void feed(TrafficLog& log, const QStringList& calls) {
    // Every entry other than "|" needs a two-character prefix: mid(2) drops "> " or "< ", and a
    // leading '<' marks received text. So "< " alone puts an empty received chunk.
    for (const QString& c : calls) {
        if (c == QLatin1String("|"))
            log.setNewLine();
        else
            log.putMsg(c.mid(2), c.startsWith(QLatin1Char('<')));
    }
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void trafficLog_data();
    void trafficLog();
    void trafficLogKeepsItsLastLines();
    void trafficLogViewShowsTheEnd();
    void downOpening();
    void downComWait_data();
    void downComWait();
    void downClosingRules();
    void downArmsDetectionAtEveryOpening();
    void upProgressBeyondAnnounced();
    void upLocksChannelBoxWhileUploading();
    void upStopSendsNg();
    void exeModesWhileClosed();

private:
    // Shows the dialog over detected line ends; true when showing armed the detection, as
    // the download dialog does. The link is left with the line ends detected again.
    bool showArmsDetection(QDialog& d);

    // Built once in initTestCase and kept for all tests, unlike the members below, which init()
    // replaces for each test.
    std::unique_ptr<ScratchAppDir> m_app;
    std::unique_ptr<RecordingPresenter> m_presenter;
    std::unique_ptr<FakePort> m_port;
    // Tests read the `active` flag of these timers and fire them by calling the link's handlers,
    // so no real time passes.
    std::unique_ptr<FakeTimer> m_reply;
    std::unique_ptr<FakeTimer> m_crLf;
    std::unique_ptr<SerialLink> m_link;
    std::unique_ptr<KorvelProtocol> m_p;
    std::unique_ptr<ProgramDoc> m_doc;
    // Plain members that outlive each test's link and protocol; init() hands their addresses to
    // the new link and protocol again each time.
    UploadBuffer m_buffer;
    KorvelLinkMessenger m_messenger;
};

void TestDialogs::initTestCase() {
    m_app = englishType2App();
}

void TestDialogs::init() {
    m_presenter = std::make_unique<RecordingPresenter>();
    m_port = std::make_unique<FakePort>();
    m_reply = std::make_unique<FakeTimer>();
    m_crLf = std::make_unique<FakeTimer>();
    m_link = std::make_unique<SerialLink>(m_port.get(), m_reply.get(), m_crLf.get());
    m_link->setIntervals(3000, 100, 1);
    m_link->setMessenger(&m_messenger);
    m_p = std::make_unique<KorvelProtocol>(m_link.get());
    m_p->attach();
    m_p->setUploadBuffer(&m_buffer);
    // Each step is command 16 whose value is the step number, and fillSteps follows each edit.
    // After the loop the document holds four steps, which is why the progress maximum is 4 and the
    // label reads "Step n of 4".
    m_doc = std::make_unique<ProgramDoc>(RunConfig::maxSteps());
    m_doc->setAxis(2);
    for (int s = 1; s <= 4; ++s) {
        ValueArray v = defaultValues(16);
        v[0] = QStringLiteral("16");
        v[1] = QString::number(s);
        m_doc->applyCellEdit(1, s, 16, v);
        m_doc->fillSteps(s);
    }
}

// The protocol is destroyed first because it was attached to the link; the port and timers stay
// alive until the next init() replaces them.
void TestDialogs::cleanup() {
    m_p.reset();
    m_link.reset();
    m_presenter.reset();
}

bool TestDialogs::showArmsDetection(QDialog& d) {
    m_link->setRxState(LineSplitter::Detected);
    d.show();
    // Read right after show(), before the state is put back, because that is the only moment the
    // arming can be seen.
    const bool armed = m_link->rxState() == LineSplitter::Armed;
    // Restored so that later replies ending in CR are split at once instead of being held for the
    // detection timer, as downOpening shows happens while detection is armed.
    m_link->setRxState(LineSplitter::Detected);
    return armed;
}

// Each row pairs the feed() calls with the expected lines. The direction marker leads a line, and
// CR, LF and ACK show as bracketed names. Chunks that go the same way extend the current line; a
// change of direction starts a new one.
void TestDialogs::trafficLog_data() {
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("request and reply") << QStringList{"> CHINF:01\r\n", "< L12\r\n"}
                                       << QStringList{">CHINF:01[CR][LF]", "<L12[CR][LF]"};
    QTest::newRow("reply in chunks joined") << QStringList{"> ?:\r\n", "< O", "< K\r", "< \n"}
                                            << QStringList{">?:[CR][LF]", "<OK[CR][LF]"};
    QTest::newRow("blank line between exchanges")
        << QStringList{"> LOAD:05\r\n", "< OK\r\n", "|", "> W:1\r\n", "< !1\r\n"}
        << QStringList{">LOAD:05[CR][LF]", "<OK[CR][LF]", "", ">W:1[CR][LF]", "<!1[CR][LF]"};
    // "|" gives a blank line only once a reply has come, as the row above shows; straight after a
    // send it is dropped.
    QTest::newRow("end of exchange before a received text adds nothing")
        << QStringList{"> ?:\r\n", "|", "< OK\r\n"} << QStringList{">?:[CR][LF]", "<OK[CR][LF]"};
    // The string holds the ASCII ACK control byte, which the log shows as [ACK].
    QTest::newRow("ACK shown") << QStringList{"< \x06x"} << QStringList{"<[ACK]x"};
    // Even an empty received chunk opens its own line with just the "<" marker.
    QTest::newRow("empty received chunk")
        << QStringList{"> NG:\r\n", "< "} << QStringList{">NG:[CR][LF]", "<"};
    // With no reply in between, the second send is appended to the first send's line.
    QTest::newRow("two sends without a reply join")
        << QStringList{"> Z:12\r\n", "> ?:\r\n"} << QStringList{">Z:12[CR][LF]?:[CR][LF]"};
}

void TestDialogs::trafficLog() {
    QFETCH(QStringList, calls);
    QFETCH(QStringList, lines);
    // The dialog's list and the command-line log build the same lines.
    TrafficLogLines text;
    feed(text, calls);
    QCOMPARE(text.lines(), lines);
    // The dialog is never shown here; its log is filled only through the `TrafficLog` interface
    // that feed() takes.
    dlgDown dialog(m_p.get());
    feed(dialog, calls);
    QCOMPARE(dialog.logLines(), lines);
}

// A log at its limit drops its oldest lines, the view the same ones as the log, and counts them;
// a lower limit drops at once.
void TestDialogs::trafficLogKeepsItsLastLines() {
    // Each exchange is one send, a reply in two chunks and an end of exchange, so every exchange
    // makes two lines.
    QStringList calls;
    for (int i = 1; i <= 5; ++i)
        calls << QStringLiteral("> W:%1\r\n").arg(i) << QStringLiteral("< O")
              << QStringLiteral("< K\r\n") << QStringLiteral("|");
    TrafficLogLines all;
    feed(all, calls);
    QCOMPARE(all.lines().size(), 14); // five exchanges, four blank lines between them
    dlgDown d(m_p.get());
    // At a limit of 4, the last four of the 14 lines stay (mid(10)) and the other 10 count as
    // dropped.
    d.setLogLimit(4);
    feed(d, calls);
    QCOMPARE(d.logLines(), all.lines().mid(10));
    QCOMPARE(d.droppedLogLines(), 10);
    // Lowering the limit to 1 drops three more lines at once: 10 + 3 = 13, leaving only the last
    // reply.
    d.setLogLimit(1);
    QCOMPARE(d.logLines(), QStringList{QStringLiteral("<OK[CR][LF]")});
    QCOMPARE(d.droppedLogLines(), 13);
    // The next exchange goes on from the kept line.
    feed(d, {QStringLiteral("> ?:\r\n")});
    QCOMPARE(d.logLines(), QStringList{QStringLiteral(">?:[CR][LF]")});
    // The pending end of exchange adds a blank line and the send adds another. With a limit of 1,
    // both the kept reply and that blank are dropped: 13 + 2 = 15.
    QCOMPARE(d.droppedLogLines(), 15);
}

// The view shows the log's last lines, the newest at the bottom, as the log grows and drops its
// oldest lines; one scrolled back up comes down again with the next text; a long line can be
// scrolled to.
void TestDialogs::trafficLogViewShowsTheEnd() {
    // 40 exchanges make 40 × 2 lines plus 39 blank lines, 119 in all. That exceeds 50, so
    // dropped() must be positive afterwards.
    TrafficLogLines log(50);
    TrafficLogView view(&log);
    // Tall enough for twelve lines; the check below asks for only ten visible, which leaves room
    // for frame and scroll bar.
    view.resize(300, 12 * view.fontMetrics().lineSpacing());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.visibleLines().isEmpty());
    for (int i = 1; i <= 40; ++i) {
        log.putMsg(QStringLiteral("W:%1\r\n").arg(i), false);
        log.putMsg(QStringLiteral("OK\r\n"), true);
        log.setNewLine();
        // showEnd follows every exchange, and the visible lines must always be the tail of the
        // log.
        view.showEnd();
        const QStringList shown = view.visibleLines();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown, log.lines().mid(log.lines().size() - shown.size()));
        // Scrolling to the top halfway through checks that the next showEnd brings the view back
        // to the newest line.
        if (i == 20)
            view.verticalScrollBar()->setValue(0);
    }
    QVERIFY(log.dropped() > 0);
    QVERIFY(view.visibleLines().size() >= 10);
    QCOMPARE(view.visibleLines().last(), QStringLiteral("<OK[CR][LF]"));
    // 200 characters with no line end are wider than the 300-pixel view, so a horizontal scroll
    // range must appear.
    log.putMsg(QString(200, QLatin1Char('x')), false);
    view.showEnd();
    QVERIFY(view.horizontalScrollBar()->maximum() > 0);
    // The view is reset explicitly after the log is cleared, and both the visible lines and the
    // vertical range must then be empty.
    log.clear();
    view.reset();
    QVERIFY(view.visibleLines().isEmpty());
    QCOMPARE(view.verticalScrollBar()->maximum(), 0);
}

// Follows one opening from first show through the first channel reply to a change of channel.
void TestDialogs::downOpening() {
    dlgDown d(m_p.get());
    d.setProgram(m_doc.get(), QStringLiteral("Program1"));
    d.show();
    QCOMPARE(d.windowTitle(),
             langFile().GetINIStr(QStringLiteral("dlgDown"), QStringLiteral("Title001")) +
                 QStringLiteral(" - Program1"));
    // Fifteen channels, listed as two-digit texts from "01" to "15".
    QCOMPARE(d.comboCh()->count(), 15);
    QCOMPARE(d.comboCh()->itemText(0), QStringLiteral("01"));
    QCOMPARE(d.comboCh()->itemText(14), QStringLiteral("15"));
    // The maximum equals the four steps loaded in init().
    QCOMPARE(d.progressBar()->maximum(), 4);
    QVERIFY(!d.cmdStop()->isEnabled());
    QVERIFY(m_link->trafficLog() != nullptr);
    // Showing the dialog installs the traffic log on the link and arms line-end detection.
    QCOMPARE(m_link->rxState(), LineSplitter::Armed);
    QCOMPARE(d.cmdTx()->text(),
             langFile().GetINIStr(QStringLiteral("dlgDown"), QStringLiteral("Cap003")));
    // Once active it asks for channel 1.
    QTRY_COMPARE(m_port->written, QStringList{QStringLiteral("CHINF:01\r\n")});
    QVERIFY(!d.comboCh()->isEnabled());
    QVERIFY(!d.cmdTx()->isEnabled());
    // The first line end is held until the detection timer has run.
    m_link->receiveText(QStringLiteral("L12\r"));
    QVERIFY(m_crLf->active);
    QVERIFY(d.lblStatus()->text().isEmpty());
    m_link->receiveText(QStringLiteral("\n"));
    // The timer is fired by hand. Because LF followed CR, it settles on CR LF, and only then is
    // the held reply handled and shown.
    m_link->onCrLfTimer();
    QCOMPARE(m_link->lineEnd(), LineSplitter::EndCrLf);
    // The same text that channelStatusText builds for "L12": "LOAD", two spaces, the number, then
    // Mes001.
    QCOMPARE(d.lblStatus()->text(),
             QStringLiteral("LOAD  12") +
                 langFile().GetINIStr(QStringLiteral("dlgDown"), QStringLiteral("Mes001")));
    QVERIFY(d.comboCh()->isEnabled());
    // Another channel: its query goes out at once.
    d.comboCh()->setCurrentIndex(6);
    QCOMPARE(m_port->written.last(), QStringLiteral("CHINF:07\r\n"));
    QVERIFY(d.lblStatus()->text().isEmpty());
    // The first exchange appears as request, reply and the blank line that ends it.
    QCOMPARE(d.logLines().mid(0, 3), (QStringList{QStringLiteral(">CHINF:01[CR][LF]"),
                                                  QStringLiteral("<L12[CR][LF]"), QString()}));
}

// The mode is cast to `DownloadWait`; 1 is the channel query, as the protocol tests' "down busy 1"
// for channel queries shows, and 2 the transfer. A query leaves the stop button as it was, while a
// transfer enables it when busy and disables it when idle. Going idle always clears the bar.
void TestDialogs::downComWait_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("stopBefore");
    QTest::addColumn<bool>("stopAfter");
    QTest::addColumn<int>("progressAfter");
    QTest::newRow("query busy keeps stop") << 1 << true << true << true << 2;
    QTest::newRow("query idle keeps stop, clears bar") << 1 << false << true << true << 0;
    QTest::newRow("transfer busy enables stop") << 2 << true << false << true << 2;
    QTest::newRow("transfer idle disables stop") << 2 << false << true << false << 0;
}

void TestDialogs::downComWait() {
    QFETCH(int, mode);
    QFETCH(bool, busy);
    QFETCH(bool, stopBefore);
    QFETCH(bool, stopAfter);
    QFETCH(int, progressAfter);
    dlgDown d(m_p.get());
    d.setProgram(m_doc.get(), QString());
    d.show();
    // Stop starts in the row's state, so the result shows whether comWait touched it at all.
    d.cmdStop()->setEnabled(stopBefore);
    d.setProgressbar(2);
    d.comWait(busy ? Activity::Busy : Activity::Idle, DownloadWait(mode));
    QCOMPARE(d.cmdTx()->isEnabled(), !busy);
    QCOMPARE(d.cmdClose()->isEnabled(), !busy);
    QCOMPARE(d.comboCh()->isEnabled(), !busy);
    QCOMPARE(d.cmdStop()->isEnabled(), stopAfter);
    // A busy call keeps progress 2 and the label "Step 2 of 4"; an idle call resets the bar to 0
    // and empties the label.
    QCOMPARE(d.progressBar()->value(), progressAfter);
    QCOMPARE(d.lblProgress()->text(),
             progressAfter > 0 ? QStringLiteral("Step %1 of 4").arg(progressAfter) : QString());
}

// While the channel query is pending, closing is refused both by close() and by Escape, and the
// traffic log stays on the link.
void TestDialogs::downClosingRules() {
    dlgDown d(m_p.get());
    d.setProgram(m_doc.get(), QString());
    d.show();
    QTRY_VERIFY(m_p->pending() == KorvelRequest::ChInfDown);
    d.close();
    QVERIFY(d.isVisible());
    QVERIFY(m_link->trafficLog() != nullptr);
    // Escape is a close too.
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(d.isVisible());
    // The forced timeout ends the query with the no-reply message, which is the only thing the
    // presenter records; after it, closing works.
    m_link->onReplyTimer();
    QCOMPARE(m_presenter->shown().size(), 1);
    QCOMPARE(m_presenter->shown().at(0).text, messageRequest(Msg::NoReply).text);
    QVERIFY(d.cmdClose()->isEnabled());
    d.close();
    QVERIFY(!d.isVisible());
    // A completed close takes the traffic log off the link and empties the dialog's own lines.
    QVERIFY(m_link->trafficLog() == nullptr);
    QVERIFY(d.logLines().isEmpty());
}

void TestDialogs::downArmsDetectionAtEveryOpening() {
    for (int i = 0; i < 2; ++i) {
        m_link->setRxState(LineSplitter::Detected);
        // A new dialog on each pass, each starting from an already detected line end, so every
        // opening must arm detection again.
        dlgDown d(m_p.get());
        d.setProgram(m_doc.get(), QString());
        d.show();
        QCOMPARE(m_link->rxState(), LineSplitter::Armed);
        d.comWait(Activity::Idle, DownloadWait::ChannelQuery);
        d.close();
        // Closing leaves the detection as it is.
        QCOMPARE(m_link->rxState(), LineSplitter::Armed);
    }
}

// The upload dialog arms detection on show and opens the link's upload state, then its channel
// query runs.
void TestDialogs::upProgressBeyondAnnounced() {
    dlgUP d(m_p.get());
    QVERIFY(showArmsDetection(d));
    QVERIFY(m_link->upOpen());
    QTRY_VERIFY(m_p->pending() == KorvelRequest::ChInfUp);
    m_link->receiveText(QStringLiteral("L2\r"));
    // The reply "L2" announces two lines, and the bar's maximum is set from it when the upload
    // starts.
    QCOMPARE(d.expectedLines(), 2);
    QVERIFY(d.cmdUpLoad()->isEnabled());
    QTest::mouseClick(d.cmdUpLoad(), Qt::LeftButton);
    QCOMPARE(m_port->written.last(), QStringLiteral("UPLOAD:01\r\n"));
    QCOMPARE(d.progressBar()->maximum(), 2);
    for (int i = 1; i <= 4; ++i) {
        // Each line is padded to eight digits, so i = 3 gives "W:+00000003". Four lines arrive
        // although only two were announced.
        m_link->receiveText(QStringLiteral("W:+%1\r").arg(i, 8, 10, QLatin1Char('0')));
        QCOMPARE(d.progressBar()->value(), i);
        QVERIFY(d.progressBar()->value() <= d.progressBar()->maximum());
    }
    // Each received line is answered with a bare CR LF, which asks for the next line.
    QCOMPARE(m_port->written.last(), QStringLiteral("\r\n"));
}

void TestDialogs::upLocksChannelBoxWhileUploading() {
    dlgUP d(m_p.get());
    QVERIFY(showArmsDetection(d));
    QTRY_VERIFY(m_p->pending() == KorvelRequest::ChInfUp);
    QVERIFY(!d.cboCH()->isEnabled());
    QVERIFY(!d.cmdStop()->isEnabled());
    // "N" announces no lines, so expectedLines stays 0 and the upload can still be started.
    m_link->receiveText(QStringLiteral("N\r"));
    QVERIFY(d.cboCH()->isEnabled());
    QCOMPARE(d.expectedLines(), 0);
    QTest::mouseClick(d.cmdUpLoad(), Qt::LeftButton);
    QVERIFY(!d.cboCH()->isEnabled());
    QVERIFY(d.cmdStop()->isEnabled());
    QVERIFY(!d.cmdClose()->isEnabled());
    // Without an announcement the bar keeps its range.
    QCOMPARE(d.progressBar()->maximum(), 100);
    // An error reply ends the upload without any message and frees the channel box again.
    m_link->receiveText(QStringLiteral("!1\r"));
    QVERIFY(d.cboCH()->isEnabled());
    QVERIFY(m_presenter->shown().isEmpty());
    // Closing is never refused and ends whatever was pending.
    d.close();
    QVERIFY(!d.isVisible());
    QVERIFY(!m_link->upOpen());
    QVERIFY(!m_p->anyPending());
}

void TestDialogs::upStopSendsNg() {
    dlgUP d(m_p.get());
    QVERIFY(showArmsDetection(d));
    QTRY_VERIFY(m_p->pending() == KorvelRequest::ChInfUp);
    m_link->receiveText(QStringLiteral("L5\r"));
    QTest::mouseClick(d.cmdUpLoad(), Qt::LeftButton);
    // One program line arrives and advances the bar to 1 of the five announced.
    m_link->receiveText(QStringLiteral("H:A\r"));
    QCOMPARE(d.progressBar()->value(), 1);
    // Stop writes "NG:", resets the bar and shows MsgBox Mes001. The answer to "NG:" is not timed,
    // so the reply timer stays off.
    QTest::mouseClick(d.cmdStop(), Qt::LeftButton);
    QCOMPARE(m_port->written.last(), QStringLiteral("NG:\r\n"));
    QCOMPARE(d.progressBar()->value(), 0);
    QCOMPARE(m_presenter->shown().size(), 1);
    QCOMPARE(m_presenter->shown().at(0).text,
             langFile().GetINIStr(QStringLiteral("MsgBox"), QStringLiteral("Mes001")));
    QVERIFY(!m_reply->active);
    QVERIFY(!d.cboCH()->isEnabled());
    // The channel box stays locked until the controller answers "NG:"; "OK" then restores the idle
    // buttons.
    m_link->receiveText(QStringLiteral("OK\r"));
    QVERIFY(d.cboCH()->isEnabled());
    QVERIFY(d.cmdUpLoad()->isEnabled());
    QVERIFY(!d.cmdStop()->isEnabled());
}

// Modes set on a dialog that is never shown are stored in the protocol and outlive the dialog, so
// a later dialog reads them back.
void TestDialogs::exeModesWhileClosed() {
    {
        dlgExe d(m_p.get());
        d.SetStartMode(true);
        d.SetStopMode(false);
    }
    QVERIFY(m_p->GetStartMode());
    QVERIFY(!m_p->GetStopMode());
    dlgExe d(m_p.get());
    QVERIFY(d.GetStartMode());
    d.show();
    QTRY_VERIFY(m_p->pending() == KorvelRequest::ChInfExe);
    QCOMPARE(m_port->written.last(), QStringLiteral("CHINF:01\r\n"));
    QVERIFY(!d.cmdStart()->isEnabled());
    QVERIFY(!d.cmdStop()->isEnabled());
    d.close();
    QVERIFY(d.isVisible());
    // Detection is settled by hand so that the CR-ended reply is handled at once rather than held.
    m_link->setRxState(LineSplitter::Detected);
    // "X" is not a known state letter, so the status stays empty, but the query still ends and
    // Start becomes enabled.
    m_link->receiveText(QStringLiteral("X\r"));
    QVERIFY(d.lblStatus()->text().isEmpty());
    QVERIFY(d.cmdStart()->isEnabled());
    d.comboCh()->setCurrentIndex(11);
    m_link->receiveText(QStringLiteral("E3\r"));
    // Stop sends "LOAD:99" and, after its "OK", "U07:", as in the protocol's stop chain. It ends
    // without waiting for a reply to "U07:", so the reply timer is off.
    QTest::mouseClick(d.cmdStop(), Qt::LeftButton);
    QCOMPARE(m_port->written.last(), QStringLiteral("LOAD:99\r\n"));
    m_link->receiveText(QStringLiteral("OK\r"));
    QCOMPARE(m_port->written.last(), QStringLiteral("U07:\r\n"));
    QVERIFY(d.cmdClose()->isEnabled());
    QVERIFY(!m_reply->active);
}

// `QTEST_MAIN` creates a full application object because these tests show widgets, unlike the
// protocol tests' GUI-less main.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
