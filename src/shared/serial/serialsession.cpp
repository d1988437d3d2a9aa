#include "shared/serial/serialsession.h"

#include <QRegularExpression>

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
    // The path is this session's alone: several sessions in one process each have their own.
    m_port.setCommPort(1);
    m_device.setDevicePath(portOrPath);
    return QString();
}
