#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The conventions every program of the tool set keeps on its command line: the same exit status
// for wrong usage, --version in one form, and the language of the tools' messages.
namespace CommandLine {

// Wrong usage: an unknown command or option, a missing or malformed value. Distinct from 1,
// which the tools keep for a transfer that failed.
inline constexpr int ExitUsage = 2;

// "PROGRAM VERSION" and a line end, as --version prints it.
QString versionText(const QString& program);

// The language of a tool's messages. With --lang its value is read like the window programs'
// argument (1 selects language 1, anything else language 0); without it the user's locale
// decides: language 0 (Japanese) when it names Japanese, language 1 (English) otherwise.
int toolLanguage(bool langGiven, const QString& lang);

// The locale the user's messages follow, from the environment as the C library reads it:
// LC_ALL, else LC_MESSAGES, else LANG; a locale other than C and POSIX gives way to the first
// entry of LANGUAGE. 0 when that names Japanese ("ja", "ja_JP.UTF-8"), else 1. The lookup is
// the environment unless a test gives another.
using Environment = std::function<QString(const char* name)>;
int languageFromLocale(const Environment& lookup = Environment());

// What a window program's arguments ask for before it needs a display: --help or -h, or
// --version, anywhere among them (help wins). Anything else is the language argument.
enum class EarlyRequest { None, Help, Version };
EarlyRequest earlyRequest(const QStringList& args);
// The arguments of main() as texts, the program name left out; usable before any Qt
// application object exists.
QStringList rawArguments(int argc, char* argv[]);
// Answers --help with help and --version with the program's version on stdout, before any
// application object exists. True when one was answered: the program ends with status 0.
bool answeredEarly(int argc, char* argv[], const char* help, const QString& program);

} // namespace CommandLine
