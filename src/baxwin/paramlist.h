#pragma once

#include "baxwin/partables.h"
#include "baxwin/valuemarks.h"

#include <QList>
#include <QString>
#include <QStringList>

// The parameter list as it is printed: a table per tab, a row per used parameter with its
// number, the values of the axes the controller has, its limits, its name and its marks.
namespace ParamList {

struct Table {
    QString title;       // the tab's caption
    QStringList headers; // number, values, lower and upper limit, name, marks
    int valueColumns = 0;
    QList<QStringList> rows;
};

// The tables of both tabs; axisCount 1 to 3 shows that many axes of a per-axis parameter (any
// other, all three). The marks column names what the editor marks in the row: changed values,
// values that differ from the controller or from a compared file, values that do not pass their
// check, each with its axes for a per-axis parameter. Texts of section frmBaxwin.
QList<Table> tables(const ParDefs& defs, const ParValueTable& values, const ValueMarkState& marks,
                    int axisCount);
// The marks of parameter n over the given axes, such as "changed 1, 3; not valid 2".
QString rowMarks(const ParDefs& defs, const ParValueTable& values, const ValueMarkState& marks,
                 int n, int axes);

} // namespace ParamList
