// Download and upload of a full 200-step three-axis program through controller-sim: the time
// against the simulator's wire-time bound at 38400 bit/s, and without pacing the program's own
// turn-around from a reply's last byte to the next request's first byte.
#include "docmaker.h"
#include "fullprogram.h"
#include "korvel/controller/protocol.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "korvel/model/uploadbuffer.h"
#include "reportingsim.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/linesplitter.h"
#include "shared/lingeringport.h"
#include "shared/portmap.h"
#include "shared/serial/qtlinktimer.h"
#include "shared/serial/qtserialport.h"
#include "simprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The serial port with a clock on it: when the last reply byte came in, when the next request
// went out.
class TimedPort : public SerialPortService {
public:
    // Wraps another port and forwards every call to it. Times are read from one clock, started
    // here, so differences between them are meaningful.
    explicit TimedPort(SerialPortService* inner) : m_inner(inner) { m_clock.start(); }
    void setCommPort(int n) override { m_inner->setCommPort(n); }
    int commPort() const override { return m_inner->commPort(); }
    void setSettings(const QString& s) override { m_inner->setSettings(s); }
    QString settings() const override { return m_inner->settings(); }
    bool open() override {
        const qint64 t = m_clock.nsecsElapsed();
        const bool r = m_inner->open();
        openNs += m_clock.nsecsElapsed() - t;
        return r;
    }
    void close() override {
        const qint64 t = m_clock.nsecsElapsed();
        m_inner->close();
        closeNs += m_clock.nsecsElapsed() - t;
    }
    qint64 openNs = 0;
    qint64 closeNs = 0;
    bool isOpen() const override { return m_inner->isOpen(); }
    // Records a turn-around only if a reply's line end came in since the last request (m_replyAt ≥
    // 0). beyondWire takes the time from this request's send to the reply's end and subtracts the
    // wire time of both byte counts. For example, with byteNs of 260416, 30 bytes sent and 20 read
    // take 13.02 ms on the wire. A reply ending 15 ms after the send leaves 1.98 ms.
    bool write(const QByteArray& bytes) override {
        const qint64 now = m_clock.nsecsElapsed();
        if (m_replyAt >= 0) {
            turnarounds.push_back(now - m_replyAt);
            if (byteNs > 0)
                beyondWire.push_back(m_replyAt - m_sentAt - (m_sentBytes + m_readBytes) * byteNs);
        }
        // Starts the next exchange: no reply yet, a new send time, and byte counts for this
        // request alone.
        m_replyAt = -1;
        m_sentAt = now;
        m_sentBytes = bytes.size();
        m_readBytes = 0;
        return m_inner->write(bytes);
    }
    // Every chunk adds to the read count. Each chunk ending in '\n' or '\r' overwrites m_replyAt,
    // so the last line end before the next write is the one measured.
    QByteArray readAll() override {
        const QByteArray b = m_inner->readAll();
        m_readBytes += b.size();
        if (!b.isEmpty() && (b.endsWith('\n') || b.endsWith('\r')))
            m_replyAt = m_clock.nsecsElapsed();
        return b;
    }
    void setReceiveNotifications(bool on) override { m_inner->setReceiveNotifications(on); }
    void setReceiveHandler(std::function<void()> h) override {
        m_inner->setReceiveHandler(std::move(h));
    }
    QString lastError() const override { return m_inner->lastError(); }

    // With m_replyAt reset, the first request after the reset yields no turn-around measured from
    // a reply of the earlier phase.
    void resetTurnarounds() {
        turnarounds.clear();
        beyondWire.clear();
        m_replyAt = -1;
    }
    std::vector<qint64> turnarounds;
    // Request written to the reply's last byte read, less the wire time of both (paced runs).
    std::vector<qint64> beyondWire;
    // Nanoseconds per byte on the wire. While it stays 0, no beyondWire samples are taken.
    qint64 byteNs = 0;

private:
    SerialPortService* m_inner;
    QElapsedTimer m_clock;
    qint64 m_replyAt = -1;
    qint64 m_sentAt = 0;
    qint64 m_sentBytes = 0;
    qint64 m_readBytes = 0;
};

