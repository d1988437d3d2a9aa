#include "baxwin/mdlfile.h"

#include "baxwin/baxmessages.h"
#include "shared/apppaths.h"
#include "shared/linereader.h"
#include "shared/savefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <functional>

namespace MdlFile {

namespace {

// Reads the file a line at a time: lines ended by CR LF (a lone LF is taken too), the end of the
// last line closes the file, so a trailing line end adds no empty line. A byte order mark at the
// start is skipped; a second U+FEFF after it is text. Each line goes to take(), which returns
// false to stop. False when the file cannot be read or holds a line too long for any entry.
bool forEachLine(QIODevice* device, const std::function<bool(const QString&)>& take,
                 bool* empty = nullptr) {
    LineReader reader(device, LineReader::Ends::Lf);
    QByteArray bytes;
    bool first = true;
    while (reader.next(&bytes)) {
        if (reader.lineCut())
            return false;
        if (first && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        first = false;
        // A plain decoding skips a mark at the start of its text; past the first one it is text.
        QString line;
        if (bytes.startsWith("\xEF\xBB\xBF"))
            line = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)
                       .decode(bytes);
        else
            line = QString::fromUtf8(bytes);
        if (!take(line))
            return true;
    }
    if (empty != nullptr)
        *empty = first;
    return !reader.failed();
}

bool forEachLine(const QString& path, const std::function<bool(const QString&)>& take,
                 bool* empty = nullptr) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && forEachLine(&f, take, empty);
}

// The lines of a parameter file into table; lines before a bad one are already stored.
ParFileResult readParLines(QIODevice* device, ParValueTable& table) {
    bool bad = false;
    bool empty = false;
    const bool read = forEachLine(
        device,
        [&](const QString& line) {
            const QStringList f = line.split(QLatin1Char(','));
            // A first field that is no parameter number is as bad as a wrong field count.
            const int n = f.size() == 4 ? parNoFromField(f[0]) : 0;
            if (n == 0) {
                bad = true;
                return false;
            }
            for (int a = 1; a <= MaxAxis; ++a)
                table.at(n, a) = f[a];
            return true;
        },
        &empty);
    if (!read || bad)
        return ParFileResult::Invalid;
    return empty ? ParFileResult::Empty : ParFileResult::Read;
}

bool definitionError() {
    BaxMsg::show(QStringLiteral("Mes030"), QStringLiteral("Mes031"), MsgIcon::Critical);
    return false;
}

bool parFileError(const QString& key, bool defaultsFollow) {
    if (defaultsFollow)
        BaxMsg::show(key, QStringLiteral("Mes034"), MsgIcon::Information);
    else
        BaxMsg::show(key, MsgIcon::Critical);
    return false;
}

} // namespace

QString definitionFilePath(int langNo) {
    return AppPaths::appFilePath(langNo == 1 ? QStringLiteral("par1.ini")
                                             : QStringLiteral("par0.ini"));
}

QString parFilePath(const QString& parFileName) {
    return QStringLiteral(".") + QDir::separator() + parFileName;
}

bool loadParDefs(int langNo, ParDefs& defs) {
    return loadParDefs(definitionFilePath(langNo), defs);
}

bool loadParDefs(const QString& path, ParDefs& defs) {
    defs.axisParCount = 0;
    defs.commonParCount = 0;
    if (!QFile::exists(path)) {
        BaxMsg::show(QStringLiteral("Mes029"), QStringLiteral("Mes031"), MsgIcon::Critical);
        return false;
    }
    bool named = false;
    bool bad = false;
    const bool read = forEachLine(path, [&](const QString& line) {
        if (!named) {
            defs.parFileName = line;
            named = true;
            return true;
        }
        const QStringList f = line.split(QLatin1Char(','));
        const int n = f.size() == 8 ? parNoFromField(f[0]) : 0;
        if (n == 0) {
            bad = true;
            return false;
        }
        ParDef& d = defs[n];
        d.kind = f[1] == QLatin1String("0") ? 0 : 1;
        d.used = f[2] == QLatin1String("0") ? 0 : 1;
        if (d.used == 1) {
            if (d.kind == 0)
                ++defs.axisParCount;
            else
                ++defs.commonParCount;
        }
        d.name = f[3];
        d.lowerLimit = f[4];
        d.upperLimit = f[5];
        d.defaultValue = f[6];
        return true;
    });
    if (!read || bad || !named)
        return definitionError();
    return true;
}

