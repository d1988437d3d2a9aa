#pragma once

#include "baxwin/paramtransfer.h"
#include "baxwin/partables.h"
#include "baxwin/valuemarks.h"
#include "korvel/backup/backupfolder.h"
#include "korvel/controller/protocol.h"
#include "korvel/model/uploadbuffer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class ParamLink;
class ProgramDoc;
class ParamTransfer;

// What a whole-controller job does.
enum class JobKind { Backup, Compare, Restore };

// One channel as a job found it, and what it did with it.
struct ChannelReport {
    // What a restore does with the channel.
    enum class Action { None, Replace, Clear, LeaveEmpty };

    int channel = 0;
    // The controller's answer to the channel query ("N", "L12", ...); its state letter and
    // step count.
    QString reply;
    QString state;
    int steps = 0;
    // Backup: the channel holds a program that was saved.
    bool saved = false;
    // Compare and restore: the backup's side, and whether the controller's program equals it
    // step by step by value; the first step that differs with both texts (empty where one side
    // has no such step).
    QString backupState;
    int backupSteps = 0;
    bool compared = false;
    bool equal = false;
    int firstDifference = 0;
    QString backupStep;
    QString controllerStep;
    Action action = Action::None;
    // Restore: the program was downloaded and its read-back equals the backup.
    bool written = false;
};

// One parameter value that differs: the backup's and the controller's texts.
struct ParameterDifference {
    int parNo = 0;
    int axis = 0; // 0 for a parameter common to all axes
    QString backup;
    QString controller;
};

// How a job ended and what it found.
struct JobReport {
    enum class Status { Running, Done, Differs, Failed, Stopped };

    JobKind kind = JobKind::Backup;
    Status status = Status::Running;
    // The message that ended a failed or stopped job (the text the windows show), and the exit
    // status the tool gives for it (korvel-cli's codes).
    QString message;
    int exitCode = 0;
    QString port;
    QString folder;
    int controllerType = 0;
    int axisCount = 0;
    QList<ChannelReport> channels; // 15 once the channels were queried
    int parameterCount = 0;        // used parameters read (or written)
    QList<ParameterDifference> parameterDifferences;
    bool parametersWritten = false;
    bool flashStored = false;

    int channelsWithProgram() const;
    int totalSteps() const;
    int differingChannels() const;
};

// The lines a finished job ends its log with: what was saved, compared or written, and the
// verdict (section "dlgBackup" texts), for the dialog's log and the tool's report alike.
QStringList jobSummary(const JobReport& report);
// What a channel holds, in words: "empty", "1 step", "12 steps".
QString channelContent(const QString& state, int steps);

// Restore asks before it changes anything: the plan (the report so far, with each channel's
// action and the differing parameters) is shown, and the operator answers.
struct RestoreAnswer {
    bool proceed = false;
    // Channels the backup has as empty but the controller holds a program in are cleared.
    bool clearEmpty = false;
};

// Sees a job's progress.
class JobObserver {
public:
    virtual ~JobObserver() = default;
    // Progress over the whole job, in bytes expected on the line.
    virtual void jobProgress(qint64 done, qint64 total) = 0;
    // A line for the log: what the job is doing now (section "Backup" texts).
    virtual void jobStep(const QString& text) = 0;
    virtual void jobFinished(const JobReport& report) = 0;
    // Restore only: the plan is ready; nothing has been changed yet. Called from the event loop,
    // outside any exchange, so a modal question may be shown.
    virtual RestoreAnswer confirmRestore(const JobReport& plan) {
        Q_UNUSED(plan);
        return {true, false};
    }
};

struct JobOptions {
    QString port;       // as the operator named it, for the manifest and the report
    QString device;     // the device behind it
    QString settings;   // line parameters, for the manifest
    bool wake = false;  // the dialogs' wake-up "?:" first
    int replyMs = 3000; // each reply's wait
    int flashReplyMs = 10000;
    bool clearEmpty = false; // restore without asking: clear channels empty in the backup
    // The definitions of the parameters, their file's name for the manifest.
    const ParDefs* defs = nullptr;
    QString definitions;
};

