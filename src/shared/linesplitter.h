#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// Cuts received text into reply lines and finds out by itself whether the controller ends its
// lines with CR, LF or CR LF. Pure: the link feeds it and acts on each step.
class LineSplitter {
public:
    // Where the detection of the controller's line end stands: not armed (lines end at the line
    // end last found, CR at first), detected, armed (the next line end starts the detection),
    // waiting for the rest of a line end, due (the line-end timer expired).
    enum class RxState : qint16 { NotArmed = 0, Detected = 3, Armed = 4, Waiting = 5, Due = 6 };
    enum class LineEnd : qint16 { Cr = 0, Lf = 1, CrLf = 2 };
    static constexpr RxState NotArmed = RxState::NotArmed;
    static constexpr RxState Detected = RxState::Detected;
    static constexpr RxState Armed = RxState::Armed;
    static constexpr RxState Waiting = RxState::Waiting;
    static constexpr RxState Due = RxState::Due;
    static constexpr LineEnd EndCr = LineEnd::Cr;
    static constexpr LineEnd EndLf = LineEnd::Lf;
    static constexpr LineEnd EndCrLf = LineEnd::CrLf;

    enum class Step {
        Line,           // a complete line was taken from the buffer
        NeedMore,       // nothing (more) to hand on now
        StartDetection, // the first line end arrived while armed: start the line-end timer
    };

    void append(const QString& data) { m_rxBuffer += data; }
    // One round of the receive loop. The line is removed from the buffer before it is handed
    // on, so whatever the receiver does to the buffer meanwhile stays intact.
    Step next(QString* line);
    // The whole receive path for one chunk: appends it and hands on every complete line in
    // order. True when the line-end timer must be started now.
    bool feed(const QString& data, const std::function<void(const QString&)>& onLine);
    void clearBuffer() { m_rxBuffer.clear(); }

    const QString& rxBuffer() const { return m_rxBuffer; }
    RxState rxState() const { return m_rxState; }
    void setRxState(RxState state) { m_rxState = state; }
    LineEnd lineEnd() const { return m_lineEnd; }
    void setLineEnd(LineEnd lineEnd) { m_lineEnd = lineEnd; }

private:
    QString m_rxBuffer;
    RxState m_rxState = NotArmed;
    LineEnd m_lineEnd = EndCr;
};
