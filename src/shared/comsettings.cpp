/*
 * Turns com.cfg's five-digit code into a ComSettings record and back, and drives the link module's
 * serial setup. Each digit is a 1-based index into a fixed list for port, speed, parity, data bits
 * and stop bits; bad digits fall back field by field to "02121". comInit reads the code from the
 * user's file, else the administrator's, else the defaults. It then probes all eight ports,
 * derives the record, rewrites the normalised code, and only then applies it to the port. The
 * ComCode functions read com.cfg but never write it.
 */
#include "shared/comsettings.h"

#include "shared/apppaths.h"
#include "shared/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

const QStringList& fieldList(int iPos) {
    // Index 0 is empty so that lists[i] is list i; the port has no list, and fieldList(iPos - 1)
    // maps digit positions 2..5 onto lists 1..4.
    static const QStringList lists[] = {
        {},
        {QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"),
         QStringLiteral("38400")},
        {QStringLiteral("N"), QStringLiteral("E"), QStringLiteral("O")},
        {QStringLiteral("7"), QStringLiteral("8")},
        {QStringLiteral("1"), QStringLiteral("2")},
    };
    return lists[iPos];
}

QString listEntry(int iList, qint16 index) {
    const QStringList& list = fieldList(iList);
    // The index is 1-based; 0 or one past the list gives an empty text, so speed 4 gives "38400"
    // and speed 5 gives "".
    return index >= 1 && index <= list.size() ? list.at(index - 1) : QString();
}

qint16 digitValue(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? static_cast<qint16>(c.unicode() - '0')
                                                          : qint16(0);
}

qint16 fieldOrDefault(QChar c, int iPos) {
    const qint16 v = digitValue(c);
    // A zero, a non-digit or too large a value takes the default digit: for parity (position 3),
    // "7" exceeds 3 and becomes 1.
    return v >= 1 && v <= ComCode::fieldMaximum(iPos) ? v : SerialSettings::getDefaultDigit(iPos);
}

bool writeLine(const QString& path, const QString& line, QString* reason = nullptr) {
    // The user's configuration folder may not exist before the first write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return SaveFile::replaceIfChanged(path, line.toLatin1() + "\r\n", reason);
}

enum class ReadResult { Unreadable, Empty, Line };

ReadResult readFirstLine(const QString& path, QString* line) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ReadResult::Unreadable;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return ReadResult::Unreadable;
    if (bytes.isEmpty())
        return ReadResult::Empty;
    qsizetype end = bytes.size();
    // Only the bytes before the first CR or LF count, so "12121\r\n..." gives "12121".
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\r' || bytes.at(i) == '\n') {
            end = i;
            break;
        }
    }
    *line = QString::fromLatin1(bytes.left(end));
    return ReadResult::Line;
}

} // namespace

namespace ComCode {

qint16 fieldMaximum(int iPos) {
    if (iPos == 1)
        return PortCount;
    if (iPos >= 2 && iPos <= 5)
        return static_cast<qint16>(fieldList(iPos - 1).size());
    return 0;
}

QString settingsCode(const ComSettings& s) {
    return QString::number(s.port) + QString::number(s.speed) + QString::number(s.parity) +
           QString::number(s.dataBits) + QString::number(s.stopBits);
}

ComSettings settingsFromCode(const QString& code) {
    // Any length other than five discards the whole code, not just its bad digits.
    const QString c = code.size() == 5 ? code : DefaultCode;
    ComSettings s;
    const qint16 port = digitValue(c.at(0));
    // The port has no default digit of its own; out of range means 0, no port.
    s.port = port >= 1 && port <= PortCount ? port : qint16(0);
    s.speed = fieldOrDefault(c.at(1), 2);
    s.parity = fieldOrDefault(c.at(2), 3);
    s.dataBits = fieldOrDefault(c.at(3), 4);
    s.stopBits = fieldOrDefault(c.at(4), 5);
    return s;
}

QString settingsString(const ComSettings& s) {
    return listEntry(1, s.speed) + QLatin1Char(',') + listEntry(2, s.parity) + QLatin1Char(',') +
           listEntry(3, s.dataBits) + QLatin1Char(',') + listEntry(4, s.stopBits);
}

ComSettings configuredSettings() {
    QString line;
    const QString path = AppPaths::configReadPath(QStringLiteral("com.cfg"));
    // An unreadable file and an empty one both give the default code, and nothing is written here.
    if (readFirstLine(path, &line) != ReadResult::Line)
        line = DefaultCode;
    return settingsFromCode(line);
}

} // namespace ComCode

