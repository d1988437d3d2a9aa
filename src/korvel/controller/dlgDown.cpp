/*
 * Download dialog for one ProgramDoc to a chosen channel. The constructor builds the widgets on
 * top of ChannelDialog and registers the dialog as the protocol's download view; the destructor
 * undoes that. formLoad sizes the bar to the program's steps, gives the document to the protocol
 * and begins the link's download dialog. The protocol then calls dispChInf, comWait,
 * setProgressbar and putMsg. Download first confirms a replacement, then starts the transfer. The
 * verify and no-ask choices are function-local statics, kept from one dialog to the next.
 */
#include "korvel/controller/dlgDown.h"

#include "korvel/controller/channelbox.h"
#include "korvel/controller/trafficlog.h"
#include "korvel/controller/trafficlogview.h"
#include "korvel/model/programdoc.h"
#include "korvel/shell/filedialogs.h"
#include "korvel/shell/messages.h"
#include "shared/inifile.h"
#include "shared/linesplitter.h"
#include "shared/messagebox.h"
#include "shared/numbers.h"
#include "shared/portmap.h"
#include "shared/ui/captions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

dlgDown::dlgDown(KorvelProtocol* protocol, QWidget* parent)
    : ChannelDialog(protocol, QStringLiteral("comboCh"), QString::fromUtf8("状態　:"), parent) {
    setObjectName(QStringLiteral("dlgDown"));
    setModal(true);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setTextVisible(false);
    m_lblProgress = new QLabel(this);
    m_lblProgress->setObjectName(QStringLiteral("lblProgress"));
    m_lblProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A view that paints the kept lines in view: a list widget laid all its items out again at
    // every change, so each download in an open dialog took longer than the one before.
    m_lstDbg = new TrafficLogView(&m_log, this);
    m_lstDbg->setObjectName(QStringLiteral("lstDbg"));

    m_cmdTx = makeButton(QString::fromUtf8("ﾀﾞｳﾝﾛｰﾄﾞ"), QStringLiteral("cmdTx"),
                         QStringLiteral("Cap003"));
    m_chkVerify = new QCheckBox(QString::fromUtf8("ダウンロード後に照合する"), this);
    m_chkVerify->setObjectName(QStringLiteral("chkVerify"));
    Captions::setTag(m_chkVerify, QStringLiteral("Cap005"));
    m_chkNoAsk = new QCheckBox(QString::fromUtf8("プログラムの置き換えを確認しない"), this);
    m_chkNoAsk->setObjectName(QStringLiteral("chkNoAsk"));
    Captions::setTag(m_chkNoAsk, QStringLiteral("Cap007"));
    m_cmdSaveLog = makeButton(QString::fromUtf8("ログ保存..."), QStringLiteral("cmdSaveLog"),
                              QStringLiteral("Cap006"));

    auto* choices = new QVBoxLayout;
    choices->addWidget(m_chkVerify);
    choices->addWidget(m_chkNoAsk);
    auto* logRow = new QHBoxLayout;
    logRow->addLayout(choices);
    logRow->addStretch();
    logRow->addWidget(m_cmdSaveLog, 0, Qt::AlignBottom);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(m_progressBar, 1);
    progressRow->addWidget(m_lblProgress);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frameTx());
    layout->addLayout(progressRow);
    layout->addWidget(m_lstDbg, 1);
    layout->addLayout(logRow);
    layout->addLayout(buttonRow(m_cmdTx, QString::fromUtf8("中断")));
    resize(420, 380);

    connect(m_cmdTx, &QPushButton::clicked, this, &dlgDown::cmdTx_Click);
    connect(m_cmdStop, &QPushButton::clicked, this, &dlgDown::cmdStop_Click);
    connect(m_cmdSaveLog, &QPushButton::clicked, this, &dlgDown::cmdSaveLog_Click);
    // The choice holds for the rest of the run.
    connect(m_chkVerify, &QCheckBox::toggled, this, [](bool on) { verifyChoice() = on; });
    connect(m_chkNoAsk, &QCheckBox::toggled, this, [](bool on) { noAskChoice() = on; });

    // Set for this dialog's lifetime; the destructor resets both.
    m_protocol->setDownloadView(this);
    m_protocol->setQueryAfterDownload(true);
}

