#pragma once

#include "baxwin/partables.h"

#include <QList>
#include <QString>

// One value cell of the editor's grid: a parameter number and its axis column (always 1 for a
// common parameter).
struct ParCell {
    int parNo = 0;
    int axis = 0;

    bool operator==(const ParCell& o) const { return parNo == o.parNo && axis == o.axis; }
    bool operator!=(const ParCell& o) const { return !(*this == o); }
};

namespace ValueMarks {

// The axis columns the grid shows for a parameter: three per-axis, one common.
int shownAxes(const ParDef& def);
// Every shown cell of the used parameters, by ascending number and axis.
QList<ParCell> shownCells(const ParDefs& defs);
// Whether two value texts of parameter n hold the same value: texts that both read wholly as
// decimal numbers are compared by their value (010 and 10 are one speed); parameter 53 and
// everything else by the text.
bool sameValue(int n, const QString& a, const QString& b);

// The shown cells that a controller of axisCount axes has: per-axis parameters on its axes (on
// all three while the count is not known, 0), common ones on their one column.
QList<ParCell> cellsOfController(const ParDefs& defs, int axisCount);
// The values a write to a controller of axisCount axes (1 to 3) sends: parameter 1, used or
// not, and every used parameter, per-axis ones on axes 1 to axisCount, common ones from axis 1.
QList<ParCell> sentCells(const ParDefs& defs, int axisCount);
// Those of cells whose values could not be written (EditInput::isSendable).
QList<ParCell> invalidCells(const ParDefs& defs, const ParValueTable& values,
                            const QList<ParCell>& cells);
// "08 (Home speed)": the number as the grid shows it, and the name when it has one.
QString parameterLabel(const ParDefs& defs, int n);
// "axis 2", or "common parameter" for a common one.
QString axisPhrase(const ParDefs& defs, const ParCell& cell);
// Those of cells whose values in a and b are not the same value (sameValue), in the order of
// cells.
QList<ParCell> differingCells(const QList<ParCell>& cells, const ParValueTable& a,
                              const ParValueTable& b);
// The message of key (section MsgBox) about invalid cells: how many, and the first with its
// label, axis and text.
QString invalidSummary(const QString& key, const ParDefs& defs, const ParValueTable& values,
                       const QList<ParCell>& invalid);

} // namespace ValueMarks

// What the editor marks beside its values: the values changed since the last load, completed
// write or save (against a reference table), the values that differ from the controller's at
// the last completed compare, and those that differ from a parameter file compared with.
class ValueMarkState {
public:
    explicit ValueMarkState(const ParDefs& defs) : m_defs(defs) {}

    // All that the marks depend on besides the values, to be put back by an undo.
    struct Snapshot {
        ParValueTable reference;
        ParValueTable controller;
        QString unread;
        bool compared = false;
        ParValueTable file;
        QString filePath;
        bool fileCompared = false;

        bool operator==(const Snapshot& o) const {
            return reference == o.reference && compared == o.compared &&
                   (!compared || (controller == o.controller && unread == o.unread)) &&
                   fileCompared == o.fileCompared &&
                   (!fileCompared || (file == o.file && filePath == o.filePath));
        }
        bool operator!=(const Snapshot& o) const { return !(*this == o); }
    };
    Snapshot snapshot() const { return m_s; }
    void restore(const Snapshot& s) { m_s = s; }

    // The values in hand become the reference: nothing is changed any more.
    void setReference(const ParValueTable& values) { m_s.reference = values; }
    // Only these cells' values become the reference; the others keep their marks.
    void setReference(const ParValueTable& values, const QList<ParCell>& cells) {
        for (const ParCell& c : cells)
            m_s.reference.at(c.parNo, c.axis) = values.at(c.parNo, c.axis);
    }
    const ParValueTable& reference() const { return m_s.reference; }
    bool isChanged(const ParValueTable& values, int n, int axis) const;
    QList<ParCell> changedCells(const ParValueTable& values) const;

    // The controller's values of a completed compare; `unread` stands for a value that the
    // controller did not report, which is never a difference.
    void setControllerValues(const ParValueTable& controller, const QString& unread);
    void dropControllerValues() { m_s.compared = false; }
    bool hasControllerValues() const { return m_s.compared; }
    const QString& controllerValue(int n, int axis) const { return m_s.controller.at(n, axis); }
    bool differsFromController(const ParValueTable& values, int n, int axis) const;
    QList<ParCell> differentCells(const ParValueTable& values) const;

    // The values of the parameter file at path of a completed compare with a file. Every value
    // of the file counts, also an empty text.
    void setFileValues(const ParValueTable& file, const QString& path);
    void dropFileValues() { m_s.fileCompared = false; }
    bool hasFileValues() const { return m_s.fileCompared; }
    const QString& comparedFile() const { return m_s.filePath; }
    const QString& fileValue(int n, int axis) const { return m_s.file.at(n, axis); }
    bool differsFromFile(const ParValueTable& values, int n, int axis) const;
    // Those of cells that differ from the file's values.
    QList<ParCell> fileDifferentCells(const ParValueTable& values,
                                      const QList<ParCell>& cells) const;

private:
    const ParDefs& m_defs;
    Snapshot m_s;
};

// The search of the editor's find command.
namespace ParSearch {

// Whether the parameter's number as the grid shows it ("08") or its name contains the text,
// without regard to case.
bool matches(int n, const ParDef& def, const QString& text);
// The first used parameter after number `after` (0: from the start) that matches, wrapping
// around to the start and ending with `after` itself; 0 when none matches or the text is blank.
int findParameter(const ParDefs& defs, const QString& text, int after);

} // namespace ParSearch
