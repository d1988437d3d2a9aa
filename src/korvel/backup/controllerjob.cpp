/*
 * Runs a backup, a compare or a restore of a controller over a serial link as a queue of weighted
 * steps. Each step starts one chain (a channel query, a parameter read or write, an upload, a
 * download or a flash store), and the chain's end, reported through the protocol's or the
 * parameter transfer's callbacks, leads back to next(). The job takes the link over from its
 * owner, switching between the Korvel protocol's dialogs and a ParamLink as each chain needs, and
 * gives back the owner's messenger, window gate and intervals when destroyed. Every job first
 * queries the fifteen channels, then reads the parameters, which give the axis count, then uploads
 * each channel with steps. After that a backup writes the folder, a compare records differences,
 * and a restore asks the observer, downloads, writes the parameters, stores them to flash and
 * reads everything again to confirm; jobSummary turns the report into lines.
 */
#include "korvel/backup/controllerjob.h"

#include "baxwin/paramlink.h"
#include "baxwin/paramtransfer.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/messages.h"
#include "shared/inifile.h"
#include "shared/portfailure.h"
#include "shared/version.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

// Estimates of what goes over the line, for a progress bar that moves by the bytes expected:
// a request and its reply.
constexpr qint64 ChannelQueryBytes = 10 + 6;       // "CHINF:nn" and "L200"
constexpr qint64 ParameterRequestBytes = 7 + 4;    // "P:nnR" or a write's head, and "OK"
constexpr qint64 ParameterValueBytes = 11;         // a value of one axis, with its separator
constexpr qint64 UploadRequestBytes = 11;          // "UPLOAD:nn"
constexpr qint64 UploadLineBytesPerAxis = 16;      // "AGO:A+00001000|"
constexpr qint64 ChainFrameBytes = 3 * 10 + 3 * 4; // "LOAD:nn", "PGWRT:", "REMOTE:" and replies
constexpr qint64 FlashBytes = 4 + 4;

// Estimated bytes for uploading a program of the given number of lines: the request, then per line
// four bytes besides the text for each axis. For 10 lines on 3 axes: 11 + 10 * (2 + 2 + 16 * 3) =
// 531.
qint64 uploadBytes(int lines, int axes) {
    return UploadRequestBytes + qint64(lines) * (2 + 2 + UploadLineBytesPerAxis * axes);
}

// A ProgramWindowMaker that makes a bare ProgramDoc with room for m_maxSteps steps, for the upload
// buffer to fill without any window. Each makeNewForm replaces doc, so doc holds the last document
// made, and discardForm leaves it alone so doc keeps it.
class PlainDocMaker : public ProgramWindowMaker {
public:
    explicit PlainDocMaker(int maxSteps) : m_maxSteps(maxSteps) {}
    ProgramDoc* makeNewForm(int iAxisNum) override {
        doc = std::make_shared<ProgramDoc>(m_maxSteps);
        doc->setAxis(iAxisNum);
        return doc.get();
    }
    void discardForm(ProgramDoc*) override {}
    std::shared_ptr<ProgramDoc> doc;

private:
    int m_maxSteps;
};

// True when a and b hold the same steps, a null program counting as zero steps. At the first step
// where one side runs out or sameStep finds a difference, r gets that step number and each side's
// send text, empty for a side without that step. Example: a with 3 steps, b with 2 equal ones: at
// s = 3, s > sb, so firstDifference is 3, backupStep is a's third step and controllerStep stays
// empty. The order of the tests keeps a null side from being dereferenced.
bool samePrograms(const ProgramDoc* a, const ProgramDoc* b, ChannelReport* r) {
    const int sa = a ? a->getStep() : 0;
    const int sb = b ? b->getStep() : 0;
    for (int s = 1; s <= qMax(sa, sb); ++s) {
        if (s > sa || s > sb || !sameStep(*a, s, *b, s)) {
            r->firstDifference = s;
            r->backupStep = s <= sa ? a->getSendStep(s) : QString();
            r->controllerStep = s <= sb ? b->getSendStep(s) : QString();
            return false;
        }
    }
    return true;
}

} // namespace

// Counts channels whose steps are above zero, as the channel information gave them or, after an
// upload, as the program read gave them.
int JobReport::channelsWithProgram() const {
    int n = 0;
    for (const ChannelReport& c : channels)
        n += c.steps > 0 ? 1 : 0;
    return n;
}

int JobReport::totalSteps() const {
    int n = 0;
    for (const ChannelReport& c : channels)
        n += c.steps;
    return n;
}

// A channel never marked compared does not count, whatever its equal flag says.
int JobReport::differingChannels() const {
    int n = 0;
    for (const ChannelReport& c : channels)
        n += c.compared && !c.equal ? 1 : 0;
    return n;
}

// Sees the traffic for the log given, and keeps the text received since the last request:
// an upload that ends on an error reply ends silently, and its message is taken from here.
class ControllerJob::LogTap : public TrafficLog {
public:
    TrafficLog* log = nullptr;
    // Text received since the last sent message: each send clears it and each received piece is
    // appended.
    QString received;

    void putMsg(const QString& sMsg, bool bDir) override {
        if (bDir)
            received += sMsg;
        else
            received.clear();
        if (log)
            log->putMsg(sMsg, bDir);
    }
    void setNewLine() override {
        if (log)
            log->setNewLine();
    }
    // The received text up to its first CR or LF, or all of it when it has neither; replyErrorCode
    // reads an error reply from this.
    QString lastLine() const {
        QString line = received;
        const qsizetype end = line.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
        return end < 0 ? line : line.left(end);
    }
};

