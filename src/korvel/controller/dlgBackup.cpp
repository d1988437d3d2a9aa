/*
 * Window of a whole-controller backup, compare or restore. The constructor builds the widgets,
 * then a ControllerJob that reports to this dialog as observer and traffic log. Showing the dialog
 * schedules start, which runs the job chosen by the kind. The job then calls back with progress,
 * steps, traffic and, for restore, the question, and at last jobFinished. Close and Escape are
 * refused while the job runs or a failure's message box is still to come.
 */
#include "korvel/controller/dlgBackup.h"

#include "korvel/controller/trafficlogview.h"
#include "korvel/shell/messages.h"
#include "shared/inifile.h"
#include "shared/messagebox.h"
#include "shared/ui/captions.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The language-file section for the title, the captions, the messages and this dialog's object
// name.
const QString kSection = QStringLiteral("dlgBackup");
// The bar counts in thousandths of the bytes the job expects, so that any total fits.
constexpr int kBarRange = 1000;

QString text(const char* key) {
    return langFile().GetINIStr(kSection, QLatin1String(key));
}

// A kind outside the switch falls back to the backup title.
QString titleKey(JobKind kind) {
    switch (kind) {
    case JobKind::Backup:
        return QStringLiteral("Title001");
    case JobKind::Restore:
        return QStringLiteral("Title002");
    case JobKind::Compare:
        return QStringLiteral("Title003");
    }
    return QStringLiteral("Title001");
}

} // namespace

// Each widget starts with Japanese text and a Cap tag; CaptionChange(this) runs once every tagged
// widget exists.
dlgBackup::dlgBackup(JobKind kind, SerialLink& link, const JobOptions& options, QWidget* parent)
    : QDialog(parent), m_kind(kind) {
    setObjectName(kSection);
    setModal(true);
    auto* folderCaption = new QLabel(QString::fromUtf8("フォルダ :"), this);
    folderCaption->setObjectName(QStringLiteral("lblFolderCap"));
    Captions::setTag(folderCaption, QStringLiteral("Cap003"));
    m_lblFolder = new QLabel(this);
    m_lblFolder->setObjectName(QStringLiteral("lblFolder"));
    m_lblFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setRange(0, kBarRange);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_lstLog = new TrafficLogView(&m_log, this);
    m_lstLog->setObjectName(QStringLiteral("lstLog"));
    m_lstLog->setFocusPolicy(Qt::NoFocus);
    m_cmdStop = new QPushButton(QString::fromUtf8("中断"), this);
    m_cmdStop->setObjectName(QStringLiteral("cmdStop"));
    Captions::setTag(m_cmdStop, QStringLiteral("Cap002"));
    m_cmdStop->setAutoDefault(false);
    m_cmdClose = new QPushButton(QString::fromUtf8("閉じる"), this);
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    Captions::setTag(m_cmdClose, QStringLiteral("Cap001"));
    m_cmdClose->setAutoDefault(false);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderCaption);
    folderRow->addWidget(m_lblFolder, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdStop);
    buttons->addStretch();
    buttons->addWidget(m_cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(folderRow);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_lstLog, 1);
    layout->addLayout(buttons);
    resize(560, 420);

    connect(m_cmdStop, &QPushButton::clicked, this, &dlgBackup::cmdStop_Click);
    connect(m_cmdClose, &QPushButton::clicked, this, &dlgBackup::cmdClose_Click);

    CaptionChange(this);
    setWindowTitle(langFile().GetINIStr(kSection, titleKey(kind)));
    // The log gets the button colour as its background.
    QPalette pal = m_lstLog->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    m_lstLog->setPalette(pal);

    // The job is made after the widgets its callbacks touch. Stop stays off and Close on until the
    // job starts.
    m_job = std::make_unique<ControllerJob>(link, options);
    m_job->setObserver(this);
    m_job->setTrafficLog(this);
    setRunning(false);
    m_cmdClose->setEnabled(true);
}

dlgBackup::~dlgBackup() {
    // The job goes first: it still points at this dialog and at the backup.
    m_job.reset();
}

void dlgBackup::setTarget(const QString& folder) {
    m_target = folder;
    m_lblFolder->setText(QDir::toNativeSeparators(folder));
}

void dlgBackup::setBackup(std::shared_ptr<const BackupContent> backup) {
    m_backup = std::move(backup);
    if (m_backup)
        m_lblFolder->setText(QDir::toNativeSeparators(m_backup->folder));
}

// False before the dialog has been shown and again once jobFinished has run.
bool dlgBackup::running() const {
    return m_started && !m_finished;
}

const JobReport& dlgBackup::report() const {
    return m_job->report();
}

void dlgBackup::showEvent(QShowEvent* event) {
    // showEvent comes on every show. start is deferred by a zero timer so that showing finishes
    // first, and m_started keeps it to one run.
    QDialog::showEvent(event);
    // The job starts once the window is there to follow it.
    if (!m_started)
        QTimer::singleShot(0, this, &dlgBackup::start);
}

void dlgBackup::start() {
    if (m_started)
        return;
    m_started = true;
    setRunning(true);
    switch (m_kind) {
    case JobKind::Backup:
        m_job->startBackup(m_target);
        break;
    case JobKind::Compare:
        // Compare and restore dereference m_backup, so setBackup must have been given a backup
        // before the dialog is shown.
        m_job->startCompare(*m_backup);
        break;
    case JobKind::Restore:
        m_job->startRestore(*m_backup);
        break;
    }
}

