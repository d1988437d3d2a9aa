/*
 * Tests the parameter read, write and flash-store exchanges of ParamTransfer over a ParamLink and
 * SerialLink stack, with a FakePort and FakeTimers in place of the serial line. The fake port's
 * responder hands each request to Controller::answer, which plays the device, and Recorder stands
 * in for both the dialog view and the receiver of a read table, keeping the states it is shown.
 * Before each test, init builds a fresh stack; a test then calls open to prepare the dialog and
 * drain the wake-up reply, cmdDo to start, and run to pump replies until the exchange stops.
 * Timeouts are raised by calling onReplyTimer by hand, and the expected texts are looked up in the
 * loaded language file, so no test depends on one language's wording.
 */
#include "baxwin/paramlink.h"
#include "baxwin/paramtransfer.h"
#include "baxwin/valuemarks.h"
#include "fakelink.h"
#include "shared/inifile.h"

#include "../support/recordingpresenter.h"
#include "../support/testenv.h"

#include <QMap>
#include <QTest>

namespace {

// Reads a text from the MsgBox section of whatever language file is loaded at the time, so the
// expectations follow that file.
QString msg(const char* key) {
    return langFile().GetINIStr(QStringLiteral("MsgBox"), QLatin1String(key));
}
// Reads a text from the frmWait section of the loaded language file, where the dialog titles,
// status lines and the unread placeholder Mes001 are kept.
QString waitText(const char* key) {
    return langFile().GetINIStr(QStringLiteral("frmWait"), QLatin1String(key));
}

// Parameters 1 and 8 per axis, 37 unused, 53 and 60 common; 4 per axis in the fixed format.
ParDefs smallDefs() {
    ParDefs d;
    // The loop gives each parameter its flags: used is 0 only for 37 and 4, and kind is 1 for
    // numbers from 50 up. For example, 53 gets used 1 and kind 1, while 8 gets used 1 and kind 0.
    // Every limit starts at -99999999 to 99999999, so "100000000" is out of range.
    for (int n : {1, 4, 8, 37, 53, 60}) {
        d[n].used = n == 37 || n == 4 ? 0 : 1;
        d[n].kind = n >= 50 ? 1 : 0;
        d[n].lowerLimit = QStringLiteral("-99999999");
        d[n].upperLimit = QStringLiteral("99999999");
    }
    d[8].name = QStringLiteral("Top speed");
    // Parameter 53 gets four-character limits, and writeSendsOnlyCheckedValues expects a one-digit
    // "0" to be refused.
    d[53].lowerLimit = QStringLiteral("0000");
    d[53].upperLimit = QStringLiteral("3121");
    // With these counts, readSequence expects a progressMax of 4.
    d.axisParCount = 2;
    d.commonParCount = 2;
    return d;
}

// A table every write takes: zeros, and 0000 for parameter 53.
ParValueTable zeroTable() {
    ParValueTable t;
    // Filling every cell gives each value a write would send a form that passes the checks.
    // Parameter 53 needs four digits, so "0" alone would be refused and it is set to "0000".
    t.fill(QStringLiteral("0"));
    t.at(53, 1) = QStringLiteral("0000");
    return t;
}

QString lines(const QStringList& texts) {
    // Joins with CR LF, the separator the expected error texts use between the message and its
    // lines naming the parameter and how far a write got.
    return texts.join(QStringLiteral("\r\n"));
}

// A controller with 2 or 3 axes that answers reads from its own values and takes writes.
struct Controller {
    // Decides how many fields a multi-field read reply carries, and through that the axis count
    // the probe reports.
    int axes = 3;
    QMap<int, QStringList> values; // per-axis: one per axis; common: one
    // Each write request (a "P:" request not ending in R), in the order received. The write tests
    // compare this list with the requests they expect.
    QStringList written;
    // request -> reply overriding the normal answer (null text: no reply)
    QMap<QString, QString> overrides;
    // Set when "F:" arrives, so a test can tell the flash store reached the device.
    bool flashStored = false;

