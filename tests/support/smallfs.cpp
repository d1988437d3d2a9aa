/*
 * Mounts a tmpfs of the requested size on a temporary folder, or records why the mount failed, and
 * detaches it in the destructor before the folder itself is removed. Files are written and read by
 * name inside it. fill uses up the space with a hidden file that unfill deletes, and setReadOnly
 * remounts the tmpfs with the same options.
 */
#include "smallfs.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

namespace {
const QString FillerName = QStringLiteral(".filler");

// The same options are given at mount and at every remount, so a remount keeps the size and the
// mode.
QByteArray options(qint64 bytes) {
    return "size=" + QByteArray::number(bytes) + ",mode=0777";
}
} // namespace

SmallFileSystem::SmallFileSystem(qint64 bytes) : m_bytes(bytes) {
#ifdef Q_OS_LINUX
    const QByteArray where = QFile::encodeName(m_dir.path());
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, options(bytes).constData()) == 0)
        m_mounted = true;
    else
        m_reason = QStringLiteral("mount: ") + QString::fromLocal8Bit(std::strerror(errno));
#else
    m_reason = QStringLiteral("mounting a tmpfs needs Linux");
#endif
}

SmallFileSystem::~SmallFileSystem() {
#ifdef Q_OS_LINUX
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
}

QString SmallFileSystem::file(const QString& name) const {
    return QDir(m_dir.path()).filePath(name);
}

void SmallFileSystem::write(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray SmallFileSystem::read(const QString& name) const {
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void SmallFileSystem::fill() {
    QFile f(file(FillerName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    const QByteArray block(512, 'x');
    // 512-byte blocks fill the space quickly, and unbuffered writes make a short write show at
    // once; single bytes then take what the last block could not.
    while (f.write(block) == block.size()) {
    }
    // The last partial block.
    while (f.write("x", 1) == 1) {
    }
}

void SmallFileSystem::unfill() {
    QFile::remove(file(FillerName));
}

void SmallFileSystem::setReadOnly(bool readOnly) {
#ifdef Q_OS_LINUX
    if (!m_mounted)
        return;
    unsigned long flags = MS_REMOUNT;
    if (readOnly)
        flags |= MS_RDONLY;
    ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr, flags,
            options(m_bytes).constData());
#else
    Q_UNUSED(readOnly);
#endif
}
