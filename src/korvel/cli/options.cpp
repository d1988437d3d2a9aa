/*
 * Option splitting and immediate UTF-8 output shared by korvel-cli's command code.
 */
#include "korvel/cli/options.h"

#include <cstdio>

namespace CliOptions {

QString split(const QStringList& args, qsizetype& i, const QStringList& valued, QString& name,
              QString& value) {
    const QString& a = args[i];
    name = a;
    value.clear();
    // Only the first "=" splits, so "--lang=a=b" gives name "--lang" and value "a=b".
    const qsizetype eq = a.indexOf(QLatin1Char('='));
    if (eq >= 0) {
        name = a.left(eq);
        value = a.mid(eq + 1);
    } else if (valued.contains(name)) {
        // A valued name as the last argument is an error, and i is left where it was.
        if (i + 1 >= args.size())
            return QStringLiteral("option %1 needs a value").arg(name);
        value = args[++i];
    }
    return QString();
}

void out(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // Flushed at once, so each line shows up even while a long command still runs.
    std::fflush(stdout);
}

void err(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace CliOptions