    // The order of the checks matters. Overrides come first, so any request, including a read or a
    // write, can be given an error, a foreign reply or silence. Unknown requests fall through to
    // the "!1" error reply at the end.
    QString answer(const QString& req) {
        if (overrides.contains(req))
            return overrides.value(req);
        if (req == QLatin1String("?:"))
            return QStringLiteral("OK\r\n");
        if (req == QLatin1String("X:1"))
            return QStringLiteral("OK\r\n");
        if (req == QLatin1String("F:")) {
            flashStored = true;
            return QStringLiteral("OK\r\n");
        }
        if (req.startsWith(QLatin1String("P:")) && req.endsWith(QLatin1Char('R'))) {
            // The parameter number is the two characters after "P:"; for example, "P:08R" gives 8.
            const int n = req.mid(2, 2).toInt();
            // A parameter the controller holds no values for answers a single "0".
            QStringList v = values.value(n, QStringList{QStringLiteral("0")});
            // Parameter 53 goes back exactly as stored; for example, {3,1,2,1} gives "3,1,2,1",
            // which readSequence expects to be kept as "3121".
            if (n == 53)
                return v.join(QLatin1Char(',')) + QStringLiteral("\r\n");
            // Only multi-field values change with the axis count. With three axes, parameter 1's
            // {1,2,0} replies "1,2,0,0", and with two axes it replies "1,2". These match the probe
            // replies the write tests set by hand.
            if (v.size() > 1 && axes == 3)
                v.append(QStringLiteral("0")); // a three-axis controller adds a fourth field
            if (v.size() > 1 && axes == 2)
                v = v.mid(0, 2);
            return v.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        }
        if (req.startsWith(QLatin1String("P:"))) {
            written.append(req);
            return QStringLiteral("OK\r\n");
        }
        return QStringLiteral("!1\r\n");
    }
};

// One object serves both roles the transfer calls out to, so a test can see state changes,
// closing, button enabling and the delivered table side by side.
class Recorder : public TransferView, public ReadReceiver {
public:
    // Besides keeping the last state, this records the highest progress ever shown. It also flags
    // any state whose progress went past progressMax, and any state that had the flash-store
    // button enabled while busy.
    void transferChanged(const TransferState& s) override {
        last = s;
        maxProgressSeen = qMax(maxProgressSeen, s.progress);
        if (s.progress > s.progressMax)
            overRange = true;
        if (s.busy && s.romEnabled())
            romWhileBusy = true;
    }
    void closeTransfer() override { ++closed; }
    // Accepts every table by returning true, keeping the last one and counting the deliveries, so
    // a test can tell whether a read was handed on and how often.
    bool GetCtrlData(const ParValueTable& t) override {
        received = t;
        ++receivedCount;
        return true;
    }
    // Only the last value is kept; readSequence expects true after a completed read, and
    // abortKeepsEditorValues and readForACompare expect it to stay false.
    void setButtonsEnabled(bool e) override { buttonsEnabled = e; }

    // The state most recently passed to transferChanged; most assertions read the outcome, status,
    // title and enabled flags from here.
    TransferState last;
    int maxProgressSeen = 0;
    bool overRange = false;
    bool romWhileBusy = false;
    int closed = 0;
    ParValueTable received;
    int receivedCount = 0;
    bool buttonsEnabled = false;
};

} // namespace

class TestProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void readSequence_data();
    void readSequence();
    void writeAndFlashStore_data();
    void writeAndFlashStore();
    void failures_data();
    void failures();
    void writeSendsOnlyCheckedValues_data();
    void writeSendsOnlyCheckedValues();
    void undecodableReply_data();
    void undecodableReply();
    void flashStoreOtherReplyIsSilent();
    void abortKeepsEditorValues();
    void frameCloseWhileBusy();
    void flashStoreDisabledWhileWriting();
    void writeCompletedIsKept_data();
    void writeCompletedIsKept();
    void readForACompare_data();
    void readForACompare();
    void progressStaysInRange();
    void linesSplitAtCr();
    void portThatCannotOpen();

private:
    void open(TransferMode mode);
    // Pumps until the fake port has nothing more to deliver. Each reply may send the next request,
    // whose reply is pumped in turn, so this runs a whole exchange until it completes, fails or
    // waits on a reply that never comes.
    void run() {
        while (m_port->pump() > 0) {
        }
    }

    // Each pointer is created in init and deleted in cleanup, so no state passes from one test
    // function to the next.
    ScratchAppDir* m_app = nullptr;
    RecordingPresenter* m_rec = nullptr;
    FakePort* m_port = nullptr;
    FakeTimer* m_timer = nullptr;
    FakeTimer* m_crLfTimer = nullptr;
    SerialLink* m_serial = nullptr;
    ParamLink* m_link = nullptr;
    ParDefs m_defs;
    ParamTransfer* m_transfer = nullptr;
    Recorder* m_view = nullptr;
    // Reset in init to a three-axis controller with fresh values, overrides and flags.
    Controller m_ctl;
};

void TestProtocol::initTestCase() {
    // The tables of cases spell out the expected messages before init runs.
    langFile().setINIFile(builtAppDir() + QStringLiteral("/LANG1.DAT"));
}

// The port and both timers are built first because SerialLink is given them. Then the link and the
// transfer are built on top, with m_view wired as both view and receiver.
void TestProtocol::init() {
    m_app = new ScratchAppDir;
    m_app->useLanguage(1);
    m_rec = new RecordingPresenter;
    m_port = new FakePort;
    m_timer = new FakeTimer;
    m_crLfTimer = new FakeTimer;
    m_serial = new SerialLink(m_port, m_timer, m_crLfTimer);
    // Data arriving on the fake port is passed to SerialLink::onReceive, the path every reply
    // takes up to ParamLink.
    m_port->setReceiveHandler([this] { m_serial->onReceive(); });
    m_link = new ParamLink(*m_serial);
    m_link->setWakeDelay(0);
    // progressStaysInRange edits m_defs after this point and expects the transfer to act on those
    // edits.
    m_defs = smallDefs();
    m_transfer = new ParamTransfer(*m_link, m_defs);
    m_view = new Recorder;
    m_transfer->setView(m_view);
    m_transfer->setReceiver(m_view);
    m_ctl = Controller();
    // With three axes, the "+2000" of parameter 8 goes out as "10000,+2000,3000,0", and
    // readSequence expects axis 2 to hold "2000". Parameter 60's "012" is expected back as "12".
    m_ctl.values[1] = QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0")};
    m_ctl.values[8] =
        QStringList{QStringLiteral("10000"), QStringLiteral("+2000"), QStringLiteral("3000")};
    m_ctl.values[53] = QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2"),
                                   QStringLiteral("1")};
    m_ctl.values[60] = QStringList{QStringLiteral("012")};
    // Tests that need other behavior replace this responder, or clear it in linesSplitAtCr to feed
    // replies by hand.
    m_port->responder = [this](const QString& r) { return m_ctl.answer(r); };
}

