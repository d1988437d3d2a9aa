#pragma once

#include <QPointer>
#include <QString>

class QEventLoop;

// Starts another program and waits for its end while the window events keep running. The
// program is started on its own, not as a child that ends with this one: when the waiting
// program closes, the started one stays with whatever the operator has open in it.
class clsWindow {
public:
    // strApp: program file and arguments. A program name without a directory is looked for in
    // the application directory first; on systems without ".exe" files, "Baxwin.exe" finds the
    // executable "baxwin". Returns at once when the program cannot be found or started, and
    // else when it has ended or stopWaiting was called.
    void AppWait(const QString& strApp);
    bool isWaiting() const { return !m_loop.isNull(); }
    // Ends a wait in progress and leaves the started program running.
    void stopWaiting();

    // The executable that a program name of a command line stands for; empty when none.
    static QString findProgram(const QString& name);

private:
    QPointer<QEventLoop> m_loop;
};

// The command line that runs Baxwin: "Baxwin.exe", a blank and the numeric value of Korvel's own
// argument (no argument gives 0).
QString baxwinCommandLine(const QString& korvelArgument);
