/*
 * Drives the controller's text protocol over the serial link. Each request goes out with CR LF,
 * and when an answer is expected it is recorded in m_pending and the reply timer starts; the link
 * hands each reply line to dispatchReply or dispatchUploadReply, which choose the handler by that
 * pending request. Each handler ends the exchange, checks the line for an error and then either
 * sends the next request or returns its view to idle. A download is the chain LOAD, each step,
 * PGWRT, REMOTE, then optionally an UPLOAD read-back that is compared step by step. Start and stop
 * reuse LOAD and then send "Z:" or "U07:". An upload answers each program line with a bare line
 * end until an empty line arrives.
 */
#include "korvel/controller/protocol.h"

#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/uploadbuffer.h"
#include "korvel/shell/messages.h"
#include "shared/digitparameter.h"
#include "shared/inifile.h"
#include "shared/numbers.h"

#include <cmath>

QString channelText(int iChannel) {
    // Two digits, zero-padded: 3 gives "03" and 12 gives "12"; wider numbers are not cut.
    return QStringLiteral("%1").arg(iChannel, 2, 10, QLatin1Char('0'));
}

QString channelStatusText(const QString& sMsg) {
    // The first letter of a CHINF reply picks the state word, and the rest is shown in plain
    // number form followed by the Mes001 text. 'N' gives Mes002 alone. Any other letter gives an
    // empty text.
    if (sMsg.isEmpty())
        return QString();
    const QString section = QStringLiteral("dlgDown");
    const QChar first = sMsg.front();
    QString state;
    if (first == QLatin1Char('L'))
        state = QStringLiteral("LOAD  ");
    else if (first == QLatin1Char('E'))
        state = QStringLiteral("EDIT  ");
    else if (first == QLatin1Char('T'))
        state = QStringLiteral("TEACH  ");
    else if (first == QLatin1Char('N'))
        return langFile().GetINIStr(section, QStringLiteral("Mes002"));
    else
        return QString();
    return state + Numbers::plainForm(QStringView(sMsg).mid(1)) +
           langFile().GetINIStr(section, QStringLiteral("Mes001"));
}

int channelLineCount(const QString& sMsg) {
    // The number after the first character. A value that is not above zero (NaN included) gives 0,
    // fractions are floored and values are capped at 32767: "L12.7" gives 12 and "L40000" gives
    // 32767.
    if (sMsg.isEmpty())
        return 0;
    const double v = Numbers::numericValue(QStringView(sMsg).mid(1));
    if (!(v > 0))
        return 0;
    return v > 32767 ? 32767 : static_cast<int>(std::floor(v));
}

void StandardMessenger::showMessage(int code) {
    ::showMessage(code);
}

void StandardMessenger::showInformation(const QString& key) {
    ::showInformation(key);
}

void StandardMessenger::showVerification(const VerifyResult& result) {
    MessageRequest r;
    r.title = programTitle();
    r.text = verificationText(result);
    // Only Verified gets the information icon; a difference or a fault is shown as critical.
    r.icon = result.kind == VerifyResult::Kind::Verified ? MsgIcon::Information : MsgIcon::Critical;
    presentMessage(r);
}

QString verificationText(const VerifyResult& result) {
    const QString section = QStringLiteral("MsgBox");
    switch (result.kind) {
    case VerifyResult::Kind::Verified:
        return langFile().GetINIStr(section, QStringLiteral("Mes055"));
    case VerifyResult::Kind::Differs:
        // The step as the grid shows it: its number less one, three digits.
        return langFile()
            .GetINIStr(section, QStringLiteral("Mes056"))
            .replace(QStringLiteral("\\n"), QStringLiteral("\n"))
            .arg(QStringLiteral("%1").arg(result.step - 1, 3, 10, QLatin1Char('0')),
                 result.sent.isEmpty() ? QStringLiteral("-") : result.sent,
                 result.readBack.isEmpty() ? QStringLiteral("-") : result.readBack);
    case VerifyResult::Kind::None:
    case VerifyResult::Kind::Fault:
        break;
    }
    return langFile().GetINIStr(section, QStringLiteral("Mes057"));
}

