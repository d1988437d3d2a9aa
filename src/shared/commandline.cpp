/*
 * Implements the shared command-line conventions: the version text, the tools' message language,
 * and answering --help or --version before any application object exists. answeredEarly chains
 * rawArguments, earlyRequest and versionText, and writes the answer straight to stdout.
 */
#include "shared/commandline.h"

#include "shared/numbers.h"
#include "shared/version.h"

#include <cstdio>

namespace CommandLine {

QString versionText(const QString& program) {
    return program + QLatin1Char(' ') + QStringLiteral(KORVEL_VERSION) + QLatin1Char('\n');
}

int toolLanguage(bool langGiven, const QString& lang) {
    return langGiven ? Numbers::languageNumberFromArgument(lang) : languageFromLocale();
}

int languageFromLocale(const Environment& lookup) {
    // Without a lookup, the process environment is read as text.
    const Environment env =
        lookup ? lookup : [](const char* name) { return qEnvironmentVariable(name); };
    QString locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = env(name);
        if (!locale.isEmpty())
            break;
    }
    // GNU gettext's rule: LANGUAGE is looked at only when a real locale is set.
    const QString base = locale.section(QLatin1Char('.'), 0, 0);
    // LANGUAGE is ignored when no locale variable is set or the locale is C or POSIX. For example,
    // LANG=C.UTF-8 has base C, so LANGUAGE=ja does not make the messages Japanese.
    if (!locale.isEmpty() && base != QLatin1String("C") && base != QLatin1String("POSIX")) {
        const QString first = env("LANGUAGE").section(QLatin1Char(':'), 0, 0);
        if (!first.isEmpty())
            locale = first;
    }
    // Territory, encoding and modifier are stripped, so "ja_JP.UTF-8@x" gives "ja", which is
    // compared without regard to case.
    const QString language = locale.section(QLatin1Char('_'), 0, 0)
                                 .section(QLatin1Char('.'), 0, 0)
                                 .section(QLatin1Char('@'), 0, 0);
    return language.compare(QLatin1String("ja"), Qt::CaseInsensitive) == 0 ? 0 : 1;
}

EarlyRequest earlyRequest(const QStringList& args) {
    // Help is checked first, so it wins when both are given.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h")))
        return EarlyRequest::Help;
    if (args.contains(QLatin1String("--version")))
        return EarlyRequest::Version;
    return EarlyRequest::None;
}

QStringList rawArguments(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

bool answeredEarly(int argc, char* argv[], const char* help, const QString& program) {
    QByteArray text;
    switch (earlyRequest(rawArguments(argc, argv))) {
    case EarlyRequest::Help:
        text = help;
        break;
    case EarlyRequest::Version:
        text = versionText(program).toUtf8();
        break;
    case EarlyRequest::None:
        return false;
    }
    // The bytes are written unchanged and no line end is added, so the help text must carry its
    // own.
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    return true;
}

} // namespace CommandLine
