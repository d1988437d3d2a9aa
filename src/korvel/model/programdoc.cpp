/*
 * Keeps one motion program as a fixed vector of maxSteps times three cells, step-major. Each cell
 * holds a command name, a carriage return and its comma-separated values, plus a picture number.
 * Reads and writes go through getProgCell and bPutProgCell, which convert between that text and a
 * ValueArray whose slot 0 is the command number. Each cell write moves the current cell and tells
 * the optional view. Bulk operations therefore wrap their writes in setGridTact(false) and
 * setGridTact(true), restore the operator's cell, and only then update the step count and the
 * modified flag. makeStepText and getSendStep turn steps into the text sent to the controller.
 */
#include "korvel/model/programdoc.h"

#include "korvel/shell/messages.h"
#include "shared/digitparameter.h"
#include "shared/numbers.h"
#include "shared/parameterwidth.h"

#include <QDir>

#include <algorithm>

namespace {

// The cell vector reserves this many cells per step whatever the program's axis count, so a step
// starts at (step - 1) * 3.
constexpr int kMaxAxes = 3;

struct WholeNumber {
    bool negative = false;
    QString digits; // without leading zeros, "0" for zero
};

// Normalizes the integer digits scanLeadingNumber found: "007" becomes "7", "000" and empty digits
// become "0", and zero loses its sign, so "-0" is never produced.
WholeNumber wholeNumber(const QString& value) {
    const Numbers::LeadingNumber n = Numbers::scanLeadingNumber(value);
    WholeNumber w;
    w.digits = n.intDigits;
    while (w.digits.size() > 1 && w.digits.front() == QLatin1Char('0'))
        w.digits.remove(0, 1);
    if (w.digits.isEmpty())
        w.digits = QStringLiteral("0");
    w.negative = n.negative && w.digits != QLatin1String("0");
    return w;
}

// Padded with zeros to at least width digits; a negative number keeps its sign in front.
QString zeroPadded(const QString& value, int width) {
    const WholeNumber w = wholeNumber(value);
    // The width is a minimum only, since rightJustified does not truncate here: "123" at width 2
    // stays "123", while "-5" at width 2 gives "-05".
    const QString digits = w.digits.rightJustified(width, QLatin1Char('0'));
    return w.negative ? QLatin1Char('-') + digits : digits;
}

// "+" or "-", then the digits padded with zeros to at least width.
QString signedPadded(const QString& value, int width) {
    const WholeNumber w = wholeNumber(value);
    // Zero gets "+" because wholeNumber clears its sign; "7" at width 3 gives "+007", "-12" at
    // width 5 gives "-00012".
    return (w.negative ? QLatin1Char('-') : QLatin1Char('+')) +
           w.digits.rightJustified(width, QLatin1Char('0'));
}

int readInt(const QString& text) {
    return static_cast<int>(Numbers::numericValue(text));
}

} // namespace

ProgramDoc::ProgramDoc(int maxSteps)
    : m_maxSteps(maxSteps), m_cells(static_cast<qsizetype>(maxSteps) * kMaxAxes) {}

void ProgramDoc::setAxis(int iNum) {
    // Out-of-range counts are clamped, not refused: 0 becomes 1, 5 becomes 3.
    m_axes = qBound(1, iNum, kMaxAxes);
}

void ProgramDoc::setStep(int iStep) {
    // Clamped to 0..maxSteps; the view is told even when the count did not change.
    m_steps = qBound(0, iStep, m_maxSteps);
    if (m_view)
        m_view->stepsChanged(m_steps);
}

void ProgramDoc::setFileName(const QString& sName) {
    m_fileName = sName;
    if (m_view)
        m_view->titleChanged(getFileName(false));
}

QString ProgramDoc::getFileName(bool bFullPath) const {
    if (bFullPath)
        return m_fileName;
    // Only the native separator is looked for, matching the paths the file code stores after
    // converting them with nativePath.
    const qsizetype sep = m_fileName.lastIndexOf(QDir::separator());
    return sep < 0 ? m_fileName : m_fileName.mid(sep + 1);
}

