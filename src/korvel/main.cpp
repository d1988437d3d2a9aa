#include "korvel/shell/MDIFormMain.h"
#include "korvel/shell/frmStart.h"
#include "shared/commandline.h"
#include "shared/numbers.h"
#include "shared/ui/appidentity.h"
#include "shared/ui/qtmessagepresenter.h"
#include "shared/ui/toolkittranslation.h"

#include <QApplication>

namespace {

const char* const kHelp =
    "Usage: korvel [LANGUAGE]\n"
    "\n"
    "Korvel edits motion programs for a one- to three-axis controller and transfers them over\n"
    "an RS-232 serial line: download into a program channel, upload back, start and stop.\n"
    "\n"
    "LANGUAGE is read as a number: 1 shows the English texts, any other value (or none) the\n"
    "Japanese texts. Baxwin, started from the File menu, gets the same argument.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this text and exit.\n"
    "  --version      Show the version and exit.\n"
    "\n"
    "Files:\n"
    "  ~/.config/korvel/  The user's typ.cfg (the controller type), com.cfg (the serial\n"
    "                     settings), ports.cfg (the port map) and recent.txt (the recent\n"
    "                     programs). A copy of the programs in a folder its user may write\n"
    "                     keeps the first three beside the programs instead.\n"
    "  /etc/korvel/       The administrator's typ.cfg, com.cfg and ports.cfg, read while\n"
    "                     the user has none of their own.\n"
    "  /usr/share/doc/korvel/manual.html\n"
    "                     The manual, opened by Help > Manual (F1).\n";

} // namespace

int main(int argc, char* argv[]) {
    // Answered before the application object exists, so that they need no display.
    if (CommandLine::answeredEarly(argc, argv, kHelp, QStringLiteral("korvel")))
        return 0;
    QApplication app(argc, argv);
    AppIdentity::apply(app, AppIdentity::Program::Korvel);
    // The program ends when its main window closes or the start-up window is cancelled; tool
    // windows closing must not end it on their own.
    app.setQuitOnLastWindowClosed(false);
    QtMessagePresenter presenter;
    setMessagePresenter(&presenter);

    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // The toolkit's own buttons and dialogs speak the language the argument chooses.
    ToolkitTranslation::install(Numbers::languageNumberFromArgument(argument));
    MDIFormMain* mainWindow = nullptr;
    auto* start = new frmStart(argument);
    start->setOnConfirmed([&mainWindow] {
        mainWindow = new MDIFormMain;
        mainWindow->setAttribute(Qt::WA_DeleteOnClose);
        mainWindow->ShowMainDialog();
    });
    start->setOnQuit([] { QCoreApplication::quit(); });
    start->show();
    const int rc = app.exec();
    setMessagePresenter(nullptr);
    return rc;
}
