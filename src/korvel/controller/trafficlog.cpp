/*
 * Turns serial traffic into the log's lines of text and saves them. trafficText replaces character
 * 6, CR and LF with visible marks; TrafficLogLines groups the marked chunks by direction, keeps
 * notes on lines of their own and trims the oldest lines past its limit; writeTrafficLog writes a
 * header and the lines through SaveFile. The header line and the dropped-lines note are built by
 * separate functions for the caller to combine.
 */
#include "korvel/controller/trafficlog.h"

#include "shared/inifile.h"
#include "shared/savefile.h"

QString trafficText(const QString& sMsg) {
    QString text;
    // The reserve only saves early reallocations; each mark adds four or five characters, and more
    // marks just grow the string.
    text.reserve(sMsg.size() + 8);
    for (const QChar c : sMsg) {
        if (c == QChar(6))
            text += QStringLiteral("[ACK]");
        else if (c == QLatin1Char('\r'))
            text += QStringLiteral("[CR]");
        else if (c == QLatin1Char('\n'))
            text += QStringLiteral("[LF]");
        else
            text += c;
    }
    return text;
}

void TrafficLogLines::putMsg(const QString& sMsg, bool bDir) {
    // A pending new-line request is used up only by the next sent chunk (bDir false, marked ">"),
    // so the blank line comes before a new exchange; received text leaves the request waiting.
    if (m_bNewLine && !bDir) {
        m_bNewLine = false;
        addLine(QString());
    }
    const QString text = trafficText(sMsg);
    const QChar mark = bDir ? QLatin1Char('<') : QLatin1Char('>');
    // Example: ">AB" followed by a sent "CD" becomes ">ABCD", while a received "OK" starts "<OK".
    // After a note, a chunk always starts its own line, even in the same direction.
    if (!m_lastIsNote && !m_lines.isEmpty() && m_lines.last().startsWith(mark))
        m_lines.last() += text;
    else
        addLine(mark + text);
    m_lastIsNote = false;
}

void TrafficLogLines::note(const QString& text) {
    addLine(text);
    m_lastIsNote = true;
}

void TrafficLogLines::addLine(const QString& line) {
    m_lines << line;
    // Dropping the first line of a QList costs no copy of the rest.
    while (m_lines.size() > m_limit) {
        m_lines.removeFirst();
        // Checked after every addition, so the list never holds more than m_limit lines; each
        // removed line is counted for dropped().
        ++m_dropped;
    }
}

void TrafficLogLines::setLimit(int lines) {
    // A limit below 1 becomes 1; a smaller limit trims the oldest lines at once and counts them as
    // dropped.
    m_limit = qMax(1, lines);
    while (m_lines.size() > m_limit) {
        m_lines.removeFirst();
        ++m_dropped;
    }
}

void TrafficLogLines::clear() {
    m_lines.clear();
    m_dropped = 0;
    m_lastIsNote = false;
}

QString trafficLogHeader(const QDateTime& when, int commPort, const QString& device,
                         const QString& settings) {
    // A fixed format, independent of the locale, then two spaces, "COM" with the port number, the
    // device in parentheses, two more spaces and the settings.
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral("  COM%1 (%2)  ").arg(commPort).arg(device) + settings;
}

QString trafficLogDroppedNote(qint64 dropped) {
    // The language text takes the count as its %1.
    return langFile()
        .GetINIStr(QStringLiteral("dlgDown"), QStringLiteral("Mes004"))
        .arg(QString::number(dropped));
}

bool writeTrafficLog(const QString& path, const QString& header, const QStringList& lines,
                     QString* why) {
    QByteArray bytes;
    // An empty header adds no line, so the file then starts with the first log line.
    if (!header.isEmpty())
        bytes += header.toUtf8() + '\n';
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    return SaveFile::replace(path, bytes, why);
}
