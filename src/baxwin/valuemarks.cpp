/*
 * Works out which value cells the editor's grid shows, writes and marks, and compares value texts
 * per parameter. The free functions build cell lists from the definitions and filter them by
 * validity or by difference. ValueMarkState holds one snapshot of the reference, controller and
 * file tables, and answers per cell whether the values in hand differ from each of them. ParSearch
 * walks the used parameters in a cycle for the find command.
 */
#include "baxwin/valuemarks.h"

#include "baxwin/baxmessages.h"
#include "baxwin/editinput.h"
#include "shared/digitparameter.h"
#include "shared/numbers.h"

namespace ValueMarks {

int shownAxes(const ParDef& def) {
    // A definition of kind 0 gets MaxAxis columns; a definition of any other kind gets one.
    return def.kind == 0 ? MaxAxis : 1;
}

QList<ParCell> shownCells(const ParDefs& defs) {
    QList<ParCell> cells;
    for (int n = 1; n <= MaxParNo; ++n) {
        // Only definitions whose used field is 1 get cells. Because n runs upward from 1, the list
        // ascends by number and then by axis.
        if (defs[n].used != 1)
            continue;
        for (int a = 1; a <= shownAxes(defs[n]); ++a)
            cells.append({n, a});
    }
    return cells;
}

bool sameValue(int n, const QString& a, const QString& b) {
    // For the parameters that DigitParameter::is picks out, only identical texts count as the
    // same. All others are compared by Numbers::sameValue.
    if (DigitParameter::is(n))
        return a == b;
    return Numbers::sameValue(a, b);
}

QList<ParCell> cellsOfController(const ParDefs& defs, int axisCount) {
    // A count outside 1..MaxAxis, such as 0, keeps every column. With a count of 2, a kind-0
    // parameter keeps axes 1 and 2 and loses 3.
    const int axes = axisCount >= 1 && axisCount <= MaxAxis ? axisCount : MaxAxis;
    QList<ParCell> cells;
    for (const ParCell& c : shownCells(defs)) {
        if (defs[c.parNo].kind != 0 || c.axis <= axes)
            cells.append(c);
    }
    return cells;
}

QList<ParCell> sentCells(const ParDefs& defs, int axisCount) {
    QList<ParCell> cells;
    for (int n = 1; n <= MaxParNo; ++n) {
        // Parameter 1 is listed even when its definition is not used.
        if (n != 1 && defs[n].used != 1)
            continue;
        // qBound clamps the count: 0 sends axis 1 only, and 5 sends MaxAxis axes. A parameter of
        // another kind always sends axis 1 alone.
        const int axes = defs[n].kind == 0 ? qBound(1, axisCount, MaxAxis) : 1;
        for (int a = 1; a <= axes; ++a)
            cells.append({n, a});
    }
    return cells;
}

QList<ParCell> invalidCells(const ParDefs& defs, const ParValueTable& values,
                            const QList<ParCell>& cells) {
    QList<ParCell> invalid;
    for (const ParCell& c : cells) {
        if (!EditInput::isSendable(c.parNo, values.at(c.parNo, c.axis), defs))
            invalid.append(c);
    }
    return invalid;
}

QList<ParCell> differingCells(const QList<ParCell>& cells, const ParValueTable& a,
                              const ParValueTable& b) {
    QList<ParCell> differ;
    for (const ParCell& c : cells) {
        if (!sameValue(c.parNo, a.at(c.parNo, c.axis), b.at(c.parNo, c.axis)))
            differ.append(c);
    }
    return differ;
}

QString parameterLabel(const ParDefs& defs, int n) {
    const QString name = isParNo(n) ? defs[n].name : QString();
    // Without a name, or for a number that isParNo rejects, the label is the number text alone.
    return name.isEmpty() ? parNoText(n)
                          : parNoText(n) + QStringLiteral(" (") + name + QLatin1Char(')');
}

QString axisPhrase(const ParDefs& defs, const ParCell& cell) {
    if (defs[cell.parNo].kind != 0)
        return BaxMsg::text(QStringLiteral("Mes041"));
    return BaxMsg::text(QStringLiteral("Mes040")).arg(cell.axis);
}

QString invalidSummary(const QString& key, const ParDefs& defs, const ParValueTable& values,
                       const QList<ParCell>& invalid) {
    // With no invalid cell there is no message.
    if (invalid.isEmpty())
        return QString();
    const ParCell& first = invalid.front();
    // The message takes the count first, then the first cell's label, axis phrase and current
    // text.
    return BaxMsg::text(key)
        .arg(invalid.size())
        .arg(parameterLabel(defs, first.parNo), axisPhrase(defs, first),
             values.at(first.parNo, first.axis));
}

} // namespace ValueMarks

