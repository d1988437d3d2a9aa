#pragma once

#include <QString>

class QPrinter;
class QWidget;

// The common dialogs of the editor: choosing a file to open or to save, and a printer. The window
// asks through this, so that a test can answer instead of an operator.
class BaxDialogs {
public:
    virtual ~BaxDialogs() = default;
    // A parameter file to read, the dialog titled as the command; empty when cancelled. The file
    // must exist.
    virtual QString getOpenFileName(const QString& title, const QString& startPath) = 0;
    // A file to write, with filter "description (*.ext)" (an empty one allows any name); empty
    // when cancelled. An existing file is replaced only after the operator confirms.
    virtual QString getSaveFileName(const QString& title, const QString& startPath,
                                    const QString& filter) = 0;
    // The printer chosen and set up; false when cancelled.
    virtual bool setUpPrinter(QPrinter& printer) = 0;
};

// The platform's dialogs.
class QtBaxDialogs : public BaxDialogs {
public:
    explicit QtBaxDialogs(QWidget* parent) : m_parent(parent) {}
    QString getOpenFileName(const QString& title, const QString& startPath) override;
    QString getSaveFileName(const QString& title, const QString& startPath,
                            const QString& filter) override;
    bool setUpPrinter(QPrinter& printer) override;

private:
    QWidget* m_parent;
};
