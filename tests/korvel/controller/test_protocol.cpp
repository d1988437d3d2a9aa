/*
 * Tests `KorvelProtocol`'s request chains without widgets. A single `Transcript` serves as the
 * port and as every view, messenger and window maker the protocol calls, writing each write and
 * callback into one ordered event list. `init()` rebuilds the transcript, timers, link and
 * protocol, wires every view to the transcript and loads a three-step, two-axis program. `run()`
 * starts one operation, then walks a script that mixes fed replies, forced timeouts and expected
 * events. At the end it demands that every event was matched and that no request or reply timer is
 * left. Other tests cover stopping, modes, read-back after a download, upload lines and channel
 * status text.
 */
#include "korvel/controller/protocol.h"

#include "docmaker.h"
#include "englishtype2.h"
#include "fakelink.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "korvel/model/uploadbuffer.h"
#include "shared/inifile.h"
#include "testenv.h"

#include <QTest>
#include <memory>
#include <vector>

namespace {

// Everything the protocol does, as one transcript: "> text" for a line written to the port,
// "< text" for a reply fed to the link, and the calls into the dialogs and message boxes.
class Transcript : public FakePort,
                   public DownloadView,
                   public ExecuteView,
                   public UploadView,
                   public WaitView,
                   public ProtocolMessenger,
                   public LinkMessenger,
                   public DocMaker {
public:
    // One entry per write or callback, in the order they happened. This list is what `run()`
    // matches against the script.
    QStringList events;
    // Returned by `selectedChannel`; `run()` sets it for "start", so "start 12" sends "Z:12".
    int channel = 1;

    // SerialPortService
    bool write(const QByteArray& bytes) override {
        // One trailing CR LF is stripped so that events read as the scripts write them. A write
        // without one gets "[no CR LF]" appended, so no script step can match it by accident.
        QString text = QString::fromLatin1(bytes);
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);
        else
            text += QStringLiteral("[no CR LF]");
        events << QStringLiteral("> ") + text;
        // The bytes still reach `FakePort`, so its written list and open state stay usable.
        return FakePort::write(bytes);
    }
    // DownloadView
    void dispChInf(const QString& sMsg) override { events << QStringLiteral("chinf ") + sMsg; }
    // The `DownloadWait` value is logged as its number: 1 for channel queries and 2 for transfers
    // in the scripts below.
    void comWait(Activity activity, DownloadWait what) override {
        events << QStringLiteral("down %1 %2")
                      .arg(activity == Activity::Busy ? u"busy" : u"idle")
                      .arg(int(what));
    }
    void setProgressbar(int iNum) override { events << QStringLiteral("progress %1").arg(iNum); }
    // ExecuteView (dispChInf shared)
    void comWait(Activity activity) override {
        events << QStringLiteral("exe %1").arg(activity == Activity::Busy ? u"busy" : u"idle");
    }
    int selectedChannel() const override { return channel; }
    // UploadView
    void DispStatus(const QString& sMsg) override { events << QStringLiteral("status ") + sMsg; }
    void SetEnabled(Activity activity) override {
        events << QStringLiteral("up %1").arg(activity == Activity::Busy ? u"busy" : u"idle");
    }
    void Plus1Progress() override { events << QStringLiteral("plus1"); }
    void unloadDialog() override { events << QStringLiteral("unload"); }
    // WaitView
    void closeWait() override { events << QStringLiteral("close wait"); }
    // Messages
    void showMessage(int code) override { events << QStringLiteral("message %1").arg(code); }
    void showInformation(const QString& key) override { events << QStringLiteral("info ") + key; }
    // Logs kind, step, then the sent and read-back texts joined by "|". Empty texts leave "verify
    // 1 0 |".
    void showVerification(const VerifyResult& r) override {
        events << QStringLiteral("verify %1 %2 %3|%4")
                      .arg(int(r.kind))
                      .arg(r.step)
                      .arg(r.sent, r.readBack);
    }
    // Link messages use the same "message N" form as protocol messages, so a script does not tell
    // the two sources apart.
    void showLinkMessage(int code) override { events << QStringLiteral("message %1").arg(code); }
    // ProgramWindowMaker
    ProgramDoc* makeNewForm(int iAxisNum) override {
        events << QStringLiteral("new window %1").arg(iAxisNum);
        return DocMaker::makeNewForm(iAxisNum);
    }
};

} // namespace

class TestProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void chains_data();
    void chains();
    void modesSurviveAndDownloadResetsThem();
    void stopDownloadEndsAtOnce();
    void queryAfterDownload_data();
    void queryAfterDownload();
    void uploadWindow();
    void uploadStopThenReply();
    void classify_data();
    void classify();
    void statusText_data();
    void statusText();

private:
    // Runs an operation, then walks the script: "< x" feeds a reply, "timeout" lets the reply
    // timer expire, everything else is the next expected event.
    void run(const QString& operation, const QStringList& script);
    void openUploadDialog();

    std::unique_ptr<ScratchAppDir> m_app;
    std::unique_ptr<Transcript> m_t;
    std::unique_ptr<FakeTimer> m_reply;
    std::unique_ptr<FakeTimer> m_crLf;
    std::unique_ptr<SerialLink> m_link;
    std::unique_ptr<KorvelProtocol> m_p;
    std::unique_ptr<ProgramDoc> m_doc;
    UploadBuffer m_buffer;
};

void TestProtocol::initTestCase() {
    m_app = englishType2App();
}

void TestProtocol::init() {
    m_p.reset(); // the protocol of the last test goes before its link
    m_t = std::make_unique<Transcript>();
    m_reply = std::make_unique<FakeTimer>();
    m_crLf = std::make_unique<FakeTimer>();
    // The transcript is the link's port, so every write the protocol makes through the link lands
    // in the events.
    m_link = std::make_unique<SerialLink>(m_t.get(), m_reply.get(), m_crLf.get());
    m_link->setMessenger(m_t.get());
    m_p = std::make_unique<KorvelProtocol>(m_link.get());
    m_p->attach();
    m_p->setDownloadView(m_t.get());
    m_p->setExecuteView(m_t.get());
    m_p->setUploadView(m_t.get());
    m_p->setWaitView(m_t.get());
    m_p->setMessenger(m_t.get());
    m_p->setUploadBuffer(&m_buffer);
    m_p->setWindowMaker(m_t.get());
    m_doc = std::make_unique<ProgramDoc>(RunConfig::maxSteps());
    m_doc->setAxis(2);
    // Each entry is "command:value". The download chain expects these three steps as
    // "AGO:A100|U00:", "W:5|U00:" and "R:A-3|U00:".
    const QStringList steps{QStringLiteral("1:100"), QStringLiteral("16:5"),
                            QStringLiteral("7:-3")};
    for (int s = 1; s <= steps.size(); ++s) {
        const QStringList parts = steps[s - 1].split(QLatin1Char(':'));
        const int cmd = parts[0].toInt();
        ValueArray v = defaultValues(cmd);
        v[0] = parts[0];
        v[1] = parts[1];
        m_doc->applyCellEdit(1, s, cmd, v);
        m_doc->fillSteps(s);
    }
    QCOMPARE(m_doc->getStep(), 3);
    m_p->setProgram(m_doc.get());
}

// The upload dialog takes the link; the controller's line end (CR) is known already.
void TestProtocol::openUploadDialog() {
    // Both the upload channel query and the upload itself run inside this dialog state.
    m_link->beginDialog(LinkDialog::Upload);
    // Detected line ends let the CR-ended replies that `run()` feeds be split at once.
    m_link->setRxState(LineSplitter::Detected);
}