bool sameStep(const ProgramDoc& a, int stepA, const ProgramDoc& b, int stepB) {
    // Steps from programs with different axis counts never match.
    if (a.getAxis() != b.getAxis())
        return false;
    for (int axis = 1; axis <= a.getAxis(); ++axis) {
        const ValueArray va = a.getProgCell(axis, stepA);
        const ValueArray vb = b.getProgCell(axis, stepB);
        // The command code is compared as text. Its value count, which is 0 for codes outside
        // Cmd::First..Last, limits how many following values are compared.
        if (va.value(0) != vb.value(0))
            return false;
        const int cmd = va.value(0).toInt();
        const int n = cmd >= Cmd::First && cmd <= Cmd::Last ? cmdValueCount(cmd) : 0;
        const bool digits =
            cmd == Cmd::Parameter && DigitParameter::is(va.value(1).trimmed().toInt());
        for (int i = 1; i <= n; ++i) {
            // Values are compared numerically, except the second value of a digit parameter, which
            // is compared as trimmed text.
            if (digits && i == 2 ? va.value(i).trimmed() != vb.value(i).trimmed()
                                 : !Numbers::sameValue(va.value(i), vb.value(i)))
                return false;
        }
    }
    return true;
}

KorvelProtocol::KorvelProtocol(SerialLink* link) : m_link(link), m_uploadDispatcher(this) {}

KorvelProtocol::~KorvelProtocol() {
    // The link outlives the protocol in the programs: it must not call back into it.
    if (m_attached) {
        m_link->setDispatcher(nullptr);
        m_link->setUploadDispatcher(nullptr);
        m_link->setPendingRequests(nullptr);
    }
}

void KorvelProtocol::attach() {
    // Until attach runs, the link delivers neither replies nor pending-request queries to this
    // protocol.
    m_attached = true;
    m_link->setDispatcher(this);
    m_link->setUploadDispatcher(&m_uploadDispatcher);
    m_link->setPendingRequests(this);
}

void KorvelProtocol::message(int code) {
    if (m_messenger)
        m_messenger->showMessage(code);
    else
        ::showMessage(code);
}

void KorvelProtocol::information(const QString& key) {
    if (m_messenger)
        m_messenger->showInformation(key);
    else
        ::showInformation(key);
}

int KorvelProtocol::stepCount() const {
    return m_program ? m_program->getStep() : 0;
}

void KorvelProtocol::send(const QString& text, bool bTimer) {
    // Only requests that await an answer start the reply timer; "Z:", "U07:" and "NG:" do not.
    m_link->sendText(text + LineEnds::CRLF);
    if (bTimer)
        m_link->setReplyTimer(true);
}

void KorvelProtocol::downIdle(DownloadWait what) {
    if (m_down)
        m_down->comWait(Activity::Idle, what);
}

void KorvelProtocol::exeIdle() {
    if (m_exe)
        m_exe->comWait(Activity::Idle);
}

// ---- senders ----

void KorvelProtocol::await(KorvelRequest request, const QString& text) {
    // Both dispatchers switch on m_pending, so it is set before the text goes out.
    m_pending = request;
    send(text, true);
}

bool KorvelProtocol::belongsToUpload(KorvelRequest request) {
    // These requests are answered through the upload dispatcher, and clearPending keeps them while
    // the link's upload side is closed.
    return request == KorvelRequest::ChInfUp || request == KorvelRequest::Upload ||
           request == KorvelRequest::Ng;
}

void KorvelProtocol::sendCheck() {
    await(KorvelRequest::Check, QStringLiteral("?:"));
}

void KorvelProtocol::sendCheckChInf() {
    // The second step of the connection check always queries channel 1.
    await(KorvelRequest::CheckChInf, QStringLiteral("CHINF:") + channelText(1));
}

void KorvelProtocol::sendChInfDown(int iChannel) {
    m_chInfDownChannel = iChannel;
    // The previous state is blanked and the view turned busy before the query goes out; a reply or
    // a time-out turns it idle again.
    if (m_down) {
        m_down->dispChInf(QString());
        m_down->comWait(Activity::Busy, DownloadWait::ChannelQuery);
    }
    await(KorvelRequest::ChInfDown, QStringLiteral("CHINF:") + channelText(iChannel));
}

void KorvelProtocol::sendChInfExe(int iChannel) {
    if (m_exe) {
        m_exe->dispChInf(QString());
        m_exe->comWait(Activity::Busy);
    }
    await(KorvelRequest::ChInfExe, QStringLiteral("CHINF:") + channelText(iChannel));
}

void KorvelProtocol::sendChInfUp(int iChannel) {
    if (m_up)
        m_up->DispStatus(QString());
    await(KorvelRequest::ChInfUp, QStringLiteral("CHINF:") + channelText(iChannel));
}

