#include "baxwin/valuemarks.h"

#include "baxwin/baxmessages.h"
#include "baxwin/editinput.h"
#include "shared/digitparameter.h"
#include "shared/numbers.h"

namespace ValueMarks {

int shownAxes(const ParDef& def) {
    return def.kind == 0 ? MaxAxis : 1;
}

QList<ParCell> shownCells(const ParDefs& defs) {
    QList<ParCell> cells;
    for (int n = 1; n <= MaxParNo; ++n) {
        if (defs[n].used != 1)
            continue;
        for (int a = 1; a <= shownAxes(defs[n]); ++a)
            cells.append({n, a});
    }
    return cells;
}

bool sameValue(int n, const QString& a, const QString& b) {
    if (DigitParameter::is(n))
        return a == b;
    return Numbers::sameValue(a, b);
}

QList<ParCell> cellsOfController(const ParDefs& defs, int axisCount) {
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
        if (n != 1 && defs[n].used != 1)
            continue;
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

QString parameterLabel(const ParDefs& defs, int n) {
    const QString name = isParNo(n) ? defs[n].name : QString();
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
    if (invalid.isEmpty())
        return QString();
    const ParCell& first = invalid.front();
    return BaxMsg::text(key)
        .arg(invalid.size())
        .arg(parameterLabel(defs, first.parNo), axisPhrase(defs, first),
             values.at(first.parNo, first.axis));
}

} // namespace ValueMarks

bool ValueMarkState::isChanged(const ParValueTable& values, int n, int axis) const {
    return !ValueMarks::sameValue(n, m_reference.at(n, axis), values.at(n, axis));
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
    m_controller = controller;
    m_unread = unread;
    m_compared = true;
}

bool ValueMarkState::differsFromController(const ParValueTable& values, int n, int axis) const {
    if (!m_compared)
        return false;
    const QString& theirs = m_controller.at(n, axis);
    return theirs != m_unread && !ValueMarks::sameValue(n, values.at(n, axis), theirs);
}

QList<ParCell> ValueMarkState::differentCells(const ParValueTable& values) const {
    QList<ParCell> cells;
    if (!m_compared)
        return cells;
    for (const ParCell& c : ValueMarks::shownCells(m_defs)) {
        if (differsFromController(values, c.parNo, c.axis))
            cells.append(c);
    }
    return cells;
}

namespace ParSearch {

bool matches(int n, const ParDef& def, const QString& text) {
    const QString t = text.trimmed();
    return !t.isEmpty() && (parNoText(n).contains(t) || def.name.contains(t, Qt::CaseInsensitive));
}

int findParameter(const ParDefs& defs, const QString& text, int after) {
    if (text.trimmed().isEmpty())
        return 0;
    const int start = isParNo(after) ? after : 0;
    for (int i = 1; i <= MaxParNo; ++i) {
        const int n = (start + i - 1) % MaxParNo + 1;
        if (defs[n].used == 1 && matches(n, defs[n], text))
            return n;
    }
    return 0;
}

} // namespace ParSearch
