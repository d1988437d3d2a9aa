#pragma once

#include "testenv.h"

#include <QByteArray>
#include <QProcess>

// Korvel as its own process (tests/bin/korvel_remote, started with the argument 1), with the
// build's Baxwin in its application directory, driven by the commands korvel_remote reads:
// para, close, exit, state.
class RemoteKorvel {
public:
    RemoteKorvel();
    ~RemoteKorvel();
    RemoteKorvel(const RemoteKorvel&) = delete;
    RemoteKorvel& operator=(const RemoteKorvel&) = delete;

    QProcess& process() { return m_process; }
    void send(const QByteArray& command);
    // The next line Korvel prints, within the time given; empty when none came.
    QByteArray nextLine(int timeoutMs = 10000);

private:
    ScratchAppDir m_app;
    QProcess m_process;
};