ParFileResult readParFileQuiet(const QString& path, ParValueTable& table) {
    if (!QFile::exists(path))
        return ParFileResult::Missing;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ParFileResult::Invalid;
    return readParLines(&f, table);
}

ParFileResult readParText(const QByteArray& bytes, ParValueTable& table) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readParLines(&buffer, table);
}

QString chosenFileProblem(ParFileResult result, const QString& path) {
    QString key;
    switch (result) {
    case ParFileResult::Read:
        return QString();
    case ParFileResult::Missing:
        key = QStringLiteral("Mes032");
        break;
    case ParFileResult::Invalid:
        key = QStringLiteral("Mes033");
        break;
    case ParFileResult::Empty:
        key = QStringLiteral("Mes037");
        break;
    }
    return BaxMsg::text(key) + QStringLiteral("\r\n") +
           QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

ParFileResult readParFileResult(const QString& path, ParValueTable& table, bool defaultsFollow,
                                bool emptyTakesDefaults) {
    const ParFileResult r = readParFileQuiet(path, table);
    switch (r) {
    case ParFileResult::Read:
        break;
    case ParFileResult::Missing:
        parFileError(QStringLiteral("Mes032"), defaultsFollow);
        break;
    case ParFileResult::Invalid:
        parFileError(QStringLiteral("Mes033"), defaultsFollow);
        break;
    case ParFileResult::Empty:
        // What a failed save used to leave: nothing to load, and nothing is changed.
        if (defaultsFollow && emptyTakesDefaults)
            BaxMsg::show(QStringLiteral("Mes037"), QStringLiteral("Mes034"), MsgIcon::Information);
        else
            BaxMsg::show(QStringLiteral("Mes037"), MsgIcon::Exclamation);
        break;
    }
    return r;
}

bool readParFile(const QString& path, ParValueTable& table, bool defaultsFollow) {
    return readParFileResult(path, table, defaultsFollow) == ParFileResult::Read;
}

QByteArray parFileText(const ParValueTable& table) {
    QByteArray bytes;
    for (int n = 1; n <= MaxParNo; ++n) {
        QString line = QString::number(n);
        for (int a = 1; a <= MaxAxis; ++a)
            line += QLatin1Char(',') + table.at(n, a);
        bytes += line.toUtf8() + "\r\n";
    }
    return bytes;
}

bool writeParFile(const QString& path, const ParValueTable& table, bool confirm) {
    const QByteArray bytes = parFileText(table);
    QString reason;
    if (!SaveFile::replace(path, bytes, &reason)) {
        BaxMsg::showText(BaxMsg::text(QStringLiteral("Mes036")) + QStringLiteral("\r\n") +
                             QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) +
                             QStringLiteral("\r\n") + reason,
                         MsgIcon::Critical);
        return false;
    }
    if (confirm)
        BaxMsg::show(QStringLiteral("Mes035"), MsgIcon::Information);
    return true;
}

ParFileResult loadParFileOrDefaults(const QString& path, const ParDefs& defs, ParValueTable& table,
                                    bool emptyTakesDefaults) {
    const ParFileResult r = readParFileResult(path, table, true, emptyTakesDefaults);
    if (r == ParFileResult::Read || (r == ParFileResult::Empty && !emptyTakesDefaults))
        return r;
    for (int n = 1; n <= MaxParNo; ++n) {
        for (int a = 1; a <= MaxAxis; ++a)
            table.at(n, a) = defs[n].defaultValue;
    }
    return r;
}

} // namespace MdlFile
