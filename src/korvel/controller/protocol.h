#pragma once

#include "shared/seriallink.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class ProgramDoc;
class ProgramWindowMaker;
class UploadBuffer;

// A channel number on the wire: two digits with a leading zero ("01" .. "15", "99").
QString channelText(int iChannel);
// The status text of a channel information reply ("L12" -> "LOAD  12" and the text of "Mes001"
// of section "dlgDown"; "N" -> "Mes002" alone; anything else empty).
QString channelStatusText(const QString& sMsg);
// The number after the reply's state letter; 0 when missing or not a number.
int channelLineCount(const QString& sMsg);

// What the download dialog waits for: a channel's state, or the transfer (and its read-back).
enum class DownloadWait { ChannelQuery = 1, Transfer = 2 };

// The download dialog as the protocol drives it.
class DownloadView {
public:
    virtual ~DownloadView() = default;
    virtual void dispChInf(const QString& sMsg) = 0;
    virtual void comWait(Activity activity, DownloadWait what) = 0;
    virtual void setProgressbar(int iNum) = 0;
};

// The controller control dialog.
class ExecuteView {
public:
    virtual ~ExecuteView() = default;
    virtual void dispChInf(const QString& sMsg) = 0;
    virtual void comWait(Activity activity) = 0;
    // The channel chosen in its channel box (1 .. 15).
    virtual int selectedChannel() const = 0;
};

// The upload dialog.
class UploadView {
public:
    virtual ~UploadView() = default;
    virtual void DispStatus(const QString& sMsg) = 0;
    virtual void SetEnabled(Activity activity) = 0;
    virtual void Plus1Progress() = 0;
    // The controller reported the end of the program: the dialog unloads.
    virtual void unloadDialog() = 0;
};

// The wait window of the connection check.
class WaitView {
public:
    virtual ~WaitView() = default;
    virtual void closeWait() = 0;
};

// How a verification after a download ended: the program read back from the channel equals
// the one sent, or differs first at a step (its text as sent and as read back; empty where
// one of the two has no such step), or the read-back failed on the line (its message has been
// shown by then).
struct VerifyResult {
    enum class Kind { None, Verified, Differs, Fault };
    Kind kind = Kind::None;
    int step = 0;
    QString sent;
    QString readBack;
};

// The protocol's own message boxes: numbered ones and the information boxes of "MsgBox".
class ProtocolMessenger {
public:
    virtual ~ProtocolMessenger() = default;
    virtual void showMessage(int code) = 0;
    virtual void showInformation(const QString& key) = 0;
    virtual void showVerification(const VerifyResult& result) = 0;
};

// The text of a verification's report (section "MsgBox" keys "Mes055" to "Mes057").
QString verificationText(const VerifyResult& result);
// Whether two steps hold the same program step: the same commands with the same values, a
// number compared by its value (a file may hold 0050 where the controller keeps 50).
bool sameStep(const ProgramDoc& a, int stepA, const ProgramDoc& b, int stepB);

// The protocol's messages as Korvel's message boxes (the link's are KorvelLinkMessenger's).
class StandardMessenger : public ProtocolMessenger {
public:
    void showMessage(int code) override;
    void showInformation(const QString& key) override;
    void showVerification(const VerifyResult& result) override;
};

// How the last upload ended.
enum class UploadEnd { None, Completed, Unexpected, Refused, Stopped, TimedOut };

// The request whose reply Korvel awaits; at most one at a time. The last three belong to the
// upload dialog and outlive the end of an exchange while it is closed.
enum class KorvelRequest {
    None,
    Check,      // "?:" of the connection check
    CheckChInf, // its "CHINF:01"
    ChInfDown,  // channel state for the download dialog
    ChInfExe,   // channel state for the controller control dialog
    Load,       // "LOAD:" of a download or of run control
    Step,       // a program step
    PgWrt,
    Remote,
    Verify,  // the read-back after a download
    ChInfUp, // channel state for the upload dialog
    Upload,  // "UPLOAD:" and each empty request for the next line
    Ng,      // "NG:" after a refused line or a stop
};

// What an uploaded line is: the program's end (an empty line), a program line, or anything else.
enum class UploadLine { End, Program, Other };

// The requests of Korvel, their pending flags and the reply dispatchers that chain them into the
// connection check, the channel queries, the download, run control and the upload. Reaches the
// dialogs only through the views; a missing view is skipped.
class KorvelProtocol : public ReplyDispatcher, public PendingRequests {
public:
    static constexpr int LoadRunControl = 99;

    explicit KorvelProtocol(SerialLink* link);
    ~KorvelProtocol() override;
    KorvelProtocol(const KorvelProtocol&) = delete;
    KorvelProtocol& operator=(const KorvelProtocol&) = delete;

    SerialLink* link() const { return m_link; }
    // Registers this object with the link as its dispatchers and pending requests.
    void attach();

