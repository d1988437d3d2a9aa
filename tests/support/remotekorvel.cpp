/*
 * Starts korvel_remote with the argument 1, after linking the build's baxwin into a scratch folder
 * named to it through KORVEL_REMOTE_APP_DIR, then talks to it in newline-ended lines over its
 * standard input and output. The destructor kills it if it is still running.
 */
#include "remotekorvel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

RemoteKorvel::RemoteKorvel() {
    QFile::link(builtAppDir() + QStringLiteral("/baxwin"), m_app.file(QStringLiteral("baxwin")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVEL_REMOTE_APP_DIR"), m_app.path());
    m_process.setProcessEnvironment(env);
    // Its stderr goes to the test's own stderr, so standard output carries only the lines nextLine
    // reads.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvel_remote"),
                    {QStringLiteral("1")});
    m_process.waitForStarted(5000);
}

RemoteKorvel::~RemoteKorvel() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void RemoteKorvel::send(const QByteArray& command) {
    m_process.write(command + '\n');
}

// Waits in 100 ms steps until a whole line is buffered, the timeout has passed or the process has
// ended; readLine then returns whatever is there, trimmed, so it is empty when nothing came.
QByteArray RemoteKorvel::nextLine(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!m_process.canReadLine() && clock.elapsed() < timeoutMs &&
           m_process.state() != QProcess::NotRunning)
        m_process.waitForReadyRead(100);
    return m_process.readLine().trimmed();
}