// The objects are deleted in the reverse of the order they depend on each other, so the transfer
// goes before the link, the link before the serial link, and that before the port and timers.
void TestProtocol::cleanup() {
    delete m_transfer;
    delete m_view;
    delete m_link;
    delete m_serial;
    delete m_crLfTimer;
    delete m_timer;
    delete m_port;
    delete m_rec;
    delete m_app;
    // Reloads the built language file, which the data function of the next test reads before its
    // init runs.
    initTestCase();
}

// prepare sends the "?:" wake-up. Clearing the port's record makes sent() list only the requests
// of the run that follows.
void TestProtocol::open(TransferMode mode) {
    m_transfer->prepare(mode);
    m_port->written.clear();
    // One pump delivers the wake-up's "OK", so the link is idle before cmdDo and the reply cannot
    // be taken for the probe's.
    m_port->pump(); // the answer to the wake-up goes nowhere
    QVERIFY(!m_link->isWaiting());
}

void TestProtocol::readSequence_data() {
    QTest::addColumn<int>("axes");
    QTest::addColumn<QStringList>("axis8");
    QTest::newRow("three axes") << 3
                                << QStringList{QStringLiteral("10000"), QStringLiteral("2000"),
                                               QStringLiteral("3000")};
    // A two-axis controller leaves axis 3 of a per-axis parameter unread, and it keeps the Mes001
    // placeholder.
    QTest::newRow("two axes") << 2
                              << QStringList{QStringLiteral("10000"), QStringLiteral("2000"),
                                             QStringLiteral("*unread*")};
}

void TestProtocol::readSequence() {
    QFETCH(int, axes);
    QFETCH(QStringList, axis8);
    m_ctl.axes = axes;
    m_transfer->prepare(TransferMode::Read);
    // Preparing sends nothing but the wake-up.
    QCOMPARE(m_port->sent(), QStringList{QStringLiteral("?:")});
    QCOMPARE(m_view->last.title, waitText("Title001"));
    QVERIFY(!m_view->last.romVisible);
    QCOMPARE(m_view->last.progressMax, 4);
    m_port->written.clear();
    m_port->pump();

    // While the read runs, only Stop is enabled and the status shows Mes002.
    m_transfer->cmdDo();
    QCOMPARE(m_view->last.status, waitText("Mes002"));
    QVERIFY(m_view->last.stopEnabled());
    QVERIFY(!m_view->last.doEnabled());
    QVERIFY(!m_view->last.closeEnabled());
    run();
    // Parameter 37 is not used and is skipped.
    QCOMPARE(m_port->sent(),
             (QStringList{QStringLiteral("P:01R"), QStringLiteral("P:01R"), QStringLiteral("P:08R"),
                          QStringLiteral("P:53R"), QStringLiteral("P:60R")}));
    // The axis count comes from the field count of the first P:01R reply: four fields give 3 axes,
    // and two fields give 2.
    QCOMPARE(m_link->axisCount(), axes);
    // A completed read hands the table on once, enables the buttons, closes the dialog once, and
    // reaches a progress of exactly progressMax.
    QCOMPARE(m_view->receivedCount, 1);
    QVERIFY(m_view->buttonsEnabled);
    QCOMPARE(m_view->closed, 1);
    QCOMPARE(m_view->maxProgressSeen, 4);
    QCOMPARE(m_view->last.outcome, TransferState::Outcome::ReadDone);
    const ParValueTable& t = m_view->received;
    for (int a = 1; a <= 3; ++a)
        QCOMPARE(t.at(8, a),
                 axis8[a - 1] == QLatin1String("*unread*") ? waitText("Mes001") : axis8[a - 1]);
    QCOMPARE(t.at(53, 1), QStringLiteral("3121"));
    QCOMPARE(t.at(60, 1), QStringLiteral("12"));
    // For parameter 60, axis 3 holds a value only when the controller has three axes.
    QCOMPARE(t.at(60, 3), axes == 3 ? QStringLiteral("12") : waitText("Mes001"));
    QCOMPARE(t.at(37, 1), waitText("Mes001"));
    QCOMPARE(m_rec->shown().size(), 1);
    QCOMPARE(m_rec->shown()[0].text, msg("Mes021"));
    // After the read, no reply timer is left running and the port is closed. Each interval the
    // timer was given was 3000.
    QVERIFY(!m_timer->active);
    QVERIFY(!m_port->isOpen());
    QVERIFY(m_timer->intervals.count(3000) == m_timer->intervals.size());
}

void TestProtocol::writeAndFlashStore_data() {
    QTest::addColumn<QString>("probeReply");
    QTest::addColumn<QStringList>("writes");
    // Per-axis writes put each axis's value after A, B and C. The two-axis row drops the C field.
    // Parameter 53's "0101" goes out as one field per digit.
    QTest::newRow("three axes") << "1,2,0,0"
                                << QStringList{QStringLiteral("P:01A5B6C7"),
                                               QStringLiteral("P:08A100B200C300"),
                                               QStringLiteral("P:53,0,1,0,1"),
                                               QStringLiteral("P:60,1")};
    QTest::newRow("two axes") << "1,2"
                              << QStringList{
                                     QStringLiteral("P:01A5B6"), QStringLiteral("P:08A100B200"),
                                     QStringLiteral("P:53,0,1,0,1"), QStringLiteral("P:60,1")};
}