ProgramDoc::State ProgramDoc::state() const {
    return State{m_cells, m_steps, m_currentStep, m_currentCol};
}

void ProgramDoc::restoreState(const State& s) {
    // Cells are assigned wholesale without cellChanged calls, and the current cell is set without
    // currentCellChanged, so the view only learns of the change when the bulk change ends; setStep
    // then reports the restored step count.
    setGridTact(false);
    m_cells = s.cells;
    m_currentStep = s.currentStep;
    m_currentCol = s.currentCol;
    setGridTact(true);
    setStep(s.steps);
}

QString ProgramDoc::title() const {
    return m_dirty ? getFileName(false) + QLatin1Char('*') : getFileName(false);
}

void ProgramDoc::setDirty(bool bSw) {
    // Only a real change reaches the view, so repeated setDirty(true) during edits notifies once.
    const bool changed = m_dirty != bSw;
    m_dirty = bSw;
    if (m_view && changed)
        m_view->dirtyChanged(bSw);
}

const ProgramDoc::Cell& ProgramDoc::cell(int iAxis, int iStep) const {
    Q_ASSERT(iAxis >= 1 && iAxis <= kMaxAxes && iStep >= 1 && iStep <= m_maxSteps);
    // Axis 2 of step 3 is index (3 - 1) * 3 + (2 - 1) = 7; the bounds are checked only by Q_ASSERT
    // in debug builds.
    return m_cells[static_cast<qsizetype>(iStep - 1) * kMaxAxes + (iAxis - 1)];
}

ProgramDoc::Cell& ProgramDoc::cellRef(int iAxis, int iStep) {
    Q_ASSERT(iAxis >= 1 && iAxis <= kMaxAxes && iStep >= 1 && iStep <= m_maxSteps);
    return m_cells[static_cast<qsizetype>(iStep - 1) * kMaxAxes + (iAxis - 1)];
}

int ProgramDoc::cellCommand(int iAxis, int iStep) const {
    const QString& text = cell(iAxis, iStep).text;
    if (text.isEmpty())
        return 0;
    // The command name is the text before the carriage return; a command without values is stored
    // as its bare name.
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    return findCommandByName(cr < 0 ? text : text.left(cr));
}

ValueArray ProgramDoc::getProgCell(int iAxis, int iStep) const {
    QString text = cell(iAxis, iStep).text;
    if (text.isEmpty())
        return ValueArray{QString()};
    // Turning the carriage return into a comma lets one split yield the name followed by the
    // values: "NAME\r5,2" gives "NAME", "5", "2".
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        text[cr] = QLatin1Char(',');
    ValueArray pieces = text.split(QLatin1Char(','));
    const int cmd = findCommandByName(pieces.front());
    // Empty and unrecognized cells both come back as a single empty string.
    if (cmd == 0)
        return ValueArray{QString()};
    // The result always has the command's value count plus one entries: extra pieces are dropped,
    // missing ones added empty, then slot 0 is replaced by the command number.
    const int n = cmdValueCount(cmd);
    while (pieces.size() > n + 1)
        pieces.removeLast();
    while (pieces.size() < n + 1)
        pieces.append(QString());
    pieces[0] = QString::number(cmd);
    return pieces;
}

bool ProgramDoc::bPutProgCell(int iAxis, int iStep, int iCmd, const ValueArray& sData) {
    const int n = cmdValueCount(iCmd);
    // Slot 0 of sData is ignored in favour of iCmd; too few values refuses the write and leaves
    // the cell as it was, extra values are ignored.
    if (sData.size() - 1 < n)
        return false;
    QString text = cmdName(iCmd);
    if (n > 0) {
        text += QLatin1Char('\r');
        for (int i = 1; i <= n; ++i) {
            if (i > 1)
                text += QLatin1Char(',');
            text += sData[i].trimmed();
        }
    }
    Cell& c = cellRef(iAxis, iStep);
    c.text = text;
    c.picture = iCmd;
    // Every write moves the current cell to the axis's picture column, which is why bulk callers
    // save and restore the operator's cell.
    goToCell(iStep, axisColumn(iAxis));
    if (m_view)
        m_view->cellChanged(iAxis, iStep);
    return true;
}

