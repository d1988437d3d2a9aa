#pragma once

#include <QStringList>

// baxwin-cli read --output FILE | write FILE [--flash] | diff FILE [--with OTHER] |
// pdf FILE OUTPUT.pdf, with --port, --settings, --lang, --defs, --timeout, --flash-timeout and
// --axes after the command in any order. Returns the exit status.
namespace BaxwinCli {
int run(const QStringList& args);
}
