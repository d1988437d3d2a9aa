#pragma once

#include <QString>
#include <QStringList>

// korvel-cli backup, restore and compare-backup: a whole controller, on one port or on several
// at once in one process, each port with its own report.
namespace BackupCli {

struct Request {
    QString command;
    QString folder;
    // As given with --port; one entry taken from com.cfg when none was given.
    QStringList ports;
    QString settings;
    int langNo = 0;
    int replyMs = 3000;
    bool wake = false;
    bool json = false;
    bool clearEmpty = false;
};

bool isCommand(const QString& name);
// The exit status: with one port its own; with several the first failed port's, else 3 when
// one differs, else 0.
int run(const Request& request);

} // namespace BackupCli
