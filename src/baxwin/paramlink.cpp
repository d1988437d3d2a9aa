/*
 * Drives Baxwin's request and reply exchanges over a shared SerialLink. Each send records the
 * awaited request in m_pending, sends its text and arms the reply timer. When the link hands over
 * a reply line, dispatchReply checks it for an error reply, ends the exchange and routes it to a
 * handler for that request. The handler asks the attached ParamTransfer for the next text or ends
 * the sequence: a probe leads to reads from parameter 1 onward, or to a table check, the write
 * start and the writes. The constructor registers this object's hooks with the link and the
 * destructor removes them.
 */
#include "baxwin/paramlink.h"

#include "baxwin/baxmessages.h"
#include "baxwin/paramtransfer.h"
#include "baxwin/parcoding.h"
#include "shared/portfailure.h"
#include "shared/serialport.h"

// The traffic log is not registered here; it is registered only once an observer is set.
ParamLink::ParamLink(SerialLink& link) : m_link(link) {
    m_link.setDispatcher(this);
    m_link.setPendingRequests(this);
    m_link.setWindowGate(this);
    m_link.setReplyTimeoutHandler([this] { replyTimeout(); });
    m_link.setIntervals(DefaultReplyMs, SerialLink::CrLfIntervalMs, DefaultWakeMs);
}

// Unregistering every hook keeps the link from calling into a destroyed object. The traffic log is
// cleared only while it still points here, so a log registered by another object stays.
ParamLink::~ParamLink() {
    m_link.setDispatcher(nullptr);
    m_link.setPendingRequests(nullptr);
    m_link.setWindowGate(nullptr);
    m_link.setReplyTimeoutHandler(nullptr);
    if (m_link.trafficLog() == this)
        m_link.setTrafficLog(nullptr);
}

// The values are only stored. send passes one of them with each request, and the flash store takes
// the longer one.
void ParamLink::setIntervals(int replyMs, int flashReplyMs) {
    m_replyMs = replyMs;
    m_flashReplyMs = flashReplyMs;
}

// The link takes all three intervals in one call, so the current reply interval is passed along
// unchanged.
void ParamLink::setWakeDelay(int ms) {
    m_link.setIntervals(m_replyMs, SerialLink::CrLfIntervalMs, ms);
}

// An empty observer unregisters the traffic log, so putMsg is no longer called.
void ParamLink::setTrafficObserver(std::function<void(bool, const QString&)> observer) {
    m_observer = std::move(observer);
    m_link.setTrafficLog(m_observer ? this : nullptr);
}

void ParamLink::putMsg(const QString& sMsg, bool bDir) {
    if (m_observer)
        m_observer(bDir, sMsg);
}

void ParamLink::setMainWindowEnabled(bool bEnabled) {
    if (m_enableWindow)
        m_enableWindow(bEnabled);
}

void ParamLink::sendText(const QString& text) {
    m_link.sendText(text);
}

void ParamLink::wakeController() {
    m_link.wakeController();
}

// Every request goes through here, so m_pending names the request whose reply or time-out comes
// next.
void ParamLink::send(ParRequest request, const QString& text, int intervalMs) {
    m_pending = request;
    m_link.sendText(text);
    m_link.setReplyTimer(true, intervalMs);
}

// Mode 1 is a read's probe and any other mode is a write's; both send the same probe text.
void ParamLink::sendParProbe(int mode) {
    send(mode == 1 ? ParRequest::ProbeRead : ParRequest::ProbeWrite, ParCoding::probeText(),
         m_replyMs);
}

void ParamLink::sendParRead(int n) {
    send(ParRequest::ParRead, ParCoding::readText(n), m_replyMs);
}

void ParamLink::sendWriteStart() {
    send(ParRequest::WriteStart, ParCoding::writeStartText(), m_replyMs);
}

void ParamLink::sendParWrite(const QString& text) {
    send(ParRequest::ParWrite, text, m_replyMs);
}

void ParamLink::sendFlashStore() {
    send(ParRequest::Flash, ParCoding::flashStoreText(), m_flashReplyMs);
}

void ParamLink::receiveText(const QString& data) {
    m_link.receiveText(data);
}

// Where the transfer stopped is appended on a new line, but only when a transfer is attached and
// has something to add for this request.
void ParamLink::showFailure(QString text, ParRequest request) {
    if (m_transfer != nullptr) {
        const QString where = m_transfer->stopContext(request);
        if (!where.isEmpty())
            text += QStringLiteral("\r\n") + where;
    }
    notify(text, MsgIcon::Critical);
}

void ParamLink::notify(const QString& text, MsgIcon icon) {
    if (m_sink)
        m_sink(text, icon);
    else
        BaxMsg::showText(text, icon);
}

