/*
 * Writes and reads a controller backup folder. The folder holds one text file per channel that has
 * a program, a parameter file, and a JSON manifest that records the controller's type and axes and
 * each file's SHA-256. write builds everything in a hidden sibling folder, fills in the checksums
 * as it goes, writes the manifest last, and renames the folder into place only when every step has
 * succeeded. read validates the manifest first, then reads each file it names and compares the
 * bytes with the recorded hash before parsing them into a BackupContent. Failures come back as
 * texts from the Backup section of the language file; inside the manifest check they are English
 * phrases.
 */
#include "korvel/backup/backupfolder.h"

#include "baxwin/mdlfile.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "shared/inifile.h"
#include "shared/savefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

QString say(const char* key) {
    return langFile().GetINIStr(QStringLiteral("Backup"), QLatin1String(key));
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A manifest or a file of a backup is never anywhere near this; a bigger one is not read.
constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

// The open and the size check come before readAll, so an oversized file is refused without being
// loaded. why is set only on failure, and bytes only on success.
bool readSmallFile(const QString& path, QByteArray* bytes, QString* why) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = say("Mes040").arg(native(path), f.errorString());
        return false;
    }
    if (f.size() > MaxFileBytes) {
        *why = say("Mes041").arg(native(path));
        return false;
    }
    *bytes = f.readAll();
    return true;
}

bool isSha256Text(const QString& s) {
    // The text must be exactly 64 lowercase hex digits, the form that sha256 produces; uppercase
    // hex is refused.
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(s).hasMatch();
}

} // namespace