void ProgramDoc::clearCell(int iAxis, int iStep) {
    Cell& c = cellRef(iAxis, iStep);
    c.text.clear();
    c.picture = 0;
    goToCell(iStep, axisColumn(iAxis));
    if (m_view)
        m_view->cellChanged(iAxis, iStep);
}

void ProgramDoc::putFiller(int iAxis, int iStep) {
    // Only slot 0 is passed, so this write succeeds only while the filler command takes no values.
    bPutProgCell(iAxis, iStep, Cmd::Filler, ValueArray{QString()});
}

void ProgramDoc::applyCellEdit(int iAxis, int iStep, int iCmd, const ValueArray& sData) {
    // BothGo in a one-axis program is dropped without any change.
    if (iCmd == Cmd::BothGo && m_axes == 1)
        return;
    int fill = Cmd::Filler;
    bool spreading = false;
    // The step spreads when the new command belongs on all axes, so every other axis gets the same
    // command and values, or when any axis already holds such a command, so the other axes are
    // overwritten with fillers.
    if (cmdAllAxes(iCmd)) {
        fill = iCmd;
        spreading = true;
    } else {
        for (int i = 1; i <= m_axes; ++i) {
            const int k = cellCommand(i, iStep);
            if (k != 0 && cmdAllAxes(k)) {
                spreading = true;
                break;
            }
        }
    }
    setGridTact(false);
    for (int i = 1; i <= m_axes; ++i) {
        if (i == iAxis)
            continue;
        const int k = cellCommand(i, iStep);
        // Empty neighbours always receive the fill command, so no axis in use of the edited step
        // is left empty.
        if (k == 0 || spreading) {
            bPutProgCell(i, iStep, fill, sData);
        } else if (!cmdSameInStep(iCmd)) {
            if (iCmd != Cmd::Filler && cmdSameInStep(k))
                putFiller(i, iStep);
        } else if (k != Cmd::Filler && k != iCmd) {
            putFiller(i, iStep);
        }
    }
    // The edited cell is written last so the current cell ends on it after the neighbour writes
    // moved it.
    bPutProgCell(iAxis, iStep, iCmd, sData);
    goToCell(iStep, axisColumn(iAxis));
    setGridTact(true);
    // Editing past the last used step extends the program to it; steps in between are not filled
    // here.
    if (m_steps < iStep)
        setStep(iStep);
    setDirty(true);
}

void ProgramDoc::fillSteps(int step) {
    setGridTact(false);
    // Fills steps max(step, 1) through the second-to-last used step on every axis in use: with 4
    // used steps and step 0, steps 1 to 3; the last step is left as it is.
    for (int s = qMax(step, 1); s <= m_steps - 1; ++s) {
        for (int i = 1; i <= m_axes; ++i)
            putFiller(i, s);
    }
    setGridTact(true);
}

void ProgramDoc::insertStep() {
    const int r = m_currentStep;
    // A full program refuses any insert; the current step may be one past the last used step,
    // which appends, but no further.
    if (m_steps >= m_maxSteps) {
        showMessage(Msg::ProgramFull);
        return;
    }
    if (r > m_steps) {
        showMessage(Msg::BeyondLastStep);
        return;
    }
    const int row = m_currentStep;
    const int col = m_currentCol;
    setGridTact(false);
    // Copying runs from the last step back to the current one so each step is read before it is
    // overwritten: with 4 steps and current step 2, steps 4, 3 and 2 move to 5, 4 and 3, and step
    // 2 gets fillers.
    for (int s = m_steps; s >= r; --s) {
        for (int i = 1; i <= m_axes; ++i) {
            const ValueArray v = getProgCell(i, s);
            bPutProgCell(i, s + 1, readInt(v[0]), v);
        }
    }
    for (int i = 1; i <= m_axes; ++i)
        putFiller(i, r);
    // Back to the operator's cell before the view follows again: it must not see the cells
    // the move passed through.
    goToCell(row, col);
    setGridTact(true);
    setStep(m_steps + 1);
    setDirty(true);
}