// Collects every view and messenger callback. It ends the running loop when the activity goes Idle
// or the dialog unloads. It counts as failures any message code other than 6, any information key
// other than Mes021, a verification result that is not Verified, and any link message.
class Views : public DownloadView,
              public UploadView,
              public ProtocolMessenger,
              public LinkMessenger,
              public DocMaker {
public:
    // Null outside Rig::run, so callbacks arriving between runs quit nothing.
    QEventLoop* loop = nullptr;
    int failures = 0;
    void quit() {
        if (loop)
            loop->quit();
    }
    void dispChInf(const QString&) override {}
    void comWait(Activity activity, DownloadWait) override {
        if (activity == Activity::Idle)
            quit();
    }
    void setProgressbar(int) override {}
    void DispStatus(const QString&) override {}
    void SetEnabled(Activity activity) override {
        if (activity == Activity::Idle)
            quit();
    }
    void Plus1Progress() override {}
    void unloadDialog() override { quit(); }
    void showMessage(int code) override {
        if (code != 6)
            ++failures;
    }
    void showInformation(const QString& key) override {
        if (key != QLatin1String("Mes021"))
            ++failures;
    }
    void showVerification(const VerifyResult& r) override {
        if (r.kind != VerifyResult::Kind::Verified)
            ++failures;
        verified = r.kind == VerifyResult::Kind::Verified;
    }
    bool verified = false;
    void showLinkMessage(int) override { ++failures; }
};

// Members are constructed in declaration order: qport, then chain over qport, then port over
// chain, then link over port and both timers, then protocol over link. Each layer therefore exists
// before the layer that wraps it.
struct Rig {
    QtSerialPort qport;
    LingeringPort chain{&qport};
    TimedPort port{&chain};
    QTimer replyTimer;
    QTimer crLfTimer;
    QtLinkTimer reply{&replyTimer};
    QtLinkTimer crLf{&crLfTimer};
    SerialLink link{&port, &reply, &crLf};
    KorvelProtocol protocol{&link};
    Views views;
    UploadBuffer buffer;

    explicit Rig(const QString& settings) {
        link.setMessenger(&views);
        protocol.attach();
        protocol.setMessenger(&views);
        protocol.setDownloadView(&views);
        protocol.setUploadView(&views);
        protocol.setUploadBuffer(&buffer);
        protocol.setWindowMaker(&views);
        port.setCommPort(1);
        port.setSettings(settings);
        port.setReceiveNotifications(true);
        // Incoming bytes and both timer timeouts all go to the link, which drives the protocol.
        port.setReceiveHandler([this] { link.onReceive(); });
        QObject::connect(&replyTimer, &QTimer::timeout, [this] { link.onReplyTimer(); });
        QObject::connect(&crLfTimer, &QTimer::timeout, [this] { link.onCrLfTimer(); });
    }
    void run(const std::function<void()>& start) {
        QEventLoop loop;
        views.loop = &loop;
        // The start is queued so that it runs inside loop.exec(). A quit raised synchronously
        // during the start therefore finds a running loop instead of being lost before exec.
        QTimer::singleShot(0, start);
        loop.exec();
        views.loop = nullptr;
    }
    // What the dialog does when it opens, then its channel query.
    void open(bool bUpload) {
        // The wake-up and beginDialog run before the loop starts. Only the channel query waits for
        // the views to report Idle.
        link.wakeController();
        link.beginDialog(bUpload ? LinkDialog::Upload : LinkDialog::Download);
        run([this, bUpload] {
            if (bUpload)
                protocol.sendChInfUp(1);
            else
                protocol.sendChInfDown(1);
        });
    }
};

// Writes a map pointing COM1 at the given device and names it in the override variable, so
// setCommPort(1) opens that simulator. It is rewritten for every simulator because each one has a
// new device.
void pointCom1At(const QString& device, QTemporaryDir& dir) {
    const QString map = dir.filePath(QStringLiteral("ports.cfg"));
    QFile f(map);
    if (f.open(QIODevice::WriteOnly))
        f.write("COM1=" + device.toLocal8Bit() + "\n");
    qputenv(PortMap::OverrideVariable, map.toLocal8Bit());
}

// Returns the upper median in milliseconds. For example, {4, 1, 3, 2} ns sorts to index 2, giving
// 3 ns, or 3e-6 ms.
double median(std::vector<qint64> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return double(v[v.size() / 2]) / 1e6;
}

} // namespace

