#pragma once

#include "korvel/model/programfile.h"

#include <QList>
#include <QString>
#include <QStringList>

// Answers the file dialogs from a script, one answer per dialog in order (cancelled when the
// script has run out), and records what each was asked.
class ScriptedDialogs : public ProgramFileDialogs {
public:
    QString getOpenFileName(const QString& filter) override {
        openFilters << filter;
        return take();
    }
    QString getSaveFileName(const QString& filter, const QString& initialDir,
                            const QString& initialName) override {
        saveCalls << QStringList{filter, initialDir, initialName};
        return take();
    }

    QStringList answers;
    QStringList openFilters;
    // The filter, the folder and the name each save dialog was opened with.
    QList<QStringList> saveCalls;

private:
    QString take() { return answers.isEmpty() ? QString() : answers.takeFirst(); }
};