void TestProtocol::writeAndFlashStore() {
    QFETCH(QString, probeReply);
    QFETCH(QStringList, writes);
    // The probe reply decides the axis count of the write, and so which fields each per-axis
    // request carries.
    m_ctl.overrides[QStringLiteral("P:01R")] = probeReply + QStringLiteral("\r\n");
    ParValueTable t;
    const char* v1[] = {"5", "6", "7"};
    const char* v8[] = {"100", "200", "300"};
    for (int a = 1; a <= 3; ++a) {
        t.at(1, a) = QLatin1String(v1[a - 1]);
        t.at(8, a) = QLatin1String(v8[a - 1]);
    }
    t.at(53, 1) = QStringLiteral("0101");
    t.at(60, 1) = QStringLiteral("1");
    // Hands the editor's values to the transfer as the ones a write will send.
    m_transfer->GetGridData(t);
    open(TransferMode::Write);
    QCOMPARE(m_view->last.title, waitText("Title002"));
    // The flash-store button is shown in write mode but stays disabled until a write completes.
    QVERIFY(m_view->last.romVisible);
    QVERIFY(!m_view->last.romEnabled());

    m_transfer->cmdDo();
    QCOMPARE(m_view->last.status, waitText("Mes003"));
    run();
    // A write sends the probe, then "X:1", then one request per used parameter in number order.
    QCOMPARE(m_port->sent(),
             (QStringList{QStringLiteral("P:01R"), QStringLiteral("X:1")} + writes));
    QCOMPARE(m_ctl.written, writes);
    QCOMPARE(m_view->last.outcome, TransferState::Outcome::WriteDone);
    QCOMPARE(m_rec->shown().size(), 1);
    QCOMPARE(m_rec->shown()[0].text, msg("Mes008"));
    // Unlike a read, a completed write keeps the dialog open, hands no table on, resets progress
    // to 0, and enables both Do and the flash store.
    QVERIFY(m_view->last.romEnabled());
    QVERIFY(m_view->last.doEnabled());
    QCOMPARE(m_view->last.progress, 0);
    QCOMPARE(m_view->closed, 0);
    QCOMPARE(m_view->receivedCount, 0);

    m_port->written.clear();
    // The flash store sends "F:" with a 10000 reply timeout, longer than the 3000 used for other
    // requests, and disables the whole dialog until the reply arrives.
    m_transfer->cmdROM();
    QCOMPARE(m_port->sent(), QStringList{QStringLiteral("F:")});
    QCOMPARE(m_timer->interval(), 10000);
    QVERIFY(!m_view->last.dialogEnabled);
    QCOMPARE(m_view->last.status, waitText("Mes004"));
    run();
    QVERIFY(m_ctl.flashStored);
    QCOMPARE(m_view->last.outcome, TransferState::Outcome::FlashDone);
    QVERIFY(m_view->last.dialogEnabled);
    QVERIFY(!m_view->last.romEnabled());
    // Only a completed flash store closes the dialog after a write.
    QCOMPARE(m_view->closed, 1);
    QCOMPARE(m_rec->shown().last().text, msg("Mes022"));
}

void TestProtocol::failures_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("request"); // the request that fails
    QTest::addColumn<QString>("reply");   // null: no reply at all
    QTest::addColumn<QString>("key");
    // Counted from the probe. For example, a write failing at "P:08A0B0C0" is the fourth request,
    // after "P:01R", "X:1" and "P:01A0B0C0".
    QTest::addColumn<int>("sentCount"); // requests sent up to and including the failing one
    // What the message says after its text: the parameter, and how far a write got.
    QTest::addColumn<QStringList>("where");
    // A null QString stands for silence: Controller::answer and the responder below return it, and
    // no reply reaches the link.
    const QString none;
    const QString for01 = msg("Mes042").arg(QStringLiteral("01"));
    // The label of parameter 8 adds the name set in smallDefs to its number.
    const QString for08 = msg("Mes042").arg(QStringLiteral("08 (Top speed)"));
    const QString for53 = msg("Mes042").arg(QStringLiteral("53"));
    const QString for60 = msg("Mes042").arg(QStringLiteral("60"));
    const QString atStart = msg("Mes043");
    const QString noneWritten = msg("Mes044");
    const QString oneWritten = msg("Mes045").arg(QStringLiteral("01"));
    // The write rows add a second line saying how far the write got: none, only 01, or 01 up to
    // 53.
    const QString upTo53 = msg("Mes046").arg(QStringLiteral("01"), QStringLiteral("53"));
    QTest::newRow("read: error at probe") << 0 << "P:01R"
                                          << "!0\r\n"
                                          << "Mes009" << 1 << QStringList{for01};
    QTest::newRow("read: no reply at probe")
        << 0 << "P:01R" << none << "Mes006" << 1 << QStringList{for01};
    QTest::newRow("read: error in the middle") << 0 << "P:53R"
                                               << "!\r\n"
                                               << "Mes018" << 4 << QStringList{for53};
    QTest::newRow("read: no reply in the middle")
        << 0 << "P:53R" << none << "Mes006" << 4 << QStringList{for53};
    QTest::newRow("write: error at probe") << 1 << "P:01R"
                                           << "!5\r\n"
                                           << "Mes014" << 1 << QStringList{for01, noneWritten};
    QTest::newRow("write: error at X:1") << 1 << "X:1"
                                         << "!4\r\n"
                                         << "Mes064" << 2 << QStringList{atStart, noneWritten};
    QTest::newRow("write: no reply at X:1")
        << 1 << "X:1" << none << "Mes006" << 2 << QStringList{atStart, noneWritten};
    QTest::newRow("write: error at the first parameter")
        << 1 << "P:01A0B0C0"
        << "!1\r\n"
        << "Mes061" << 3 << QStringList{for01, noneWritten};
    QTest::newRow("write: error in the middle") << 1 << "P:08A0B0C0"
                                                << "!8\r\n"
                                                << "Mes017" << 4 << QStringList{for08, oneWritten};
    QTest::newRow("write: no reply in the middle")
        << 1 << "P:08A0B0C0" << none << "Mes006" << 4 << QStringList{for08, oneWritten};
    QTest::newRow("write: refused at the last parameter")
        << 1 << "P:60,0"
        << "!2\r\n"
        << "Mes011" << 6 << QStringList{for60, upTo53};
}

