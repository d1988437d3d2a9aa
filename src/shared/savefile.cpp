#include "shared/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace SaveFile {

namespace {

bool fail(QString* reason, const QString& why) {
    if (reason != nullptr)
        *reason = why;
    return false;
}

// A device or a pipe would be replaced by a regular file, or written half; neither is a save.
bool refuseNonRegular(const QString& path, QString* reason) {
    const QFileInfo info(path);
    if (info.isDir())
        return fail(reason, QStringLiteral("it is a folder"));
    if (info.exists() && !info.isFile())
        return fail(reason, QStringLiteral("it is not a regular file"));
    return true;
}

// Writes and pushes the bytes to the file system before anything is committed: the buffer of
// QSaveFile is otherwise flushed inside commit(), which does not notice when that write fails
// and renames the short temporary file over the old one.
bool writeThrough(QFileDevice& f, const QByteArray& bytes, QString* reason) {
    if (f.write(bytes) != bytes.size() || !f.flush() || f.error() != QFileDevice::NoError)
        return fail(reason, f.errorString());
#ifdef Q_OS_UNIX
    // A file system that allocates late reports a full disk only here.
    if (::fsync(f.handle()) != 0 && errno != EINVAL)
        return fail(reason, QString::fromLocal8Bit(std::strerror(errno)));
#endif
    return true;
}

} // namespace

bool replace(const QString& path, const QByteArray& bytes, QString* reason) {
    if (!refuseNonRegular(path, reason))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return fail(reason, f.errorString());
    if (!writeThrough(f, bytes, reason)) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit())
        return fail(reason, f.errorString());
    return true;
}

bool replaceIfChanged(const QString& path, const QByteArray& bytes, QString* reason) {
    QFile old(path);
    if (old.size() == bytes.size() && old.open(QIODevice::ReadOnly) && old.readAll() == bytes)
        return true;
    old.close();
    return replace(path, bytes, reason);
}

bool checkWritable(const QString& path, QString* reason) {
    if (!refuseNonRegular(path, reason))
        return false;
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable())
        return fail(reason, QStringLiteral("the file is write-protected"));
    if (!QFileInfo(info.absolutePath()).isDir())
        return fail(reason, QStringLiteral("the folder %1 does not exist")
                                .arg(QDir::toNativeSeparators(info.absolutePath())));
    // The save writes a new file beside the old one and renames it: try exactly that much.
    QTemporaryFile probe(QDir(info.absolutePath()).filePath(QStringLiteral(".probe-XXXXXX")));
    if (!probe.open())
        return fail(reason, probe.errorString());
    return writeThrough(probe, QByteArray(4096, '\0'), reason);
}

} // namespace SaveFile
