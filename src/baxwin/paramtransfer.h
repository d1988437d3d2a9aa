#pragma once

#include "baxwin/paramlink.h"
#include "baxwin/partables.h"

#include <QString>

// What a transfer does: read every used parameter, or write them.
enum class TransferMode { Read = 0, Write = 1 };

// What the transfer dialog shows.
struct TransferState {
    enum class Outcome { None, ReadDone, WriteDone, FlashDone, Stopped, Aborted };

    TransferMode transferMode = TransferMode::Read;
    QString title;
    QString status;
    int progress = 0;
    int progressMax = 0;
    bool busy = false;         // a read or write sequence runs
    bool dialogEnabled = true; // false while the flash store runs
    bool romVisible = false;
    // A write completed and its values are not stored in flash yet.
    bool romEarned = false;
    Outcome outcome = Outcome::None; // how the last sequence ended

    // The buttons follow the sequence: Start and Close while idle, Abort while busy, and the
    // flash store after a completed write, never while a sequence runs.
    bool doEnabled() const { return !busy; }
    bool stopEnabled() const { return busy; }
    bool closeEnabled() const { return !busy; }
    bool romEnabled() const { return romEarned && !busy; }
};

// The transfer dialog as the logic sees it: a window, the command-line tool or a test.
class TransferView {
public:
    virtual ~TransferView() = default;
    virtual void transferChanged(const TransferState& state) = 0;
    virtual void closeTransfer() = 0;
};

// The editor's side of a completed read.
class ReadReceiver {
public:
    virtual ~ReadReceiver() = default;
    // False when the values could not be kept (a file that could not be written): the read then
    // ends without its completion message.
    virtual bool GetCtrlData(const ParValueTable& sULData) = 0;
    virtual void setButtonsEnabled(bool enabled) = 0;
    // Whether the read ends with its own completion message; a receiver that tells the outcome
    // in words of its own says no.
    virtual bool wantsReadMessage() const { return true; }
};

// The receiver of a read that must not reach the editor (a compare): keeps the values of a
// completed read and leaves the editor's buttons as they are. The read's completion message
// would suggest the editor's values were replaced, so the compare ends with its own.
class KeptRead : public ReadReceiver {
public:
    bool GetCtrlData(const ParValueTable& sULData) override {
        m_values = sULData;
        m_received = true;
        return true;
    }
    void setButtonsEnabled(bool) override {}
    bool wantsReadMessage() const override { return false; }

    bool received() const { return m_received; }
    const ParValueTable& values() const { return m_values; }

private:
    ParValueTable m_values;
    bool m_received = false;
};

// One transfer of parameter values between the editor and the controller: reading all used
// parameters, writing them, and storing them in flash after a write.
class ParamTransfer {
public:
    ParamTransfer(ParamLink& link, const ParDefs& defs);
    ~ParamTransfer();
    ParamTransfer(const ParamTransfer&) = delete;
    ParamTransfer& operator=(const ParamTransfer&) = delete;

    void setView(TransferView* view);
    void setReceiver(ReadReceiver* receiver) { m_receiver = receiver; }

    void GetGridData(const ParValueTable& sGrdData) { m_table = sGrdData; }
    // The part of ShowDialog before the dialog is shown: wake-up, mode, title, progress. A
    // caller that has woken the controller already for a longer chain leaves the wake-up out.
    void prepare(TransferMode mode, bool wake = true);
    // A title other than the mode's (a read made for a compare).
    void setTitle(const QString& title);
    // The text a read puts in every value before the replies come: the controller did not
    // report the values that still hold it.
    static QString unreadText();

    // Buttons.
    void cmdDo();
    void cmdStop();
    void cmdClose();
    void cmdROM();
    // The window frame's close: a running sequence is aborted first.
    void frameClose();

    // Called by the dispatcher.
    void GetAxisNum(const QString& sMsg);
    bool Get1Par(const QString& sMsg);
    QString Edit1Par(int n) const;
    int NextParNo();
    void Progress1Plus();
    // The sequence completed: ReadDone, WriteDone or FlashDone.
    void CompleteComm(TransferState::Outcome outcome);
    // Before the first value of a write: every value the write would send passes the editor's
    // check and can be coded. Otherwise says which does not, and nothing may go out.
    bool checkWriteTable() const;
    // Where a sequence stopped at the request: the parameter it was for and, in a write, how
    // far the write got. Empty when there is nothing to add.
    QString stopContext(ParRequest request) const;
    // Busy while a read or write sequence runs; back to idle when it ends one way or another.
    void SetEnabled(Activity activity);
    void setDialogEnabled(bool enabled);

    const TransferState& state() const { return m_state; }
    const ParValueTable& table() const { return m_table; }
    int curParNo() const { return m_curParNo; }
    // A write completed since the dialog was prepared: the controller holds the values given.
    bool writeCompleted() const { return m_writeCompleted; }

private:
    void changed();

    ParamLink& m_link;
    const ParDefs& m_defs;
    TransferView* m_view = nullptr;
    ReadReceiver* m_receiver = nullptr;
    ParValueTable m_table;
    TransferState m_state;
    int m_curParNo = 1;
    bool m_storing = false;
    bool m_writeCompleted = false;
};