dlgDown::~dlgDown() {
    // Ends the link dialog only if this dialog is still the link's traffic log; closeEvent may
    // already have ended it.
    SerialLink* link = m_protocol->link();
    if (link->trafficLog() == this)
        link->endDialog(LinkDialog::Download);
    m_protocol->setDownloadView(nullptr);
    m_protocol->setQueryAfterDownload(false);
}

void dlgDown::setProgram(const ProgramDoc* doc, const QString& windowCaption) {
    // Kept as a pointer, not copied. It may be null, and formLoad then uses an empty program's
    // one-step bar.
    m_doc = doc;
    m_windowCaption = windowCaption;
}

void dlgDown::formLoad() {
    CaptionChange(this);
    setWindowTitle(langFile().GetINIStr(objectName(), QStringLiteral("Title001")) +
                   QStringLiteral(" - ") + m_windowCaption);
    m_cmdStop->setEnabled(false);
    ChannelBox::setLocked(comboCh(), false);
    resetChannels();
    dispChInf(QString());
    const int steps = m_doc ? m_doc->getStep() : 0;
    // At least 1, so an empty program gives the range 0 to 1. A program of 200 steps gives 0 to
    // 200.
    m_progressBar->setRange(0, steps < 1 ? 1 : steps);
    m_progressBar->setValue(0);
    // Wide enough for the longest count, so the bar keeps its length as the numbers grow.
    const QString widest = QString::number(m_progressBar->maximum());
    // Measured with Mes005 filled with the maximum twice, e.g. "200" and "200", so the label does
    // not grow as the count rises.
    m_lblProgress->setMinimumWidth(m_lblProgress->fontMetrics().horizontalAdvance(
        langFile().GetINIStr(objectName(), QStringLiteral("Mes005")).arg(widest, widest)));
    showProgress();
    QPalette pal = m_lstDbg->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    m_lstDbg->setPalette(pal);
    m_lstDbg->setFocusPolicy(Qt::NoFocus);
    m_chkVerify->setChecked(verifyChoice());
    m_chkNoAsk->setChecked(noAskChoice());
    m_busy = false;
    updateSaveLog();

    // The protocol gets the document and the link's dialog begins only after every widget is
    // ready.
    m_protocol->setProgram(m_doc);
    m_protocol->link()->beginDialog(LinkDialog::Download, this);
}

void dlgDown::queryChannel(int channel) {
    m_protocol->sendChInfDown(channel);
}

void dlgDown::dispChInf(const QString& sMsg) {
    showChannelStatus(sMsg);
    // An empty line: a query is under way or failed; the state is not known.
    m_stateChannel = sMsg.isEmpty() ? 0 : m_protocol->chInfDownChannel();
    // The channel is taken from the protocol's last channel query, and only with a non-empty line;
    // replaceConfirmed compares both.
    m_stateLine = sMsg;
}

// Busy disables every control. Stop changes only for a Transfer wait. Back to idle, the bar
// returns to 0 and the label is cleared.
void dlgDown::comWait(Activity activity, DownloadWait what) {
    const bool bSw = activity == Activity::Busy;
    m_busy = bSw;
    m_chkVerify->setEnabled(!bSw);
    m_chkNoAsk->setEnabled(!bSw);
    updateSaveLog();
    m_cmdTx->setEnabled(!bSw);
    ChannelBox::setLocked(comboCh(), bSw);
    m_cmdClose->setEnabled(!bSw);
    if (what == DownloadWait::Transfer)
        m_cmdStop->setEnabled(bSw);
    if (!bSw) {
        m_progressBar->setValue(0);
        showProgress();
    }
}

void dlgDown::setProgressbar(int iNum) {
    // Held inside the bar's range, so a count past the program's steps shows as full.
    m_progressBar->setValue(qBound(m_progressBar->minimum(), iNum, m_progressBar->maximum()));
    showProgress();
}

void dlgDown::showProgress() {
    const int value = m_progressBar->value();
    // Empty at 0, otherwise Mes005 with the count and the maximum.
    m_lblProgress->setText(
        value > 0 ? langFile()
                        .GetINIStr(objectName(), QStringLiteral("Mes005"))
                        .arg(QString::number(value), QString::number(m_progressBar->maximum()))
                  : QString());
}