void TestProtocol::run(const QString& operation, const QStringList& script) {
    // "download 5" splits into the operation and 5. value(1) gives an empty string for "stop" and
    // "check", so their argument is 0.
    const QStringList op = operation.split(QLatin1Char(' '));
    const int arg = op.value(1).toInt();
    if (op[0] == QLatin1String("download"))
        m_p->startDownload(arg);
    else if (op[0] == QLatin1String("chinf-down"))
        m_p->sendChInfDown(arg);
    else if (op[0] == QLatin1String("chinf-exe"))
        m_p->sendChInfExe(arg);
    else if (op[0] == QLatin1String("chinf-up")) {
        openUploadDialog();
        m_p->sendChInfUp(arg);
    } else if (op[0] == QLatin1String("start")) {
        // Set before starting, because the start chain reads `selectedChannel` when it sends "Z:".
        // "start 4" becomes "Z:04".
        m_t->channel = arg;
        m_p->startExecute();
    } else if (op[0] == QLatin1String("stop"))
        m_p->stopExecute();
    else if (op[0] == QLatin1String("check"))
        m_p->startConnectionCheck();
    else if (op[0] == QLatin1String("upload")) {
        openUploadDialog();
        m_p->startUpload(arg);
    } else
        QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));

    // Counts events already matched; a script consumes events in order and never skips any.
    qsizetype seen = 0;
    // A failing `QVERIFY2` or `QCOMPARE` returns only from this lambda, which is why the loop
    // checks `currentTestFailed()` after each call.
    auto expectNext = [&](const QString& want) {
        QVERIFY2(seen < m_t->events.size(),
                 qPrintable(QStringLiteral("missing \"%1\"; got: %2")
                                .arg(want, m_t->events.join(QStringLiteral(" | ")))));
        QCOMPARE(m_t->events.at(seen), want);
        ++seen;
    };
    for (const QString& step : script) {
        if (step.startsWith(QLatin1String("< "))) {
            // CR is appended to each reply, so "< " feeds a bare CR, which is an empty line.
            m_link->receiveText(step.mid(2) + QLatin1Char('\r'));
        } else if (step == QLatin1String("timeout")) {
            // A timeout step is valid only while the reply timer is armed; this catches scripts
            // that expect a timeout where no reply is awaited.
            QVERIFY2(m_reply->isActive(), "no reply timer armed");
            m_link->onReplyTimer();
        } else {
            expectNext(step);
            if (QTest::currentTestFailed())
                return;
        }
    }
    // Events left over after the script are a failure and are listed.
    QVERIFY2(seen == m_t->events.size(),
             qPrintable(QStringLiteral("unexpected: ") +
                        m_t->events.mid(seen).join(QStringLiteral(" | "))));
    // Every chain ends with no request outstanding.
    QVERIFY(!m_p->anyPending());
    QVERIFY(!m_reply->isActive());
}

