#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// One Baxwin per user. The first holds a lock in the user's runtime folder and listens on a
// local socket beside it; a later start finds the lock held, asks the first through the socket
// to come to the front, and ends, so the operator sees where the parameters already are.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // How long a later start waits for the running Baxwin to take its call.
    static constexpr int CallTimeoutMs = 2000;
    // Korvel restores its own window as soon as the Baxwin it started has ended, which puts it
    // over the Baxwin that has just come forward. For this long after a caller has gone, the
    // first time Baxwin loses the focus it comes to the front once more.
    static constexpr int KeepFrontMs = 2000;

    explicit SingleInstance(QObject* parent = nullptr);

    // True when no other Baxwin of this user runs; this one then answers later starts.
    bool claim();
    // The window a later start brings to the front (with the dialog it waits on, if any).
    void setWindow(QWidget* editor);
    // Asks the Baxwin that holds the lock to come to the front. False when none answered.
    static bool callRunning(int timeoutMs = CallTimeoutMs);

    static QString lockPath();
    static QString serverName();

private:
    void answer();
    void callerGone();
    void comeForward();

    QLockFile m_lock;
    QLocalServer m_server;
    QPointer<QWidget> m_editor;
    QTimer m_keepFront;
};

// Brings Baxwin's window back where the operator sees it: the editor out of the task bar and on
// top, and the dialog it waits on (the source choice, a transfer, a message) above it with the
// focus.
void bringToFront(QWidget* editor);