void dlgDown::putMsg(const QString& sMsg, bool bDir) {
    m_log.putMsg(sMsg, bDir);
    // The last line comes into view.
    m_lstDbg->showEnd();
    updateSaveLog();
}

void dlgDown::setLogLimit(int lines) {
    m_log.setLimit(lines);
    m_lstDbg->showEnd();
}

void dlgDown::updateSaveLog() {
    // Saving the log needs an idle dialog and at least one line.
    m_cmdSaveLog->setEnabled(!m_busy && !m_log.lines().isEmpty());
}

bool& dlgDown::verifyChoice() {
    // One value for the whole process, shared by every dlgDown.
    static bool choice = false;
    return choice;
}

bool& dlgDown::noAskChoice() {
    static bool choice = false;
    return choice;
}

// Asks only when no-ask is off, the known state is for this very channel, and its line starts with
// 'L'. For "L0123" on channel 2 it passes Numbers::plainForm of "0123". Otherwise it returns true
// without asking.
bool dlgDown::replaceConfirmed(int channel) {
    // Only a state answered for this very channel counts; an unknown one is not asked about.
    if (noAskChoice() || m_stateChannel != channel || !m_stateLine.startsWith(QLatin1Char('L')))
        return true;
    MessageRequest r;
    r.title = programTitle();
    // The step count as the status shows it.
    r.text = langFile()
                 .GetINIStr(objectName(), QStringLiteral("Mes006"))
                 .arg(channelText(channel), Numbers::plainForm(QStringView(m_stateLine).mid(1)));
    r.buttons = MsgButtons::YesNo;
    r.icon = MsgIcon::Question;
    r.defaultButton = MsgResult::No;
    return presentMessage(r) == MsgResult::Yes;
}

void dlgDown::cmdSaveLog_Click() {
    if (m_busy || m_log.lines().isEmpty())
        return;
    QtProgramFileDialogs own(this);
    // The dialog's own file dialogs unless m_dialogs was set.
    ProgramFileDialogs& dialogs = m_dialogs ? *m_dialogs : own;
    const QString filter =
        langFile().GetINIStr(objectName(), QStringLiteral("Mes003")) + QStringLiteral("|*.log");
    const QString path = dialogs.getSaveFileName(filter, QString(), QStringLiteral("korvel.log"));
    if (path.isEmpty())
        return;
    SerialPortService* port = m_protocol->link()->port();
    // The header carries the time, the port, its device path and its settings. A note is added
    // when m_log.dropped() is above 0.
    QString header = trafficLogHeader(QDateTime::currentDateTime(), port->commPort(),
                                      PortMap::devicePath(port->commPort()), port->settings());
    if (m_log.dropped() > 0)
        header += QStringLiteral("  ") + trafficLogDroppedNote(m_log.dropped());
    QString why;
    // On failure the keyed message shows the native path and the reason on their own lines.
    if (!writeTrafficLog(path, header, m_log.lines(), &why))
        showKeyedMessage(MsgKey::LogNotSaved, QString(), MsgIcon::Critical,
                         QLatin1Char('\n') + QDir::toNativeSeparators(path) + QLatin1Char('\n') +
                             why);
}

void dlgDown::cmdTx_Click() {
    // Combo index 0 is channel 1.
    const int channel = comboCh()->currentIndex() + 1;
    if (!replaceConfirmed(channel))
        return;
    // From here the channel's state is unknown until the controller is asked again.
    dispChInf(QString());
    // The verify box is read now, when the download starts.
    m_protocol->setVerifyAfterDownload(m_chkVerify->isChecked());
    m_protocol->startDownload(channel);
}

void dlgDown::cmdStop_Click() {
    m_protocol->stopDownload();
}

void dlgDown::closeEvent(QCloseEvent* event) {
    // Close is disabled while busy, which also refuses the close box.
    if (!m_cmdClose->isEnabled()) {
        event->ignore();
        return;
    }
    // Ends the link's download dialog and empties the log, so the destructor's link check no
    // longer matches this dialog.
    m_protocol->link()->endDialog(LinkDialog::Download);
    m_log.clear();
    m_lstDbg->reset();
    updateSaveLog();
    event->accept();
    QDialog::done(QDialog::Rejected);
}