void KorvelProtocol::sendLoad(int iChannel) {
    // LOAD serves both execute and download. The modes decide which view turns busy, and
    // startDownload clears both modes before it gets here.
    if (m_startMode || m_stopMode) {
        if (m_exe)
            m_exe->comWait(Activity::Busy);
    } else if (m_down) {
        m_down->comWait(Activity::Busy, DownloadWait::Transfer);
    }
    await(KorvelRequest::Load, QStringLiteral("LOAD:") + channelText(iChannel));
}

void KorvelProtocol::sendStep(int iStep) {
    // onStepReply reads this number back to report progress and to choose the next step. With no
    // program the step is sent as an empty line.
    m_sendStepNo = static_cast<qint16>(iStep);
    if (m_down)
        m_down->comWait(Activity::Busy, DownloadWait::Transfer);
    await(KorvelRequest::Step, m_program ? m_program->getSendStep(iStep) : QString());
}

void KorvelProtocol::sendStart(int iChannel) {
    send(QStringLiteral("Z:") + channelText(iChannel), false);
}

void KorvelProtocol::sendStop() {
    send(QStringLiteral("U07:"), false);
}

void KorvelProtocol::sendPgWrt() {
    if (m_down)
        m_down->comWait(Activity::Busy, DownloadWait::Transfer);
    await(KorvelRequest::PgWrt, QStringLiteral("PGWRT:"));
}

void KorvelProtocol::sendRemote() {
    if (m_down)
        m_down->comWait(Activity::Busy, DownloadWait::Transfer);
    await(KorvelRequest::Remote, QStringLiteral("REMOTE:"));
}

void KorvelProtocol::sendUpload(int iChannel) {
    await(KorvelRequest::Upload, QStringLiteral("UPLOAD:") + channelText(iChannel));
}

void KorvelProtocol::sendNextLine() {
    // send still appends CR LF, so a bare line end asks the controller for the next program line.
    await(KorvelRequest::Upload, QString());
}

void KorvelProtocol::sendNg() {
    // The answer to "NG:" has no time-out of its own.
    m_pending = KorvelRequest::Ng;
    send(QStringLiteral("NG:"), false);
}

// ---- operations ----

void KorvelProtocol::startConnectionCheck() {
    sendCheck();
}

void KorvelProtocol::startDownload(int iChannel) {
    m_downChannel = iChannel;
    // The previous verification result is cleared, and both modes are cleared so that onLoadReply
    // takes the download branch.
    m_verifyResult = VerifyResult();
    SetStartMode(false);
    SetStopMode(false);
    sendLoad(iChannel);
}

void KorvelProtocol::stopDownload() {
    // m_pending is left as it is; the view returns to idle in its transfer state.
    m_link->endExchange();
    message(Msg::DownloadStopped);
    downIdle(DownloadWait::Transfer);
}

void KorvelProtocol::startExecute() {
    // Start and stop differ only in the two mode flags, which onLoadReply reads to choose "Z:" or
    // "U07:".
    SetStartMode(true);
    SetStopMode(false);
    sendLoad(LoadRunControl);
}

void KorvelProtocol::stopExecute() {
    SetStartMode(false);
    SetStopMode(true);
    sendLoad(LoadRunControl);
}

void KorvelProtocol::startUpload(int iChannel) {
    m_uploadEnd = UploadEnd::None;
    // The buffer is prepared before the request, so the first program line has somewhere to go.
    if (m_buffer)
        m_buffer->beginUpload(iChannel, m_uploadAxes);
    sendUpload(iChannel);
}

void KorvelProtocol::stopUpload() {
    m_link->endExchange();
    // The outcome is recorded as Stopped before "NG:" goes out; onNgReply then returns the dialog
    // to idle.
    m_uploadEnd = UploadEnd::Stopped;
    sendNg();
}

// ---- dispatchers ----

void KorvelProtocol::dispatchReply(const QString& line) {
    switch (m_pending) {
    case KorvelRequest::Check:
        onCheckReply(line);
        return;
    case KorvelRequest::CheckChInf:
        onCheckChInfReply(line);
        return;
    case KorvelRequest::ChInfDown:
        onChInfDownReply(line);
        return;
    case KorvelRequest::ChInfExe:
        onChInfExeReply(line);
        return;
    case KorvelRequest::Step:
        onStepReply(line);
        return;
    case KorvelRequest::Load:
        onLoadReply(line);
        return;
    case KorvelRequest::PgWrt:
        onPgWrtReply(line);
        return;
    case KorvelRequest::Remote:
        onRemoteReply(line);
        return;
    case KorvelRequest::Verify:
        dispatchVerifyReply(line);
        return;
    case KorvelRequest::None:
    case KorvelRequest::ChInfUp:
    case KorvelRequest::Upload:
    case KorvelRequest::Ng:
        break;
    }
    // A reply nothing waits for is still looked at for an error.
    m_link->checkReplyError(line);
}