// Keeps the link's messenger, window gate and three intervals as the owner set them, for the
// destructor to put back. The protocol reports downloads, uploads and messages to this job and
// uploads into m_buffer; its own query after a download is turned off, and a restore queues
// channel queries of its own.
ControllerJob::ControllerJob(SerialLink& link, const JobOptions& options)
    : m_link(link), m_options(options), m_protocol(&link), m_tap(std::make_unique<LogTap>()),
      m_ownerMessenger(link.messenger()),
      m_ownerGate(link.windowGate()), m_ownerIntervals{link.replyInterval(), link.crLfInterval(),
                                                       link.wakeInterval()} {
    if (options.defs)
        m_defs = *options.defs;
    m_protocol.setDownloadView(this);
    m_protocol.setUploadView(this);
    m_protocol.setMessenger(this);
    m_protocol.setUploadBuffer(&m_buffer);
    m_protocol.setQueryAfterDownload(false);
    // The guard for a refused upload line: showInformation starts it with the reply interval, and
    // if the upload is still the running chain when it fires, the job fails with Mes010 for the
    // channel.
    m_ngGuard.setSingleShot(true);
    m_ngGuard.setTimerType(Qt::PreciseTimer);
    connect(&m_ngGuard, &QTimer::timeout, this, [this] {
        if (m_chain == Chain::Upload)
            failFromMessages(text("Mes010").arg(m_channel));
    });
}

ControllerJob::~ControllerJob() {
    // The transfer is built over the param link, so it is released before the link.
    m_transfer.reset();
    m_paramLink.reset();
    // An open Korvel dialog is closed and the exchange ended before the owner's settings return.
    if (m_dialogOpen)
        m_link.endDialog(m_dialog);
    m_link.endExchange();
    // The link goes back as it was found, but for its dispatchers, which its owner attaches.
    m_link.setMessenger(m_ownerMessenger);
    m_link.setWindowGate(m_ownerGate);
    // No traffic log is left on the link, since the tap handed to beginDialog is owned by this
    // job.
    m_link.setTrafficLog(nullptr);
    m_link.setIntervals(m_ownerIntervals[0], m_ownerIntervals[1], m_ownerIntervals[2]);
}

void ControllerJob::setTrafficLog(TrafficLog* log) {
    m_tap->log = log;
}

// Ends parameter traffic: transfer and link are released, in that order, and the owner's window
// gate comes back. useParamLink and the first useKorvelLink both start from here.
void ControllerJob::dropParamLink() {
    m_transfer.reset();
    m_paramLink.reset();
    m_link.setWindowGate(m_ownerGate);
}

// Texts of the job's own messages, from the language file's Backup section; the summary further
// down reads dlgBackup instead.
QString ControllerJob::text(const char* key) const {
    return langFile().GetINIStr(QStringLiteral("Backup"), QLatin1String(key));
}

// ---- the plan ----

void ControllerJob::begin(JobKind kind) {
    // Every start resets the report and all counters, so one job object can run several jobs in
    // turn. m_running is set here, before any failure can be reported, since fail does nothing
    // while the job is not running.
    m_report = JobReport();
    m_report.kind = kind;
    m_report.port = m_options.port;
    m_steps.clear();
    m_done = 0;
    m_total = 0;
    m_stepWeight = 0;
    m_stepDone = 0;
    m_running = true;
    m_stopping = false;
    m_readReceived = false;
    m_probeReply.clear();
    // Programs uploaded by an earlier job must not reach this one's compare or folder.
    for (auto& p : m_uploaded)
        p.reset();
    // With the wake option the link is taken in its Download dialog and the controller woken
    // before any step is planned.
    if (m_options.wake) {
        useKorvelLink(LinkDialog::Download);
        m_link.wakeController();
    }
    planReads();
}

void ControllerJob::startBackup(const QString& folder) {
    m_target = folder;
    m_backup = nullptr;
    begin(JobKind::Backup);
    QString why;
    // The target is checked only after begin, so a refused folder ends the job through fail, with
    // a Backup report and ExitFile.
    if (!BackupFolder::checkTarget(folder, &why)) {
        fail(why, ExitFile);
        return;
    }
    // The first step runs from the event loop once the start call has returned.
    QTimer::singleShot(0, this, [this] { next(); });
}

void ControllerJob::startCompare(const BackupContent& backup) {
    // Only the pointer is kept, here and in startRestore: the caller's BackupContent must stay
    // alive until the job ends.
    m_backup = &backup;
    begin(JobKind::Compare);
    QTimer::singleShot(0, this, [this] { next(); });
}

void ControllerJob::startRestore(const BackupContent& backup) {
    m_backup = &backup;
    begin(JobKind::Restore);
    QTimer::singleShot(0, this, [this] { next(); });
}

// The axis count used for estimates: the controller's once the parameters are read, else the
// backup's, else UploadBuffer::MaxAxes.
int ControllerJob::expectedAxes() const {
    if (m_report.axisCount > 0)
        return m_report.axisCount;
    if (m_backup)
        return m_backup->manifest.axisCount;
    return UploadBuffer::MaxAxes;
}

// Estimated bytes for a parameter read or write: one request per transferred parameter and one
// more, a further one for a write, each carrying a value for every axis. For a read with
// transferCount() 100 on 4 axes: 101 * (11 + 11 * 4) = 5555.
qint64 ControllerJob::parameterBytes(bool write) const {
    const qint64 perRequest =
        ParameterRequestBytes + ParameterValueBytes * expectedAxes() + (write ? 4 : 0);
    return (m_defs.transferCount() + 1 + (write ? 1 : 0)) * perRequest;
}

