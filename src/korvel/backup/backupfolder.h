#pragma once

#include "baxwin/partables.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <memory>

class ProgramDoc;

// A backup of a whole controller is a folder: one program file per channel that holds a
// program, the parameter file and the manifest that names them with their checksums.
namespace BackupFolder {

inline constexpr int ChannelCount = 15;
inline constexpr int Format = 1;

// "channel-01.txt" .. "channel-15.txt".
QString channelFileName(int channel);
QString manifestName();
// The manifest's "format" entry.
QString formatName();
// The parameter file's name inside a backup.
QString parameterFileName();
// SHA-256 of the bytes, as 64 lower-case hex digits.
QString sha256(const QByteArray& bytes);

} // namespace BackupFolder

// What a channel held when it was backed up: the state letter of its channel information
// ("N" empty, "L", "E", "T"), its step count, and its file with that file's checksum (empty
// for an empty channel).
struct BackupChannel {
    int channel = 0;
    QString state = QStringLiteral("N");
    int steps = 0;
    QString file;
    QString sha256;

    bool holdsProgram() const { return !file.isEmpty(); }
};

// backup.json.
struct BackupManifest {
    int format = BackupFolder::Format;
    QDateTime created;
    QString software; // "Korvel 1.2.0"
    // As the controller reported them: the axis count from the answer to the parameter probe,
    // which is also Korvel's controller type, and that answer itself.
    int controllerType = 0;
    int axisCount = 0;
    QString probeReply;
    // The port as the operator named it, the device behind it, the line parameters.
    QString port;
    QString device;
    QString settings;
    std::array<BackupChannel, BackupFolder::ChannelCount> channels;
    QString parameterFile;
    QString parameterSha256;
    int parameterCount = 0; // used parameters read
    QString definitions;    // the definition file the parameters were read with

    QByteArray toJson() const;
    // False with why when the text is no manifest of a format this program reads.
    static bool fromJson(const QByteArray& json, BackupManifest* manifest, QString* why);
};

// A backup as read from its folder, every file checked against its checksum.
struct BackupContent {
    QString folder;
    BackupManifest manifest;
    // Index 1 .. 15; null for a channel the backup has as empty.
    std::array<std::shared_ptr<ProgramDoc>, BackupFolder::ChannelCount + 1> programs;
    ParValueTable parameters;

    const ProgramDoc* program(int channel) const { return programs[size_t(channel)].get(); }
};

// The programs and parameters of a finished backup, to be written as a folder.
struct BackupData {
    BackupManifest manifest;
    std::array<std::shared_ptr<ProgramDoc>, BackupFolder::ChannelCount + 1> programs;
    ParValueTable parameters;
};

namespace BackupFolder {

// Whether a backup can be written at folder: it does not exist yet, or is an empty folder, and
// its parent exists. Otherwise why not.
bool checkTarget(const QString& folder, QString* why);
// Writes the backup into a new hidden folder beside folder and renames it into place only
// when every file is written; on failure nothing is left behind and why says what failed.
// Fills in the files' names and checksums in data's manifest.
bool write(const QString& folder, BackupData& data, QString* why);
// Reads a backup folder: the manifest, and every file it names, present with its checksum and
// readable as a program of the manifest's axis count or as a parameter file. False with why.
bool read(const QString& folder, BackupContent* content, QString* why);

} // namespace BackupFolder