// An empty key from the coding means the line is no error reply. Outside dispatchReply, m_answered
// is None, and stopContext then adds nothing to the message.
ReplyCheck ParamLink::checkReplyError(const QString& line) {
    const QString key = ParCoding::errorReplyKey(line);
    if (key.isEmpty())
        return ReplyCheck::NoError;
    showFailure(BaxMsg::text(key), m_answered);
    return ReplyCheck::ErrorShown;
}

// The pending request is copied before the error check so that a shown message can name it, then
// cleared so that later messages do not. A line that arrives with no pending request is only
// checked for errors. The exchange ends before the handler runs, and the handler may then send the
// next request.
void ParamLink::dispatchReply(const QString& line) {
    m_answered = m_pending;
    const bool ok = checkReplyError(line) == ReplyCheck::NoError;
    const ParRequest request = m_answered;
    m_answered = ParRequest::None;
    if (request == ParRequest::None)
        return;
    endExchange();
    if (m_transfer == nullptr)
        return;
    switch (request) {
    case ParRequest::None:
        break;
    case ParRequest::ProbeRead:
        onProbeReply(ok, line, false);
        break;
    case ParRequest::ProbeWrite:
        onProbeReply(ok, line, true);
        break;
    case ParRequest::ParRead:
        onReadReply(ok, line);
        break;
    case ParRequest::WriteStart:
        onWriteStartReply(ok);
        break;
    case ParRequest::ParWrite:
        onWriteReply(ok);
        break;
    case ParRequest::Flash:
        onFlashReply(line);
        break;
    }
}

// A failed probe returns the dialog to idle. Otherwise the axis count is taken from the reply
// before any value is read or written.
void ParamLink::onProbeReply(bool ok, const QString& line, bool forWrite) {
    ParamTransfer* t = m_transfer;
    if (!ok) {
        t->SetEnabled(Activity::Idle);
        return;
    }
    t->GetAxisNum(line);
    if (!forWrite) {
        sendParRead(1);
        return;
    }
    // Nothing goes out that the controller would take for a value nobody typed.
    if (!t->checkWriteTable()) {
        t->SetEnabled(Activity::Idle);
        return;
    }
    sendWriteStart();
}

// An error reply, or one that Get1Par cannot decode, ends the read. For example, with parameters
// 1, 2 and 5 used, the reads go 1, 2, 5, and NextParNo returns -1 after the reply to 5, which
// completes the read.
void ParamLink::onReadReply(bool ok, const QString& line) {
    ParamTransfer* t = m_transfer;
    if (!ok || !t->Get1Par(line)) {
        t->SetEnabled(Activity::Idle);
        return;
    }
    t->Progress1Plus();
    const int next = t->NextParNo();
    if (next == -1)
        t->CompleteComm(TransferState::Outcome::ReadDone);
    else
        sendParRead(next);
}

// The writes start at parameter 1, the number cmdDo set as the transfer's current parameter.
void ParamLink::onWriteStartReply(bool ok) {
    if (ok)
        sendParWrite(m_transfer->Edit1Par(1));
    else
        m_transfer->SetEnabled(Activity::Idle);
}

// Each accepted write advances the progress and sends the text of the next used parameter, the
// same way reads proceed.
void ParamLink::onWriteReply(bool ok) {
    ParamTransfer* t = m_transfer;
    if (!ok) {
        t->SetEnabled(Activity::Idle);
        return;
    }
    t->Progress1Plus();
    const int next = t->NextParNo();
    if (next == -1)
        t->CompleteComm(TransferState::Outcome::WriteDone);
    else
        sendParWrite(t->Edit1Par(next));
}

// Only the exact line OK counts as stored. Anything else re-enables the dialog that cmdROM
// disabled and returns it to idle.
void ParamLink::onFlashReply(const QString& line) {
    if (line == QLatin1String("OK")) {
        m_transfer->CompleteComm(TransferState::Outcome::FlashDone);
    } else {
        m_transfer->setDialogEnabled(true);
        m_transfer->SetEnabled(Activity::Idle);
    }
}

void ParamLink::endExchange() {
    m_link.endExchange();
}

// The link's argument is ignored; only the pending request is forgotten.
void ParamLink::clearPending(bool) {
    m_pending = ParRequest::None;
}

void ParamLink::replyTimeout() {
    // A port that could not be opened says why, after the message.
    showFailure(PortFailure::withReason(BaxMsg::text(QStringLiteral("Mes006")),
                                        m_link.port()->openFailure()),
                m_pending);
    // A late reply dispatched while the message was open has ended its own exchange.
    if (m_transfer != nullptr) {
        // The flash store had disabled the dialog, so it is enabled again.
        if (m_pending == ParRequest::Flash)
            m_transfer->setDialogEnabled(true);
        m_transfer->SetEnabled(Activity::Idle);
    }
    endExchange();
}
