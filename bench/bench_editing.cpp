// Opening a full three-axis program and showing it, and inserting and deleting at its first
// step. Prints the median and the spread of each over many runs, and how often the grid paints.
#include "korvel/model/FrmProg.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/MDIFormMain.h"
#include "scripteddialogs.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Counts paint events on every object it is installed on and then passes the event on unchanged,
// so painting still happens; one instance watches both grids, and the caller resets paints before
// each timed action.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Builds a 200-step program after the AXIS=3 header, cycling through the eight step texts with CR
// LF line ends: step s takes steps[s % 8], so the list repeats 25 times.
QByteArray fullProgram() {
    const char* steps[] = {"AGO:1000,AGO:-2000,U00:",
                           "D:10:600000:100,D:10:50000:20,D:100:100:1",
                           "#:corner of the part,#:corner of the part,#:corner of the part",
                           "P:11:-500,P:90:5,P:53:3121",
                           "U02:A:1:7,U02:A:1:7,U02:A:1:7",
                           "C:0:1:2:0,S:5,W:20",
                           "R:250,MGO:0,H:",
                           "U03:3:100,U03:3:100,U03:3:100"};
    QByteArray text = "AXIS=3\r\n";
    for (int s = 0; s < 200; ++s)
        text += QByteArray(steps[s % 8]) + "\r\n";
    return text;
}

struct Stats {
    double median;
    double min;
    double max;
};