bool ValueMarkState::isChanged(const ParValueTable& values, int n, int axis) const {
    // A cell is changed when the reference text and the text in hand are not the same value as
    // sameValue judges it.
    return !ValueMarks::sameValue(n, m_s.reference.at(n, axis), values.at(n, axis));
}

QList<ParCell> ValueMarkState::changedCells(const ParValueTable& values) const {
    QList<ParCell> cells;
    for (const ParCell& c : ValueMarks::shownCells(m_defs)) {
        if (isChanged(values, c.parNo, c.axis))
            cells.append(c);
    }
    return cells;
}

void ValueMarkState::setControllerValues(const ParValueTable& controller, const QString& unread) {
    m_s.controller = controller;
    m_s.unread = unread;
    m_s.compared = true;
}

bool ValueMarkState::differsFromController(const ParValueTable& values, int n, int axis) const {
    // Before any compare, or after dropControllerValues, no cell differs.
    if (!m_s.compared)
        return false;
    const QString& theirs = m_s.controller.at(n, axis);
    // A controller text equal to the unread marker never counts as a difference, whatever the
    // value in hand.
    return theirs != m_s.unread && !ValueMarks::sameValue(n, values.at(n, axis), theirs);
}

QList<ParCell> ValueMarkState::differentCells(const ParValueTable& values) const {
    QList<ParCell> cells;
    if (!m_s.compared)
        return cells;
    for (const ParCell& c : ValueMarks::shownCells(m_defs)) {
        if (differsFromController(values, c.parNo, c.axis))
            cells.append(c);
    }
    return cells;
}

void ValueMarkState::setFileValues(const ParValueTable& file, const QString& path) {
    m_s.file = file;
    m_s.filePath = path;
    m_s.fileCompared = true;
}

bool ValueMarkState::differsFromFile(const ParValueTable& values, int n, int axis) const {
    // There is no unread marker here: every file text is compared, an empty one included.
    return m_s.fileCompared && !ValueMarks::sameValue(n, values.at(n, axis), m_s.file.at(n, axis));
}

QList<ParCell> ValueMarkState::fileDifferentCells(const ParValueTable& values,
                                                  const QList<ParCell>& cells) const {
    // Without a file compare the result is empty, not every cell.
    if (!m_s.fileCompared)
        return {};
    return ValueMarks::differingCells(cells, values, m_s.file);
}

namespace ParSearch {

bool matches(int n, const ParDef& def, const QString& text) {
    const QString t = text.trimmed();
    // The number is matched as parNoText shows it and the name without regard to case. A blank
    // text matches nothing.
    return !t.isEmpty() && (parNoText(n).contains(t) || def.name.contains(t, Qt::CaseInsensitive));
}

int findParameter(const ParDefs& defs, const QString& text, int after) {
    if (text.trimmed().isEmpty())
        return 0;
    // An after value that isParNo rejects starts the search at parameter 1.
    const int start = isParNo(after) ? after : 0;
    for (int i = 1; i <= MaxParNo; ++i) {
        // With start = MaxParNo - 1, n takes MaxParNo, then 1, 2 and so on, and ends at start
        // itself.
        const int n = (start + i - 1) % MaxParNo + 1;
        if (defs[n].used == 1 && matches(n, defs[n], text))
            return n;
    }
    return 0;
}

} // namespace ParSearch