void ProgramDoc::deleteStep() {
    const int r = m_currentStep;
    if (r > m_steps) {
        showMessage(Msg::BeyondLastStep);
        return;
    }
    const int row = m_currentStep;
    const int col = m_currentCol;
    setGridTact(false);
    // Each later step moves up by one, then the old last step is cleared; deleting the last step
    // only clears it.
    for (int s = r; s <= m_steps - 1; ++s) {
        for (int i = 1; i <= m_axes; ++i) {
            const ValueArray v = getProgCell(i, s + 1);
            bPutProgCell(i, s, readInt(v[0]), v);
        }
    }
    for (int i = 1; i <= m_axes; ++i)
        clearCell(i, m_steps);
    goToCell(row, col);
    setGridTact(true);
    setStep(m_steps - 1);
    setDirty(true);
}

bool ProgramDoc::insertSteps(int first, int count) {
    if (count < 1)
        return false;
    QVector<Cell> fillers;
    for (int i = 0; i < count; ++i) {
        // Each step takes three cells so the step-major layout holds; axes beyond the axis count
        // stay empty, and a filler is stored as its bare name, as bPutProgCell stores a command
        // without values.
        for (int a = 1; a <= kMaxAxes; ++a) {
            Cell c;
            if (a <= m_axes) {
                c.text = cmdName(Cmd::Filler);
                c.picture = Cmd::Filler;
            }
            fillers.append(c);
        }
    }
    // A filler block goes before a step in use only, as a single filler step does.
    if (m_steps + count > m_maxSteps) {
        showMessage(Msg::ProgramFull);
        return false;
    }
    // Unlike insertStepCells, this does not allow appending a block after the last used step.
    if (first > m_steps) {
        showMessage(Msg::BeyondLastStep);
        return false;
    }
    return insertStepCells(first, fillers);
}

bool ProgramDoc::insertStepCells(int at, const QVector<Cell>& cells) {
    const int count = static_cast<int>(cells.size() / kMaxAxes);
    if (count < 1)
        return false;
    if (m_steps + count > m_maxSteps) {
        showMessage(Msg::ProgramFull);
        return false;
    }
    // The block may also go one past the last used step, which appends it.
    if (at < 1 || at > m_steps + 1) {
        showMessage(Msg::BeyondLastStep);
        return false;
    }
    const int col = m_currentCol;
    setGridTact(false);
    const qsizetype pos = static_cast<qsizetype>(at - 1) * kMaxAxes;
    // The vector grows by the block, the block is copied into the gap, and the resize drops the
    // cells pushed past maxSteps, which lie beyond the last used step after the insert.
    m_cells.insert(pos, cells.size(), Cell());
    std::copy(cells.cbegin(), cells.cend(), m_cells.begin() + pos);
    m_cells.resize(static_cast<qsizetype>(m_maxSteps) * kMaxAxes);
    // The current cell moves to the first inserted step, keeping its column.
    goToCell(at, col);
    setGridTact(true);
    setStep(m_steps + count);
    setDirty(true);
    return true;
}

bool ProgramDoc::deleteSteps(int first, int count) {
    if (count < 1 || first < 1)
        return false;
    if (first + count - 1 > m_steps) {
        showMessage(Msg::BeyondLastStep);
        return false;
    }
    const int col = m_currentCol;
    setGridTact(false);
    const qsizetype pos = static_cast<qsizetype>(first - 1) * kMaxAxes;
    // Removing the block and resizing back appends default cells at the end, so the vector keeps
    // its fixed size and the freed steps read as empty.
    m_cells.remove(pos, static_cast<qsizetype>(count) * kMaxAxes);
    m_cells.resize(static_cast<qsizetype>(m_maxSteps) * kMaxAxes);
    goToCell(first, col);
    setGridTact(true);
    setStep(m_steps - count);
    setDirty(true);
    return true;
}