void TestProtocol::failures() {
    QFETCH(int, mode);
    QFETCH(QString, request);
    QFETCH(QString, reply);
    QFETCH(QString, key);
    QFETCH(int, sentCount);
    QFETCH(QStringList, where);
    // Zeros pass every check, so a write reaches the request the row makes fail.
    m_transfer->GetGridData(zeroTable());
    m_ctl.overrides[request] = reply;
    // The probe of the read is sent twice; fail only the first.
    bool first = true;
    // A read sends "P:01R" twice, first as the probe and then as the read of parameter 1. In read
    // mode, first makes only the earliest match fail, so a row for 53 is reached through normal
    // probe and parameter-1 replies. In write mode, each match fails.
    m_port->responder = [&](const QString& r) {
        if (r == request && (first || mode == 1)) {
            first = false;
            return reply;
        }
        // Removing the override lets the normal answer handle the second "P:01R" and every other
        // request.
        m_ctl.overrides.remove(request);
        return m_ctl.answer(r);
    };
    open(mode == 1 ? TransferMode::Write : TransferMode::Read);
    m_transfer->cmdDo();
    run();
    QCOMPARE(m_port->sent().size(), sentCount);
    QCOMPARE(m_port->sent().last(), request);
    // With no reply, the exchange is still waiting on a 3000 timer, and calling onReplyTimer plays
    // its timeout.
    if (reply.isNull()) {
        QVERIFY(m_timer->active);
        QCOMPARE(m_timer->interval(), 3000);
        m_serial->onReplyTimer();
    }
    QCOMPARE(m_rec->shown().size(), 1);
    // The message is the row's text, then each line of where, joined with CR LF.
    QCOMPARE(m_rec->shown()[0].text, lines(QStringList{msg(qPrintable(key))} + where));
    QCOMPARE(m_rec->shown()[0].icon, MsgIcon::Critical);
    QVERIFY(m_rec->shown()[0].title.isEmpty());
    QCOMPARE(m_view->last.outcome, TransferState::Outcome::Stopped);
    QVERIFY(m_view->last.doEnabled());
    QVERIFY(m_view->last.closeEnabled());
    QVERIFY(!m_view->last.stopEnabled());
    QVERIFY(!m_view->last.romEnabled());
    // A failed run leaves the dialog reset: progress 0, no status, no wait, no timer, and the port
    // closed.
    QCOMPARE(m_view->last.progress, 0);
    QVERIFY(m_view->last.status.isEmpty());
    QVERIFY(!m_link->isWaiting());
    QVERIFY(!m_timer->active);
    QVERIFY(!m_port->isOpen());
    QCOMPARE(m_view->receivedCount, 0);
    QCOMPARE(m_view->closed, 0);
    // Pumping again sends nothing, so nothing from the failed run is left to go out.
    run();
    QCOMPARE(m_port->sent().size(), sentCount);
}

void TestProtocol::writeSendsOnlyCheckedValues_data() {
    QTest::addColumn<QString>("probeReply");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("axis");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message"); // empty: the write goes through
    const QString three = QStringLiteral("1,2,0,0");
    auto refused = [](const char* label, const char* axis, const char* value) {
        // Mes039 is filled first with 1 and then with the parameter label, the axis text and the
        // refused value.
        return msg("Mes039").arg(1).arg(QLatin1String(label), QLatin1String(axis),
                                        QLatin1String(value));
    };
    QTest::newRow("blank on an axis the controller has")
        << three << 8 << 2 << "" << refused("08 (Top speed)", "axis 2", "");
    QTest::newRow("placeholder of a value never read")
        << three << 8 << 3 << "*" << refused("08 (Top speed)", "axis 3", "*");
    QTest::newRow("foreign text in parameter 1")
        << three << 1 << 1 << "x" << refused("01", "axis 1", "x");
    QTest::newRow("out of its limits")
        << three << 60 << 1 << "100000000" << refused("60", "common parameter", "100000000");
    QTest::newRow("53 not four digits")
        << three << 53 << 1 << "0" << refused("53", "common parameter", "0");
    // An empty value on an axis the controller lacks is not sent, so the write still goes through.
    QTest::newRow("blank on the axis a two-axis controller lacks") << "1,2" << 8 << 3 << ""
                                                                   << "";
    // A probe reply with no fields gives no axis count, and the write is refused with Mes047.
    QTest::newRow("axis count not reported") << "OK" << 8 << 1 << "0" << msg("Mes047");
}

