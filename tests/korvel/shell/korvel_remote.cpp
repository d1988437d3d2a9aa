// Korvel as its own program starts it (start-up window, main window deleted on close, the
// application's event loop), answered and driven through lines on its standard input, so a
// test can play the operator across a process boundary:
//   para   File > Parameter settings (the File menu opens first, as for the operator)
//   close  the main window's close box
//   exit   File > Exit
//   state  prints "state <File enabled><Communication enabled><minimised>"
// It prints "ready" once the main window is up and "returned <File><Communication>" when
// Parameter settings has come back. Its application directory is KORVEL_REMOTE_APP_DIR.
#include "korvel/shell/MDIFormMain.h"
#include "korvel/shell/frmStart.h"
#include "shared/apppaths.h"
#include "shared/ui/appidentity.h"
#include "shared/ui/qtmessagepresenter.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray menuFlags(const MDIFormMain& main) {
    return QByteArray::number(int(main.menuEntry(QStringLiteral("mnuFile"))->isEnabled())) +
           QByteArray::number(int(main.menuEntry(QStringLiteral("mnuComm"))->isEnabled()));
}

void obey(const QByteArray& command, QPointer<MDIFormMain> main) {
    if (main.isNull())
        return;
    if (command == "para") {
        Q_EMIT main->menu(QStringLiteral("mnuFile"))->aboutToShow();
        main->menuEntry(QStringLiteral("mnuFilePara"))->trigger();
        if (main)
            say("returned " + menuFlags(*main));
    } else if (command == "close") {
        main->close();
    } else if (command == "exit") {
        Q_EMIT main->menu(QStringLiteral("mnuFile"))->aboutToShow();
        main->menuEntry(QStringLiteral("mnuFileEnd"))->trigger();
    } else if (command == "state") {
        say("state " + menuFlags(*main) + QByteArray::number(int(main->isMinimized())));
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    AppIdentity::apply(app, AppIdentity::Program::Korvel);
    app.setQuitOnLastWindowClosed(false);
    AppPaths::setApplicationDirOverride(qEnvironmentVariable("KORVEL_REMOTE_APP_DIR"));
    QtMessagePresenter presenter;
    setMessagePresenter(&presenter);

    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QPointer<MDIFormMain> mainWindow;
    auto* start = new frmStart(argument);
    start->setOnConfirmed([&mainWindow] {
        mainWindow = new MDIFormMain;
        mainWindow->setAttribute(Qt::WA_DeleteOnClose);
        mainWindow->ShowMainDialog();
        say("ready");
    });
    start->setOnQuit([] { QCoreApplication::quit(); });
    start->show();
    start->cmdOK()->click();

    // Commands arrive while Parameter settings waits: each is run from the event queue, so the
    // reader is free again before a command starts waiting.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(chunk, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            QMetaObject::invokeMethod(
                &app, [command, &mainWindow] { obey(command, mainWindow); }, Qt::QueuedConnection);
        }
    });
    const int rc = app.exec();
    setMessagePresenter(nullptr);
    return rc;
}