    void setDownloadView(DownloadView* view) { m_down = view; }
    void setExecuteView(ExecuteView* view) { m_exe = view; }
    void setUploadView(UploadView* view) { m_up = view; }
    void setWaitView(WaitView* view) { m_wait = view; }
    void setMessenger(ProtocolMessenger* messenger) { m_messenger = messenger; }
    // The program that a download transmits (the active program window's document).
    void setProgram(const ProgramDoc* doc) { m_program = doc; }
    const ProgramDoc* program() const { return m_program; }
    void setUploadBuffer(UploadBuffer* buffer) { m_buffer = buffer; }
    UploadBuffer* uploadBuffer() const { return m_buffer; }
    void setWindowMaker(ProgramWindowMaker* maker) { m_maker = maker; }
    // The axis count uploads and read-backs convert lines with; 0: the controller type in use.
    void setUploadAxes(int axes) { m_uploadAxes = axes; }

    // After a completed download the program is read back from its channel and compared.
    void setVerifyAfterDownload(bool on) { m_verify = on; }
    bool verifyAfterDownload() const { return m_verify; }
    const VerifyResult& lastVerification() const { return m_verifyResult; }
    // After a completed download (and its verification) the channel's state is asked for again,
    // so the download dialog shows what the channel now holds. Off for views that show no state.
    void setQueryAfterDownload(bool on) { m_queryAfterDownload = on; }
    // The channel of the last state query of the download dialog.
    int chInfDownChannel() const { return m_chInfDownChannel; }

    // The modes of the controller control dialog, kept here so they hold while it is closed.
    void SetStartMode(bool bSw) { m_startMode = bSw; }
    bool GetStartMode() const { return m_startMode; }
    void SetStopMode(bool bSw) { m_stopMode = bSw; }
    bool GetStopMode() const { return m_stopMode; }

    // Senders, in the order of the request table.
    void sendCheck();
    void sendCheckChInf();
    void sendChInfDown(int iChannel);
    void sendChInfExe(int iChannel);
    void sendChInfUp(int iChannel);
    void sendLoad(int iChannel);
    void sendStep(int iStep);
    void sendStart(int iChannel);
    void sendStop();
    void sendPgWrt();
    void sendRemote();
    void sendUpload(int iChannel);
    void sendNextLine();
    void sendNg();

    // Operations the dialogs' buttons start.
    void startConnectionCheck();
    void startDownload(int iChannel);
    void stopDownload();
    void startExecute();
    void stopExecute();
    void startUpload(int iChannel);
    void stopUpload();

    void dispatchReply(const QString& line) override;
    void dispatchUploadReply(const QString& line);
    static UploadLine classifyUploadLine(const QString& line);

    // PendingRequests
    void clearPending(bool bUpOpen) override;
    void timeoutBeforeMessage() override;
    void timeoutResetWaiting() override;
    void timeoutUploadIdle() override;

    KorvelRequest pending() const { return m_pending; }
    bool anyPending() const { return m_pending != KorvelRequest::None; }
    int sendStepNo() const { return m_sendStepNo; }
    UploadEnd lastUploadEnd() const { return m_uploadEnd; }

private:
    class UploadDispatcher : public ReplyDispatcher {
    public:
        explicit UploadDispatcher(KorvelProtocol* owner) : m_owner(owner) {}
        void dispatchReply(const QString& line) override { m_owner->dispatchUploadReply(line); }

    private:
        KorvelProtocol* m_owner;
    };

    void send(const QString& text, bool bTimer);
    void await(KorvelRequest request, const QString& text);
    static bool belongsToUpload(KorvelRequest request);
    void onCheckReply(const QString& line);
    void onCheckChInfReply(const QString& line);
    void onChInfDownReply(const QString& line);
    void onChInfExeReply(const QString& line);
    void onStepReply(const QString& line);
    void onLoadReply(const QString& line);
    void onPgWrtReply(const QString& line);
    void onRemoteReply(const QString& line);
    void onChInfUpReply(const QString& line);
    void onUploadLine(const QString& line);
    void onNgReply();
    void startVerify();
    void dispatchVerifyReply(const QString& line);
    // bQueryState: the controller ended the read-back as usual, so it can be asked again.
    void endVerify(VerifyResult result, bool bQueryState);
    // A download (and its verification) is over; bQueryState: it completed.
    void endDownload(bool bQueryState);
    void verification(const VerifyResult& result);
    void downIdle(DownloadWait what);
    void exeIdle();
    void message(int code);
    void information(const QString& key);
    int stepCount() const;

    SerialLink* m_link;
    UploadDispatcher m_uploadDispatcher;
    DownloadView* m_down = nullptr;
    ExecuteView* m_exe = nullptr;
    UploadView* m_up = nullptr;
    WaitView* m_wait = nullptr;
    ProtocolMessenger* m_messenger = nullptr;
    const ProgramDoc* m_program = nullptr;
    UploadBuffer* m_buffer = nullptr;
    ProgramWindowMaker* m_maker = nullptr;

    bool m_startMode = false;
    bool m_stopMode = false;
    KorvelRequest m_pending = KorvelRequest::None;
    bool m_attached = false;
    qint16 m_sendStepNo = 0;
    int m_downChannel = 0;
    int m_uploadAxes = 0;
    int m_chInfDownChannel = 0;
    bool m_queryAfterDownload = false;
    bool m_verify = false;
    std::unique_ptr<UploadBuffer> m_verifyBuffer;
    int m_verifyLines = 0;
    VerifyResult m_verifyResult;
    UploadEnd m_uploadEnd = UploadEnd::None;
};