void TestProtocol::chains_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("script");
    // Each request is preceded by "down busy 2", and each step's "OK" raises the progress. After
    // "PGWRT:" and "REMOTE:" are answered, message 6 and idle end the chain.
    const QStringList download{
        "down busy 2", "> LOAD:05",   "< OK",         "down busy 2", "> AGO:A100|U00:",
        "< OK",        "progress 1",  "down busy 2",  "> W:5|U00:",  "< OK",
        "progress 2",  "down busy 2", "> R:A-3|U00:", "< OK",        "progress 3",
        "down busy 2", "> PGWRT:",    "< OK",         "down busy 2", "> REMOTE:",
        "< OK",        "message 6",   "down idle 2"};
    QTest::newRow("download") << "download 5" << download;
    // Each kind of failure in the rows below ends with its own message number and then idle, with
    // no further writes.
    QTest::newRow("download: error to LOAD")
        << "download 7"
        << QStringList{"down busy 2", "> LOAD:07", "< !3", "message 10", "down idle 2"};
    QTest::newRow("download: no reply to LOAD")
        << "download 15"
        << QStringList{"down busy 2", "> LOAD:15", "timeout", "message 4", "down idle 2"};
    QTest::newRow("download: error to a middle step")
        << "download 1" << QStringList{"down busy 2",     "> LOAD:01", "< OK",       "down busy 2",
                                       "> AGO:A100|U00:", "< OK",      "progress 1", "down busy 2",
                                       "> W:5|U00:",      "< !1",      "message 8",  "down idle 2"};
    QTest::newRow("download: no reply to the last step")
        << "download 1" << QStringList{"down busy 2",     "> LOAD:01", "< OK",       "down busy 2",
                                       "> AGO:A100|U00:", "< OK",      "progress 1", "down busy 2",
                                       "> W:5|U00:",      "< OK",      "progress 2", "down busy 2",
                                       "> R:A-3|U00:",    "timeout",   "message 4",  "down idle 2"};
    // The first 17 entries end with "> PGWRT:"; the error reply then takes the place of its "OK".
    QStringList pgwrt = download.mid(0, 17);
    QTest::newRow("download: error to PGWRT") << "download 5"
                                              << (pgwrt << "< !4"
                                                        << "message 11"
                                                        << "down idle 2");
    // The first 20 entries end with "> REMOTE:". The rows below copy this list so that each
    // appends its own ending.
    QStringList remote = download.mid(0, 20);
    QTest::newRow("download: error to REMOTE") << "download 5"
                                               << (QStringList(remote) << "< !"
                                                                       << "message 16"
                                                                       << "down idle 2");
    QTest::newRow("download: no reply to REMOTE") << "download 5"
                                                  << (QStringList(remote) << "timeout"
                                                                          << "message 4"
                                                                          << "down idle 2");
    // "!", "!3" and "!4" end chains as errors above, while "!12" is taken as success here and ends
    // with message 6.
    QTest::newRow("download: a long reply starting with ! is no error")
        << "download 5"
        << (QStringList(remote) << "< !12"
                                << "message 6"
                                << "down idle 2");

    // The display is cleared first. On a timeout it is cleared again after the message, so no
    // stale state stays shown.
    QTest::newRow("channel query of the download dialog")
        << "chinf-down 1"
        << QStringList{"chinf ", "down busy 1", "> CHINF:01", "< L12", "chinf L12", "down idle 1"};
    QTest::newRow("channel query: error")
        << "chinf-down 3"
        << QStringList{"chinf ", "down busy 1", "> CHINF:03", "< !9", "message 16", "down idle 1"};
    QTest::newRow("channel query: no reply")
        << "chinf-down 3" << QStringList{"chinf ",    "down busy 1", "> CHINF:03", "timeout",
                                         "message 4", "chinf ",      "down idle 1"};
    QTest::newRow("channel query of the control dialog")
        << "chinf-exe 12"
        << QStringList{"chinf ", "exe busy", "> CHINF:12", "< N", "chinf N", "exe idle"};
    QTest::newRow("control channel query: no reply")
        << "chinf-exe 12" << QStringList{"chinf ",    "exe busy", "> CHINF:12", "timeout",
                                         "message 4", "chinf ",   "exe idle"};
    // Unlike the other dialogs, the upload query logs no busy event, and idle comes before the
    // status text.
    QTest::newRow("channel query of the upload dialog")
        << "chinf-up 2" << QStringList{"status ", "> CHINF:02", "< L3", "up idle", "status L3"};
    QTest::newRow("upload channel query: error")
        << "chinf-up 2" << QStringList{"status ", "> CHINF:02", "< !0", "message 7", "up idle"};
    QTest::newRow("upload channel query: no reply")
        << "chinf-up 2" << QStringList{"status ", "> CHINF:02", "timeout", "message 4", "up idle"};

    // After "LOAD:99" is answered, the chain sends the command and goes idle at once, without
    // waiting for its reply.
    QTest::newRow("start") << "start 12"
                           << QStringList{"exe busy", "> LOAD:99", "< OK", "> Z:12", "exe idle"};
    QTest::newRow("stop") << "stop"
                          << QStringList{"exe busy", "> LOAD:99", "< OK", "> U07:", "exe idle"};
    QTest::newRow("start: error to LOAD")
        << "start 3" << QStringList{"exe busy", "> LOAD:99", "< !2", "message 9", "exe idle"};
    QTest::newRow("stop: no reply to LOAD")
        << "stop" << QStringList{"exe busy", "> LOAD:99", "timeout", "message 4", "exe idle"};
    // The error to "Z:" arrives after idle and is still reported. The final "OK" is ignored, with
    // no event.
    QTest::newRow("start: a late error reply to Z is still reported")
        << "start 1" << QStringList{"exe busy", "> LOAD:99", "< OK",       "> Z:01",
                                    "exe idle", "< !6",      "message 13", "< OK"};

    // After "?:" is answered, the chain queries channel 01. On success, close wait follows the
    // information; on a timeout, close wait comes before the message.
    QTest::newRow("connection check")
        << "check" << QStringList{"> ?:", "< OK", "> CHINF:01", "< N", "info Mes000", "close wait"};
    QTest::newRow("connection check: error to ?")
        << "check" << QStringList{"> ?:", "< !0", "message 7", "close wait"};
    QTest::newRow("connection check: error to CHINF")
        << "check" << QStringList{"> ?:", "< OK", "> CHINF:01", "< !5", "message 12", "close wait"};
    QTest::newRow("connection check: no reply")
        << "check" << QStringList{"> ?:", "timeout", "close wait", "message 4"};
    QTest::newRow("connection check: no reply to CHINF")
        << "check"
        << QStringList{"> ?:", "< OK", "> CHINF:01", "timeout", "close wait", "message 4"};

    // Each program line, even "H:A|H:B" with two commands, gives one plus1 and is answered by an
    // empty line. The empty reply ends the upload and opens a two-axis window.
    QTest::newRow("upload") << "upload 3" << QStringList{"> UPLOAD:03", "< AGO:A+00001000",
                                                         "plus1",       "> ",
                                                         "< H:A|H:B",   "plus1",
                                                         "> ",          "< ",
                                                         "info Mes021", "unload",
                                                         "new window 2"};
    QTest::newRow("upload: empty channel")
        << "upload 1" << QStringList{"> UPLOAD:01", "< ", "info Mes021", "unload", "new window 2"};
    // An error line ends the upload with only idle, no message.
    QTest::newRow("upload: error line ends silently")
        << "upload 1"
        << QStringList{"> UPLOAD:01", "< W:+00000010", "plus1", "> ", "< !1", "up idle"};
    // "AGO:A+1" is refused, unlike the eight-digit form above. The protocol sends "NG:" and shows
    // Mes001, and goes idle only when "OK" answers it.
    QTest::newRow("upload: refused line")
        << "upload 1"
        << QStringList{"> UPLOAD:01", "< AGO:A+1000", "> NG:", "info Mes001", "< OK", "up idle"};
    QTest::newRow("upload: no reply to a middle request")
        << "upload 1" << QStringList{"> UPLOAD:01", "< W:+00000010", "plus1",  "> ",
                                     "timeout",     "message 4",     "up idle"};
    QTest::newRow("upload: no reply to UPLOAD")
        << "upload 9" << QStringList{"> UPLOAD:09", "timeout", "message 4", "up idle"};

    // Split at CR, the LF of a CR LF controller that came after the next request leads the next
    // line; it must not hide an error or the end of an upload.
    QTest::newRow("late LF: error to a step")
        << "download 5" << QStringList{"down busy 2",     "> LOAD:05", "< OK",       "down busy 2",
                                       "> AGO:A100|U00:", "< \n!4",    "message 11", "down idle 2"};
    QTest::newRow("late LF: channel query")
        << "chinf-down 1" << QStringList{"chinf ",  "down busy 1", "> CHINF:01",
                                         "< \nL12", "chinf L12",   "down idle 1"};
    QTest::newRow("late LF: error to the connection check")
        << "check" << QStringList{"> ?:", "< \n!0", "message 7", "close wait"};
    QTest::newRow("late LF: upload lines and its end")
        << "upload 3" << QStringList{"> UPLOAD:03", "< \nAGO:A+00001000", "plus1",  "> ",
                                     "< \n",        "info Mes021",        "unload", "new window 2"};
}