bool ProgramDoc::moveSteps(int first, int count, int delta) {
    if (count < 1 || first < 1 || (delta != -1 && delta != 1))
        return false;
    const int last = first + count - 1;
    // The block must lie within the used steps and have a neighbour on the side it moves toward.
    if (last > m_steps || (delta < 0 && first == 1) || (delta > 0 && last == m_steps))
        return false;
    const int col = m_currentCol;
    setGridTact(false);
    // Moving up with first 3 and count 2 rotates steps 2 to 4 so that 3 and 4 come first and step
    // 2 follows; moving down brings the step after the block to its front.
    const auto at = [this](int step) {
        return m_cells.begin() + static_cast<qsizetype>(step - 1) * kMaxAxes;
    };
    // The step beside the block changes sides with it.
    if (delta < 0)
        std::rotate(at(first - 1), at(first), at(last + 1));
    else
        std::rotate(at(first), at(last + 1), at(last + 2));
    // The current row shifts by delta whatever row it was on; the column stays.
    goToCell(m_currentStep + delta, col);
    setGridTact(true);
    setDirty(true);
    return true;
}

namespace {
// The value that holds a command's jump target, 0 for a command without one.
int targetValue(int cmd) {
    // The result indexes the ValueArray from getProgCell, where values start at slot 1.
    switch (cmd) {
    case 11: // jump
    case 13: // loop
        return 1;
    case 12: // conditional jump
        return 3;
    default:
        return 0;
    }
}
} // namespace

QList<int> ProgramDoc::followJumpTargets(const std::function<int(int)>& newStepOf,
                                         int skipFirst, int skipCount) {
    // Targets are stored one lower than their step: a stored 4 means step 5, looked up as
    // newStepOf(5), and a new place of 7 is written back as 6.
    QList<int> lost;
    setGridTact(false);
    const int row = m_currentStep;
    const int col = m_currentCol;
    for (int step = 1; step <= m_steps; ++step) {
        // The default skip range of 0 and 0 skips no step.
        if (step >= skipFirst && step < skipFirst + skipCount)
            continue;
        // A jump's step holds the command in every axis (it spreads), so the first axis tells.
        const int cmd = cellCommand(1, step);
        const int index = targetValue(cmd);
        if (index == 0)
            continue;
        bool number = false;
        // A target that is not an integer is left as it is.
        const int target = getProgCell(1, step).value(index).toInt(&number);
        if (!number)
            continue;
        const int moved = newStepOf(target + 1);
        if (moved == 0) {
            // The grid number of the jumping step is reported, not that of the lost target.
            lost << step - 1;
            continue;
        }
        if (moved == target + 1)
            continue;
        // Every axis holding the same command gets the new target; an axis with another command is
        // left alone.
        for (int axis = 1; axis <= m_axes; ++axis) {
            ValueArray v = getProgCell(axis, step);
            if (v.value(0).toInt() != cmd)
                continue;
            v[index] = QString::number(moved - 1);
            bPutProgCell(axis, step, cmd, v);
        }
    }
    // The rewrites moved the current cell, so the operator's cell is put back before the view
    // follows again.
    goToCell(row, col);
    setGridTact(true);
    return lost;
}

QVector<ProgramDoc::Cell> ProgramDoc::stepCells(int first, int count) const {
    // Bounded by maxSteps rather than the used steps, so unused steps can be copied too; an
    // out-of-range block yields an empty vector.
    if (first < 1 || count < 1 || first + count - 1 > m_maxSteps)
        return {};
    return m_cells.mid(static_cast<qsizetype>(first - 1) * kMaxAxes,
                       static_cast<qsizetype>(count) * kMaxAxes);
}

