#pragma once

#include <QString>
#include <QStringList>

namespace CliOptions {

// Splits the option at args[i], "--name=value" or "--name value"; a name in `valued` without
// "=" takes the next argument as its value and moves i past it. An error text, or empty.
QString split(const QStringList& args, qsizetype& i, const QStringList& valued, QString& name,
              QString& value);

// Text to stdout or stderr as UTF-8, at once (a progress line, a report that a script reads).
void out(const QString& text);
void err(const QString& text);

} // namespace CliOptions
