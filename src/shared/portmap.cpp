/*
 * Maps port numbers to device names. devicePath() reads the installed or user map and then the
 * override file into one map, later entries replacing earlier ones, and falls back to a platform
 * default. resolvedDevice() follows symlinks so that one device has one name.
 */
#include "shared/portmap.h"

#include "shared/apppaths.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

void readInto(const QString& path, QMap<int, QString>* map) {
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QMap<int, QString> entries = PortMap::parsePortMap(QString::fromUtf8(f.readAll()));
    for (auto it = entries.begin(); it != entries.end(); ++it)
        map->insert(it.key(), it.value());
}

} // namespace

namespace PortMap {

QString defaultDevice(int n) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    // COM1 is /dev/ttyS0, because these device names count from 0.
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

QMap<int, QString> parsePortMap(const QString& text) {
    QMap<int, QString> map;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]+")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')))
            continue;
        // Split at the first '=', so a device name may itself hold one; "com3 = /dev/ttyUSB1" maps
        // 3 to /dev/ttyUSB1.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed();
        const QString device = line.mid(eq + 1).trimmed();
        if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) || device.isEmpty())
            continue;
        bool ok = false;
        // "COM9" and "COM0" drop out here, as does a name whose rest is no number.
        const int n = name.mid(3).toInt(&ok);
        if (ok && n >= 1 && n <= 8)
            map.insert(n, device);
    }
    return map;
}

QString devicePath(int n) {
    QMap<int, QString> map;
    readInto(AppPaths::configReadPath(QStringLiteral("ports.cfg")), &map);
    readInto(qEnvironmentVariable(OverrideVariable), &map);
    // A missing or unreadable file adds nothing, and a number that neither file names gets its
    // default.
    return map.value(n, defaultDevice(n));
}

QString resolvedDevice(const QString& device) {
#ifdef Q_OS_WIN
    return device;
#else
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.isEmpty() ? device : canonical;
#endif
}

} // namespace PortMap
