#pragma once

#include "shared/lingeringport.h"
#include "shared/serial/qtlinktimer.h"
#include "shared/serial/qtserialport.h"
#include "shared/seriallink.h"

#include <QString>
#include <QTimer>

#include <memory>

// The serial wiring of a program or a tool, made once: the device, the port that keeps it across
// a chain of requests, the reply and line-end timers and the link; the device's arrivals and the
// timers' ticks go to the link. Whoever owns the session gives the link its dispatchers.
class SerialSession {
public:
    SerialSession();
    ~SerialSession();
    SerialSession(const SerialSession&) = delete;
    SerialSession& operator=(const SerialSession&) = delete;

    SerialLink& link() { return m_link; }
    // The port the link and the serial settings use.
    LingeringPort& port() { return m_port; }
    // The device behind it.
    QtSerialPort& device() { return m_device; }
    QTimer& replyTimer() { return m_replyTimer; }
    QTimer& crLfTimer() { return m_crLfTimer; }

    // The port a tool is told to use: COM1 to COM8 through the port map, or a device path for
    // this session alone. Empty when it is selected, otherwise why it could not be.
    QString selectPort(const QString& portOrPath);

private:
    QtSerialPort m_device;
    LingeringPort m_port{&m_device};
    QTimer m_replyTimer;
    QTimer m_crLfTimer;
    QtLinkTimer m_reply{&m_replyTimer};
    QtLinkTimer m_crLf{&m_crLfTimer};
    SerialLink m_link{&m_port, &m_reply, &m_crLf};
};
