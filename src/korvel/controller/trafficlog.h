#pragma once

#include "shared/seriallink.h"

#include <QDateTime>
#include <QStringList>

// The text of the communication log: character 6, CR and LF shown as marks.
QString trafficText(const QString& sMsg);

// The first line of a saved log: when, on which port and device, with which line settings.
QString trafficLogHeader(const QDateTime& when, int commPort, const QString& device,
                         const QString& settings);
// The note a saved log's header carries when older lines were dropped (section "dlgDown").
QString trafficLogDroppedNote(qint64 dropped);
// Writes the lines (after the header, when there is one) as UTF-8, one per line, replacing the
// file as a whole or not at all; false with the system's reason otherwise.
bool writeTrafficLog(const QString& path, const QString& header, const QStringList& lines,
                     QString* why);

// The communication log as lines of text, built as the download dialog builds its list: ">"
// for sent text, "<" for received text, chunks of one direction joined on one line, a blank
// line before the first text sent after an exchange has ended. It keeps its last lines only, so
// that a long session neither slows down nor fills the memory.
class TrafficLogLines : public TrafficLog {
public:
    static constexpr int DefaultLimit = 100000;

    explicit TrafficLogLines(int limit = DefaultLimit) : m_limit(qMax(1, limit)) {}
    void putMsg(const QString& sMsg, bool bDir) override;
    void setNewLine() override { m_bNewLine = true; }
    // A line of its own that is no traffic (what a job is doing, its summary); the traffic
    // after it starts a line of its own too.
    void note(const QString& text);
    const QStringList& lines() const { return m_lines; }
    // Lines dropped from the front to keep within the limit, since the last clear.
    qint64 dropped() const { return m_dropped; }
    int limit() const { return m_limit; }
    void setLimit(int lines);
    void clear();

private:
    void addLine(const QString& line);

    QStringList m_lines;
    int m_limit;
    qint64 m_dropped = 0;
    bool m_bNewLine = false;
    bool m_lastIsNote = false;
};
