/*
 * Holds one read, write or flash store of parameter values, with the table those values travel in.
 * The dialog's buttons drive it from one side and the ParamLink's reply handlers from the other.
 * m_curParNo names the parameter the current request is for, and NextParNo advances it to the next
 * used parameter. Every change to m_state is pushed to the view through changed(). A completed
 * read hands its table to the receiver, and a completed write enables the flash store. The
 * constructor attaches this object to the link and the destructor detaches it.
 */
#include "baxwin/paramtransfer.h"

#include "baxwin/baxmessages.h"
#include "baxwin/paramlink.h"
#include "baxwin/parcoding.h"
#include "baxwin/valuemarks.h"
#include "shared/inifile.h"

namespace {
QString waitText(const char* key) {
    return langFile().GetINIStr(QStringLiteral("frmWait"), QLatin1String(key), QString());
}
} // namespace

ParamTransfer::ParamTransfer(ParamLink& link, const ParDefs& defs) : m_link(link), m_defs(defs) {
    m_link.setTransfer(this);
}

ParamTransfer::~ParamTransfer() {
    m_link.setTransfer(nullptr);
}

void ParamTransfer::setView(TransferView* view) {
    m_view = view;
}

void ParamTransfer::changed() {
    if (m_view != nullptr)
        m_view->transferChanged(m_state);
}

// The whole state is reset, dropping the outcome and progress of an earlier sequence; the maximum
// is the definitions' transfer count.
void ParamTransfer::prepare(TransferMode mode, bool wake) {
    if (wake)
        m_link.wakeController();
    m_state = TransferState();
    m_state.transferMode = mode;
    m_state.title = waitText(mode == TransferMode::Write ? "Title002" : "Title001");
    m_state.romVisible = mode == TransferMode::Write;
    m_state.progressMax = m_defs.transferCount();
    m_storing = false;
    m_writeCompleted = false;
    changed();
}

void ParamTransfer::setTitle(const QString& title) {
    m_state.title = title;
    changed();
}

QString ParamTransfer::unreadText() {
    return waitText("Mes001");
}

// A read first fills every value with the unread text, so any value the controller does not report
// keeps it. A write sends the table as GetGridData gave it.
void ParamTransfer::cmdDo() {
    m_state.outcome = TransferState::Outcome::None;
    SetEnabled(Activity::Busy);
    m_curParNo = 1;
    if (m_state.transferMode == TransferMode::Read) {
        m_table.fill(unreadText());
        m_state.status = waitText("Mes002");
        changed();
        m_link.sendParProbe(1);
    } else {
        m_state.status = waitText("Mes003");
        changed();
        m_link.sendParProbe(2);
    }
}

// SetEnabled records Stopped when a sequence was running, and that outcome is then overwritten
// with Aborted.
void ParamTransfer::cmdStop() {
    m_link.endExchange();
    m_link.notify(BaxMsg::text(QStringLiteral("Mes023")), MsgIcon::Information);
    m_state.dialogEnabled = true;
    SetEnabled(Activity::Idle);
    m_state.outcome = TransferState::Outcome::Aborted;
    changed();
}

void ParamTransfer::cmdClose() {
    m_link.endExchange();
    if (m_view != nullptr)
        m_view->closeTransfer();
}

// A close during a sequence or a flash store goes through cmdStop, so the stop message is shown
// before the dialog closes.
void ParamTransfer::frameClose() {
    if (m_state.busy || m_storing)
        cmdStop();
    cmdClose();
}

// Does nothing unless a completed write earned the store and nothing runs. m_storing makes
// frameClose and SetEnabled treat the store as running even though busy stays false.
void ParamTransfer::cmdROM() {
    if (!m_state.romEnabled())
        return;
    m_state.outcome = TransferState::Outcome::None;
    m_state.status = waitText("Mes004");
    m_state.dialogEnabled = false;
    m_storing = true;
    changed();
    m_link.sendFlashStore();
}

// The count is kept on the link, where Get1Par, Edit1Par and checkWriteTable read it.
void ParamTransfer::GetAxisNum(const QString& sMsg) {
    m_link.setAxisCount(ParCoding::axisCountFromProbe(sMsg, m_link.axisCount()));
}

bool ParamTransfer::Get1Par(const QString& sMsg) {
    const int n = m_curParNo;
    if (ParCoding::decodeReadReply(n, m_defs[n].kind, m_link.axisCount(), sMsg, m_table))
        return true;
    // A reply the coding cannot take counts as a refusal by the controller.
    m_link.notify(BaxMsg::text(QStringLiteral("Mes018")) + QStringLiteral("\r\n") +
                      stopContext(ParRequest::ParRead),
                  MsgIcon::Critical);
    return false;
}

bool ParamTransfer::checkWriteTable() const {
    const int axes = m_link.axisCount();
    // Without an axis count no value can be coded, so the write is refused before any value is
    // checked.
    if (axes < 1) {
        m_link.notify(BaxMsg::text(QStringLiteral("Mes047")), MsgIcon::Critical);
        return false;
    }
    const QList<ParCell> invalid =
        ValueMarks::invalidCells(m_defs, m_table, ValueMarks::sentCells(m_defs, axes));
    if (invalid.isEmpty())
        return true;
    m_link.notify(ValueMarks::invalidSummary(QStringLiteral("Mes039"), m_defs, m_table, invalid),
                  MsgIcon::Critical);
    return false;
}