// Plans the reads every job begins with: a report entry per channel, a heading line, a query for
// each channel, then a step that turns the step counts found into upload estimates, the parameter
// read, and afterParameters, which queues the uploads.
void ControllerJob::planReads() {
    m_report.channels.clear();
    for (int ch = 1; ch <= BackupFolder::ChannelCount; ++ch) {
        ChannelReport r;
        r.channel = ch;
        m_report.channels << r;
    }
    queue(0, [this] {
        jobStep(text("Mes001"));
        next();
    });
    for (int ch = 1; ch <= BackupFolder::ChannelCount; ++ch)
        queue(ChannelQueryBytes, [this, ch] { queryChannel(ch); });
    // Once the channels are known, so is the whole: the uploads after the parameters are
    // counted now, with the axis count expected, and the bar's length stays.
    queue(0, [this] {
        // The axis count used here is kept so afterParameters queues each upload with exactly the
        // weight already counted, even when the real count turns out different.
        m_uploadEstimateAxes = expectedAxes();
        for (const ChannelReport& c : m_report.channels)
            m_total += c.steps > 0 ? uploadBytes(c.steps, m_uploadEstimateAxes) : 0;
        next();
    });
    // Weighed when planned, before any parameter is read, so expectedAxes falls back to the
    // backup's axis count or to the maximum.
    queue(parameterBytes(false), [this] { readParameters(); });
    queue(0, [this] { afterParameters(); });
}

// With count false the step's weight is already in m_total, as each upload's is.
void ControllerJob::queue(qint64 weight, std::function<void()> run, bool count) {
    m_steps.append(Step{weight, std::move(run)});
    if (count)
        m_total += weight;
}

// Ends the running step and starts the next. The finished step's whole weight goes into m_done,
// whatever advance reached, so the bar lands on each step's end; with the queue empty the job
// finishes. Once the job has failed or stopped this returns at once, so late callbacks start
// nothing.
void ControllerJob::next() {
    if (!m_running)
        return;
    m_done += m_stepWeight;
    m_stepWeight = 0;
    m_stepDone = 0;
    if (m_observer)
        m_observer->jobProgress(m_done, m_total);
    if (m_steps.isEmpty()) {
        finish();
        return;
    }
    // The step leaves the queue before it runs, because run may queue further steps or call next
    // again itself.
    Step step = m_steps.takeFirst();
    m_stepWeight = step.weight;
    step.run();
}

// Moves the bar within the running step, but never past one byte short of its weight, so an
// estimate that falls short cannot push the bar into the next step; a step of weight 0 never
// moves. Example: weight 531, 500 done, a further 52 gives 530, not 552.
void ControllerJob::advance(qint64 bytes) {
    m_stepDone = qMin(m_stepDone + bytes, qMax<qint64>(0, m_stepWeight - 1));
    if (m_observer)
        m_observer->jobProgress(m_done + m_stepDone, m_total);
}

void ControllerJob::jobStep(const QString& line) {
    if (m_observer)
        m_observer->jobStep(line);
}

// Runs once the parameters are read. Without an axis count, or with one other than the backup's,
// nothing is uploaded and the job fails with ExitAxes. Otherwise the protocol learns the axis
// count, each channel with steps gets an upload, and the kind decides what follows.
void ControllerJob::afterParameters() {
    const int axes = m_report.axisCount;
    if (axes < 1) {
        fail(text("Mes014"), ExitAxes);
        return;
    }
    if (m_backup && m_backup->manifest.axisCount != axes) {
        fail(text("Mes013").arg(axes).arg(m_backup->manifest.axisCount), ExitAxes);
        return;
    }
    m_protocol.setUploadAxes(axes);
    for (const ChannelReport& c : m_report.channels) {
        if (c.steps > 0) {
            const int ch = c.channel;
            queue(
                uploadBytes(c.steps, m_uploadEstimateAxes), [this, ch] { uploadChannel(ch); },
                false);
        }
    }
    switch (m_report.kind) {
    case JobKind::Backup:
        queue(0, [this] { writeFolder(); });
        break;
    case JobKind::Compare:
        queue(0, [this] {
            compareAll();
            next();
        });
        break;
    case JobKind::Restore:
        queue(0, [this] {
            compareAll();
            // The compare step does not call next: askRestore runs from the event loop, asks the
            // observer, queues the writes and calls next itself.
            QTimer::singleShot(0, this, [this] { askRestore(); });
        });
        break;
    }
    next();
}

// ---- the chains ----

void ControllerJob::useKorvelLink(LinkDialog dialog) {
    if (m_dialogOpen && m_dialog == dialog)
        return;
    if (m_dialogOpen) {
        m_link.endDialog(m_dialog);
    } else {
        // The link comes back from the parameter transfer, or is taken for the first time.
        dropParamLink();
        m_protocol.attach();
        m_link.setMessenger(this);
        m_link.setIntervals(m_options.replyMs, SerialLink::CrLfIntervalMs, SerialLink::WakeWaitMs);
    }
    m_link.beginDialog(dialog, m_tap.get());
    m_dialog = dialog;
    m_dialogOpen = true;
}

// Takes the link for parameter traffic: any Korvel dialog is ended and a fresh ParamLink and
// ParamTransfer are built over it, both reporting to this job.
void ControllerJob::useParamLink() {
    if (m_dialogOpen) {
        m_link.endDialog(m_dialog);
        m_dialogOpen = false;
    }
    dropParamLink();
    m_paramLink = std::make_unique<ParamLink>(m_link);
    m_paramLink->setIntervals(m_options.replyMs, m_options.flashReplyMs);
    // Only the first critical message is kept, as the failure text paramChainEnded may use.
    m_paramLink->setMessageSink([this](const QString& message, MsgIcon icon) {
        if (icon == MsgIcon::Critical && m_failureText.isEmpty())
            m_failureText = message;
    });
    m_probeSent = 0;
    // All traffic reaches the tap too. The probe reply is the text received while exactly one
    // request has gone out, up to its first CR: pieces gather in m_probeBuffer until the CR
    // arrives, and once m_probeReply is set it is no longer null and the gathering stops.
    m_paramLink->setTrafficObserver([this](bool received, const QString& t) {
        m_tap->putMsg(t, received);
        if (!received) {
            ++m_probeSent;
            return;
        }
        if (m_probeSent == 1 && m_probeReply.isNull()) {
            m_probeBuffer += t;
            const qsizetype end = m_probeBuffer.indexOf(QLatin1Char('\r'));
            if (end >= 0)
                m_probeReply = m_probeBuffer.left(end);
        }
    });
    m_transfer = std::make_unique<ParamTransfer>(*m_paramLink, m_defs);
    m_transfer->setView(this);
    m_transfer->setReceiver(this);
    m_paramOutcomeSeen = false;
}