void KorvelProtocol::onCheckReply(const QString& line) {
    m_link->endExchange();
    // A clean reply moves the check on to the channel-1 query; an error closes the wait dialog at
    // once.
    if (m_link->checkReplyError(line) == ReplyCheck::NoError) {
        sendCheckChInf();
        return;
    }
    if (m_wait)
        m_wait->closeWait();
}

void KorvelProtocol::onCheckChInfReply(const QString& line) {
    m_link->endExchange();
    // The wait dialog closes in either case; Mes000 is shown only when the reply has no error.
    if (m_link->checkReplyError(line) == ReplyCheck::NoError)
        information(QStringLiteral("Mes000"));
    if (m_wait)
        m_wait->closeWait();
}

void KorvelProtocol::onChInfDownReply(const QString& line) {
    m_link->endExchange();
    if (m_link->checkReplyError(line) == ReplyCheck::NoError && m_down)
        m_down->dispChInf(line);
    // The view returns to idle whether or not the reply held an error.
    downIdle(DownloadWait::ChannelQuery);
}

void KorvelProtocol::onChInfExeReply(const QString& line) {
    m_link->endExchange();
    if (m_link->checkReplyError(line) == ReplyCheck::NoError && m_exe)
        m_exe->dispChInf(line);
    exeIdle();
}

void KorvelProtocol::onStepReply(const QString& line) {
    m_link->endExchange();
    // An error ends the chain. Otherwise, with 3 steps, the replies to steps 1 and 2 send steps 2
    // and 3, and the reply to step 3 sends PGWRT.
    if (m_link->checkReplyError(line) == ReplyCheck::ErrorShown) {
        downIdle(DownloadWait::Transfer);
        return;
    }
    if (m_down)
        m_down->setProgressbar(m_sendStepNo);
    if (m_sendStepNo < stepCount())
        sendStep(m_sendStepNo + 1);
    else
        sendPgWrt();
}

void KorvelProtocol::onLoadReply(const QString& line) {
    m_link->endExchange();
    const bool start = m_startMode;
    const bool stop = m_stopMode;
    if (!start && !stop) {
        if (m_link->checkReplyError(line) == ReplyCheck::ErrorShown)
            downIdle(DownloadWait::Transfer);
        else if (m_program && m_program->getStep() < 1)
            sendPgWrt(); // an empty program clears the channel
        else
            sendStep(1);
        return;
    }
    if (m_link->checkReplyError(line) == ReplyCheck::ErrorShown) {
        exeIdle();
        return;
    }
    if (start)
        // Without the dialog there is no channel box; its first entry is channel 1.
        sendStart(m_exe ? m_exe->selectedChannel() : 1);
    else
        sendStop();
    // "Z:" and "U07:" await no answer, so the view goes idle right after sending.
    exeIdle();
}

void KorvelProtocol::onPgWrtReply(const QString& line) {
    m_link->endExchange();
    if (m_link->checkReplyError(line) == ReplyCheck::ErrorShown)
        downIdle(DownloadWait::Transfer);
    else
        sendRemote();
}

void KorvelProtocol::onRemoteReply(const QString& line) {
    m_link->endExchange();
    if (m_link->checkReplyError(line) == ReplyCheck::ErrorShown) {
        downIdle(DownloadWait::Transfer);
        return;
    }
    message(Msg::DownloadDone);
    // With verification on, the read-back follows and the channel state is queried only after it
    // has finished.
    if (m_verify)
        startVerify();
    else
        endDownload(true);
}

void KorvelProtocol::endDownload(bool bQueryState) {
    downIdle(DownloadWait::Transfer);
    // The follow-up query runs only when the caller asks for it, the option is set and a download
    // view exists; it shows the channel's new state.
    if (bQueryState && m_queryAfterDownload && m_down)
        sendChInfDown(m_downChannel);
}

UploadLine KorvelProtocol::classifyUploadLine(const QString& line) {
    // An empty line ends an upload. A line starting with a letter from the list is a program line;
    // a line starting with 'X', for example, is Other.
    if (line.isEmpty())
        return UploadLine::End;
    static const QString programLetters = QStringLiteral("ABCDHMPRSUW#");
    return programLetters.contains(line.front()) ? UploadLine::Program : UploadLine::Other;
}

