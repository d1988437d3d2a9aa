/*
 * Shows link message codes as numbered message boxes, adding the port's open-failure reason to a
 * missing reply when opening the port failed.
 */
#include "korvel/shell/linkmessenger.h"

#include "korvel/shell/messages.h"
#include "shared/portfailure.h"

void KorvelLinkMessenger::showLinkMessage(int code) {
    if (code == Msg::NoReply && m_port != nullptr && m_port->openFailure().failed()) {
        MessageRequest r = messageRequest(code);
        r.text = PortFailure::withReason(r.text, m_port->openFailure());
        presentMessage(r);
        return;
    }
    showMessage(code);
}