// Each chain starts with no failure recorded, so messages left by an earlier chain are not taken
// as its cause.
void ControllerJob::startChain(Chain chain) {
    m_chain = chain;
    m_failureCode = 0;
    m_failureText.clear();
}

// The reply arrives through dispChInf, and comWait with ChannelQuery ends the chain.
void ControllerJob::queryChannel(int channel) {
    useKorvelLink(LinkDialog::Download);
    startChain(Chain::ChannelQuery);
    m_channel = channel;
    m_chinf.clear();
    m_protocol.sendChInfDown(channel);
}

void ControllerJob::readParameters() {
    jobStep(text("Mes002"));
    useParamLink();
    startChain(Chain::ParamRead);
    m_probeBuffer.clear();
    // Made null, since the probe observer gathers only while the reply is null; a restore's second
    // read captures it afresh.
    m_probeReply = QString();
    m_transfer->prepare(TransferMode::Read, false);
    m_transfer->cmdDo();
}

void ControllerJob::uploadChannel(int channel) {
    const ChannelReport& c = m_report.channels[channel - 1];
    jobStep(text("Mes003").arg(channelText(channel), channelContent(c.state, c.steps)));
    useKorvelLink(LinkDialog::Upload);
    startChain(Chain::Upload);
    m_channel = channel;
    // Each line read gets the step's weight less the request, spread over the steps the channel
    // information gave, and at least 1. Example: weight 531 for 10 steps gives (531 - 11) / 10 =
    // 52 a line.
    m_lineWeight = qMax<qint64>(1, (m_stepWeight - UploadRequestBytes) / qMax(1, c.steps));
    m_protocol.startUpload(channel);
}

void ControllerJob::downloadChannel(int channel, std::shared_ptr<ProgramDoc> program) {
    const int steps = program->getStep();
    // A program of 0 steps gets the text Mes005 in place of Mes004.
    jobStep(steps > 0 ? text("Mes004").arg(channelText(channel),
                                           channelContent(QStringLiteral("L"), steps))
                      : text("Mes005").arg(channelText(channel)));
    useKorvelLink(LinkDialog::Download);
    startChain(Chain::Download);
    m_channel = channel;
    // Held here so the program stays alive while the protocol works from the raw pointer it is
    // given.
    m_downloading = std::move(program);
    m_downloadDone = false;
    m_verify = VerifyResult();
    // Each line counts twice, once sent and once read back, with one share left over: weight 300
    // for 10 steps gives 300 / 21 = 14 a progress call.
    m_lineWeight = qMax<qint64>(1, m_stepWeight / (2 * qMax(1, steps) + 1));
    m_protocol.setProgram(m_downloading.get());
    m_protocol.setVerifyAfterDownload(true);
    m_protocol.startDownload(channel);
}

void ControllerJob::writeParameters() {
    jobStep(text("Mes006"));
    useParamLink();
    startChain(Chain::ParamWrite);
    // Only a restore queues this step, so m_backup is set here.
    m_transfer->GetGridData(m_backup->parameters);
    m_transfer->prepare(TransferMode::Write, false);
    m_transfer->cmdDo();
}

// Uses the transfer and link left by writeParameters, which paramChainEnded keeps after a write;
// this step must therefore follow the write directly, as planWrites queues it.
void ControllerJob::storeFlash() {
    jobStep(text("Mes007"));
    startChain(Chain::Flash);
    // Reset again, since the write's outcome already set it.
    m_paramOutcomeSeen = false;
    m_transfer->cmdROM();
}

// ---- what the chains report ----

void ControllerJob::dispChInf(const QString& sMsg) {
    // Channel information is kept only while a channel query runs.
    if (m_chain == Chain::ChannelQuery)
        m_chinf = sMsg;
}

// Only a move to Idle ends a chain, and nothing is handled once stopping. A channel query with no
// information fails; otherwise the first letter is the state and, unless it is "N",
// channelLineCount gives the steps. A download succeeds only when the protocol said it was done
// and the read-back verified; a verified difference fails with ExitDiffers, anything else takes
// its failure from the messages.
void ControllerJob::comWait(Activity activity, DownloadWait what) {
    if (activity != Activity::Idle || m_stopping)
        return;
    if (m_chain == Chain::ChannelQuery && what == DownloadWait::ChannelQuery) {
        m_chain = Chain::None;
        if (m_chinf.isEmpty()) {
            failFromMessages(text("Mes010").arg(m_channel));
            return;
        }
        ChannelReport& c = m_report.channels[m_channel - 1];
        c.reply = m_chinf;
        c.state = m_chinf.left(1);
        c.steps = c.state == QLatin1String("N") ? 0 : channelLineCount(m_chinf);
        next();
        return;
    }
    if (m_chain == Chain::Download && what == DownloadWait::Transfer) {
        m_chain = Chain::None;
        ChannelReport& c = m_report.channels[m_channel - 1];
        if (m_downloadDone && m_verify.kind == VerifyResult::Kind::Verified) {
            c.written = true;
            next();
            return;
        }
        if (m_downloadDone && m_verify.kind == VerifyResult::Kind::Differs) {
            c.firstDifference = m_verify.step;
            c.backupStep = m_verify.sent;
            c.controllerStep = m_verify.readBack;
            // Channel 3 shows as "03" in this message.
            fail(text("Mes015")
                     .arg(m_channel, 2, 10, QLatin1Char('0'))
                     .arg(m_verify.step)
                     .arg(m_verify.sent, m_verify.readBack),
                 ExitDiffers);
            return;
        }
        failFromMessages(text("Mes016").arg(m_channel, 2, 10, QLatin1Char('0')));
    }
}

