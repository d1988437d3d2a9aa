#pragma once

#include "simprocess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// The simulator with its report, for the wire-time bound of its session.
struct ReportingSim {
    QString report;
    SimProcess process;
    ReportingSim(const QStringList& args, const QString& reportPath,
                 const QByteArray& state = QByteArray())
        : report(reportPath), process(args + QStringList{QStringLiteral("--report"), reportPath},
                                      SimProcess::NoLog, state) {}
    QString device() const { return process.device(); }
    // Ends the simulator; its wire-time bound in seconds.
    double finish() {
        process.stop();
        QFile f(report);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return QJsonDocument::fromJson(f.readAll())
            .object()
            .value(QStringLiteral("wireTimeSeconds"))
            .toDouble();
    }
};