// Stop is enabled only while the job runs, Close only while it does not.
void dlgBackup::setRunning(bool on) {
    m_cmdStop->setEnabled(on);
    m_cmdClose->setEnabled(!on);
}

void dlgBackup::note(const QString& line) {
    m_log.note(line);
    m_lstLog->showEnd();
}

void dlgBackup::cmdStop_Click() {
    if (running())
        m_job->stop();
}

void dlgBackup::cmdClose_Click() {
    close();
}

// Escape goes through reject, so it follows the same rule as closeEvent.
void dlgBackup::reject() {
    // Escape as the close box: not while the job runs.
    if (!running() && !m_messagePending)
        QDialog::reject();
}

void dlgBackup::closeEvent(QCloseEvent* event) {
    if (running() || m_messagePending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Thousandths of the total, in 64 bits: 3e9 done of 6e9 gives 500. done above total is held at
// 1000, and a total of 0 shows 0.
void dlgBackup::jobProgress(qint64 done, qint64 total) {
    const qint64 value =
        total > 0 ? qBound(qint64(0), done * kBarRange / total, qint64(kBarRange)) : 0;
    m_progressBar->setValue(static_cast<int>(value));
}

void dlgBackup::jobStep(const QString& line) {
    note(line);
}

void dlgBackup::putMsg(const QString& sMsg, bool bDir) {
    m_log.putMsg(sMsg, bDir);
    m_lstLog->showEnd();
}

void dlgBackup::jobFinished(const JobReport& report) {
    m_finished = true;
    setRunning(false);
    // Failed or any other status keeps the bar where the job left it.
    if (report.status == JobReport::Status::Done || report.status == JobReport::Status::Differs)
        m_progressBar->setValue(kBarRange);
    m_log.setNewLine();
    // The summary lines go into the same log after the traffic.
    for (const QString& line : jobSummary(report))
        note(line);
    if (report.status != JobReport::Status::Failed)
        return;
    // The failure's box comes after the job has returned from whatever ended it; the dialog
    // stays until it has been seen.
    MessageRequest r;
    r.title = programTitle();
    r.text = report.message;
    r.icon = MsgIcon::Exclamation;
    m_messagePending = true;
    m_cmdClose->setEnabled(false);
    // r is captured by copy for the deferred box. Close stays disabled and closing is refused
    // until the box returns.
    QTimer::singleShot(0, this, [this, r] {
        presentMessage(r);
        m_messagePending = false;
        m_cmdClose->setEnabled(true);
    });
}

// Notes Mes059 in the log, then asks Yes/No with No as default and a check box bound to
// clearEmpty. The box only counts with Yes: Yes and unchecked gives {true, false}, No and checked
// gives {false, false}.
RestoreAnswer dlgBackup::confirmRestore(const JobReport& plan) {
    note(text("Mes059"));
    bool clearEmpty = false;
    MessageRequest r;
    r.title = windowTitle();
    JobReport shown = plan;
    // A plan without a folder shows the loaded backup's folder.
    if (shown.folder.isEmpty() && m_backup)
        shown.folder = m_backup->folder;
    r.text = restoreQuestion(shown);
    r.buttons = MsgButtons::YesNo;
    r.icon = MsgIcon::Question;
    r.defaultButton = MsgResult::No;
    r.checkBox = text("Mes056");
    r.checked = &clearEmpty;
    const bool proceed = presentMessage(r) == MsgResult::Yes;
    return {proceed, proceed && clearEmpty};
}

// The question is the folder line, a blank line, one line per channel whose action is not None,
// Mes055 when nothing is replaced or cleared, and last the count of parameter differences.
QString dlgBackup::restoreQuestion(const JobReport& plan) {
    QStringList lines{text("Mes050").arg(QDir::toNativeSeparators(plan.folder)), QString()};
    bool replaces = false;
    for (const ChannelReport& c : plan.channels) {
        const QString ch = channelText(c.channel);
        const QString now = channelContent(c.state, c.steps);
        switch (c.action) {
        // With steps on the channel, Mes051 shows the backup content and the current one; an empty
        // channel gets Mes057 with the backup content only. Both count as replacing.
        case ChannelReport::Action::Replace:
            // An empty channel has nothing to replace: it is written.
            lines << (c.steps > 0
                          ? text("Mes051").arg(ch, channelContent(c.backupState, c.backupSteps),
                                               now)
                          : text("Mes057").arg(ch, channelContent(c.backupState, c.backupSteps)));
            replaces = true;
            break;
        case ChannelReport::Action::Clear:
            lines << text("Mes052").arg(ch, now);
            replaces = true;
            break;
        case ChannelReport::Action::LeaveEmpty:
            lines << text("Mes053").arg(ch, now);
            break;
        case ChannelReport::Action::None:
            break;
        }
    }
    // Only Replace and Clear set replaces; LeaveEmpty lines alone still add Mes055.
    if (!replaces)
        lines << text("Mes055");
    lines << text("Mes054").arg(QString::number(plan.parameterDifferences.size()));
    return lines.join(QLatin1Char('\n'));
}
