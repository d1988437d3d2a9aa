/*
 * Finds the jump, conditional jump and loop cells whose target step lies past the last step in
 * use, and turns them into message text. targetsBeyondLastStep walks each used step, takes the
 * target value through targetValueIndex and collects Findings. findingText renders each finding
 * from section "JumpCheck" of the language file. downloadWarning wraps up to kListed findings in a
 * Yes/No request with No as the default.
 */
#include "korvel/model/jumpcheck.h"

#include "korvel/model/commandtable.h"
#include "korvel/model/programdoc.h"
#include "korvel/shell/messages.h"
#include "shared/inifile.h"
#include "shared/numbers.h"

#include <cmath>

namespace {

const QString kSection = QStringLiteral("JumpCheck");
// Findings listed in the warning; the remainder are counted in one line.
constexpr int kListed = 20;

QString text(const char* key) {
    return langFile().GetINIStr(kSection, QLatin1String(key));
}

// Zero-pads to three digits: 7 gives "007", and wider numbers keep all their digits.
QString shownStep(int number) {
    return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

} // namespace

namespace JumpCheck {

int targetValueIndex(int cmd) {
    switch (cmd) {
    case 11: // Jump: the step
    case 13: // Loop: the step, then the repeat count
        return 1;
    case 12: // Conditional jump: input, state, then the step
        return 3;
    default:
        return 0;
    }
}

QList<Finding> targetsBeyondLastStep(const ProgramDoc& doc) {
    QList<Finding> found;
    const int last = doc.getStep();
    for (int step = 1; step <= last; ++step) {
        const int first = doc.cellCommand(1, step);
        // When axis 1 holds a command that is sent once, only axis 1 is scanned; a 0 in axis 1 or
        // any other command scans every axis.
        const int sentAxes = first != 0 && cmdSentOnce(first) ? 1 : doc.getAxis();
        for (int axis = 1; axis <= sentAxes; ++axis) {
            const int cmd = doc.cellCommand(axis, step);
            const int index = targetValueIndex(cmd);
            if (index == 0)
                continue;
            const double value = Numbers::numericValue(doc.getProgCell(axis, step).value(index));
            // Clamping to ±1e6 before truncating keeps the int cast in range; 12.9 becomes 12.
            const int target = static_cast<int>(std::trunc(qBound(-1.0e6, value, 1.0e6)));
            // Target t is step t + 1: beyond the last step in use when t + 1 > last.
            if (target >= last)
                found.append({step, axis, cmd, target});
        }
    }
    return found;
}

QString findingText(const Finding& f, int lastStep) {
    // Step and last step are 1-based and shown minus 1, as the grid shows them; the target is
    // already in grid form.
    return text("Mes001").arg(shownStep(f.step - 1), cmdName(f.cmd), shownStep(f.target),
                              shownStep(lastStep - 1));
}

QStringList findingTexts(const QList<Finding>& findings, int lastStep) {
    QStringList lines;
    for (const Finding& f : findings)
        lines << findingText(f, lastStep);
    return lines;
}

MessageRequest downloadWarning(const QList<Finding>& findings, int lastStep) {
    QStringList lines = findingTexts(findings.mid(0, kListed), lastStep);
    // With 25 findings, 20 are listed and Mes004 receives 5.
    if (findings.size() > kListed)
        lines << text("Mes004").arg(findings.size() - kListed);
    MessageRequest r;
    r.title = programTitle();
    r.text = text("Mes002") + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')) +
             QStringLiteral("\n\n") + text("Mes003");
    r.buttons = MsgButtons::YesNo;
    r.icon = MsgIcon::Exclamation;
    r.defaultButton = MsgResult::No;
    return r;
}

} // namespace JumpCheck
