/*
 * Holds received text until a full line is there. While armed, it stops at the first line end so
 * the link can wait on a timer for the rest of that line end. Once the link sets the state to due,
 * the buffer's content decides the line end used for every later line.
 */
#include "shared/linesplitter.h"

LineSplitter::Step LineSplitter::next(QString* line) {
    const qsizetype posCR = m_rxBuffer.indexOf(QLatin1Char('\r'));
    const qsizetype posLF = m_rxBuffer.indexOf(QLatin1Char('\n'));
    switch (m_rxState) {
    case RxState::Armed:
        if (posCR >= 0 || posLF >= 0) {
            m_rxState = Waiting;
            return Step::StartDetection;
        }
        return Step::NeedMore;
    case RxState::Waiting:
        return Step::NeedMore;
    // Any CR LF in the buffer picks CR LF, otherwise an LF picks LF, otherwise CR. For "OK\r\nX"
    // the next line is "OK", and four characters leave the buffer.
    case RxState::Due:
        m_rxState = Detected;
        if (m_rxBuffer.indexOf(QLatin1String("\r\n")) >= 0)
            m_lineEnd = EndCrLf;
        else if (posLF >= 0)
            m_lineEnd = EndLf;
        else
            m_lineEnd = EndCr;
        break;
    case RxState::NotArmed:
    case RxState::Detected:
        break;
    }

    qsizetype end = -1;
    int length = 1;
    switch (m_lineEnd) {
    case LineEnd::Lf:
        end = posLF;
        break;
    case LineEnd::CrLf:
        end = m_rxBuffer.indexOf(QLatin1String("\r\n"));
        length = 2;
        break;
    case LineEnd::Cr:
        end = posCR;
        break;
    }
    if (end < 0)
        return Step::NeedMore;
    *line = m_rxBuffer.left(end);
    m_rxBuffer.remove(0, end + length);
    return Step::Line;
}

bool LineSplitter::feed(const QString& data, const std::function<void(const QString&)>& onLine) {
    append(data);
    for (;;) {
        QString line;
        switch (next(&line)) {
        case Step::StartDetection:
            return true;
        case Step::NeedMore:
            return false;
        case Step::Line:
            onLine(line);
            break;
        }
    }
}
