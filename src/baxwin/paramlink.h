#pragma once

#include "shared/messagebox.h"
#include "shared/seriallink.h"

#include <QString>

#include <functional>

class ParamTransfer;

// The request a reply is awaited for; at most one at a time.
enum class ParRequest {
    None,
    ProbeRead,  // P:01R before a read
    ParRead,    // P:nnR
    ProbeWrite, // P:01R before a write
    WriteStart, // X:1
    ParWrite,   // a write text
    Flash,      // F:
};

// Baxwin's side of the serial link: the shared link with its line-end detection never armed
// (lines end at CR), and Baxwin's own pending request, dispatcher, error check and time-out
// handling, which it registers with the link for as long as it lives.
class ParamLink : private ReplyDispatcher,
                  private PendingRequests,
                  private WindowGate,
                  private TrafficLog {
public:
    static constexpr int DefaultReplyMs = 3000;
    static constexpr int DefaultFlashReplyMs = 10000;
    static constexpr int DefaultWakeMs = 100;

    explicit ParamLink(SerialLink& link);
    ~ParamLink() override;
    ParamLink(const ParamLink&) = delete;
    ParamLink& operator=(const ParamLink&) = delete;

    // The dialog the dispatcher drives; null while none is open.
    void setTransfer(ParamTransfer* transfer) { m_transfer = transfer; }
    void setIntervals(int replyMs, int flashReplyMs);
    void setWakeDelay(int ms);
    // wakeController keeps the editor window from taking input while it waits.
    void setWindowEnabler(std::function<void(bool)> enable) { m_enableWindow = std::move(enable); }
    // Where this link's messages go instead of Baxwin's message boxes (one link of several in a
    // process, each with its own report).
    void setMessageSink(std::function<void(const QString& text, MsgIcon icon)> sink) {
        m_sink = std::move(sink);
    }
    // Shows a message of this link's transfers: through the sink, or as a message box.
    void notify(const QString& text, MsgIcon icon);
    // Sees every text sent and every chunk received (for logs and measurements).
    void setTrafficObserver(std::function<void(bool received, const QString&)> observer);

    void wakeController();
    void sendParProbe(int mode);
    void sendParRead(int n);
    void sendWriteStart();
    void sendParWrite(const QString& text);
    void sendFlashStore();

    void sendText(const QString& text);
    void receiveText(const QString& data);
    void dispatchReply(const QString& line) override;
    // An error reply's message is shown here, with the request it answers.
    ReplyCheck checkReplyError(const QString& line);
    void endExchange();
    // The reply timer expired: what the link does on its tick.
    void replyTimeout();

    int axisCount() const { return m_axisCount; }
    void setAxisCount(int n) { m_axisCount = n; }
    bool isWaiting() const { return m_pending != ParRequest::None; }
    bool isWaitingFlash() const { return m_pending == ParRequest::Flash; }
    ParRequest pending() const { return m_pending; }

private:
    void send(ParRequest request, const QString& text, int intervalMs);
    // A failure's message: its text, then where the sequence stopped.
    void showFailure(QString text, ParRequest request);
    void clearPending(bool bUpOpen) override;
    void setMainWindowEnabled(bool bEnabled) override;
    void putMsg(const QString& sMsg, bool bDir) override;
    void setNewLine() override {}

    void onProbeReply(bool ok, const QString& line, bool forWrite);
    void onReadReply(bool ok, const QString& line);
    void onWriteStartReply(bool ok);
    void onWriteReply(bool ok);
    void onFlashReply(const QString& line);

    SerialLink& m_link;
    ParamTransfer* m_transfer = nullptr;
    std::function<void(bool)> m_enableWindow;
    std::function<void(bool, const QString&)> m_observer;
    std::function<void(const QString&, MsgIcon)> m_sink;
    int m_replyMs = DefaultReplyMs;
    int m_flashReplyMs = DefaultFlashReplyMs;

    int m_axisCount = 0;
    ParRequest m_pending = ParRequest::None;
    // The request whose reply is being dispatched: its message names it after the exchange
    // has ended.
    ParRequest m_answered = ParRequest::None;
};
