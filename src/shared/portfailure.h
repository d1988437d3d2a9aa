#pragma once

#include <QString>
#include <QtGlobal>

// Why a serial device could not be opened, as far as the system tells: what the operator needs
// to put it right.
struct PortOpenFailure {
    enum class Kind { None, Missing, Permission, InUse, Other };
    Kind kind = Kind::None;
    // The device as the port map names it (the system's own text stays with the port's
    // lastError, for logs and tools).
    QString device;
    // Permission: who may use the device, and whether joining its group would let the user.
    QString user;
    QString owner;
    QString group;
    bool groupMayUse = false;
    // The user is listed in the group, but this session was started before that.
    bool memberNotInSession = false;
    // In use: the process that holds the device open, when the system shows it.
    QString holder;
    qint64 holderPid = 0;

    bool failed() const { return kind != Kind::None; }
};

namespace PortFailure {

// Examines a device that could not be opened, as it is now: missing, not permitted to this
// user, or held by another opener. refusedAsBusy: the opening was refused as the port's lock or
// its exclusive use would refuse it; a present, permitted device is then in use. Anything else
// is another failure (no serial hardware behind the name, for one).
PortOpenFailure diagnose(const QString& device, bool refusedAsBusy);

// The operator's sentence for a failure (section "dlgComSetup" of the language file); empty
// when nothing failed.
QString reasonText(const PortOpenFailure& failure);
// A message with the reason as a paragraph of its own after it, when there is a reason.
QString withReason(const QString& message, const PortOpenFailure& failure);

} // namespace PortFailure
