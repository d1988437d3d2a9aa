#include "baxwin/ui/singleinstance.h"

#include <QApplication>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

QString runtimeFile(const QString& name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(name);
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), m_lock(lockPath()) {
    // A lock left by a Baxwin that crashed is taken over at once: its owner no longer runs.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
    m_keepFront.setSingleShot(true);
    m_keepFront.setTimerType(Qt::PreciseTimer);
    m_keepFront.setInterval(KeepFrontMs);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive && m_keepFront.isActive()) {
            m_keepFront.stop();
            comeForward();
        }
    });
}

QString SingleInstance::lockPath() {
    return runtimeFile(QStringLiteral("baxwin.lock"));
}

QString SingleInstance::serverName() {
    return runtimeFile(QStringLiteral("baxwin.socket"));
}

bool SingleInstance::claim() {
    if (!m_lock.tryLock(0))
        return false;
    // Whatever socket is there was left by a Baxwin that no longer holds the lock.
    QLocalServer::removeServer(serverName());
    // Without the socket this Baxwin still runs; later starts then only end.
    m_server.listen(serverName());
    return true;
}

void SingleInstance::setWindow(QWidget* editor) {
    m_editor = editor;
}

bool SingleInstance::callRunning(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write("front\n");
    socket.waitForBytesWritten(timeoutMs);
    // The running Baxwin answers once it has come forward.
    while (!socket.canReadLine() && socket.waitForReadyRead(timeoutMs)) {
    }
    const bool answered = socket.canReadLine();
#ifndef Q_OS_WIN
    // Our end of the line stays open until this process has ended, which is when whoever
    // started it (Korvel) takes its window back; the running Baxwin watches for that moment.
    if (answered) {
        // Never closed: the copy is what stays open.
        const int kept = ::dup(int(socket.socketDescriptor()));
        Q_UNUSED(kept);
    }
#endif
    return answered;
}

void SingleInstance::answer() {
    while (QLocalSocket* caller = m_server.nextPendingConnection()) {
        connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
        const auto take = [this, caller] {
            if (!caller->canReadLine())
                return;
            if (caller->readLine().trimmed() != "front") {
                caller->disconnectFromServer();
                return;
            }
            comeForward();
            connect(caller, &QLocalSocket::disconnected, this, &SingleInstance::callerGone);
            caller->write("ok\n");
        };
        connect(caller, &QLocalSocket::readyRead, this, take);
        take(); // the request may have come with the connection
    }
}

void SingleInstance::callerGone() {
    if (m_editor.isNull())
        return;
    // The focus asked for on the call may not have arrived yet; either way, the next loss of it
    // within the keeping time is Korvel taking its window back.
    m_keepFront.start();
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        comeForward();
}

void SingleInstance::comeForward() {
    bringToFront(m_editor);
}

void bringToFront(QWidget* editor) {
    if (editor == nullptr)
        return;
    if (editor->isMinimized())
        editor->setWindowState(editor->windowState() & ~Qt::WindowMinimized);
    if (editor->isVisible()) {
        editor->raise();
        editor->activateWindow();
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != editor) {
        if (modal->isMinimized())
            modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
        modal->raise();
        modal->activateWindow();
    }
}