// A write checks every value it would send before anything but the probe goes out: a value
// that fails refuses the whole write, named by parameter and axis.
void TestProtocol::writeSendsOnlyCheckedValues() {
    QFETCH(QString, probeReply);
    QFETCH(int, n);
    QFETCH(int, axis);
    QFETCH(QString, value);
    QFETCH(QString, message);
    m_ctl.overrides[QStringLiteral("P:01R")] = probeReply + QStringLiteral("\r\n");
    ParValueTable t = zeroTable();
    t.at(n, axis) = value;
    m_transfer->GetGridData(t);
    open(TransferMode::Write);
    m_transfer->cmdDo();
    run();
    if (message.isEmpty()) {
        QCOMPARE(m_view->last.outcome, TransferState::Outcome::WriteDone);
        // The four requests are for parameters 1, 8, 53 and 60.
        QCOMPARE(m_ctl.written.size(), 4);
        return;
    }
    // A refused write sends only the probe; "X:1" never goes out.
    QCOMPARE(m_port->sent(), QStringList{QStringLiteral("P:01R")});
    QVERIFY(m_ctl.written.isEmpty());
    QCOMPARE(m_rec->shown().size(), 1);
    QCOMPARE(m_rec->shown()[0].text, message);
    QCOMPARE(m_rec->shown()[0].icon, MsgIcon::Critical);
    QCOMPARE(m_view->last.outcome, TransferState::Outcome::Stopped);
    QVERIFY(!m_link->isWaiting());
    QVERIFY(!m_transfer->writeCompleted());
}

void TestProtocol::undecodableReply_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");
    // Per-axis replies need more than one field, and the reply for 53 needs four. Each row breaks
    // one of these and expects Mes018.
    QTest::newRow("per-axis reply with one field") << "P:08R"
                                                   << "500\r\n";
    QTest::newRow("53 reply with three fields") << "P:53R"
                                                << "3,1,2\r\n";
}

void TestProtocol::undecodableReply() {
    QFETCH(QString, request);
    QFETCH(QString, reply);
    m_ctl.overrides[request] = reply;
    open(TransferMode::Read);
    m_transfer->cmdDo();
    run();
    QCOMPARE(m_port->sent().last(), request);
    QCOMPARE(m_view->last.outcome, TransferState::Outcome::Stopped);
    QCOMPARE(m_view->receivedCount, 0);
    QCOMPARE(m_rec->shown().size(), 1);
    // The parameter number is read back out of the request, as in Controller::answer.
    const int n = request.mid(2, 2).toInt();
    QCOMPARE(m_rec->shown()[0].text,
             lines({msg("Mes018"), msg("Mes042").arg(ValueMarks::parameterLabel(m_defs, n))}));
    // After such a reply, every axis of that parameter shows the unread placeholder.
    for (int a = 1; a <= 3; ++a)
        QCOMPARE(m_transfer->table().at(n, a), waitText("Mes001"));
}

// Each part runs a write first, because the flash store is offered only after a completed write.
void TestProtocol::flashStoreOtherReplyIsSilent() {
    m_transfer->GetGridData(zeroTable());
    open(TransferMode::Write);
    m_transfer->cmdDo();
    run();
    m_rec->clear();
    // A reply that is neither "OK" nor an error shows no message. The dialog is enabled again with
    // the store still offered, and it stays open.
    m_ctl.overrides[QStringLiteral("F:")] = QStringLiteral("NG\r\n");
    m_transfer->cmdROM();
    run();
    QVERIFY(m_rec->shown().isEmpty());
    QVERIFY(m_view->last.dialogEnabled);
    QCOMPARE(m_view->last.outcome, TransferState::Outcome::Stopped);
    QCOMPARE(m_view->closed, 0);
    QVERIFY(m_view->last.romEnabled()); // the write stays done; the store can be tried again

    // Silence to "F:" times out at 10000 and shows Mes006.
    m_ctl.overrides[QStringLiteral("F:")] = QString();
    m_transfer->cmdROM();
    QCOMPARE(m_timer->interval(), 10000);
    m_serial->onReplyTimer();
    QCOMPARE(m_rec->shown().size(), 1);
    QCOMPARE(m_rec->shown()[0].text, msg("Mes006"));
    QVERIFY(m_view->last.dialogEnabled);
    QCOMPARE(m_view->last.outcome, TransferState::Outcome::Stopped);

    // An error reply to "F:" is reported as Mes016.
    m_ctl.overrides[QStringLiteral("F:")] = QStringLiteral("!7\r\n");
    m_transfer->cmdROM();
    run();
    QCOMPARE(m_rec->shown().last().text, msg("Mes016"));
    QVERIFY(m_view->last.dialogEnabled);
}