void TestProtocol::chains() {
    QFETCH(QString, operation);
    QFETCH(QStringList, script);
    run(operation, script);
}

void TestProtocol::modesSurviveAndDownloadResetsThem() {
    run(QStringLiteral("start 4"),
        {QStringLiteral("exe busy"), QStringLiteral("> LOAD:99"), QStringLiteral("< OK"),
         QStringLiteral("> Z:04"), QStringLiteral("exe idle")});
    QVERIFY(m_p->GetStartMode());
    QVERIFY(!m_p->GetStopMode());
    m_t->events.clear();
    // The following LOAD reply belongs to the download again.
    run(QStringLiteral("download 2"),
        {QStringLiteral("down busy 2"), QStringLiteral("> LOAD:02"), QStringLiteral("< OK"),
         QStringLiteral("down busy 2"), QStringLiteral("> AGO:A100|U00:"), QStringLiteral("< !1"),
         QStringLiteral("message 8"), QStringLiteral("down idle 2")});
    QVERIFY(!m_p->GetStartMode());
    QVERIFY(!m_p->GetStopMode());
}

void TestProtocol::stopDownloadEndsAtOnce() {
    m_p->startDownload(1);
    m_link->receiveText(QStringLiteral("OK\r"));
    QVERIFY(m_p->pending() == KorvelRequest::Step);
    m_t->events.clear();
    m_p->stopDownload();
    QCOMPARE(m_t->events,
             (QStringList{QStringLiteral("message 5"), QStringLiteral("down idle 2")}));
    QVERIFY(!m_t->isOpen());
    QVERIFY(!m_reply->isActive());
    // The reply that was on its way changes nothing.
    m_link->receiveText(QStringLiteral("OK\r"));
    QCOMPARE(m_t->events.size(), 2);
}

