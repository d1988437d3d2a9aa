#pragma once

#include <QString>
#include <functional>

// The application directory is the folder that holds the running executable; the language and
// definition files live beside it, and so do the configuration files while it can be written.
namespace AppPaths {

QString applicationDir();
// Tests point the programs at a scratch directory; an empty text restores the real one.
void setApplicationDirOverride(const QString& dir);
// dir + separator + name, adding the separator only when the directory lacks one.
QString appFilePath(const QString& name);

// typ.cfg, com.cfg and ports.cfg stay in the application directory while it can be written (a
// copy run from its build or an unpacked folder). An installed, read-only copy keeps them in
// the user's configuration folder instead, one folder for both programs and the command-line
// tools, and for Korvel's recent list: <generic configuration location>/korvel (~/.config/korvel
// on Linux).
QString userConfigDir();
// The packaged copy (the application directory the package build names, /usr/lib/korvel) is
// never written, not even by root: its files belong to the package.
bool installedCopy();
bool applicationDirWritable();
// Root may write anywhere, so tests decide what counts as writable; an empty function restores
// the real check.
void setWritableCheckOverride(std::function<bool(const QString& dir)> check);

// Where a configuration file is written: beside the programs, or in the user's folder when the
// application directory is read-only.
QString configFilePath(const QString& name);
// Where an administrator puts the starting point of every user's files: /etc/korvel for the
// packaged copy, the application directory for any other copy.
QString defaultsDir();
// Tests point the defaults elsewhere; an empty text restores the real place.
void setDefaultsDirOverride(const QString& dir);
// The administrator's copy in defaultsDir, read while the user's folder has none yet. Empty
// while the application directory is writable (the file beside the programs is the one used).
QString configFallbackPath(const QString& name);
// The file to read: configFilePath when it exists, else the fallback when that exists, else
// configFilePath (so a reader that creates a missing file creates it where it is written).
QString configReadPath(const QString& name);

// The operator's manual: doc/manual.html in the application directory (the build and an
// unpacked copy), else <prefix>/share/doc/korvel/manual.html beside <prefix>/lib/korvel (the
// package). When neither exists, the first, so that a message can name where it was looked for.
QString manualPath();

} // namespace AppPaths
