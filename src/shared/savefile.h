#pragma once

#include <QByteArray>
#include <QString>

// Every file the programs, the tools and the simulator write goes through here: the file is
// replaced as a whole or not at all, and a failure says why.
namespace SaveFile {

// Replaces the file at path with bytes. The old file stays byte for byte when anything fails
// (a full or read-only file system, a missing folder); reason then holds the system's text.
// The folder is not created.
bool replace(const QString& path, const QByteArray& bytes, QString* reason = nullptr);
// Like replace, but a file that already holds exactly these bytes is left untouched (a setting
// written again at every start costs nothing and cannot fail on a full disk).
bool replaceIfChanged(const QString& path, const QByteArray& bytes, QString* reason = nullptr);
// Whether replace could write a file at path now: a file can be created beside it and takes a
// few kilobytes. Nothing at path is changed. For tools that must not waste a long transfer on an
// output they cannot write.
bool checkWritable(const QString& path, QString* reason = nullptr);

} // namespace SaveFile