void TestProtocol::abortKeepsEditorValues() {
    // Leaving "P:53R" unanswered parks the read after parameters 1 and 8.
    m_ctl.overrides[QStringLiteral("P:53R")] = QString();
    open(TransferMode::Read);
    m_transfer->cmdDo();
    run();
    QCOMPARE(m_port->sent().last(), QStringLiteral("P:53R"));
    // Stopping shows Mes023 with the Information icon, ends the wait and timer, and hands nothing
    // to the receiver.
    m_transfer->cmdStop();
    QCOMPARE(m_rec->shown().size(), 1);
    QCOMPARE(m_rec->shown()[0].text, msg("Mes023"));
    QCOMPARE(m_rec->shown()[0].icon, MsgIcon::Information);
    QCOMPARE(m_view->last.outcome, TransferState::Outcome::Aborted);
    QVERIFY(!m_link->isWaiting());
    QVERIFY(!m_timer->active);
    QCOMPARE(m_view->receivedCount, 0);
    QVERIFY(!m_view->buttonsEnabled);
    // What was read so far stays in the dialog only.
    QCOMPARE(m_transfer->table().at(8, 1), QStringLiteral("10000"));
    // A late reply no longer belongs to anything.
    m_link->receiveText(QStringLiteral("3,1,2,1\r"));
    QCOMPARE(m_view->receivedCount, 0);
    QCOMPARE(m_port->sent().last(), QStringLiteral("P:53R"));
}

void TestProtocol::writeCompletedIsKept_data() {
    QTest::addColumn<QString>("failing"); // the request refused, empty: none
    QTest::addColumn<bool>("completed");
    // "!2" refuses the request named in the row; an empty value leaves every request answered.
    QTest::newRow("write completed") << "" << true;
    QTest::newRow("refused at X:1") << "X:1" << false;
    QTest::newRow("refused at the last parameter") << "P:60,0" << false;
}

// Whether a write completed since the dialog was prepared: kept through the flash store and
// a failed second write, forgotten by the next prepare.
void TestProtocol::writeCompletedIsKept() {
    QFETCH(QString, failing);
    QFETCH(bool, completed);
    m_transfer->GetGridData(zeroTable());
    if (!failing.isEmpty())
        m_ctl.overrides[failing] = QStringLiteral("!2\r\n");
    open(TransferMode::Write);
    QVERIFY(!m_transfer->writeCompleted());
    m_transfer->cmdDo();
    run();
    QCOMPARE(m_transfer->writeCompleted(), completed);
    if (completed) {
        m_transfer->cmdROM();
        run();
        QCOMPARE(m_view->last.outcome, TransferState::Outcome::FlashDone);
        QVERIFY(m_transfer->writeCompleted());
        // The second write fails at "X:1" and sends no parameter, yet writeCompleted stays true
        // from the first.
        m_ctl.overrides[QStringLiteral("X:1")] = QStringLiteral("!2\r\n");
        m_transfer->cmdDo();
        run();
        QCOMPARE(m_view->last.outcome, TransferState::Outcome::Stopped);
        QVERIFY(m_transfer->writeCompleted());
    }
    // Preparing again clears the completed state.
    open(TransferMode::Write);
    QVERIFY(!m_transfer->writeCompleted());
}

void TestProtocol::readForACompare_data() {
    QTest::addColumn<QString>("failing"); // the request not answered, empty: none
    QTest::newRow("completed") << "";
    QTest::newRow("no reply in the middle") << "P:53R";
}

// A read given to a receiver of its own under a title of its own: the editor's side hears
// nothing, the receiver has values only when the read completed, and a completed read leaves
// its message to the receiver; a failure still says why.
void TestProtocol::readForACompare() {
    QFETCH(QString, failing);
    if (!failing.isEmpty())
        m_ctl.overrides[failing] = QString();
    KeptRead kept;
    m_transfer->setReceiver(&kept);
    open(TransferMode::Read);
    // A title set after prepare replaces the mode's title and is still shown after the run.
    m_transfer->setTitle(QStringLiteral("compare"));
    QCOMPARE(m_view->last.title, QStringLiteral("compare"));
    m_transfer->cmdDo();
    run();
    if (!failing.isEmpty())
        m_serial->onReplyTimer();
    QCOMPARE(m_view->last.title, QStringLiteral("compare"));
    QCOMPARE(kept.received(), failing.isEmpty());
    QCOMPARE(m_rec->shown().size(), failing.isEmpty() ? 0 : 1);
    if (!failing.isEmpty())
        QCOMPARE(m_rec->shown()[0].text.section(QStringLiteral("\r\n"), 0, 0), msg("Mes006"));
    // The view's receiver side gets no table and its buttons are not enabled, whether the read
    // completed or not.
    QCOMPARE(m_view->receivedCount, 0);
    QVERIFY(!m_view->buttonsEnabled);
    if (kept.received()) {
        QCOMPARE(kept.values().at(8, 2), QStringLiteral("2000"));
        // The unused parameter 37 holds the placeholder, and unreadText gives the same text as
        // Mes001.
        QCOMPARE(kept.values().at(37, 1), ParamTransfer::unreadText());
        QCOMPARE(ParamTransfer::unreadText(), waitText("Mes001"));
    }
    m_transfer->setReceiver(m_view);
}

void TestProtocol::frameCloseWhileBusy() {
    // The read waits on "P:08R" with no reply, so the close comes while the transfer is busy.
    m_ctl.overrides[QStringLiteral("P:08R")] = QString();
    open(TransferMode::Read);
    m_transfer->cmdDo();
    run();
    // Closing while busy aborts with Mes023, closes the dialog, and leaves no wait or timer
    // behind.
    m_transfer->frameClose();
    QCOMPARE(m_rec->shown().size(), 1);
    QCOMPARE(m_rec->shown()[0].text, msg("Mes023"));
    QCOMPARE(m_view->closed, 1);
    QVERIFY(!m_link->isWaiting());
    QVERIFY(!m_timer->active);

    // Idle: closes without a message.
    m_rec->clear();
    m_transfer->frameClose();
    QVERIFY(m_rec->shown().isEmpty());
    QCOMPARE(m_view->closed, 2);
}

