#include "baxwin/cli/baxwincli.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

int main(int argc, char* argv[]) {
    // Only pdf paints: its fonts need the GUI application, but never a display, so that it runs
    // the same on a server and beside a desktop.
    const bool paints = argc > 1 && qstrcmp(argv[1], "pdf") == 0;
    if (paints && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    if (paints)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    return BaxwinCli::run(QCoreApplication::arguments().mid(1));
}
