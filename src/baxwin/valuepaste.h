#pragma once

#include "baxwin/partables.h"
#include "baxwin/valuemarks.h"

#include <QList>
#include <QString>
#include <QStringList>

// Copy and paste of the editor's values as text: rows of fields, as spreadsheets and text
// editors exchange them.
namespace ValuePaste {

// The rows of fields of a pasted text: lines end at CR LF, LF or CR (a line end after the last
// line adds no row); a line with a tab is split at its tabs, another at its commas. Blanks around
// a field are dropped.
QList<QStringList> parse(const QString& text);
// What copy puts on the clipboard: the fields of a row joined by tabs, the rows by LF.
QString join(const QList<QStringList>& rows);

// Where a paste lands: the grid of one tab.
struct Target {
    QList<int> rowParNo;  // the parameter number of each grid row
    int valueColumns = 3; // value columns 1 .. valueColumns (the axes, or 1 on the common tab)
    int axisCount = 0;    // of the controller (0: not known, every axis can be edited)
    int row = 0;          // the cell the paste starts at (grid row, value column)
    int col = 1;
    // The selected rectangle from there: a single pasted value fills all of it.
    int rows = 1;
    int cols = 1;
};

struct Outcome {
    enum class Problem {
        None,
        Nothing,     // the text holds no field
        Outside,     // a field falls beyond the grid's rows or value columns
        NotEditable, // a field falls on an axis the controller does not have
        Refused,     // a value does not pass the input box's check
    };
    Problem problem = Problem::None;
    // The first field that failed: its line and field in the text (from 1), its text, the cell
    // it fell on, and for Refused the key of the check's message (MsgBox).
    int line = 0;
    int field = 0;
    QString text;
    ParCell cell;
    QString refusalKey;
    // Without a problem: the cells to change and the texts they take (as a confirmed input
    // stores them), in the order of the text.
    QList<ParCell> cells;
    QStringList texts;
};

// Checks every field as the input box checks a value; all or nothing: the cells are given only
// when every field passes, else the first that fails.
Outcome plan(const ParDefs& defs, const Target& target, const QList<QStringList>& rows);
// The refusal in words (section frmBaxwin, with the check's own message added); empty without
// a problem.
QString message(const ParDefs& defs, const Outcome& outcome);

} // namespace ValuePaste