// Argument: the number of paced runs (default 3).
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    useThreeAxisController();
    ProgramDoc doc(RunConfig::maxSteps());
    doc.setAxis(3);
    fillFullProgram(doc);
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state.json"));
    const QStringList paced{QStringLiteral("--axes"),  QStringLiteral("3"),
                            QStringLiteral("--baud"),  QStringLiteral("38400"),
                            QStringLiteral("--state"), state};
    QStringList expected;
    // The download's step text. An upload must return exactly this list.
    for (int s = 1; s <= doc.getStep(); ++s)
        expected << doc.getSendStep(s);
    bool ok = true;

    // Paced at 38400 bit/s. The dialog opens (wake-up, channel query) against one simulator
    // session and transfers against a second one on the same link, so that the transfer has a
    // bound of its own; the whole figure adds both. A loaded machine shows in single runs, so
    // the runs are repeated and the median reported too.
    const int given = QCoreApplication::arguments().value(1).toInt();
    const int runs = given > 0 ? given : 3;
    std::vector<double> ratios[2];
    // Even runs download and odd runs upload, so each direction gets the given number of runs.
    for (int run = 0; run < runs * 2; ++run) {
        const bool bUpload = run % 2 == 1;
        const char* what = bUpload ? "upload  " : "download";
        ReportingSim opening(paced, dir.filePath(QStringLiteral("open.json")));
        pointCom1At(opening.device(), dir);
        Rig r(QStringLiteral("38400,N,8,1"));
        r.protocol.setProgram(&doc);
        QElapsedTimer t;
        t.start();
        r.open(bUpload);
        const double openSeconds = double(t.nsecsElapsed()) / 1e9;
        // Releases the opening simulator's device so the same Rig can reach the transfer
        // simulator, which COM1 is pointed at next.
        r.chain.releaseDevice();
        const double openBound = opening.finish();

        ReportingSim transfer(paced, dir.filePath(QStringLiteral("transfer.json")));
        pointCom1At(transfer.device(), dir);
        // Reset after the opening, and byteNs set only now, so the samples cover the transfer
        // alone. 10e9 / 38400 is 260416 ns per 10-bit byte.
        r.port.resetTurnarounds();
        r.port.byteNs = 10'000'000'000LL / 38400;
        t.restart();
        r.run([&r, bUpload] {
            if (bUpload)
                r.protocol.startUpload(1);
            else
                r.protocol.startDownload(1);
        });
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        r.chain.releaseDevice();
        const double bound = transfer.finish();
        // Both bounds must be positive, and no view may have reported a failure.
        ok = ok && r.views.failures == 0 && bound > 0 && openBound > 0;
        if (bUpload) {
            QStringList got;
            // The upload's document is the last one the DocMaker side of Views holds. An empty
            // list fails the comparison.
            if (!r.views.docs.empty()) {
                const ProgramDoc& uploaded = *r.views.docs.back();
                for (int s = 1; s <= uploaded.getStep(); ++s)
                    got << uploaded.getSendStep(s);
            }
            ok = ok && got == expected;
        }
        std::printf("%s 200 steps x 3 axes at 38400 bit/s: transfer %.3f s, wire-time bound "
                    "%.3f s, ratio %.3f (target <= 1.10)\n",
                    what, seconds, bound, seconds / bound);
        std::printf("         with the dialog's opening (wake-up with its fixed 100 ms, line-end "
                    "detection with its fixed 100 ms, channel query): %.3f s, bound %.3f s, "
                    "ratio %.3f\n",
                    openSeconds + seconds, openBound + bound,
                    (openSeconds + seconds) / (openBound + bound));
        ratios[bUpload ? 1 : 0].push_back(seconds / bound);
        const std::vector<qint64>& w = r.port.beyondWire;
        // Averages the beyondWire samples in milliseconds; it is 0 when there are none.
        double mean = 0;
        for (qint64 x : w)
            mean += double(x) / 1e6;
        mean = w.empty() ? 0 : mean / double(w.size());
        std::printf("         per exchange: the program's turn-around median %.3f ms; request "
                    "out to reply in, beyond the wire time of both, median %.3f ms, mean %.3f "
                    "ms, max %.3f ms\n",
                    median(r.port.turnarounds), median(w), mean,
                    w.empty() ? 0.0 : double(*std::max_element(w.begin(), w.end())) / 1e6);
    }
    for (int k = 0; k < 2; ++k) {
        // The median uses index size/2, so with 3 runs it is the second-best ratio.
        std::sort(ratios[k].begin(), ratios[k].end());
        std::printf("%s transfer ratio over %d runs: median %.3f, best %.3f, worst %.3f\n",
                    k == 0 ? "download" : "upload  ", runs, ratios[k][ratios[k].size() / 2],
                    ratios[k].front(), ratios[k].back());
    }

    // A verified download: the download, then its read-back from the same channel, against
    // the bound of both (one simulator session holds both). Target: at most 1.10 times the
    // bound plus 0.5 s.
    std::vector<double> verifiedSlack;
    for (int run = 0; run < runs; ++run) {
        ReportingSim opening(paced, dir.filePath(QStringLiteral("open.json")));
        pointCom1At(opening.device(), dir);
        Rig r(QStringLiteral("38400,N,8,1"));
        r.protocol.setProgram(&doc);
        // With verification on, one startDownload also reads the channel back. The transfer
        // simulator's bound covers both parts.
        r.protocol.setVerifyAfterDownload(true);
        r.open(false);
        r.chain.releaseDevice();
        opening.finish();
        ReportingSim transfer(paced, dir.filePath(QStringLiteral("transfer.json")));
        pointCom1At(transfer.device(), dir);
        r.views.verified = false;
        QElapsedTimer t;
        t.start();
        r.run([&r] { r.protocol.startDownload(1); });
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        r.chain.releaseDevice();
        const double bound = transfer.finish();
        ok = ok && r.views.failures == 0 && r.views.verified && bound > 0;
        // For example, a 10 s bound gives a limit of 11.5 s.
        const double limit = 1.10 * bound + 0.5;
        std::printf("verified download 200 steps x 3 axes at 38400 bit/s: %.3f s, wire-time bound "
                    "of download and read-back %.3f s, limit 1.10 x bound + 0.5 s = %.3f s (%s)\n",
                    seconds, bound, limit, seconds <= limit ? "within" : "OVER");
        // Negative slack means the run was under the limit. The summary prints it negated, so
        // back() gives the run closest to, or furthest over, the limit.
        verifiedSlack.push_back(seconds - limit);
    }
    std::sort(verifiedSlack.begin(), verifiedSlack.end());
    std::printf("verified download over %d runs: median %.3f s under the limit, worst %.3f s\n",
                runs, -verifiedSlack[verifiedSlack.size() / 2], -verifiedSlack.back());

    // Unpaced: the program's turn-around per exchange.
    for (const bool bUpload : {false, true}) {
        // No --baud is passed, so only the program's own turn-around is measured.
        ReportingSim sim(
            {QStringLiteral("--axes"), QStringLiteral("3"), QStringLiteral("--state"), state},
            dir.filePath(QStringLiteral("fast.json")));
        pointCom1At(sim.device(), dir);
        Rig r(QStringLiteral("38400,N,8,1"));
        r.protocol.setProgram(&doc);
        r.open(bUpload);
        // A fresh Rig keeps byteNs at 0, so only turn-arounds are collected, and only those of the
        // transfer.
        r.port.resetTurnarounds();
        r.run([&r, bUpload] {
            if (bUpload)
                r.protocol.startUpload(1);
            else
                r.protocol.startDownload(1);
        });
        sim.finish();
        ok = ok && r.views.failures == 0;
        std::vector<qint64> v = r.port.turnarounds;
        std::printf("%s without pacing: reply's last byte in to next request's first byte out, "
                    "median %.3f ms, max %.3f ms over %zu exchanges (target median <= 1 ms)\n",
                    bUpload ? "upload  " : "download", median(v),
                    v.empty() ? 0.0 : double(*std::max_element(v.begin(), v.end())) / 1e6,
                    v.size());
    }
    // Any failed transfer or failed upload comparison marks every printed figure as invalid.
    if (!ok) {
        std::printf("a transfer failed; the figures above are not valid\n");
        return 1;
    }
    return 0;
}