void KorvelProtocol::dispatchUploadReply(const QString& line) {
    // Replies arriving while no upload-side request is pending are dropped without an error check.
    switch (m_pending) {
    case KorvelRequest::ChInfUp:
        onChInfUpReply(line);
        return;
    case KorvelRequest::Upload:
        onUploadLine(line);
        return;
    case KorvelRequest::Ng:
        onNgReply();
        return;
    default:
        return;
    }
}

void KorvelProtocol::onChInfUpReply(const QString& line) {
    // The dialog returns to idle even on error; the status and line count are updated only from a
    // clean reply.
    const bool err = m_link->checkReplyError(line) == ReplyCheck::ErrorShown;
    m_link->endExchange();
    if (m_up)
        m_up->SetEnabled(Activity::Idle);
    if (!err && m_up)
        m_up->DispStatus(line);
}

void KorvelProtocol::onUploadLine(const QString& line) {
    // End records Completed, shows Mes021, closes the dialog and then builds the window from the
    // buffer. Other records Unexpected and returns the dialog to idle without sending "NG:".
    switch (classifyUploadLine(line)) {
    case UploadLine::End:
        m_link->endExchange();
        m_uploadEnd = UploadEnd::Completed;
        information(QStringLiteral("Mes021"));
        if (m_up)
            m_up->unloadDialog();
        if (m_buffer && m_maker)
            m_buffer->finishUpload(*m_maker);
        return;
    case UploadLine::Program: {
        // The line is stored before the exchange ends. A refused line ends the controller's upload
        // with "NG:" and shows Mes001.
        const bool ok = m_buffer ? m_buffer->storeUploadLine(line) : false;
        m_link->endExchange();
        if (ok) {
            if (m_up)
                m_up->Plus1Progress();
            sendNextLine();
        } else {
            m_uploadEnd = UploadEnd::Refused;
            sendNg();
            information(QStringLiteral("Mes001"));
        }
        return;
    }
    case UploadLine::Other:
        m_link->endExchange();
        m_uploadEnd = UploadEnd::Unexpected;
        if (m_up)
            m_up->SetEnabled(Activity::Idle);
        return;
    }
}

void KorvelProtocol::onNgReply() {
    m_link->endExchange();
    if (m_up)
        m_up->SetEnabled(Activity::Idle);
}

// ---- verification after a download ----

namespace {

// Keeps the read-back program in the maker, so it lives until the maker goes out of scope in
// dispatchVerifyReply; no window is created and discard does nothing.
class PlainDocMaker : public ProgramWindowMaker {
public:
    ProgramDoc* makeNewForm(int iAxisNum) override {
        doc = std::make_unique<ProgramDoc>(UploadBuffer::MaxSteps);
        doc->setAxis(iAxisNum);
        return doc.get();
    }
    void discardForm(ProgramDoc*) override {}
    std::unique_ptr<ProgramDoc> doc;
};

} // namespace

void KorvelProtocol::startVerify() {
    // The upload chain, into a buffer of its own: no program window comes of it.
    if (!m_verifyBuffer)
        m_verifyBuffer = std::make_unique<UploadBuffer>();
    // The buffer is reused across verifications, and the line counter and bar restart at 0.
    m_verifyBuffer->beginUpload(m_downChannel, m_uploadAxes);
    m_verifyLines = 0;
    if (m_down) {
        m_down->comWait(Activity::Busy, DownloadWait::Transfer);
        m_down->setProgressbar(0);
    }
    await(KorvelRequest::Verify, QStringLiteral("UPLOAD:") + channelText(m_downChannel));
}

