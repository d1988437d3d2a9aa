#pragma once

#include "shared/seriallink.h"
#include "shared/serialport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A serial device in memory, for the link, the ports over it and the protocols. It keeps every
// write, holds what arrives until it is read, and can answer each request from a script. Like a
// real device it opens only once, and while closed it receives nothing and a write fails. One
// character is one byte, as on the wire.
class FakePort : public SerialPortService {
public:
    // The reply to a request (the write without its CR LF), queued until pump(); a null text
    // answers nothing.
    std::function<QString(const QString&)> responder;
    bool failOpen = false;
    // Every write, line end and all; a write to the closed port is kept too, and fails.
    QStringList written;
    // Received and not yet read.
    QByteArray waiting;
    // Real openings and closings.
    int openings = 0;
    int closings = 0;
    bool notifications = true;

    // Each write as the controller reads the request: without its CR LF.
    QStringList sent() const {
        QStringList out;
        for (const QString& w : written)
            out << withoutCrLf(w);
        return out;
    }
    // Bytes arriving from the other end: held, and announced when notifications are on.
    void arrive(const QByteArray& bytes) {
        if (!m_open)
            return;
        waiting += bytes;
        if (notifications && m_handler)
            m_handler();
    }
    // Delivers the queued replies, as the event loop would deliver them later, until none is
    // left (a reply may cause the next request); how many were delivered.
    int pump() {
        int count = 0;
        while (!m_queued.isEmpty()) {
            arrive(m_queued.takeFirst().toLatin1());
            ++count;
        }
        return count;
    }

    void setCommPort(int n) override { m_port = n; }
    int commPort() const override { return m_port; }
    void setSettings(const QString& s) override { m_settings = s; }
    QString settings() const override { return m_settings; }
    bool open() override {
        if (m_open || failOpen)
            return false;
        ++openings;
        m_open = true;
        waiting.clear();
        return true;
    }
    void close() override {
        if (m_open)
            ++closings;
        m_open = false;
    }
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray& bytes) override {
        written << QString::fromLatin1(bytes);
        if (!m_open)
            return false;
        if (responder) {
            const QString reply = responder(withoutCrLf(written.constLast()));
            if (!reply.isNull())
                m_queued << reply;
        }
        return true;
    }
    QByteArray readAll() override {
        const QByteArray b = waiting;
        waiting.clear();
        return b;
    }
    void setReceiveNotifications(bool on) override { notifications = on; }
    void setReceiveHandler(std::function<void()> handler) override {
        m_handler = std::move(handler);
    }
    QString lastError() const override { return QString(); }

private:
    static QString withoutCrLf(QString text) {
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);
        return text;
    }

    int m_port = 1;
    QString m_settings;
    bool m_open = false;
    QStringList m_queued;
    std::function<void()> m_handler;
};

// A link timer that never expires by itself: the test sees it started and stopped, and plays
// the time-out by calling the link when it wants one.
class FakeTimer : public LinkTimer {
public:
    void start(int intervalMs) override {
        active = true;
        m_interval = intervalMs;
        intervals << intervalMs;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    int interval() const override { return m_interval; }

    bool active = false;
    // The interval of every start, in order.
    QList<int> intervals;

private:
    int m_interval = 0;
};