// For a write, parameter 1 and the used parameters below m_curParNo count as written. For example,
// m_curParNo 5 with 1, 2 and 4 used names 1 to 4 through Mes046. m_curParNo 2 gives Mes045 for
// parameter 1 alone. m_curParNo 1 leaves last at 0, which gives the nothing-written text.
QString ParamTransfer::stopContext(ParRequest request) const {
    auto forParameter = [this](int n) {
        return BaxMsg::text(QStringLiteral("Mes042")).arg(ValueMarks::parameterLabel(m_defs, n));
    };
    const QString nothingWritten = BaxMsg::text(QStringLiteral("Mes044"));
    switch (request) {
    case ParRequest::None:
    case ParRequest::Flash:
        return QString();
    case ParRequest::ProbeRead:
        return forParameter(1);
    case ParRequest::ParRead:
        return forParameter(m_curParNo);
    case ParRequest::ProbeWrite:
        return forParameter(1) + QStringLiteral("\r\n") + nothingWritten;
    case ParRequest::WriteStart:
        return BaxMsg::text(QStringLiteral("Mes043")) + QStringLiteral("\r\n") + nothingWritten;
    case ParRequest::ParWrite:
        break;
    }
    // Parameter 1 goes first, then the used ones in ascending order.
    int last = 0;
    for (int n = 1; n < m_curParNo; ++n) {
        if (n == 1 || m_defs[n].used == 1)
            last = n;
    }
    QString written = nothingWritten;
    if (last == 1)
        written = BaxMsg::text(QStringLiteral("Mes045")).arg(parNoText(1));
    else if (last > 1)
        written = BaxMsg::text(QStringLiteral("Mes046")).arg(parNoText(1), parNoText(last));
    return forParameter(m_curParNo) + QStringLiteral("\r\n") + written;
}

QString ParamTransfer::Edit1Par(int n) const {
    return ParCoding::encodeWrite(n, m_defs[n].kind, m_link.axisCount(), m_table);
}

// Parameters that are not used are skipped. Once MaxParNo is reached, it returns -1 and m_curParNo
// stays at MaxParNo.
int ParamTransfer::NextParNo() {
    while (m_curParNo < MaxParNo) {
        ++m_curParNo;
        if (m_defs[m_curParNo].used == 1)
            return m_curParNo;
    }
    return -1;
}

// The count is capped at progressMax; the view is told either way.
void ParamTransfer::Progress1Plus() {
    if (m_state.progress < m_state.progressMax)
        ++m_state.progress;
    changed();
}

// A receiver that refuses the values ends the read as Stopped, with no completion message and the
// dialog left open. WriteDone leaves the dialog open with the store earned, and FlashDone clears
// that flag and closes.
void ParamTransfer::CompleteComm(TransferState::Outcome outcome) {
    switch (outcome) {
    case TransferState::Outcome::ReadDone:
        // The values are handed over first: the completion is told only once they are kept.
        if (m_receiver != nullptr && !m_receiver->GetCtrlData(m_table)) {
            SetEnabled(Activity::Idle);
            break;
        }
        if (m_receiver == nullptr || m_receiver->wantsReadMessage())
            m_link.notify(BaxMsg::text(QStringLiteral("Mes021")), MsgIcon::Information);
        m_state.busy = false;
        m_state.outcome = TransferState::Outcome::ReadDone;
        if (m_receiver != nullptr)
            m_receiver->setButtonsEnabled(true);
        changed();
        if (m_view != nullptr)
            m_view->closeTransfer();
        break;
    case TransferState::Outcome::WriteDone:
        m_link.notify(BaxMsg::text(QStringLiteral("Mes008")), MsgIcon::Information);
        SetEnabled(Activity::Idle);
        m_state.romEarned = true;
        m_writeCompleted = true;
        m_state.outcome = TransferState::Outcome::WriteDone;
        changed();
        break;
    case TransferState::Outcome::FlashDone:
        m_link.notify(BaxMsg::text(QStringLiteral("Mes022")), MsgIcon::Information);
        m_state.dialogEnabled = true;
        m_storing = false;
        m_state.romEarned = false;
        m_state.status.clear();
        m_state.outcome = TransferState::Outcome::FlashDone;
        changed();
        if (m_view != nullptr)
            m_view->closeTransfer();
        break;
    case TransferState::Outcome::None:
    case TransferState::Outcome::Stopped:
    case TransferState::Outcome::Aborted:
        break;
    }
}

// Leaving a running sequence or store records Stopped first; a completion that calls this sets its
// own outcome afterwards. Going idle clears the status and the progress.
void ParamTransfer::SetEnabled(Activity activity) {
    const bool busy = activity == Activity::Busy;
    if (!busy && (m_state.busy || m_storing))
        m_state.outcome = TransferState::Outcome::Stopped;
    m_storing = false;
    m_state.busy = busy;
    if (!busy) {
        m_state.status.clear();
        m_state.progress = 0;
    }
    changed();
}

void ParamTransfer::setDialogEnabled(bool enabled) {
    m_state.dialogEnabled = enabled;
    changed();
}
