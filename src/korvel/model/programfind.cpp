/*
 * Searches a program document's used cells for a text, without regard to case, in step-then-axis
 * order with wrap-round. find walks one flat index over steps × axes from the start cell. It skips
 * any axis that only repeats the whole-step command of the axis before it, and asks cellMatches
 * about the rest. cellMatches splits the cell's shown text at its first CR into name and values,
 * and tests each part on its own.
 */
#include "korvel/model/programfind.h"

#include "korvel/model/programdoc.h"

namespace {

// An axis after the first that only repeats the whole-step command of the axis before it.
bool repeatsWholeStep(const ProgramDoc& doc, int iAxis, int iStep) {
    if (iAxis <= 1)
        return false;
    const int cmd = doc.cellCommand(iAxis, iStep);
    return cmd != 0 && cmdAllAxes(cmd) && doc.cell(iAxis, iStep) == doc.cell(iAxis - 1, iStep);
}

} // namespace

namespace ProgramFind {

bool cellMatches(const ProgramDoc& doc, int iAxis, int iStep, const QString& text) {
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return false;
    const QString& shown = doc.cell(iAxis, iStep).text;
    if (shown.isEmpty())
        return false;
    // The name is the first line, the values (joined by ",") the second: a text never matches
    // across the two.
    const qsizetype cr = shown.indexOf(QLatin1Char('\r'));
    const QStringView name = cr < 0 ? QStringView(shown) : QStringView(shown).left(cr);
    const QStringView values = cr < 0 ? QStringView() : QStringView(shown).mid(cr + 1);
    return name.contains(wanted, Qt::CaseInsensitive) ||
           values.contains(wanted, Qt::CaseInsensitive);
}

Hit find(const ProgramDoc& doc, const QString& text, int fromStep, int fromAxis,
         bool includeStart) {
    const int steps = doc.getStep();
    const int axes = doc.getAxis();
    if (steps < 1 || text.trimmed().isEmpty())
        return {};
    if (fromStep < 1 || fromStep > steps || fromAxis < 1 || fromAxis > axes) {
        fromStep = 1;
        fromAxis = 1;
        includeStart = true;
    }
    const int cells = steps * axes;
    const int start = (fromStep - 1) * axes + (fromAxis - 1);
    // With 2 steps and 3 axes, cells is 6, and a start at step 2, axis 1 gives start 3. With
    // includeStart, k runs 0 to 5 and visits cells 3, 4, 5, 0, 1, 2, stopping at k 6. Without it,
    // k runs 1 to 6 and visits 4, 5, 0, 1, 2, 3, so the start cell comes last.
    for (int k = includeStart ? 0 : 1; k <= cells; ++k) {
        if (k == cells && includeStart)
            break;
        const int i = (start + k) % cells;
        const int step = i / axes + 1;
        const int axis = i % axes + 1;
        if (repeatsWholeStep(doc, axis, step))
            continue;
        if (cellMatches(doc, axis, step, text))
            return {step, axis};
    }
    return {};
}

} // namespace ProgramFind