// Backs up, compares or restores one whole controller over one link, by the chains the dialogs
// use: the channel queries, the uploads, the verified downloads, the parameter read and write
// and the flash store. Event-driven: several jobs on several links run at once in one loop.
class ControllerJob : public QObject,
                      private DownloadView,
                      private UploadView,
                      private ProtocolMessenger,
                      private LinkMessenger,
                      private TransferView,
                      private ReadReceiver {
public:
    ControllerJob(SerialLink& link, const JobOptions& options);

    void setObserver(JobObserver* observer) { m_observer = observer; }
    // Sees the traffic as the download dialog's log does.
    void setTrafficLog(TrafficLog* log);

    // Reads everything and writes the backup folder (which must not exist yet, or be empty).
    void startBackup(const QString& folder);
    // Reads everything and compares it with the backup; changes nothing.
    void startCompare(const BackupContent& backup);
    // Reads everything, asks with the plan, then downloads each differing program with its
    // read-back, writes the parameters, stores them in flash and reads back to confirm.
    void startRestore(const BackupContent& backup);
    // The link goes back as it was found (messenger, window gate, intervals, no traffic log),
    // but for its dispatchers: its owner attaches its own protocol again.
    ~ControllerJob() override;
    // Ends the job as the dialogs' Stop does, as soon as the event loop takes it up (within the
    // same turn); nothing of a backup stays behind.
    void stop();

    bool running() const { return m_running; }
    const JobReport& report() const { return m_report; }

public:
    // Exit statuses besides the link's message codes (korvel-cli's).
    static constexpr int ExitUploadEnded = 1; // a transfer ended without its end
    static constexpr int ExitFile = 2;        // a backup folder that cannot be written or read
    static constexpr int ExitDiffers = 3;     // the controller differs from the backup
    static constexpr int ExitAxes = 5;        // the controller's axis count does not fit
    static constexpr int ExitStopped = 6;     // stopped, or the restore was not confirmed

private:
    struct Step {
        qint64 weight = 0;
        std::function<void()> run;
    };
    enum class Chain { None, ChannelQuery, Upload, Download, ParamRead, ParamWrite, Flash };

    void begin(JobKind kind);
    void planReads();
    // count: the weight is added to the whole now (false: it was counted ahead).
    void queue(qint64 weight, std::function<void()> run, bool count = true);
    void next();
    void advance(qint64 bytes);
    void jobStep(const QString& line);
    void fail(const QString& message, int exitCode);
    void failFromMessages(const QString& fallback);
    void finish();
    void stopNow();
    QString text(const char* key) const;
    int expectedAxes() const;
    qint64 parameterBytes(bool write) const;

    void afterParameters();
    void askRestore();
    // The writes of a restore and the reads that confirm them, queued; dryRun only weighs them.
    qint64 planWrites(bool clearEmpty, bool dryRun);
    void confirmRestore();
    void compareAll();
    QList<ParameterDifference> parameterDifferences() const;
    void writeFolder();

    // The chains.
    void startChain(Chain chain);
    void queryChannel(int channel);
    void readParameters();
    void uploadChannel(int channel);
    void downloadChannel(int channel, std::shared_ptr<ProgramDoc> program);
    void writeParameters();
    void storeFlash();
    void paramChainEnded();

    void useKorvelLink(LinkDialog dialog);
    void useParamLink();
    void dropParamLink();

    // DownloadView
    void dispChInf(const QString& sMsg) override;
    void comWait(Activity activity, DownloadWait what) override;
    void setProgressbar(int iNum) override;
    // UploadView
    void DispStatus(const QString&) override {}
    void SetEnabled(Activity activity) override;
    void Plus1Progress() override;
    void unloadDialog() override;
    // ProtocolMessenger, LinkMessenger
    void showMessage(int code) override;
    void showInformation(const QString& key) override;
    void showVerification(const VerifyResult& result) override;
    void showLinkMessage(int code) override;
    // TransferView, ReadReceiver
    void transferChanged(const TransferState& state) override;
    void closeTransfer() override {}
    bool GetCtrlData(const ParValueTable& sULData) override;
    void setButtonsEnabled(bool) override {}
    bool wantsReadMessage() const override { return false; }

    class LogTap;

    SerialLink& m_link;
    JobOptions m_options;
    ParDefs m_defs;
    KorvelProtocol m_protocol;
    UploadBuffer m_buffer;
    std::unique_ptr<ParamLink> m_paramLink;
    std::unique_ptr<ParamTransfer> m_transfer;
    JobObserver* m_observer = nullptr;
    std::unique_ptr<LogTap> m_tap;
    LinkMessenger* m_ownerMessenger;
    WindowGate* m_ownerGate;
    std::array<int, 3> m_ownerIntervals; // reply, line end, wake-up
    bool m_dialogOpen = false;
    LinkDialog m_dialog = LinkDialog::Download;

    JobReport m_report;
    const BackupContent* m_backup = nullptr;
    QString m_target;
    std::array<std::shared_ptr<ProgramDoc>, BackupFolder::ChannelCount + 1> m_uploaded;
    QList<Step> m_steps;
    bool m_running = false;
    bool m_stopping = false;
    bool m_stopPosted = false;
    bool m_confirming = false;
    qint64 m_done = 0;
    qint64 m_total = 0;
    qint64 m_stepWeight = 0;
    qint64 m_stepDone = 0;
    qint64 m_lineWeight = 1;
    int m_uploadEstimateAxes = UploadBuffer::MaxAxes;

    // The running chain.
    Chain m_chain = Chain::None;
    int m_channel = 0;
    QString m_chinf;
    int m_failureCode = 0;
    QString m_failureText;
    std::shared_ptr<ProgramDoc> m_downloading;
    VerifyResult m_verify;
    bool m_downloadDone = false;
    bool m_paramOutcomeSeen = false;
    ParValueTable m_readValues;
    bool m_readReceived = false;
    int m_probeSent = 0;
    QString m_probeBuffer;
    QString m_probeReply;
    bool m_restoreConfirmed = false;
    QTimer m_ngGuard;
};
