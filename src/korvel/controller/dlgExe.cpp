/*
 * Connects the execute dialog to the protocol, which owns the start and stop modes and does all
 * the serial work. The constructor registers the dialog as the protocol's execute view and the
 * destructor withdraws it, so the protocol's null checks find no view once the dialog is gone.
 * Start and Stop only ask the protocol to act; the protocol then calls back comWait and dispChInf
 * as its LOAD and channel-query exchanges go out and come back. formLoad arms the link's
 * execute-dialog handling and closeEvent ends it; a close is refused while the view is busy.
 */
#include "korvel/controller/dlgExe.h"

#include "korvel/controller/channelbox.h"
#include "shared/inifile.h"
#include "shared/linesplitter.h"
#include "shared/ui/captions.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

dlgExe::dlgExe(KorvelProtocol* protocol, QWidget* parent)
    : ChannelDialog(protocol, QStringLiteral("comboCh"), QString::fromUtf8("状態 :"), parent) {
    setObjectName(QStringLiteral("dlgExe"));
    setModal(true);

    m_cmdStart =
        makeButton(QString::fromUtf8("実行"), QStringLiteral("cmdStart"), QStringLiteral("Cap003"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frameTx());
    layout->addLayout(buttonRow(m_cmdStart, QString::fromUtf8("停止")));

    connect(m_cmdStart, &QPushButton::clicked, this, &dlgExe::cmdStart_Click);
    connect(m_cmdStop, &QPushButton::clicked, this, &dlgExe::cmdStop_Click);

    // From here on, the protocol sends this dialog its channel states and busy/idle changes.
    m_protocol->setExecuteView(this);
}

dlgExe::~dlgExe() {
    m_protocol->setExecuteView(nullptr);
}

void dlgExe::formLoad() {
    // A late LF in front of an error reply would hide the error: the detection is armed.
    m_protocol->link()->beginDialog(LinkDialog::Execute);
    CaptionChange(this);
    setWindowTitle(langFile().GetINIStr(objectName(), QStringLiteral("Title001")));
    ChannelBox::setLocked(comboCh(), false);
    resetChannels();
    lblStatus()->clear();
}

void dlgExe::queryChannel(int channel) {
    m_protocol->sendChInfExe(channel);
}

void dlgExe::dispChInf(const QString& sMsg) {
    showChannelStatus(sMsg);
}

// Busy disables Start, Stop and Close and locks the channel box; Idle releases all four. Because
// Close is disabled, closeEvent also refuses to close the window while an exchange is running.
void dlgExe::comWait(Activity activity) {
    const bool bSw = activity == Activity::Busy;
    m_cmdStart->setEnabled(!bSw);
    m_cmdStop->setEnabled(!bSw);
    m_cmdClose->setEnabled(!bSw);
    ChannelBox::setLocked(comboCh(), bSw);
}

// Combo index 0 is channel 1, so index 2 gives channel 3. The protocol reads this when the LOAD
// reply of a start arrives and uses it to build the "Z:" command.
int dlgExe::selectedChannel() const {
    return comboCh()->currentIndex() + 1;
}

void dlgExe::cmdStart_Click() {
    m_protocol->startExecute();
}

void dlgExe::cmdStop_Click() {
    m_protocol->stopExecute();
}

void dlgExe::closeEvent(QCloseEvent* event) {
    // The link's execute-dialog handling stays armed until the busy exchange has finished.
    if (!m_cmdClose->isEnabled()) {
        event->ignore();
        return;
    }
    m_protocol->link()->endDialog(LinkDialog::Execute);
    event->accept();
    // Ends the modal exec with Rejected.
    QDialog::done(QDialog::Rejected);
}
