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
    QString getNewFolder(const QString& title, const QString& initialDir,
                         const QString& proposedName) override {
        folderCalls << QStringList{title, initialDir, proposedName};
        return take();
    }
    QString getExistingFolder(const QString& title, const QString& initialDir) override {
        folderCalls << QStringList{title, initialDir};
        return take();
    }

    QStringList answers;
    QStringList openFilters;
    // The filter, the folder and the name each save dialog was opened with.
    QList<QStringList> saveCalls;
    // The title, the folder and (for a new one) the proposed name each folder question had.
    QList<QStringList> folderCalls;

private:
    QString take() { return answers.isEmpty() ? QString() : answers.takeFirst(); }
};
