#pragma once

#include "ptypair.h"

#include "shared/inifile.h"
#include "shared/portmap.h"
#include "shared/serial/qtserialport.h"

#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Devices that an operator cannot open, for the tests of why: the user nobody meets a device
// that only its owner or a group may use. Tests run as root, which may open anything, so they
// act as nobody: the test process by its effective ids for a moment, a program started through
// setpriv for its whole run.
namespace Unopenable {

struct Ids {
    uid_t uid = 0;
    gid_t gid = 0;
    bool found = false;
};

inline Ids nobody() {
    Ids ids;
    if (const passwd* pw = getpwnam("nobody")) {
        ids.uid = pw->pw_uid;
        ids.gid = pw->pw_gid;
        ids.found = true;
    }
    return ids;
}

// Why acting as nobody is impossible here; empty when it is possible.
inline QString whyNotAsNobody() {
    if (geteuid() != 0)
        return QStringLiteral("acting as the user nobody needs root");
    if (!nobody().found)
        return QStringLiteral("there is no user nobody");
    return QString();
}

inline gid_t groupId(const char* name) {
    const group* g = getgrnam(name);
    return g != nullptr ? g->gr_gid : gid_t(-1);
}

// Gives the device to root and the named group with the given mode.
inline bool restrictDevice(const QString& path, const char* groupName, mode_t mode) {
    const QByteArray p = QFile::encodeName(path);
    const gid_t gid = groupId(groupName);
    return gid != gid_t(-1) && ::chown(p.constData(), 0, gid) == 0 &&
           ::chmod(p.constData(), mode) == 0;
}

// A folder of the test (a scratch application directory) that nobody must read.
inline bool letOthersRead(const QString& dir) {
    return QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
}

// While it lives, the process acts as nobody (its effective ids); with a group, as nobody in a
// session that has only that group, not nobody's own.
class AsNobody {
public:
    explicit AsNobody(const char* sessionGroup = nullptr) {
        const Ids ids = nobody();
        const gid_t gid = sessionGroup != nullptr ? groupId(sessionGroup) : ids.gid;
        m_ok = ids.found && gid != gid_t(-1) && ::setegid(gid) == 0 && ::seteuid(ids.uid) == 0;
    }
    ~AsNobody() {
        if (::seteuid(0) != 0 || ::setegid(0) != 0)
            qFatal("cannot become root again");
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// The program and arguments that run a program as nobody, without root's groups; empty where
// setpriv is missing.
inline QStringList asNobody(const QString& program, const QStringList& args) {
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return {};
    const Ids ids = nobody();
    return QStringList{setpriv, QStringLiteral("--reuid=%1").arg(ids.uid),
                       QStringLiteral("--regid=%1").arg(ids.gid), QStringLiteral("--clear-groups"),
                       program} +
           args;
}

inline QString reason(const char* key) {
    return langFile().GetINIStr(QStringLiteral("dlgComSetup"), QLatin1String(key));
}

inline QString ownName() {
    QFile comm(QStringLiteral("/proc/self/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                          : QString();
}

// One device that cannot be opened, and the reason the programs must give for it (from the
// language file langFile() reads).
struct Unopened {
    PtyPair pty;
    QTemporaryDir links;
    std::unique_ptr<QtSerialPort> holder;
    QString device;
    bool asNobody = false;

    // kind: "missing", "held" (by this process, through another name) or "owner" (only root
    // may use it; the program runs as nobody). Language 1 must be loaded.
    QString prepare(const QString& kind) {
        if (kind == QLatin1String("missing")) {
            device = QStringLiteral("/nonexistent/ttyK9");
            return reason("Mes001").arg(device);
        }
        if (!pty.isValid())
            return QString();
        device = pty.path();
        if (kind == QLatin1String("held")) {
            device = links.filePath(QStringLiteral("ttyLINK"));
            if (!QFile::link(pty.path(), device))
                return QString();
            // The holder's own port map, read at its opening only.
            QFile map(links.filePath(QStringLiteral("holder.cfg")));
            if (!map.open(QIODevice::WriteOnly))
                return QString();
            map.write("COM2=" + pty.path().toLocal8Bit() + "\n");
            map.close();
            const QByteArray previous = qgetenv(PortMap::OverrideVariable);
            qputenv(PortMap::OverrideVariable, QFile::encodeName(map.fileName()));
            holder = std::make_unique<QtSerialPort>();
            holder->setCommPort(2);
            const bool held = holder->open();
            if (previous.isNull())
                qunsetenv(PortMap::OverrideVariable);
            else
                qputenv(PortMap::OverrideVariable, previous);
            if (!held)
                return QString();
            return reason("Mes006").arg(device, ownName(), QString::number(getpid()));
        }
        asNobody = true;
        if (!Unopenable::restrictDevice(device, "tty", 0600))
            return QString();
        return reason("Mes004").arg(device, QStringLiteral("root"), QStringLiteral("tty"));
    }
};

} // namespace Unopenable