void TestProtocol::flashStoreDisabledWhileWriting() {
    m_transfer->GetGridData(zeroTable());
    open(TransferMode::Write);
    m_transfer->cmdDo();
    run();
    QVERIFY(m_view->last.romEnabled());
    // A second write in the same dialog.
    m_ctl.overrides[QStringLiteral("P:53,0,0,0,0")] = QString();
    m_transfer->cmdDo();
    run();
    QVERIFY(m_view->last.busy);
    QVERIFY(!m_view->last.romEnabled());
    // Throughout both writes, no state showed the flash store enabled while busy.
    QVERIFY(!m_view->romWhileBusy);
    m_port->written.clear();
    m_transfer->cmdROM(); // refused while a reply is awaited
    QVERIFY(m_port->sent().isEmpty());
    // The timeout ends the second write, and the store is offered again.
    m_serial->onReplyTimer();
    QVERIFY(m_view->last.romEnabled()); // the earlier write still counts
}

void TestProtocol::progressStaysInRange() {
    // Parameter 1 is made unused and the per-axis count lowered, yet the expected maximum stays 4.
    m_defs[1].used = 0;
    m_defs.axisParCount = 1;
    open(TransferMode::Read);
    QCOMPARE(m_view->last.progressMax, 4); // 8, 53, 60 and parameter 1 all the same
    m_transfer->cmdDo();
    run();
    QCOMPARE(m_view->last.outcome, TransferState::Outcome::ReadDone);
    QCOMPARE(m_view->maxProgressSeen, 4);
    QVERIFY(!m_view->overRange);

    // With no parameter used, only the two "P:01R" requests go out, and the progress still never
    // passes its maximum.
    for (int n = 1; n <= MaxParNo; ++n)
        m_defs[n].used = 0;
    open(TransferMode::Read);
    m_port->written.clear();
    m_transfer->cmdDo();
    run();
    QCOMPARE(m_port->sent(), (QStringList{QStringLiteral("P:01R"), QStringLiteral("P:01R")}));
    QVERIFY(!m_view->overRange);
}

void TestProtocol::linesSplitAtCr() {
    // With no responder, nothing answers by itself; each reply is pushed in pieces with arrive.
    m_port->responder = nullptr;
    open(TransferMode::Read);
    m_transfer->cmdDo();
    QVERIFY(m_link->isWaiting());
    m_port->arrive("!");
    m_port->arrive("3");
    // Part of a line is held back, and the error is only acted on once the CR ends the line.
    QVERIFY(m_rec->shown().isEmpty());
    m_port->arrive("\r\n");
    QCOMPARE(m_rec->shown().size(), 1);
    // The "!3" reply to the probe stops the read with Mes063, naming parameter 01.
    QCOMPARE(m_rec->shown()[0].text,
             lines({msg("Mes063"), msg("Mes042").arg(QStringLiteral("01"))}));

    // Two lines in one chunk: the probe's reply and the first read's, in order.
    m_rec->clear();
    m_port->written.clear();
    m_transfer->cmdDo();
    m_port->arrive("1,2\r\n5,6\r\n");
    // The probe's reply sent the read of parameter 1, whose request emptied the buffer: the
    // second line of the chunk is not taken as its reply.
    QCOMPARE(m_port->sent().size(), 2);
    QVERIFY(m_link->isWaiting());
    // The LF of the last CR LF arriving after the next request opens the next line; it is not
    // part of the reply.
    m_link->receiveText(QStringLiteral("\n5,6\r"));
    QCOMPARE(m_port->sent().last(), QStringLiteral("P:08R"));
    QCOMPARE(m_transfer->table().at(1, 1), QStringLiteral("5"));
    QCOMPARE(m_transfer->table().at(1, 2), QStringLiteral("6"));
    // The error reply to "P:08R" stops the read, and the message names 8 with its name.
    m_link->receiveText(QStringLiteral("\n!3\r"));
    QCOMPARE(m_rec->shown().last().text,
             lines({msg("Mes063"), msg("Mes042").arg(QStringLiteral("08 (Top speed)"))}));
    QCOMPARE(m_view->last.outcome, TransferState::Outcome::Stopped);
}

void TestProtocol::portThatCannotOpen() {
    // The port refuses to open, so cmdDo sends nothing, yet the reply timer runs.
    m_port->failOpen = true;
    open(TransferMode::Read);
    m_transfer->cmdDo();
    QVERIFY(m_port->sent().isEmpty());
    QVERIFY(m_timer->active);
    // The timeout is reported like a missing reply to the probe: Mes006 naming parameter 01.
    m_serial->onReplyTimer();
    QCOMPARE(m_rec->shown().size(), 1);
    QCOMPARE(m_rec->shown()[0].text,
             lines({msg("Mes006"), msg("Mes042").arg(QStringLiteral("01"))}));
    QCOMPARE(m_view->last.outcome, TransferState::Outcome::Stopped);
}

// Runs the test class under a QCoreApplication, with no GUI. The Q_OBJECT class is declared in
// this source file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(TestProtocol)
#include "test_protocol.moc"
