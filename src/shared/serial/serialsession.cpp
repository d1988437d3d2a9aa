#include "shared/serial/serialsession.h"

#include "shared/portmap.h"

#include <QRegularExpression>
#include <QTemporaryFile>

SerialSession::SerialSession() {
    m_port.setReceiveHandler([this] { m_link.onReceive(); });
    QObject::connect(&m_replyTimer, &QTimer::timeout, [this] { m_link.onReplyTimer(); });
    QObject::connect(&m_crLfTimer, &QTimer::timeout, [this] { m_link.onCrLfTimer(); });
}

SerialSession::~SerialSession() {
    // Whoever gave the link its dispatchers may be gone by now: nothing is called back.
    m_link.stopTimers();
    m_port.setReceiveHandler(nullptr);
    m_port.releaseDevice();
}

QString SerialSession::selectPort(const QString& portOrPath) {
    static const QRegularExpression com(QStringLiteral("^[Cc][Oo][Mm]([1-8])$"));
    const QRegularExpressionMatch m = com.match(portOrPath);
    if (m.hasMatch()) {
        m_port.setCommPort(m.captured(1).toInt());
        return QString();
    }
    m_portMap = std::make_unique<QTemporaryFile>();
    if (!m_portMap->open())
        return QStringLiteral("cannot write a temporary port map: ") + m_portMap->errorString();
    m_portMap->write("COM1=" + portOrPath.toLocal8Bit() + "\n");
    m_portMap->flush();
    qputenv(PortMap::OverrideVariable, m_portMap->fileName().toLocal8Bit());
    m_port.setCommPort(1);
    return QString();
}