// The script starts after the reply to "REMOTE:". "again" re-queries channel 5 of the download;
// "readBack" is the start of an upload of that channel for verification.
void TestProtocol::queryAfterDownload_data() {
    QTest::addColumn<bool>("query"); // the view wants the channel's state after a download
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QStringList>("script"); // after the reply to "REMOTE:"
    const QStringList again{"chinf ", "down busy 1", "> CHINF:05",
                            "< L3",   "chinf L3",    "down idle 1"};
    const QStringList readBack{"down busy 2", "progress 0", "> UPLOAD:05"};
    QTest::newRow("completed") << true << false
                               << (QStringList{"message 6", "down idle 2"} + again);
    QTest::newRow("completed, no state wanted")
        << false << false << QStringList{"message 6", "down idle 2"};
    // Read-back lines carry eight-digit signed values, yet they match the sent steps
    // ("AGO:A+00000100" against "AGO:A100"). After the final empty line, verify reports kind 1
    // with no step.
    QTest::newRow("verified") << true << true
                              << (QStringList{"message 6"} + readBack +
                                  QStringList{"< AGO:A+00000100|U00:", "progress 1", "> ",
                                              "< W:+00000005|U00:", "progress 2", "> ",
                                              "< R:A-00000003|U00:", "progress 3", "> ", "< ",
                                              "verify 1 0 |", "down idle 2"} +
                                  again);
    // The read-back ends after one line, so step 2 ("W:5|U00:") has no counterpart and is reported
    // with an empty read-back.
    QTest::newRow("read back to its end, differs")
        << true << true
        << (QStringList{"message 6"} + readBack +
            QStringList{"< AGO:A+00000100|U00:", "progress 1", "> ", "< ", "verify 2 2 W:5|U00:|",
                        "down idle 2"} +
            again);
    // The answer to "NG:" is not awaited; a query now would take it for the channel's state.
    QTest::newRow("verify: a line refused")
        << true << true
        << (QStringList{"message 6"} + readBack +
            QStringList{"< AGO:A+1", "> NG:", "verify 2 1 AGO:A100|U00:|AGO:A+1", "down idle 2",
                        "< OK"});
    // An error or a timeout during read-back is reported as kind 3, and no channel query follows.
    QTest::newRow("verify: error reply")
        << true << true
        << (QStringList{"message 6"} + readBack +
            QStringList{"< !5", "message 12", "verify 3 0 |", "down idle 2"});
    QTest::newRow("verify: no reply")
        << true << true
        << (QStringList{"message 6"} + readBack +
            QStringList{"timeout", "message 4", "verify 3 0 |", "down idle 2"});
}

// After a download that completed, and its read-back when one was asked for, the channel's
// state is asked for again when the view shows it; never after a chain that broke off.
void TestProtocol::queryAfterDownload() {
    QFETCH(bool, query);
    QFETCH(bool, verify);
    QFETCH(QStringList, script);
    // Both flags must be set before the chain starts; the scripts depend on them from "message 6"
    // onward.
    m_p->setQueryAfterDownload(query);
    m_p->setVerifyAfterDownload(verify);
    const QStringList download{
        "down busy 2", "> LOAD:05",   "< OK",         "down busy 2", "> AGO:A100|U00:",
        "< OK",        "progress 1",  "down busy 2",  "> W:5|U00:",  "< OK",
        "progress 2",  "down busy 2", "> R:A-3|U00:", "< OK",        "progress 3",
        "down busy 2", "> PGWRT:",    "< OK",         "down busy 2", "> REMOTE:",
        "< OK"};
    run(QStringLiteral("download 5"), download + script);
}

void TestProtocol::uploadWindow() {
    // Type 3 makes the upload build a three-axis document. It is put back to 2 before any check,
    // so a failed `QCOMPARE`, which returns at once, cannot leave type 3 for later tests.
    RunConfig::setControllerType(3);
    openUploadDialog();
    m_p->startUpload(2);
    for (const char* line : {"AGO:A+00000001|AGO:B+00000002|AGO:C+00000003", "U01:0004", ""})
        m_link->receiveText(QString::fromLatin1(line) + QLatin1Char('\r'));
    RunConfig::setControllerType(2);
    QCOMPARE(m_p->lastUploadEnd(), UploadEnd::Completed);
    QCOMPARE(m_t->docs.size(), size_t(1));
    const ProgramDoc& doc = *m_t->docs.front();
    QCOMPARE(doc.getAxis(), 3);
    QCOMPARE(doc.getStep(), 2);
    // Received values lose their sign and leading zeros: "AGO:A+00000001" becomes "AGO:A1", and
    // "U01:0004" becomes "U01:04".
    QCOMPARE(doc.getSendStep(1), QStringLiteral("AGO:A1|AGO:B2|AGO:C3"));
    QCOMPARE(doc.getSendStep(2), QStringLiteral("U01:04"));
}