void ControllerJob::setProgressbar(int iNum) {
    // Each download progress call with a positive count moves the bar by one line's share.
    if (m_chain == Chain::Download && iNum > 0)
        advance(m_lineWeight);
}

void ControllerJob::SetEnabled(Activity activity) {
    // unloadDialog closes the chain when it takes a finished upload, so an upload going idle with
    // the chain still open is handled here as a failure.
    if (activity != Activity::Idle || m_stopping || m_chain != Chain::Upload)
        return;
    m_ngGuard.stop();
    // An upload that ends other than by its end line: an error reply's message, or the one the
    // protocol showed (a missing reply, a line that could not be read).
    if (m_failureCode == 0 && m_failureText.isEmpty()) {
        // The last received line may hold an error reply; its code and message are used only when
        // nothing recorded the failure first.
        const int code = replyErrorCode(m_tap->lastLine());
        if (code != 0) {
            m_failureCode = code;
            m_failureText = messageRequest(code).text;
        }
    }
    failFromMessages(text("Mes010").arg(m_channel, 2, 10, QLatin1Char('0')));
}

void ControllerJob::Plus1Progress() {
    if (m_chain == Chain::Upload)
        advance(m_lineWeight);
}

// The finished upload: the buffer builds the program through a PlainDocMaker, and only a program
// with steps is kept, so a channel read empty stays null in m_uploaded.
void ControllerJob::unloadDialog() {
    if (m_chain != Chain::Upload || m_stopping)
        return;
    m_chain = Chain::None;
    PlainDocMaker maker(UploadBuffer::MaxSteps);
    m_buffer.finishUpload(maker);
    ChannelReport& c = m_report.channels[m_channel - 1];
    if (maker.doc && maker.doc->getStep() > 0)
        m_uploaded[size_t(m_channel)] = maker.doc;
    // The program as read is what the channel holds, whatever its information said.
    c.steps = maker.doc ? maker.doc->getStep() : 0;
    next();
}

// DownloadDone only marks the download done for comWait and DownloadStopped is ignored; any other
// code becomes the failure unless one is already recorded, and for NoReply the port's open failure
// is added as the reason.
void ControllerJob::showMessage(int code) {
    if (code == Msg::DownloadDone) {
        m_downloadDone = true;
        return;
    }
    if (code == Msg::DownloadStopped)
        return;
    if (m_failureCode == 0) {
        m_failureCode = code;
        m_failureText = messageRequest(code).text;
        if (code == Msg::NoReply)
            m_failureText = PortFailure::withReason(m_failureText, m_link.port()->openFailure());
    }
}

void ControllerJob::showInformation(const QString& key) {
    // The upload's refused line: "NG:" has gone out; its answer ends the upload, or the guard.
    if (key == QLatin1String("Mes001") && m_chain == Chain::Upload) {
        // The MsgBox text serves only when nothing more specific was recorded; the code is set to
        // ExitUploadEnded either way.
        if (m_failureText.isEmpty())
            m_failureText = langFile().GetINIStr(QStringLiteral("MsgBox"), key);
        m_failureCode = ExitUploadEnded;
        // If neither the upload's end nor an error reply arrives within one reply interval, the
        // guard fails the upload.
        m_ngGuard.start(m_options.replyMs);
    }
}

void ControllerJob::showVerification(const VerifyResult& result) {
    // Kept for comWait, which reads it when the download goes idle.
    m_verify = result;
}

void ControllerJob::showLinkMessage(int code) {
    showMessage(code);
}

// A parameter chain's progress is spread evenly over progressMax + 1 shares of the step's weight,
// and the bar only moves forward. Example: weight 5555 and progressMax 100 give 55 a share, so
// progress 10 means 550.
void ControllerJob::transferChanged(const TransferState& state) {
    if (m_chain != Chain::ParamRead && m_chain != Chain::ParamWrite && m_chain != Chain::Flash)
        return;
    if (state.outcome == TransferState::Outcome::None) {
        const qint64 per = m_stepWeight / qMax(1, state.progressMax + 1);
        const qint64 done = per * state.progress;
        if (done > m_stepDone)
            advance(done - m_stepDone);
        return;
    }
    // The transfer is still inside its own call: it finishes first, and may tell a later
    // outcome (a completed write passes through "stopped" on its way to "done").
    if (!m_paramOutcomeSeen) {
        m_paramOutcomeSeen = true;
        QTimer::singleShot(0, this, [this] { paramChainEnded(); });
    }
}

bool ControllerJob::GetCtrlData(const ParValueTable& sULData) {
    // m_readReceived lets paramChainEnded accept a finished read only when values actually came.
    m_readValues = sULData;
    m_readReceived = true;
    return true;
}

// Reads the transfer's final outcome once its own call has returned. A read that brought values
// sets the axis count, the controller type, which equals it, and the parameter count, then drops
// the link; a write keeps the link for the flash step after it; a flash store drops it. A stopped
// or failed job ignores the call.
void ControllerJob::paramChainEnded() {
    if (!m_transfer || m_stopping || !m_running)
        return;
    const TransferState::Outcome outcome = m_transfer->state().outcome;
    const Chain chain = m_chain;
    m_chain = Chain::None;
    if (chain == Chain::ParamRead && outcome == TransferState::Outcome::ReadDone &&
        m_readReceived) {
        m_report.axisCount = m_paramLink->axisCount();
        m_report.controllerType = m_report.axisCount;
        m_report.parameterCount = m_defs.axisParCount + m_defs.commonParCount;
        m_readReceived = false;
        dropParamLink();
        next();
        return;
    }
    if (chain == Chain::ParamWrite && outcome == TransferState::Outcome::WriteDone) {
        m_report.parametersWritten = true;
        next();
        return;
    }
    if (chain == Chain::Flash && outcome == TransferState::Outcome::FlashDone) {
        m_report.flashStored = true;
        dropParamLink();
        next();
        return;
    }
    // The parameter link says what failed in words only: the code comes from what the line
    // brought, an error reply or nothing at all.
    if (m_failureCode == 0) {
        // An error reply gives its code and no received text at all gives NoReply; text without an
        // error code leaves the code 0, and failFromMessages then uses ExitUploadEnded.
        const int code = replyErrorCode(m_tap->lastLine());
        m_failureCode = code != 0 ? code : m_tap->received.isEmpty() ? Msg::NoReply : 0;
    }
    // Mes017 for a read, Mes018 for a write or a flash store.
    failFromMessages(text(chain == Chain::ParamRead ? "Mes017" : "Mes018"));
}

