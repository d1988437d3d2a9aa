#pragma once

#include "baxwin/ui/baxdialogs.h"

#include <QList>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include <functional>

// Answers the editor's file and printer dialogs from a script, one answer per dialog in order
// (cancelled when the script has run out), and records what each was opened with.
class ScriptedBaxDialogs : public BaxDialogs {
public:
    QString getOpenFileName(const QString& title, const QString& startPath) override {
        openTitles << title;
        openStarts << startPath;
        return take();
    }
    QString getSaveFileName(const QString& title, const QString& startPath,
                            const QString& filter) override {
        saveTitles << title;
        saveCalls << QStringList{startPath, filter};
        return take();
    }
    bool setUpPrinter(QPrinter& printer) override {
        ++printerCalls;
        if (!printer_)
            return false;
        return printer_(printer);
    }

    QStringList answers;
    QStringList openStarts;
    QStringList openTitles;
    QStringList saveTitles;
    QList<QStringList> saveCalls; // the start path and the filter of each save dialog
    // Sets the printer up as the operator would, true for OK; unset: cancelled.
    std::function<bool(QPrinter&)> printer_;
    int printerCalls = 0;

private:
    QString take() { return answers.isEmpty() ? QString() : answers.takeFirst(); }
};