// Takes the vector by value so that sorting leaves the caller's samples in order; it needs at
// least one value, and with 41 runs the median is index 20, the exact middle.
Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// Only the median decides between ok and MISSED; min and max show the spread.
void print(const char* what, const Stats& s, double target) {
    std::printf("%-44s median %7.2f ms  (min %6.2f, max %6.2f)  target <= %.0f ms  %s\n", what,
                s.median, s.min, s.max, target, s.median <= target ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The build's directory supplies LANG0.DAT, which the language file then reads.
    AppPaths::setApplicationDirOverride(QStringLiteral(KORVEL_BENCH_APP_DIR));
    langFile().setINIFile(AppPaths::appFilePath(QStringLiteral("LANG0.DAT")));
    RunConfig::setControllerType(3);

    // The program is written once into a scratch directory and opened from there on every run.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.txt"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(fullProgram());
    }

    MDIFormMain main;
    main.ShowMainDialog();
    ScriptedDialogs dialogs;
    main.setFileDialogs(&dialogs);
    QApplication::processEvents();

    // An odd count, so the median is a single sample rather than a mean of two.
    const int runs = 41;
    std::vector<double> open;
    for (int i = 0; i < runs; ++i) {
        // The path is given anew before each open, through dialogs.answers.
        dialogs.answers = {path};
        QElapsedTimer t;
        t.start();
        main.mnuFileOpen_Click();
        FrmProg* form = main.activeForm();
        // Repainting the viewport at once puts drawing the grid into the timed span, not just
        // loading the file.
        form->grdProg()->viewport()->repaint();
        QApplication::processEvents();
        open.push_back(t.nsecsElapsed() / 1e6);
        if (form->getStep() != 200) {
            std::printf("load failed\n");
            return 1;
        }
        // Closing every subwindow and flushing deferred deletions settles the teardown here,
        // outside the next run's timer.
        for (QMdiSubWindow* sub : main.childArea()->subWindowList())
            sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    dialogs.answers = {path};
    main.mnuFileOpen_Click();
    FrmProg* form = main.activeForm();
    QApplication::processEvents();
    // Installed only after the file has opened, so opening's paints are not counted.
    PaintCounter counter;
    form->grdProg()->viewport()->installEventFilter(&counter);
    std::vector<double> del;
    std::vector<double> ins;
    int delPaints = 0;
    int insPaints = 0;
    for (int i = 0; i < runs; ++i) {
        // The current cell is reset before each action so both act on step 1; delete then insert
        // takes the program from 200 to 199 to 200 steps, which the check after the loop relies
        // on.
        form->doc().setCurrentCell(1, 1);
        counter.paints = 0;
        QElapsedTimer t;
        t.start();
        form->deleteStep();
        QApplication::processEvents();
        del.push_back(t.nsecsElapsed() / 1e6);
        // Keeps the largest paint count over all runs, not the last one.
        delPaints = std::max(delPaints, counter.paints);

        form->doc().setCurrentCell(1, 1);
        counter.paints = 0;
        t.restart();
        form->insertStep();
        QApplication::processEvents();
        ins.push_back(t.nsecsElapsed() / 1e6);
        insPaints = std::max(insPaints, counter.paints);
    }
    if (form->getStep() != 200) {
        std::printf("insert/delete went wrong\n");
        return 1;
    }

    // The clipboard and moves: 100 steps copied from the 200-step program and pasted into a
    // program of 100 steps (the paste undone before the next run); a block of 50 steps moved
    // one step up and back down.
    std::vector<double> copyPaste;
    std::vector<double> move;
    int pastePaints = 0;
    int movePaints = 0;
    FrmProg* source = form;
    // A 100-step target program of identical steps, written to its own file.
    QByteArray half = "AXIS=3\r\n";
    for (int s = 0; s < 100; ++s)
        half += "W:5,W:5,W:5\r\n";
    const QString halfPath = dir.filePath(QStringLiteral("half.txt"));
    {
        QFile f(halfPath);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(half);
    }
    dialogs.answers = {halfPath};
    main.mnuFileOpen_Click();
    FrmProg* target = main.activeForm();
    QApplication::processEvents();
    target->grdProg()->viewport()->installEventFilter(&counter);
    for (int i = 0; i < runs; ++i) {
        // The target window is made active before the selections are set.
        main.childArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(target->parentWidget()));
        // Steps 1 to 100 of the 200-step form are selected, and the target's cursor is put on step
        // 50 of axis 1; pasting 100 steps into 100 must give 200.
        source->selectSteps(1, 100);
        target->setCurrentCell(50, 1);
        target->selectAxisCells();
        QApplication::processEvents();
        counter.paints = 0;
        QElapsedTimer t;
        t.start();
        // The unique_ptr owns the QMimeData that copySelection returns; copying and pasting are
        // timed together.
        std::unique_ptr<QMimeData> copied(source->copySelection());
        target->paste(copied.get());
        QApplication::processEvents();
        copyPaste.push_back(t.nsecsElapsed() / 1e6);
        pastePaints = std::max(pastePaints, counter.paints);
        if (target->getStep() != 200) {
            std::printf("paste went wrong\n");
            return 1;
        }
        // Undo brings the target back to 100 steps, outside the timer, so every run pastes into
        // the same program.
        target->undo();

        // The moved program in front, so that its grid is drawn.
        main.childArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(source->parentWidget()));
        // Steps 51 to 100 are moved up by one in the timed span, then back down untimed, so each
        // run starts from the same order.
        source->selectSteps(51, 100);
        QApplication::processEvents();
        counter.paints = 0;
        t.restart();
        source->moveSteps(-1);
        QApplication::processEvents();
        move.push_back(t.nsecsElapsed() / 1e6);
        movePaints = std::max(movePaints, counter.paints);
        source->moveSteps(1);
    }
    std::printf("Program editing, %d runs each, offscreen\n", runs);
    print("open 200-step three-axis file and show it", stats(open), 50);
    print("deleteStep at step 1 of 200 (three axes)", stats(del), 20);
    print("insertStep at step 1 of 199 (three axes)", stats(ins), 20);
    print("copy 100 steps, paste them into 100 steps", stats(copyPaste), 50);
    print("move a block of 50 steps one step up", stats(move), 50);
    std::printf("grid paints per deleteStep: at most %d, per insertStep: at most %d\n", delPaints,
                insPaints);
    std::printf("grid paints per paste: at most %d, per block move: at most %d\n", pastePaints,
                movePaints);
    // Both edited forms are marked unchanged before main goes out of scope.
    target->setDirty(false);
    form->setDirty(false);
    return 0;
}