// ---- compare, restore, write ----

void ControllerJob::compareAll() {
    for (ChannelReport& c : m_report.channels) {
        const BackupChannel& b = m_backup->manifest.channels[size_t(c.channel - 1)];
        const ProgramDoc* mine = m_backup->program(c.channel);
        const ProgramDoc* theirs = m_uploaded[size_t(c.channel)].get();
        c.backupState = b.state;
        c.backupSteps = b.steps;
        c.compared = true;
        c.firstDifference = 0;
        c.backupStep.clear();
        c.controllerStep.clear();
        c.equal = samePrograms(mine, theirs, &c);
        if (c.equal)
            c.action = ChannelReport::Action::None;
        else
            c.action = mine ? ChannelReport::Action::Replace : ChannelReport::Action::LeaveEmpty;
    }
    m_report.parameterDifferences = parameterDifferences();
}

QList<ParameterDifference> ControllerJob::parameterDifferences() const {
    // As baxwin-cli diff compares: values the controller did not report are no difference.
    ValueMarkState marks(m_defs);
    marks.setControllerValues(m_readValues, ParamTransfer::unreadText());
    QList<ParameterDifference> out;
    for (const ParCell& cell : marks.differentCells(m_backup->parameters)) {
        // A parameter of kind 1 is reported with axis 0, which the summary prints without an axis.
        out << ParameterDifference{cell.parNo, m_defs[cell.parNo].kind == 1 ? 0 : cell.axis,
                                   m_backup->parameters.at(cell.parNo, cell.axis),
                                   m_readValues.at(cell.parNo, cell.axis)};
    }
    return out;
}

// Without an observer the restore proceeds with the clearEmpty option and no question. The
// observer's calls may end the job, so m_running is checked after each of them.
void ControllerJob::askRestore() {
    if (!m_running)
        return;
    RestoreAnswer answer{true, m_options.clearEmpty};
    // While the question is open the bar shows the reads done against the whole restore.
    const qint64 expected = planWrites(m_options.clearEmpty, true);
    m_total += expected;
    if (m_observer)
        m_observer->jobProgress(m_done, m_total);
    if (!m_running)
        return;
    if (m_observer) {
        m_confirming = true;
        answer = m_observer->confirmRestore(m_report);
        m_confirming = false;
    }
    if (!m_running)
        return;
    if (!answer.proceed) {
        m_report.status = JobReport::Status::Stopped;
        m_report.message = text("Mes019");
        m_report.exitCode = ExitStopped;
        m_running = false;
        if (m_observer)
            m_observer->jobFinished(m_report);
        return;
    }
    // The dry run's sum comes off again because queue adds each real step's weight. The answer can
    // add clearing but cannot take back the option's clearEmpty.
    m_total -= expected;
    planWrites(answer.clearEmpty || m_options.clearEmpty, false);
    next();
}

// Queues, or with dryRun only weighs, a restore's writes and the reads that confirm them,
// returning their summed weight. clearEmpty turns LeaveEmpty into Clear, stored in the report only
// on a real run. After the channels come the parameter write, the flash store, a heading, fresh
// channel queries, a parameter read and confirmRestore; no upload is queued again.
qint64 ControllerJob::planWrites(bool clearEmpty, bool dryRun) {
    const int axes = m_report.axisCount;
    qint64 total = 0;
    auto add = [&](qint64 weight, std::function<void()> run) {
        total += weight;
        if (!dryRun)
            queue(weight, std::move(run));
    };
    for (ChannelReport& c : m_report.channels) {
        ChannelReport::Action action = c.action;
        if (action == ChannelReport::Action::LeaveEmpty && clearEmpty)
            action = ChannelReport::Action::Clear;
        if (!dryRun)
            c.action = action;
        std::shared_ptr<ProgramDoc> program;
        if (action == ChannelReport::Action::Replace) {
            program = m_backup->programs[size_t(c.channel)];
        } else if (action == ChannelReport::Action::Clear) {
            // Clearing downloads an empty program sized for the controller's axis count.
            program = std::make_shared<ProgramDoc>(RunConfig::maxStepsForType(axes));
            program->setAxis(axes);
        } else {
            continue;
        }
        // The frames, a read-back as large as an upload, and each step's send text with 6 bytes
        // more. A cleared channel on any axis count weighs 42 + 11 = 53.
        qint64 bytes = ChainFrameBytes + uploadBytes(program->getStep(), axes);
        for (int s = 1; s <= program->getStep(); ++s)
            bytes += program->getSendStep(s).size() + 2 + 4;
        const int ch = c.channel;
        add(bytes, [this, ch, program] { downloadChannel(ch, program); });
    }
    add(parameterBytes(true), [this] { writeParameters(); });
    add(FlashBytes, [this] { storeFlash(); });
    add(0, [this] {
        jobStep(text("Mes008"));
        next();
    });
    for (int ch = 1; ch <= BackupFolder::ChannelCount; ++ch)
        add(ChannelQueryBytes, [this, ch] { queryChannel(ch); });
    add(parameterBytes(false), [this] { readParameters(); });
    add(0, [this] { confirmRestore(); });
    return total;
}