void SerialSettings::comInit() {
    const QString path = getCfgPath();
    m_code = readComCfg(path, AppPaths::configFallbackPath(QStringLiteral("com.cfg")));
    loadPortNo();
    loadLineParams();
    writeComCfg(path);
    if (m_port)
        m_port->setReceiveNotifications(true);
    applySettings();
}

QString SerialSettings::getCfgPath() {
    return AppPaths::configFilePath(QStringLiteral("com.cfg"));
}

QString SerialSettings::readComCfg(const QString& path, const QString& fallback) {
    QString line;
    ReadResult r = readFirstLine(path, &line);
    // The fallback is read only when path does not exist at all; a path that exists but cannot be
    // read does not fall through to it.
    if (r == ReadResult::Unreadable && !fallback.isEmpty() && !QFileInfo::exists(path))
        r = readFirstLine(fallback, &line);
    if (r == ReadResult::Unreadable) {
        // Create the missing file and try once more; a directory that cannot take the file
        // must not keep us here, the defaults serve then.
        writeDefaultCfg(path);
        r = readFirstLine(path, &line);
    }
    if (r == ReadResult::Line && line.size() == 5)
        return line;
    // An empty or wrong-length file is overwritten with the default. If path is still unreadable
    // after one write attempt, it is left alone and the defaults serve.
    if (r != ReadResult::Unreadable)
        writeDefaultCfg(path);
    return ComCode::DefaultCode;
}

void SerialSettings::writeDefaultCfg(const QString& path) const {
    // The default keeps the current port digit: with port 3 the line written is "32121".
    writeLine(path, QString::number(m_settings.port) + QStringLiteral("2121"));
}

void SerialSettings::loadPortNo() {
    probePorts();
    // A code of any other length reads as port 0.
    const qint16 port = digitValue(m_code.size() == 5 ? m_code.at(0) : QLatin1Char('0'));
    m_settings.port = port >= 1 && port <= ComCode::PortCount ? port : qint16(0);
}

void SerialSettings::loadLineParams() {
    const ComSettings s = ComCode::settingsFromCode(m_code);
    m_settings.speed = s.speed;
    m_settings.parity = s.parity;
    m_settings.dataBits = s.dataBits;
    m_settings.stopBits = s.stopBits;
}

qint16 SerialSettings::getDefaultDigit(int iPos) {
    if (iPos < 1 || iPos > 5)
        return 0;
    return digitValue(ComCode::DefaultCode.at(iPos - 1));
}

bool SerialSettings::writeComCfg(const QString& path, QString* reason) const {
    return writeLine(path, ComCode::settingsCode(m_settings), reason);
}

void SerialSettings::probePorts() {
    if (!m_port)
        return;
    // The probe must not leave the port switched to COM8: while no port is configured the
    // serial port keeps the one it had.
    const int selected = m_port->commPort();
    for (int n = 1; n <= ComCode::PortCount; ++n) {
        m_port->setCommPort(n);
        const bool opened = m_port->open();
        // An opened port records an empty failure, which clears any failure left from an earlier
        // probe.
        m_portFailure[static_cast<size_t>(n)] = opened ? PortOpenFailure() : m_port->openFailure();
        m_port->close();
        m_portUsable[static_cast<size_t>(n)] = opened;
    }
    m_port->setCommPort(selected);
}

void SerialSettings::applySettings() {
    // With no port configured, the serial port keeps its current port and settings.
    if (m_settings.port == 0 || !m_port)
        return;
    m_port->setCommPort(m_settings.port);
    m_port->setSettings(ComCode::settingsString(m_settings));
}

bool SerialSettings::isPortUsable(qint16 iPort) const {
    // n may be negative or exceed 8; the range check comes before indexing the nine-entry array,
    // whose entry 0 is unused.
    const qint16 n = iPort == 0 ? m_settings.port : iPort;
    return n >= 1 && n <= ComCode::PortCount && m_portUsable[static_cast<size_t>(n)];
}

PortOpenFailure SerialSettings::portFailure(qint16 n) const {
    if (n < 1 || n > ComCode::PortCount)
        return {};
    return m_portFailure[static_cast<size_t>(n)];
}

bool SerialSettings::setComSettings(const ComSettings& settings, QString* reason) {
    m_settings = settings;
    return writeComCfg(getCfgPath(), reason);
}
