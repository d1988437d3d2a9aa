#pragma once

#include "korvel/model/commandtable.h"

#include <QString>
#include <QList>
#include <QVector>

#include <functional>

// What the document needs from the window that shows it. Every call is optional for the
// window; a document without a window (loading in the command-line tool, tests) has none.
class ProgramView {
public:
    virtual ~ProgramView() = default;
    // False: a bulk change starts, do not redraw cell by cell; True: it has ended.
    virtual void setGridTact(bool bSw) = 0;
    virtual void cellChanged(int iAxis, int iStep) = 0;
    // The number of used steps was set; the main window refreshes its menus.
    virtual void stepsChanged(int iStep) = 0;
    // The file name changed (the title without its "*"; dirtyChanged tells the rest).
    virtual void titleChanged(const QString& title) = 0;
    // The document moved the current cell (grid row = step, grid column).
    virtual void currentCellChanged(int iStep, int iCol) = 0;
    // The modified flag changed (a save clears it).
    virtual void dirtyChanged(bool) {}
};

// One motion program: a grid of maxSteps steps by 1 to 3 axes whose cells hold a command name
// with its values as text, and the command's picture.
class ProgramDoc {
public:
    struct Cell {
        QString text;
        int picture = 0; // the command's palette picture, 0 for none
        bool operator==(const Cell& o) const { return text == o.text && picture == o.picture; }
    };

    // The program's content at one moment, for undo and redo: the cells and the steps in use,
    // and where the selection rested.
    struct State {
        QVector<Cell> cells;
        int steps = 0;
        int currentStep = 1;
        int currentCol = 1;
        bool sameProgram(const State& o) const { return steps == o.steps && cells == o.cells; }
    };
    State state() const;
    // Puts a state back as one bulk change; the modified flag is the caller's.
    void restoreState(const State& s);

    explicit ProgramDoc(int maxSteps);

    void setView(ProgramView* view) { m_view = view; }
    ProgramView* view() const { return m_view; }

    int maxSteps() const { return m_maxSteps; }

    void setDocNo(int iNum) { m_docNo = iNum; }
    int getDocNo() const { return m_docNo; }
    void setAxis(int iNum);
    int getAxis() const { return m_axes; }
    void setStep(int iStep);
    int getStep() const { return m_steps; }

    void setFileName(const QString& sName);
    QString getFileName(bool bFullPath) const;
    void setDirty(bool bSw);
    bool getDirty() const { return m_dirty; }
    // The file name without its folder, and "*" while the program is modified.
    QString title() const;

    const Cell& cell(int iAxis, int iStep) const;
    // The command number held in a cell, 0 when it is empty.
    int cellCommand(int iAxis, int iStep) const;
    ValueArray getProgCell(int iAxis, int iStep) const;
    bool bPutProgCell(int iAxis, int iStep, int iCmd, const ValueArray& sData);
    void clearCell(int iAxis, int iStep);

    void applyCellEdit(int iAxis, int iStep, int iCmd, const ValueArray& sData);
    void fillSteps(int step);
    void insertStep();
    void deleteStep();

    // Blocks of steps first .. first + count - 1, each one bulk change that keeps the rules of
    // the single-step operations for the block as a whole: nothing changes and the message is
    // shown when the program would grow beyond its steps or the block reaches past the last
    // step in use. False when nothing changed.
    bool insertSteps(int first, int count);
    bool deleteSteps(int first, int count);
    // One step up (delta -1) or down (+1); false, and nothing changes, at either end.
    bool moveSteps(int first, int count, int delta);
    // The cells of a block (three per step, whatever the axis count), and their insertion
    // before step at (up to one past the last step in use).
    QVector<Cell> stepCells(int first, int count) const;
    bool insertStepCells(int at, const QVector<Cell>& cells);

    // Jump, conditional jump and loop hold a target as the grid numbers steps (0 for step 1).
    // After steps moved, newStepOf(old step) gives each step's new place, 0 for a deleted one;
    // every target is rewritten to follow its step, except in the steps skipFirst ..
    // skipFirst + skipCount - 1 (steps from elsewhere). The grid numbers of the steps whose
    // target was deleted (those targets stay as they were).
    QList<int> followJumpTargets(const std::function<int(int)>& newStepOf, int skipFirst = 0,
                                 int skipCount = 0);

    QString getSendStep(int iStep) const;
    static QString makeStepText(int axis, const ValueArray& cell);
    static bool isAxisParameter(int paramNo);

    void setGridTact(bool bSw);

    // The current cell: the step (grid row) and the grid column the selection rests on.
    int currentStep() const { return m_currentStep; }
    int currentCol() const { return m_currentCol; }
    // Set by the window when the operator moves the selection; does not call back.
    void setCurrentCell(int iStep, int iCol);
    // Moves the current cell and tells the window.
    void goToCell(int iStep, int iCol);
    // The picture column of an axis.
    static int axisColumn(int iAxis) { return 3 * (iAxis - 1) + 1; }

private:
    Cell& cellRef(int iAxis, int iStep);
    void putFiller(int iAxis, int iStep);

    int m_maxSteps;
    int m_docNo = 0;
    int m_axes = 1;
    int m_steps = 0;
    QString m_fileName;
    bool m_dirty = false;
    int m_currentStep = 1;
    int m_currentCol = 1;
    QVector<Cell> m_cells; // maxSteps x 3, step-major
    ProgramView* m_view = nullptr;
};
