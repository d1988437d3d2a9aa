#pragma once

#include "korvel/backup/controllerjob.h"
#include "korvel/controller/trafficlog.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class TrafficLogView;

// The window of a whole-controller job: backs up, compares or restores the controller on the
// link. The folder is chosen before it opens; the job starts as soon as the dialog is shown,
// and one bar follows it over the whole. Its log shows what the job does, the serial traffic
// and at the end the summary. Stop ends the job; Close is refused while it runs.
class dlgBackup : public QDialog, public JobObserver, public TrafficLog {
    Q_OBJECT
public:
    // The link must have no other user while the dialog is open; the owner gives it back to
    // its own protocol once the dialog has gone (the job takes it over).
    dlgBackup(JobKind kind, SerialLink& link, const JobOptions& options, QWidget* parent = nullptr);
    ~dlgBackup() override;

    // Backup: the folder to write (checked before). Compare and restore: the backup read.
    void setTarget(const QString& folder);
    void setBackup(std::shared_ptr<const BackupContent> backup);

    JobKind kind() const { return m_kind; }
    bool running() const;
    // The report of the job, once it has ended (also while it runs).
    const JobReport& report() const;
    bool finished() const { return m_finished; }

    QLabel* lblFolder() const { return m_lblFolder; }
    QProgressBar* progressBar() const { return m_progressBar; }
    TrafficLogView* lstLog() const { return m_lstLog; }
    QPushButton* cmdStop() const { return m_cmdStop; }
    QPushButton* cmdClose() const { return m_cmdClose; }
    const QStringList& logLines() const { return m_log.lines(); }

    void cmdStop_Click();
    void cmdClose_Click();

    // JobObserver
    void jobProgress(qint64 done, qint64 total) override;
    void jobStep(const QString& text) override;
    void jobFinished(const JobReport& report) override;
    RestoreAnswer confirmRestore(const JobReport& plan) override;
    // TrafficLog
    void putMsg(const QString& sMsg, bool bDir) override;
    void setNewLine() override { m_log.setNewLine(); }

    // The texts the summary and the restore question are made of (section "dlgBackup").
    static QString restoreQuestion(const JobReport& plan);

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void start();
    void note(const QString& text);
    void setRunning(bool on);

    JobKind m_kind;
    std::shared_ptr<const BackupContent> m_backup;
    std::unique_ptr<ControllerJob> m_job;
    QString m_target;
    bool m_started = false;
    bool m_finished = false;
    // A failure's message box is still to come.
    bool m_messagePending = false;
    TrafficLogLines m_log;

    QLabel* m_lblFolder;
    QProgressBar* m_progressBar;
    TrafficLogView* m_lstLog;
    QPushButton* m_cmdStop;
    QPushButton* m_cmdClose;
};