namespace BackupFolder {

QString channelFileName(int channel) {
    // The number is padded to two digits: channel 3 gives channel-03.txt and channel 15 gives
    // channel-15.txt.
    return QStringLiteral("channel-%1.txt").arg(channel, 2, 10, QLatin1Char('0'));
}

QString formatName() {
    return QStringLiteral("korvel-controller-backup");
}

QString manifestName() {
    return QStringLiteral("backup.json");
}

QString parameterFileName() {
    return QStringLiteral("parameters.txt");
}

QString sha256(const QByteArray& bytes) {
    // toHex gives lowercase digits, 64 of them for SHA-256, which is the form isSha256Text
    // accepts.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace BackupFolder

QByteArray BackupManifest::toJson() const {
    QJsonArray chans;
    for (const BackupChannel& c : channels) {
        QJsonObject o{{QStringLiteral("channel"), c.channel},
                      {QStringLiteral("state"), c.state},
                      {QStringLiteral("steps"), c.steps}};
        // Only channels that hold a program get file and sha256 keys. An empty channel carries
        // just its number, state and steps.
        if (c.holdsProgram()) {
            o.insert(QStringLiteral("file"), c.file);
            o.insert(QStringLiteral("sha256"), c.sha256);
        }
        chans.append(o);
    }
    const QJsonObject root{
        {QStringLiteral("format"), BackupFolder::formatName()},
        {QStringLiteral("version"), format},
        {QStringLiteral("created"), created.toString(Qt::ISODateWithMs)},
        {QStringLiteral("software"), software},
        {QStringLiteral("controller"), QJsonObject{{QStringLiteral("type"), controllerType},
                                                   {QStringLiteral("axes"), axisCount},
                                                   {QStringLiteral("probeReply"), probeReply}}},
        {QStringLiteral("port"), QJsonObject{{QStringLiteral("name"), port},
                                             {QStringLiteral("device"), device},
                                             {QStringLiteral("settings"), settings}}},
        {QStringLiteral("channels"), chans},
        {QStringLiteral("parameters"), QJsonObject{{QStringLiteral("file"), parameterFile},
                                                   {QStringLiteral("sha256"), parameterSha256},
                                                   {QStringLiteral("count"), parameterCount},
                                                   {QStringLiteral("definitions"), definitions}}},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool BackupManifest::fromJson(const QByteArray& json, BackupManifest* m, QString* why) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Both a parse error and a valid top-level array end here.
    if (doc.isNull() || !doc.isObject()) {
        *why = QStringLiteral("not a JSON object: %1").arg(error.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != BackupFolder::formatName()) {
        *why = QStringLiteral("not a controller backup manifest");
        return false;
    }
    // A missing version key reads as 0, and the value must equal BackupFolder::Format exactly.
    m->format = root.value(QStringLiteral("version")).toInt();
    if (m->format != BackupFolder::Format) {
        *why = QStringLiteral("manifest version %1 is not one this program reads").arg(m->format);
        return false;
    }
    // created is not checked; a text that does not parse leaves an invalid QDateTime.
    m->created =
        QDateTime::fromString(root.value(QStringLiteral("created")).toString(), Qt::ISODateWithMs);
    m->software = root.value(QStringLiteral("software")).toString();
    const QJsonObject controller = root.value(QStringLiteral("controller")).toObject();
    m->controllerType = controller.value(QStringLiteral("type")).toInt();
    m->axisCount = controller.value(QStringLiteral("axes")).toInt();
    m->probeReply = controller.value(QStringLiteral("probeReply")).toString();
    // The type must equal the axis count: type 2 with axes 2 passes, while type 2 with axes 3, or
    // any value of 0, fails.
    if (m->axisCount < 1 || m->axisCount > 3 || m->controllerType != m->axisCount) {
        *why = QStringLiteral("the manifest names no valid axis count (1 to 3, equal to the "
                              "controller type)");
        return false;
    }
    const QJsonObject port = root.value(QStringLiteral("port")).toObject();
    m->port = port.value(QStringLiteral("name")).toString();
    m->device = port.value(QStringLiteral("device")).toString();
    m->settings = port.value(QStringLiteral("settings")).toString();

    const QJsonArray chans = root.value(QStringLiteral("channels")).toArray();
    // Every channel must be listed, empty ones included, so the count must be exactly
    // ChannelCount.
    if (chans.size() != BackupFolder::ChannelCount) {
        *why = QStringLiteral("the manifest lists %1 channels, not %2")
                   .arg(chans.size())
                   .arg(BackupFolder::ChannelCount);
        return false;
    }
    // The array is indexed by channel number, leaving slot 0 unused. Since the count is already
    // fixed, no repeats and no out-of-range numbers mean that each channel from 1 to ChannelCount
    // appears exactly once.
    std::array<bool, BackupFolder::ChannelCount + 1> seen{};
    for (const QJsonValue& v : chans) {
        const QJsonObject o = v.toObject();
        BackupChannel c;
        c.channel = o.value(QStringLiteral("channel")).toInt();
        if (c.channel < 1 || c.channel > BackupFolder::ChannelCount || seen[size_t(c.channel)]) {
            *why = QStringLiteral("the manifest lists a channel twice or out of 1 to 15");
            return false;
        }
        seen[size_t(c.channel)] = true;
        c.state = o.value(QStringLiteral("state")).toString();
        c.steps = o.value(QStringLiteral("steps")).toInt();
        c.file = o.value(QStringLiteral("file")).toString();
        c.sha256 = o.value(QStringLiteral("sha256")).toString();
        // The manifest names the files of its own folder and nothing else.
        if (c.holdsProgram() && c.file != BackupFolder::channelFileName(c.channel)) {
            *why = QStringLiteral("channel %1 names the file '%2'").arg(c.channel).arg(c.file);
            return false;
        }
        // The hash must already be well formed here so that read can compare it directly with the
        // file's digest.
        if (c.holdsProgram() && !isSha256Text(c.sha256)) {
            *why = QStringLiteral("channel %1 has no valid SHA-256").arg(c.channel);
            return false;
        }
        // An empty channel must have steps 0, and a program channel at least 1. For example, a
        // file with 0 steps fails, and so do 4 steps without a file.
        if (c.steps < 0 || (c.holdsProgram() ? c.steps < 1 : c.steps != 0)) {
            *why = QStringLiteral("channel %1's step count does not fit its file").arg(c.channel);
            return false;
        }
        // The entry is stored at channel - 1, whatever order the JSON lists the channels in.
        m->channels[size_t(c.channel - 1)] = c;
    }
    const QJsonObject params = root.value(QStringLiteral("parameters")).toObject();
    m->parameterFile = params.value(QStringLiteral("file")).toString();
    m->parameterSha256 = params.value(QStringLiteral("sha256")).toString();
    m->parameterCount = params.value(QStringLiteral("count")).toInt();
    m->definitions = params.value(QStringLiteral("definitions")).toString();
    // Like a channel file, the parameter file must have its fixed name inside the folder and a
    // well-formed hash.
    if (m->parameterFile != BackupFolder::parameterFileName() ||
        !isSha256Text(m->parameterSha256)) {
        *why = QStringLiteral("the manifest names no parameter file with its SHA-256");
        return false;
    }
    return true;
}

namespace {

// A new folder that is removed with everything in it unless it is kept.
class PartialFolder {
public:
    // Up to 100 random names of the form .name.partial-NNNNNN are tried beside the target. mkdir
    // fails on a name already taken, so another name is tried.
    PartialFolder(const QString& parent, const QString& name) {
        QDir dir(parent);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString candidate =
                QStringLiteral(".%1.partial-%2")
                    .arg(name)
                    .arg(QRandomGenerator::global()->generate() % 1000000, 6, 10, QLatin1Char('0'));
            if (dir.mkdir(candidate)) {
                m_path = dir.filePath(candidate);
                return;
            }
            if (!dir.exists(candidate))
                break; // not a name taken: the folder cannot be made at all
        }
        // After 100 taken names, or a mkdir that fails on a free name, m_path stays empty and
        // isValid returns false.
        m_error = QStringLiteral("cannot create a folder");
    }
    ~PartialFolder() {
        // Every early return from write deletes the whole partial tree here, unless keep was
        // called first.
        if (!m_path.isEmpty() && !m_keep)
            QDir(m_path).removeRecursively();
    }
    // The class cannot be copied, so one object owns the folder and removes it only once.
    PartialFolder(const PartialFolder&) = delete;
    PartialFolder& operator=(const PartialFolder&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }
    void keep() { m_keep = true; }

private:
    QString m_path;
    QString m_error;
    bool m_keep = false;
};

} // namespace

namespace BackupFolder {

bool checkTarget(const QString& folder, QString* why) {
    const QFileInfo info(folder);
    if (folder.isEmpty()) {
        *why = say("Mes051");
        return false;
    }
    // The parent must exist already; no folders are created on the way to it.
    if (!info.absoluteDir().exists()) {
        *why = say("Mes048").arg(native(info.absoluteFilePath()));
        return false;
    }
    // isSymLink is tested alongside exists because exists follows the link, and a dangling link
    // would otherwise slip past.
    if (info.exists() || info.isSymLink()) {
        const QDir dir(info.absoluteFilePath());
        // An existing target is accepted only as a real, empty directory, and hidden and system
        // entries count as content.
        if (!info.isDir() || info.isSymLink() ||
            !dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            *why = say("Mes047").arg(native(info.absoluteFilePath()));
            return false;
        }
    }
    return true;
}

bool write(const QString& folder, BackupData& data, QString* why) {
    if (!checkTarget(folder, why))
        return false;
    const QFileInfo target(folder);
    const QString finalPath = target.absoluteFilePath();
    // A hidden folder beside the final one, on the same file system, so that the rename that
    // makes the backup appear is atomic. Made as any new folder is, with the user's umask.
    PartialFolder partial(target.absolutePath(), target.fileName());
    if (!partial.isValid()) {
        *why = say("Mes049").arg(native(target.absolutePath()), partial.errorString());
        return false;
    }
    // put writes one file into the partial folder. When given sum, it stores the hash of exactly
    // the bytes written, and its message names the file under its final path.
    auto put = [&](const QString& name, const QByteArray& bytes, QString* sum) {
        QString reason;
        if (!SaveFile::replace(partial.filePath(name), bytes, &reason)) {
            *why = say("Mes049").arg(native(finalPath + QLatin1Char('/') + name), reason);
            return false;
        }
        if (sum)
            *sum = sha256(bytes);
        return true;
    };
    BackupManifest& m = data.manifest;
    // data.programs is indexed by channel number from 1, while manifest channels are indexed from
    // 0.
    for (int ch = 1; ch <= ChannelCount; ++ch) {
        BackupChannel& c = m.channels[size_t(ch - 1)];
        c.channel = ch;
        const ProgramDoc* doc = data.programs[size_t(ch)].get();
        // An empty channel clears any file, hash and step count left in the manifest passed in.
        if (doc == nullptr) {
            c.file.clear();
            c.sha256.clear();
            c.steps = 0;
            continue;
        }
        c.file = channelFileName(ch);
        c.steps = doc->getStep();
        // The hash is taken of the text as written, so read can compare it with the file's bytes
        // directly.
        if (!put(c.file, programFileText(*doc), &c.sha256))
            return false;
    }
    m.parameterFile = parameterFileName();
    if (!put(m.parameterFile, MdlFile::parFileText(data.parameters), &m.parameterSha256))
        return false;
    // The manifest is written last, once put has filled in every checksum.
    if (!put(manifestName(), m.toJson(), nullptr))
        return false;
    // An empty folder chosen as the target gives way to the finished backup.
    if (QFileInfo::exists(finalPath) && !QDir().rmdir(finalPath)) {
        *why = say("Mes050").arg(native(finalPath));
        return false;
    }
    // If the rename fails, the destructor still removes the partial folder.
    if (!QDir().rename(partial.path(), finalPath)) {
        *why = say("Mes050").arg(native(finalPath));
        return false;
    }
    // The folder is kept only after the rename; each earlier return lets the destructor delete it.
    partial.keep();
    return true;
}

bool read(const QString& folder, BackupContent* content, QString* why) {
    const QDir dir(folder);
    // content->folder is set first, even when the read fails later.
    content->folder = QFileInfo(folder).absoluteFilePath();
    QByteArray json;
    if (!readSmallFile(dir.filePath(manifestName()), &json, why))
        return false;
    QString problem;
    // The manifest's English reason goes inside the message, together with the manifest's path.
    if (!BackupManifest::fromJson(json, &content->manifest, &problem)) {
        *why = say("Mes042").arg(native(dir.filePath(manifestName())), problem);
        return false;
    }
    const BackupManifest& m = content->manifest;
    // checked reads a file that the manifest names and refuses it unless its SHA-256 matches the
    // recorded one, before anything parses it.
    auto checked = [&](const QString& name, const QString& sum, QByteArray* bytes) {
        const QString path = dir.filePath(name);
        if (!readSmallFile(path, bytes, why))
            return false;
        if (sha256(*bytes) != sum) {
            *why = say("Mes044").arg(native(path));
            return false;
        }
        return true;
    };
    // The step limit comes from the manifest's axis count, which fromJson has bounded to 1..3.
    const int maxSteps = RunConfig::maxStepsForType(m.axisCount);
    for (const BackupChannel& c : m.channels) {
        // Each slot is cleared first, so that a program from an earlier content does not remain
        // for an empty channel.
        content->programs[size_t(c.channel)].reset();
        if (!c.holdsProgram())
            continue;
        QByteArray bytes;
        if (!checked(c.file, c.sha256, &bytes))
            return false;
        std::shared_ptr<ProgramDoc> doc;
        // The factory lambda builds the document when loadProgramText asks for one, sets its axes
        // and maxSteps, and keeps it in doc.
        const ProgramLoad r = loadProgramText(bytes, m.axisCount, maxSteps, [&](int axes) {
            doc = std::make_shared<ProgramDoc>(maxSteps);
            doc->setAxis(axes);
            return doc.get();
        });
        // Both a status other than Ok and a factory that was never called fail here; r.where()
        // names the place in the file.
        if (r.status != ProgramLoad::Ok || !doc) {
            *why = say("Mes045").arg(native(dir.filePath(c.file))).arg(m.axisCount) +
                   QStringLiteral(" (") + r.where() + QLatin1Char(')');
            return false;
        }
        doc->setStep(r.steps);
        // The steps read must equal the manifest's count; for example, 12 read against 10 recorded
        // fails.
        if (r.steps != c.steps) {
            *why = say("Mes043").arg(native(dir.filePath(c.file))).arg(r.steps).arg(c.steps);
            return false;
        }
        // The document is stored only after passing every check.
        content->programs[size_t(c.channel)] = doc;
    }
    QByteArray params;
    if (!checked(m.parameterFile, m.parameterSha256, &params))
        return false;
    // The checked bytes, read as the editor reads a parameter file.
    content->parameters = ParValueTable();
    // Only ParFileResult::Read is accepted; any other result fails the read.
    if (MdlFile::readParText(params, content->parameters) != MdlFile::ParFileResult::Read) {
        *why = say("Mes046").arg(native(dir.filePath(m.parameterFile)));
        return false;
    }
    return true;
}

} // namespace BackupFolder
