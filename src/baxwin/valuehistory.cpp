/*
 * Keeps two lists of editor steps. record adds to the done list, drops the oldest step beyond
 * Limit and empties the redo list. undo and redo move the last step from one list to the other.
 * apply turns a step into the state to show: the whole state for a load, the values alone
 * otherwise.
 */
#include "baxwin/valuehistory.h"

bool ValueHistory::record(Kind kind, const EditorState& before, const EditorState& after) {
    // A value step compares the values only: its marks are never taken back.
    if (kind == Kind::Load ? before == after : before.values == after.values)
        return false;
    m_done.append({kind, before, after});
    // With Limit at 200, the 201st step kept removes the first one.
    if (m_done.size() > Limit)
        m_done.removeFirst();
    // Once a new step is recorded, the undone steps can no longer be reached, so they are dropped.
    m_undone.clear();
    return true;
}

ValueHistory::Step ValueHistory::undo() {
    Step s = m_done.takeLast();
    m_undone.append(s);
    return s;
}

ValueHistory::Step ValueHistory::redo() {
    Step s = m_undone.takeLast();
    m_done.append(s);
    return s;
}

void ValueHistory::clear() {
    m_done.clear();
    m_undone.clear();
}

EditorState ValueHistory::apply(const Step& step, const EditorState& current, bool undoing) {
    const EditorState& to = undoing ? step.before : step.after;
    if (step.kind == Kind::Load)
        return to;
    EditorState s = current;
    s.values = to.values;
    return s;
}

QList<ParCell> ValueHistory::changedCells(const ParDefs& defs, const Step& step) {
    // By the texts: an undone "010" where "10" stood is a change to show.
    QList<ParCell> cells;
    for (const ParCell& c : ValueMarks::shownCells(defs)) {
        if (step.before.values.at(c.parNo, c.axis) != step.after.values.at(c.parNo, c.axis))
            cells.append(c);
    }
    return cells;
}