void KorvelProtocol::dispatchVerifyReply(const QString& line) {
    m_link->endExchange();
    if (m_link->checkReplyError(line) == ReplyCheck::ErrorShown) {
        // An error reply is a Fault, and no channel query follows.
        endVerify({VerifyResult::Kind::Fault, 0, {}, {}}, false);
        return;
    }
    switch (classifyUploadLine(line)) {
    case UploadLine::Program:
        if (!m_verifyBuffer->storeUploadLine(line)) {
            // The controller holds a step that cannot be read back: a difference, and the
            // controller's upload is ended as a refused line ends it.
            const int step = m_verifyLines + 1;
            // Its answer to "NG:" is not awaited: a query now would take it for its own reply.
            send(QStringLiteral("NG:"), false);
            endVerify({VerifyResult::Kind::Differs, step,
                       m_program ? m_program->getSendStep(step) : QString(), line},
                      false);
            return;
        }
        ++m_verifyLines;
        if (m_down)
            m_down->setProgressbar(m_verifyLines);
        // An empty request asks for the next line while keeping the Verify routing.
        await(KorvelRequest::Verify, QString());
        return;
    case UploadLine::End: {
        if (m_program == nullptr) {
            // Without a program to compare against the result is a Fault, but the state query
            // still follows.
            endVerify({VerifyResult::Kind::Fault, 0, {}, {}}, true);
            return;
        }
        PlainDocMaker maker;
        m_verifyBuffer->finishUpload(maker);
        const ProgramDoc& back = *maker.doc;
        const int sent = stepCount();
        const int read = back.getStep();
        // Runs to the larger step count, so a step missing on either side counts as a difference.
        // If 10 steps were sent and 9 read back, step 10 differs and its read-back shows as "-".
        for (int s = 1; s <= qMax(sent, read); ++s) {
            if (s > sent || s > read || !sameStep(*m_program, s, back, s)) {
                endVerify({VerifyResult::Kind::Differs, s,
                           s <= sent ? m_program->getSendStep(s) : QString(),
                           s <= read ? back.getSendStep(s) : QString()},
                          true);
                return;
            }
        }
        endVerify({VerifyResult::Kind::Verified, 0, {}, {}}, true);
        return;
    }
    case UploadLine::Other:
        // Not a program line: the read-back broke off; that says nothing of the program.
        endVerify({VerifyResult::Kind::Fault, 0, {}, {}}, false);
        return;
    }
}

void KorvelProtocol::endVerify(VerifyResult result, bool bQueryState) {
    // Pending is cleared only if it is still Verify. The result is stored, shown, and then the
    // download ends, which may send a CHINF query.
    if (m_pending == KorvelRequest::Verify)
        m_pending = KorvelRequest::None;
    m_verifyResult = std::move(result);
    verification(m_verifyResult);
    endDownload(bQueryState);
}

void KorvelProtocol::verification(const VerifyResult& result) {
    if (m_messenger)
        m_messenger->showVerification(result);
    else
        StandardMessenger().showVerification(result);
}

// ---- end of exchange and time-out ----

void KorvelProtocol::clearPending(bool bUpOpen) {
    // When the link's upload side is closed, upload-side requests survive: with bUpOpen false,
    // Upload stays pending while Step is cleared.
    if (bUpOpen || !belongsToUpload(m_pending))
        m_pending = KorvelRequest::None;
}

void KorvelProtocol::timeoutBeforeMessage() {
    // An upload time-out is recorded as its outcome. A time-out of either connection-check request
    // closes the wait dialog and clears the request.
    if (m_pending == KorvelRequest::Upload)
        m_uploadEnd = UploadEnd::TimedOut;
    if (m_pending == KorvelRequest::Check || m_pending == KorvelRequest::CheckChInf) {
        if (m_wait)
            m_wait->closeWait();
        m_pending = KorvelRequest::None;
    }
}

void KorvelProtocol::timeoutResetWaiting() {
    // Each download or execute request clears itself and returns its view to idle; Load and Remote
    // choose the view by the modes. Upload-side requests are left alone here.
    const KorvelRequest request = m_pending;
    switch (request) {
    case KorvelRequest::ChInfDown:
        if (m_down)
            m_down->dispChInf(QString());
        m_pending = KorvelRequest::None;
        downIdle(DownloadWait::ChannelQuery);
        return;
    case KorvelRequest::ChInfExe:
        if (m_exe)
            m_exe->dispChInf(QString());
        m_pending = KorvelRequest::None;
        exeIdle();
        return;
    case KorvelRequest::Load:
    case KorvelRequest::Remote:
        m_pending = KorvelRequest::None;
        if (m_startMode || m_stopMode)
            exeIdle();
        else
            downIdle(DownloadWait::Transfer);
        return;
    case KorvelRequest::PgWrt:
    case KorvelRequest::Step:
        m_pending = KorvelRequest::None;
        downIdle(DownloadWait::Transfer);
        return;
    case KorvelRequest::Verify:
        // The link ends the exchange after this: no further request from here.
        endVerify({VerifyResult::Kind::Fault, 0, {}, {}}, false);
        return;
    default:
        return;
    }
}

void KorvelProtocol::timeoutUploadIdle() {
    // An upload time-out only returns the dialog to idle.
    if (m_up)
        m_up->SetEnabled(Activity::Idle);
}
