/*
 * Starts the GUI editor. --help and --version are answered from kHelp before a QApplication
 * exists; otherwise the application identity is set and the remaining arguments go to
 * MdlMain::run.
 */
#include "baxwin/ui/mdlmain.h"
#include "shared/commandline.h"
#include "shared/ui/appidentity.h"

#include <QApplication>

namespace {

// The text that CommandLine::answeredEarly prints for -h and --help.
const char* const kHelp =
    "Usage: baxwin [LANGUAGE]\n"
    "\n"
    "Baxwin edits the numbered parameters of a one- to three-axis motion controller: it reads\n"
    "them over an RS-232 serial line, checks edits against their limits, writes them back,\n"
    "makes the controller store them in flash, and saves and loads parameter files.\n"
    "\n"
    "LANGUAGE is read as a number: 1 shows the English texts and parameter names, any other\n"
    "value (or none) the Japanese ones. One Baxwin runs per user: a second start brings the\n"
    "running one to the front.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this text and exit.\n"
    "  --version      Show the version and exit.\n"
    "\n"
    "Files:\n"
    "  ~/.config/korvel/  The user's com.cfg (the serial settings) and ports.cfg (the port\n"
    "                     map), shared with Korvel. A copy of the programs in a folder its\n"
    "                     user may write keeps them beside the programs instead.\n"
    "  /etc/korvel/       The administrator's com.cfg and ports.cfg, read while the user\n"
    "                     has none of their own.\n"
    "  /usr/share/doc/korvel/manual.html\n"
    "                     The manual, opened by Help > Manual (F1).\n";

} // namespace

int main(int argc, char* argv[]) {
    // Answered before the application object exists, so that they need no display.
    if (CommandLine::answeredEarly(argc, argv, kHelp, QStringLiteral("baxwin")))
        return 0;
    QApplication app(argc, argv);
    AppIdentity::apply(app, AppIdentity::Program::Baxwin);
    // mid(1) drops the program name, so the optional LANGUAGE argument arrives as the first
    // element.
    return MdlMain::run(QApplication::arguments().mid(1));
}
