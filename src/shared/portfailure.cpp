/*
 * Works out why a serial device could not be opened and turns the finding into the operator's
 * sentence. diagnose() checks in order that the device exists and that the effective user may read
 * and write it. Only then, when the caller reports the refusal as busy, does it look for the
 * holder of the lock file. reasonText() picks a language-file text by the kind and the facts
 * gathered. On Unix the checks use the system's user, group and lock records; elsewhere only the
 * device's existence is tested.
 */
#include "shared/portfailure.h"

#include "shared/inifile.h"
#include "shared/portmap.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

namespace {

#ifdef Q_OS_UNIX
QString userName(uid_t uid) {
    std::vector<char> buf(4096);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr)
        return QString::fromLocal8Bit(found->pw_name);
    // An unknown user, or a failed lookup, shows as the numeric id.
    return QString::number(uid);
}

// The group's name, and whether the user is listed in it (as a member or by the primary group).
QString groupName(gid_t gid, const QString& user, bool* listed) {
    *listed = false;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* who = nullptr;
    // The primary group counts as listed, since such a user need not be named in the group's
    // member list.
    if (getpwnam_r(QFile::encodeName(user).constData(), &pw, buf.data(), buf.size(), &who) == 0 &&
        who != nullptr && who->pw_gid == gid)
        *listed = true;
    std::vector<char> gbuf(65536);
    group gr{};
    group* found = nullptr;
    if (getgrgid_r(gid, &gr, gbuf.data(), gbuf.size(), &found) != 0 || found == nullptr)
        return QString::number(gid);
    for (char** m = found->gr_mem; m != nullptr && *m != nullptr; ++m) {
        if (QString::fromLocal8Bit(*m) == user)
            *listed = true;
    }
    return QString::fromLocal8Bit(found->gr_name);
}

bool sessionHasGroup(gid_t gid) {
    if (getegid() == gid)
        return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = getgroups(n, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<size_t>(i)] == gid)
            return true;
    }
    return false;
}
#endif

// The process that holds the device's lock file, the UUCP convention that the serial port of
// these programs and most terminal programs follow: LCK.. and the path below /dev/, its slashes
// as underscores, holding the process id first. Other openers stay unnamed.
void findHolder(const QString& resolved, PortOpenFailure* f) {
#ifdef Q_OS_UNIX
    QString name = resolved;
    // For "/dev/ttyUSB0" the lock file is LCK..ttyUSB0; for "/dev/serial/a" it is LCK..serial_a.
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char* dir :
         {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp"}) {
        QFile lock(QLatin1String(dir) + QStringLiteral("/LCK..") + name);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const qint64 pid = QString::fromLatin1(lock.readLine(64)).trimmed().toLongLong(&ok);
        // Signal 0 only tests that the process exists. EPERM means it exists but belongs to
        // another user, so it still counts as the holder. A lock whose process is gone moves the
        // search on to the next folder.
        if (!ok || pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM))
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        // When the holder's name cannot be read, it shows as "?" beside its process id.
        f->holder = comm.open(QIODevice::ReadOnly)
                        ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                        : QString();
        if (f->holder.isEmpty())
            f->holder = QStringLiteral("?");
        f->holderPid = pid;
        return;
    }
#else
    Q_UNUSED(resolved);
    Q_UNUSED(f);
#endif
}

QString text(const char* key) {
    return langFile().GetINIStr(QStringLiteral("dlgComSetup"), QLatin1String(key));
}

} // namespace

namespace PortFailure {

PortOpenFailure diagnose(const QString& device, bool refusedAsBusy) {
    PortOpenFailure f;
    f.device = device;
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        // Any other stat error, such as a folder on the path that cannot be searched, is reported
        // as another failure.
        f.kind = errno == ENOENT || errno == ENOTDIR ? PortOpenFailure::Kind::Missing
                                                     : PortOpenFailure::Kind::Other;
        return f;
    }
    // As the opening itself is checked: by the effective user and groups.
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES) {
        f.kind = PortOpenFailure::Kind::Permission;
        f.user = userName(geteuid());
        f.owner = userName(st.st_uid);
        bool listed = false;
        f.group = groupName(st.st_gid, f.user, &listed);
        // Group use needs both the read and the write bit. Then memberNotInSession separates a
        // user already listed in the group whose session lacks it.
        f.groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
        f.memberNotInSession = f.groupMayUse && listed && !sessionHasGroup(st.st_gid);
        return f;
    }
#else
    if (!QFileInfo::exists(device)) {
        f.kind = PortOpenFailure::Kind::Missing;
        return f;
    }
#endif
    if (!refusedAsBusy) {
        f.kind = PortOpenFailure::Kind::Other;
        return f;
    }
    f.kind = PortOpenFailure::Kind::InUse;
    // The lock file is named after the resolved device, so a symlinked name finds the lock taken
    // under the real one.
    findHolder(PortMap::resolvedDevice(device), &f);
    return f;
}

QString reasonText(const PortOpenFailure& f) {
    switch (f.kind) {
    case PortOpenFailure::Kind::None:
        return QString();
    case PortOpenFailure::Kind::Missing:
        return text("Mes001").arg(f.device);
    case PortOpenFailure::Kind::Permission:
        if (!f.groupMayUse)
            return text("Mes004").arg(f.device, f.owner, f.group);
        // Mes004 takes the device, owner and group. Mes002 and Mes003 take the device, group and
        // user; Mes003 is chosen when the user is listed in the group but the session lacks it.
        return text(f.memberNotInSession ? "Mes003" : "Mes002").arg(f.device, f.group, f.user);
    case PortOpenFailure::Kind::InUse:
        if (f.holder.isEmpty())
            return text("Mes005").arg(f.device);
        return text("Mes006").arg(f.device, f.holder, QString::number(f.holderPid));
    case PortOpenFailure::Kind::Other:
        break;
    }
    return text("Mes007").arg(f.device);
}

QString withReason(const QString& message, const PortOpenFailure& failure) {
    const QString reason = reasonText(failure);
    // Two line breaks set the reason off as a paragraph of its own; nothing is added when nothing
    // failed.
    return reason.isEmpty() ? message : message + QStringLiteral("\n\n") + reason;
}

} // namespace PortFailure
