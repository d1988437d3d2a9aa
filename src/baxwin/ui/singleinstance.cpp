#include "baxwin/ui/singleinstance.h"

#include <QApplication>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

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

bool SingleInstance::callRunning(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The running Baxwin answers by closing the line once it has taken the call.
    socket.write("front\n");
    socket.waitForBytesWritten(timeoutMs);
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

void SingleInstance::answer() {
    while (QLocalSocket* caller = m_server.nextPendingConnection()) {
        connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
        const auto take = [this, caller] {
            if (!caller->canReadLine())
                return;
            const QByteArray request = caller->readLine().trimmed();
            caller->disconnectFromServer();
            if (request == "front")
                Q_EMIT frontRequested();
        };
        connect(caller, &QLocalSocket::readyRead, this, take);
        take(); // the request may have come with the connection
    }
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
