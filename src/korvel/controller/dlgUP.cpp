/*
 * Implements the upload dialog's side of an upload. The protocol calls SetEnabled, DispStatus,
 * Plus1Progress and unloadDialog as the channel query and the program lines come back, while the
 * dialog's buttons start or stop the upload through the protocol. DispStatus keeps the line count
 * that the channel announced, and that count becomes the bar's maximum when the upload starts.
 * formLoad arms the link's upload handling and unload ends it; every way out reaches unload:
 * completion, closing the window, or destruction while the link's upload side is still open.
 */
#include "korvel/controller/dlgUP.h"

#include "korvel/controller/channelbox.h"
#include "korvel/shell/messages.h"
#include "shared/inifile.h"
#include "shared/linesplitter.h"
#include "shared/ui/captions.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

dlgUP::dlgUP(KorvelProtocol* protocol, QWidget* parent)
    : ChannelDialog(protocol, QStringLiteral("cboCH"), QString::fromUtf8("状態 :"), parent) {
    setObjectName(QStringLiteral("dlgUP"));
    setModal(true);
    setWindowTitle(QString::fromUtf8("ｱｯﾌﾟﾛｰﾄﾞ"));

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setTextVisible(false);

    m_cmdUpLoad = makeButton(QString::fromUtf8("ｱｯﾌﾟﾛｰﾄﾞ"), QStringLiteral("cmdUpLoad"),
                             QStringLiteral("Cap003"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frameTx());
    layout->addWidget(m_progressBar);
    layout->addLayout(buttonRow(m_cmdUpLoad, QString::fromUtf8("中断")));

    connect(m_cmdUpLoad, &QPushButton::clicked, this, &dlgUP::cmdUpLoad_Click);
    connect(m_cmdStop, &QPushButton::clicked, this, &dlgUP::cmdStop_Click);

    m_protocol->setUploadView(this);
}

dlgUP::~dlgUP() {
    // If the dialog is destroyed while the upload side is open, the link's upload handling is
    // ended before the view is withdrawn.
    if (m_protocol->link()->upOpen())
        unload();
    m_protocol->setUploadView(nullptr);
}

void dlgUP::ShowDialog() {
    load();
    // exec blocks until unloadDialog or closeEvent calls done.
    exec();
}

void dlgUP::formLoad() {
    // Program lines are read by their content: a CR LF controller whose LF came after the next
    // request would otherwise start that request's line with it; the detection is armed.
    m_protocol->link()->beginDialog(LinkDialog::Upload);
    setWindowTitle(langFile().GetINIStr(objectName(), QStringLiteral("Title001")));
    CaptionChange(this);
    resetChannels();
    SetEnabled(Activity::Idle);
}

void dlgUP::queryChannel(int channel) {
    // The busy state enables Stop, so it is switched off again: only an upload is stopped with it.
    // onChInfUpReply returns the dialog to Idle.
    SetEnabled(Activity::Busy);
    m_cmdStop->setEnabled(false);
    m_protocol->sendChInfUp(channel);
}

// Busy enables Stop alone. Idle enables the rest, unlocks the channel box and empties the bar.
void dlgUP::SetEnabled(Activity activity) {
    const bool blnSw = activity == Activity::Busy;
    m_cmdUpLoad->setEnabled(!blnSw);
    m_cmdStop->setEnabled(blnSw);
    m_cmdClose->setEnabled(!blnSw);
    ChannelBox::setLocked(cboCH(), blnSw);
    if (!blnSw)
        m_progressBar->setValue(0);
}

void dlgUP::DispStatus(const QString& sMsg) {
    showChannelStatus(sMsg);
    // The protocol calls this with an empty string before each query, which sets the count to 0,
    // so a failed query leaves no stale count behind. A reply "L120" gives 120.
    m_expectedLines = channelLineCount(sMsg);
}

void dlgUP::Plus1Progress() {
    // With a maximum of 120 and a value of 120, the next line raises the maximum to 121 and sets
    // the value to 121.
    const int next = m_progressBar->value() + 1;
    // More lines than the channel announced: the bar stays full and keeps counting.
    if (next > m_progressBar->maximum())
        m_progressBar->setMaximum(next);
    m_progressBar->setValue(next);
}

void dlgUP::cmdUpLoad_Click() {
    const int channel = cboCH()->currentIndex() + 1;
    m_protocol->startUpload(channel);
    m_cmdStop->setEnabled(true);
    m_cmdUpLoad->setEnabled(false);
    m_cmdClose->setEnabled(false);
    // A channel query now would take the next program line as its reply.
    ChannelBox::setLocked(cboCH(), true);
    // With no announced count (0), the bar keeps the maximum it already had.
    if (m_expectedLines != 0)
        m_progressBar->setMaximum(m_expectedLines);
}

void dlgUP::cmdStop_Click() {
    // The buttons are set back by hand, but the channel box stays locked until the protocol's
    // onNgReply calls SetEnabled(Idle).
    m_protocol->stopUpload();
    m_cmdStop->setEnabled(false);
    m_cmdUpLoad->setEnabled(true);
    m_cmdClose->setEnabled(true);
    m_progressBar->setValue(0);
    showInformation(QStringLiteral("Mes001"));
}

void dlgUP::unload() {
    // Replies that still come find no upload request waiting.
    m_protocol->link()->endDialog(LinkDialog::Upload);
}

// The protocol calls this on the empty line that ends an upload; the dialog closes as Accepted
// before the buffer is turned into a window.
void dlgUP::unloadDialog() {
    unload();
    QDialog::done(QDialog::Accepted);
}

void dlgUP::closeEvent(QCloseEvent* event) {
    unload();
    event->accept();
    QDialog::done(QDialog::Rejected);
}
