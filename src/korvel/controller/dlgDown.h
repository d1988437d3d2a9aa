#pragma once

#include "korvel/controller/channeldialog.h"
#include "korvel/controller/protocol.h"
#include "korvel/controller/trafficlog.h"

class ProgramDoc;
class ProgramFileDialogs;
class QCheckBox;
class QComboBox;
class QLabel;
class TrafficLogView;
class QProgressBar;
class QPushButton;

// The download dialog: sends the active program into a channel of the controller, shows the
// channel's state, the progress and the serial traffic.
class dlgDown : public ChannelDialog, public DownloadView, public TrafficLog {
    Q_OBJECT
public:
    explicit dlgDown(KorvelProtocol* protocol, QWidget* parent = nullptr);
    ~dlgDown() override;

    // The program to send and the caption of its window, before the dialog is shown.
    void setProgram(const ProgramDoc* doc, const QString& windowCaption);
    void vFormInitialize() { beginSession(); }

    // DownloadView
    void dispChInf(const QString& sMsg) override;
    void comWait(Activity activity, DownloadWait what) override;
    void setProgressbar(int iNum) override;
    // TrafficLog
    void putMsg(const QString& sMsg, bool bDir) override;
    void setNewLine() override { m_log.setNewLine(); }

    QComboBox* comboCh() const { return channelBox(); }
    QProgressBar* progressBar() const { return m_progressBar; }
    // "Step n of N" beside the bar while steps go out or are read back; empty when idle.
    QLabel* lblProgress() const { return m_lblProgress; }
    // The communication log as shown, the newest line at the bottom.
    TrafficLogView* lstDbg() const { return m_lstDbg; }
    QPushButton* cmdTx() const { return m_cmdTx; }
    QCheckBox* chkVerify() const { return m_chkVerify; }
    // Checked: Download replaces a channel's program without asking, for the rest of the run.
    QCheckBox* chkNoAsk() const { return m_chkNoAsk; }
    QPushButton* cmdSaveLog() const { return m_cmdSaveLog; }
    // The file dialog of Save log; tests put a scripted one in place.
    void setFileDialogs(ProgramFileDialogs* dialogs) { m_dialogs = dialogs; }
    // The lines the log keeps, and how many older ones it has dropped to keep within its limit
    // (TrafficLogLines::DefaultLimit; tests set a small one).
    const QStringList& logLines() const { return m_log.lines(); }
    qint64 droppedLogLines() const { return m_log.dropped(); }
    void setLogLimit(int lines);

    void cmdTx_Click();
    void cmdStop_Click();
    void cmdSaveLog_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void formLoad() override;
    void queryChannel(int channel) override;

private:
    void updateSaveLog();
    void showProgress();
    // False when the channel's last answered state says it holds a program and the operator
    // does not want it replaced.
    bool replaceConfirmed(int channel);
    // Verify after download: the operator's choice, kept for the run.
    static bool& verifyChoice();
    // Replace without asking: the operator's choice, kept for the run.
    static bool& noAskChoice();

    const ProgramDoc* m_doc = nullptr;
    ProgramFileDialogs* m_dialogs = nullptr;
    bool m_busy = false;
    QString m_windowCaption;
    TrafficLogLines m_log;
    // The last state the controller reported and its channel (0: none known).
    int m_stateChannel = 0;
    QString m_stateLine;

    QProgressBar* m_progressBar;
    QLabel* m_lblProgress;
    TrafficLogView* m_lstDbg;
    QPushButton* m_cmdTx;
    QCheckBox* m_chkVerify;
    QCheckBox* m_chkNoAsk;
    QPushButton* m_cmdSaveLog;
};