// Stopping mid-upload writes only "NG:" and leaves that request pending without a reply timer. Its
// "OK" ends in idle, and no document is made.
void TestProtocol::uploadStopThenReply() {
    openUploadDialog();
    m_p->startUpload(1);
    m_link->receiveText(QStringLiteral("H:A\r"));
    m_t->events.clear();
    m_p->stopUpload();
    QCOMPARE(m_p->lastUploadEnd(), UploadEnd::Stopped);
    QCOMPARE(m_t->events, QStringList{QStringLiteral("> NG:")});
    QVERIFY(m_p->pending() == KorvelRequest::Ng);
    QVERIFY(!m_reply->isActive());
    m_link->receiveText(QStringLiteral("OK\r"));
    QCOMPARE(m_t->events.last(), QStringLiteral("up idle"));
    QVERIFY(m_t->docs.empty());
}

void TestProtocol::classify_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<UploadLine>("expected");
    // Only the empty line marks the end. Each listed capital, and "#", starts a program line,
    // while lower case, errors, "OK" and a blank count as other.
    QTest::newRow("empty") << QString() << UploadLine::End;
    for (const char* c : {"A", "B", "C", "D", "H", "M", "P", "R", "S", "U", "W", "#"})
        QTest::newRow(c) << QString::fromLatin1(c) + QStringLiteral("x") << UploadLine::Program;
    QTest::newRow("error") << QStringLiteral("!0") << UploadLine::Other;
    QTest::newRow("lower case") << QStringLiteral("ago:") << UploadLine::Other;
    QTest::newRow("OK") << QStringLiteral("OK") << UploadLine::Other;
    QTest::newRow("blank") << QStringLiteral(" ") << UploadLine::Other;
}

void TestProtocol::classify() {
    QFETCH(QString, line);
    QFETCH(UploadLine, expected);
    QCOMPARE(KorvelProtocol::classifyUploadLine(line), expected);
}

void TestProtocol::statusText_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    // "%1" and "%2" stand for Mes001 and Mes002 and are replaced in statusText. A missing or
    // non-numeric number counts as 0, and leading zeros and blanks are dropped: "E007" gives "EDIT
    // 7".
    QTest::newRow("L12") << QStringLiteral("L12") << QStringLiteral("LOAD  12%1");
    QTest::newRow("E leading zeros") << QStringLiteral("E007") << QStringLiteral("EDIT  7%1");
    QTest::newRow("T blanks") << QStringLiteral("T 5") << QStringLiteral("TEACH  5%1");
    QTest::newRow("L alone") << QStringLiteral("L") << QStringLiteral("LOAD  0%1");
    QTest::newRow("L not a number") << QStringLiteral("Lxy") << QStringLiteral("LOAD  0%1");
    QTest::newRow("N") << QStringLiteral("N") << QStringLiteral("%2");
    QTest::newRow("N with number") << QStringLiteral("N5") << QStringLiteral("%2");
    QTest::newRow("other letter") << QStringLiteral("X5") << QString();
    QTest::newRow("lower case") << QStringLiteral("l5") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestProtocol::statusText() {
    QFETCH(QString, line);
    QFETCH(QString, expected);
    const QString mes1 = langFile().GetINIStr(QStringLiteral("dlgDown"), QStringLiteral("Mes001"));
    const QString mes2 = langFile().GetINIStr(QStringLiteral("dlgDown"), QStringLiteral("Mes002"));
    // With empty texts, the "N" rows would equal the empty results of the unknown-letter rows and
    // prove nothing.
    QVERIFY(!mes1.isEmpty() && !mes2.isEmpty());
    QString want = expected;
    want.replace(QLatin1String("%1"), mes1).replace(QLatin1String("%2"), mes2);
    QCOMPARE(channelStatusText(line), want);
}

// No widgets are involved; the transcript stands in for every view.
QTEST_GUILESS_MAIN(TestProtocol)
#include "test_protocol.moc"