QString ProgramDoc::getSendStep(int iStep) const {
    if (iStep > m_steps || iStep < 1)
        return QString();
    const ValueArray first = getProgCell(1, iStep);
    const int cmd = readInt(first[0]);
    // A command sent once per step is rendered from the first axis alone with axis 0; an empty or
    // unknown first cell falls through to per-axis rendering.
    if (cmd >= Cmd::First && cmdSentOnce(cmd))
        return makeStepText(0, first);
    QStringList parts;
    // Each axis in use is rendered with its own letter; two axes give two texts separated by one
    // "|".
    for (int i = 1; i <= m_axes; ++i)
        parts.append(makeStepText(i, i == 1 ? first : getProgCell(i, iStep)));
    return parts.join(QLatin1Char('|'));
}

bool ProgramDoc::isAxisParameter(int paramNo) {
    // Parameters in these ranges get the axis letter between parameter number and value in
    // makeStepText; all others get a comma there.
    return paramNo <= 49 || (paramNo >= 70 && paramNo <= 78) || (paramNo >= 80 && paramNo <= 88);
}

QString ProgramDoc::makeStepText(int axis, const ValueArray& cell) {
    const int cmd = readInt(cell.value(0));
    // Empty cells and commands outside the table render as an empty string.
    if (cmd < Cmd::First || cmd > Cmd::Last)
        return QString();
    // Axis 1 gives "A", 2 "B", 3 "C".
    const QString letter = QString(QChar(u'A' + axis - 1));
    QString out = cmdCode(cmd);
    if (cmdAxisLetter(cmd))
        out += letter;
    const int n = cmdValueCount(cmd);
    if (n == 0)
        return out;
    auto value = [&cell](int i) { return cell.value(i).trimmed(); };
    switch (cmd) {
    case 8:
        // The four values are run together with no separator.
        for (int i = 1; i <= 4; ++i)
            out += value(i);
        break;
    case Cmd::Parameter: {
        // The parameter number is padded to two digits: 5 gives "05".
        out += zeroPadded(value(1), 2);
        const int p = readInt(value(1));
        if (DigitParameter::is(p)) {
            const QString v = value(2);
            // Each character of the value becomes its own comma-led item: "101" gives ",1,0,1".
            for (int i = 0; i < v.size(); ++i) {
                out += QLatin1Char(',');
                out += v[i];
            }
            break;
        }
        QString v = value(2);
        const ParameterWidth::Width w = ParameterWidth::of(p);
        // The width comes from the parameter's table entry; a width of 0 without sign leaves the
        // value as typed.
        if (w.sign)
            v = signedPadded(v, w.digits);
        else if (w.digits != 0)
            v = zeroPadded(v, w.digits);
        out += isAxisParameter(p) ? letter + v.trimmed() : QLatin1Char(',') + v.trimmed();
        break;
    }
    case 9:
    case 11:
    case 13:
        // The first value is padded to two digits, the rest follow comma-separated.
        out += zeroPadded(value(1), 2);
        for (int i = 2; i <= n; ++i)
            out += QLatin1Char(',') + value(i);
        break;
    case 12:
        // The third value, which targetValue names as the jump target, is the one padded to two
        // digits.
        out += value(1) + QLatin1Char(',') + value(2) + QLatin1Char(',') + zeroPadded(value(3), 2);
        break;
    default:
        out += value(1);
        for (int i = 2; i <= n; ++i)
            out += QLatin1Char(',') + value(i);
        break;
    }
    return out;
}

void ProgramDoc::setGridTact(bool bSw) {
    if (m_view)
        m_view->setGridTact(bSw);
}

void ProgramDoc::setCurrentCell(int iStep, int iCol) {
    // Only records the position; the view reported the move itself, so nothing is sent back.
    m_currentStep = iStep;
    m_currentCol = iCol;
}

void ProgramDoc::goToCell(int iStep, int iCol) {
    // An unchanged position sends nothing, so the view is not told twice.
    if (m_currentStep == iStep && m_currentCol == iCol)
        return;
    m_currentStep = iStep;
    m_currentCol = iCol;
    if (m_view)
        m_view->currentCellChanged(iStep, iCol);
}