void ControllerJob::confirmRestore() {
    // The programs were each read back by their download; the channels' information and the
    // parameters read again confirm the rest.
    bool equal = true;
    // A channel left empty is not checked. Every other must now report the step count its action
    // expects, 0 for Clear and the backup's for Replace or None; a count that differs spoils the
    // confirmation, while a matching Replace or Clear counts as equal only when written. The
    // parameters read again must show no difference.
    for (ChannelReport& c : m_report.channels) {
        if (c.action == ChannelReport::Action::LeaveEmpty)
            continue;
        const int expected = c.action == ChannelReport::Action::Clear ? 0 : c.backupSteps;
        if (c.steps != expected)
            equal = false;
        else if (c.action == ChannelReport::Action::Replace ||
                 c.action == ChannelReport::Action::Clear)
            c.equal = c.written;
    }
    m_report.parameterDifferences = parameterDifferences();
    m_restoreConfirmed = equal && m_report.parameterDifferences.isEmpty();
    next();
}

// Builds the manifest from the report and options and hands the uploaded programs and read
// parameters to BackupFolder::write. A channel with no state is recorded as "N", and saved marks
// each channel whose program goes into the folder.
void ControllerJob::writeFolder() {
    jobStep(text("Mes009").arg(QDir::toNativeSeparators(QFileInfo(m_target).absoluteFilePath())));
    BackupData data;
    BackupManifest& m = data.manifest;
    m.created = QDateTime::currentDateTime();
    m.created.setTimeZone(QTimeZone::systemTimeZone());
    m.software = QStringLiteral("Korvel ") + QStringLiteral(KORVEL_VERSION);
    m.controllerType = m_report.controllerType;
    m.axisCount = m_report.axisCount;
    m.probeReply = m_probeReply;
    m.port = m_options.port;
    m.device = m_options.device;
    m.settings = m_options.settings;
    m.parameterCount = m_report.parameterCount;
    m.definitions = m_options.definitions;
    for (ChannelReport& c : m_report.channels) {
        BackupChannel& b = m.channels[size_t(c.channel - 1)];
        b.channel = c.channel;
        b.state = c.state.isEmpty() ? QStringLiteral("N") : c.state;
        data.programs[size_t(c.channel)] = m_uploaded[size_t(c.channel)];
        c.saved = m_uploaded[size_t(c.channel)] != nullptr;
    }
    data.parameters = m_readValues;
    QString why;
    if (!BackupFolder::write(m_target, data, &why)) {
        fail(text("Mes012").arg(why), ExitFile);
        return;
    }
    m_report.folder = QFileInfo(m_target).absoluteFilePath();
    next();
}

// ---- the end ----

void ControllerJob::failFromMessages(const QString& fallback) {
    m_chain = Chain::None;
    if (!m_failureText.isEmpty())
        fail(m_failureText, m_failureCode != 0 ? m_failureCode : ExitUploadEnded);
    else
        fail(fallback, ExitUploadEnded);
}

// Only the first failure counts: later calls find the job not running and return. The queue is
// emptied and the exchange ended before the observer hears.
void ControllerJob::fail(const QString& message, int exitCode) {
    if (!m_running)
        return;
    m_running = false;
    m_chain = Chain::None;
    m_ngGuard.stop();
    m_steps.clear();
    m_link.endExchange();
    m_report.status = JobReport::Status::Failed;
    m_report.message = message;
    m_report.exitCode = exitCode;
    if (m_observer)
        m_observer->jobFinished(m_report);
}

void ControllerJob::stop() {
    // Taken up from the event loop: a Stop that comes from inside a chain's own callback (an
    // observer's) must not end that chain under the protocol's feet.
    if (!m_running || m_stopPosted)
        return;
    // m_stopPosted keeps repeated Stops to one posted call.
    m_stopPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_stopPosted = false;
        stopNow();
    });
}

// Nothing happens while the restore question is open. m_stopping makes the callbacks that follow
// the chain's stop return without acting, and the report carries ExitStopped.
void ControllerJob::stopNow() {
    if (!m_running || m_confirming)
        return;
    m_stopping = true;
    switch (m_chain) {
    case Chain::Upload:
        m_protocol.stopUpload(); // "NG:" ends the controller's upload
        break;
    case Chain::Download:
        m_protocol.stopDownload();
        break;
    case Chain::ParamRead:
    case Chain::ParamWrite:
    case Chain::Flash:
        if (m_transfer)
            m_transfer->cmdStop();
        break;
    default:
        m_link.endExchange();
        break;
    }
    m_running = false;
    m_chain = Chain::None;
    m_ngGuard.stop();
    m_steps.clear();
    m_report.status = JobReport::Status::Stopped;
    m_report.message.clear(); // the operator stopped it: nothing to explain
    m_report.exitCode = ExitStopped;
    if (m_observer)
        m_observer->jobFinished(m_report);
}

// Reached when the queue runs empty. A backup always ends Done; a compare differs when any channel
// or parameter differs; a restore differs unless confirmRestore confirmed it.
void ControllerJob::finish() {
    m_running = false;
    m_chain = Chain::None;
    if (m_dialogOpen) {
        m_link.endDialog(m_dialog);
        m_dialogOpen = false;
    }
    bool differs = false;
    if (m_report.kind == JobKind::Compare)
        differs = m_report.differingChannels() > 0 || !m_report.parameterDifferences.isEmpty();
    else if (m_report.kind == JobKind::Restore)
        differs = !m_restoreConfirmed;
    m_report.status = differs ? JobReport::Status::Differs : JobReport::Status::Done;
    m_report.exitCode = differs ? ExitDiffers : 0;
    if (m_observer)
        m_observer->jobFinished(m_report);
}

