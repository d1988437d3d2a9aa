#pragma once

#include <QString>
#include <QStringList>

// The controller commands of korvel-cli: the connection check, channel information, download,
// upload, start and stop, over the same protocol code as Korvel's dialogs.
namespace ControllerCli {

bool isCommand(const QString& name);
// The controller commands' entries of the help's command list, one or two lines each.
const char* commandList();
// Their options and exit codes, for the help after the command list.
const char* helpText();
// args: the command and its options (the program name left out); help: the whole help text,
// printed for --help. The exit status.
int run(const QStringList& args, const QString& help);

} // namespace ControllerCli