namespace {

// Summary texts come from the language file's dlgBackup section.
QString say(const char* key) {
    return langFile().GetINIStr(QStringLiteral("dlgBackup"), QLatin1String(key));
}

QString stepText(const QString& step) {
    // An empty step text, meaning that side has no such step, shows as Mes008.
    return step.isEmpty() ? say("Mes008") : say("Mes009").arg(step);
}

// A differing channel, and where it differs first.
void addChannelDifference(QStringList& lines, const ChannelReport& c) {
    lines << say("Mes021").arg(channelText(c.channel), channelContent(c.backupState, c.backupSteps),
                               channelContent(c.state, c.steps));
    // The indented line appears only when a first difference was recorded, by samePrograms or by a
    // download's verification.
    if (c.firstDifference > 0)
        lines << QStringLiteral("    ") + say("Mes022").arg(QString::number(c.firstDifference),
                                                            stepText(c.backupStep),
                                                            stepText(c.controllerStep));
}

void addParameterDifferences(QStringList& lines, const JobReport& r) {
    for (const ParameterDifference& d : r.parameterDifferences) {
        // A common parameter has no axis of its own.
        if (d.axis > 0)
            lines << say("Mes024").arg(QString::number(d.parNo), QString::number(d.axis), d.backup,
                                       d.controller);
        else
            lines << say("Mes025").arg(QString::number(d.parNo), d.backup, d.controller);
    }
}

QString differenceVerdict(const char* key, const JobReport& r) {
    return say(key).arg(QString::number(r.differingChannels()),
                        QString::number(r.parameterDifferences.size()));
}

// Whether a restore got as far as changing the controller: a parameter write, a flash store or any
// channel written.
bool changedAnything(const JobReport& r) {
    if (r.parametersWritten || r.flashStored)
        return true;
    for (const ChannelReport& c : r.channels) {
        if (c.written)
            return true;
    }
    return false;
}

} // namespace

QString channelContent(const QString& state, int steps) {
    // An empty or "N" state reads as Mes006 whatever steps says; one step uses Mes005, any other
    // count Mes007 with the number.
    if (state.isEmpty() || state == QLatin1String("N"))
        return say("Mes006");
    return say(steps == 1 ? "Mes005" : "Mes007").arg(QString::number(steps));
}

// Lines for the log and the summary box. A running job gives none; a failed or stopped one gives
// its message, with Mes043 added for a backup and Mes044 for a restore that changed something; a
// finished one lists its results by kind.
QStringList jobSummary(const JobReport& r) {
    QStringList lines;
    switch (r.status) {
    case JobReport::Status::Running:
        return lines;
    case JobReport::Status::Failed:
        // The box shows the message's paragraphs; the log keeps it on one line.
        lines << say("Mes040").arg(r.message.simplified());
        if (r.kind == JobKind::Backup)
            lines << say("Mes043");
        else if (r.kind == JobKind::Restore && changedAnything(r))
            lines << say("Mes044");
        return lines;
    case JobReport::Status::Stopped:
        // A stop by the operator has no message and gets Mes042.
        lines << (r.message.isEmpty() ? say("Mes042") : say("Mes041").arg(r.message.simplified()));
        if (r.kind == JobKind::Backup)
            lines << say("Mes043");
        else if (r.kind == JobKind::Restore && changedAnything(r))
            lines << say("Mes044");
        return lines;
    case JobReport::Status::Done:
    case JobReport::Status::Differs:
        break;
    }

    switch (r.kind) {
    case JobKind::Backup:
        for (const ChannelReport& c : r.channels) {
            // Only channels whose program went into the folder get a line.
            if (c.saved)
                lines << say("Mes011").arg(channelText(c.channel),
                                           channelContent(c.state, c.steps));
        }
        lines << say("Mes010").arg(QString::number(r.channelsWithProgram()),
                                   QString::number(r.totalSteps()));
        lines << say("Mes012").arg(QString::number(r.parameterCount));
        lines << say("Mes013").arg(QDir::toNativeSeparators(r.folder));
        lines << say("Mes014");
        break;
    case JobKind::Compare:
        for (const ChannelReport& c : r.channels) {
            if (c.equal)
                lines << say("Mes020").arg(channelText(c.channel),
                                           channelContent(c.state, c.steps));
            else
                addChannelDifference(lines, c);
        }
        if (r.parameterDifferences.isEmpty())
            lines << say("Mes023").arg(QString::number(r.parameterCount));
        else
            addParameterDifferences(lines, r);
        // Done gives Mes026; Differs gives the verdict with the counts of differing channels and
        // parameters.
        lines << (r.status == JobReport::Status::Done ? say("Mes026")
                                                      : differenceVerdict("Mes027", r));
        break;
    case JobKind::Restore:
        for (const ChannelReport& c : r.channels) {
            const QString ch = channelText(c.channel);
            switch (c.action) {
            case ChannelReport::Action::Replace:
                lines << (c.written
                              ? say("Mes030").arg(ch, channelContent(c.backupState, c.backupSteps))
                              : say("Mes031").arg(ch));
                break;
            case ChannelReport::Action::Clear:
                lines << (c.written ? say("Mes032").arg(ch) : say("Mes031").arg(ch));
                break;
            case ChannelReport::Action::LeaveEmpty:
                lines << say("Mes033").arg(ch, channelContent(c.state, c.steps));
                break;
            case ChannelReport::Action::None:
                // Only what holds something is worth a line.
                if (channelContent(c.backupState, c.backupSteps) != say("Mes006"))
                    lines << say("Mes034").arg(ch, channelContent(c.backupState, c.backupSteps));
                break;
            }
        }
        if (r.parametersWritten)
            lines << say("Mes035").arg(QString::number(r.parameterCount));
        if (r.flashStored)
            lines << say("Mes036");
        // A restore that was not confirmed lists the differences still found.
        if (r.status == JobReport::Status::Done) {
            lines << say("Mes037");
        } else {
            for (const ChannelReport& c : r.channels) {
                if (c.compared && !c.equal)
                    addChannelDifference(lines, c);
            }
            addParameterDifferences(lines, r);
            lines << differenceVerdict("Mes038", r);
        }
        break;
    }
    return lines;
}
