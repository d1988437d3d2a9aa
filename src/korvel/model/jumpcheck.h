#pragma once

#include "shared/messagebox.h"

#include <QList>
#include <QString>
#include <QStringList>

class ProgramDoc;

// Jump, Conditional jump and Loop hold the step they go to as the grid shows step numbers (0 for
// step 1). A target after the last step in use sends the controller to a step the download does
// not write; the operator is warned before a download, and korvel-cli check lists the same.
namespace JumpCheck {

struct Finding {
    int step = 0;   // 1-based step that holds the command
    int axis = 0;   // the axis whose cell is sent (1 for a whole-step command)
    int cmd = 0;    // 11, 12 or 13
    int target = 0; // as the grid shows it: step number minus 1
    bool operator==(const Finding& o) const {
        return step == o.step && axis == o.axis && cmd == o.cmd && target == o.target;
    }
};

// The value that holds a command's target (1-based), 0 for a command without one.
int targetValueIndex(int cmd);

// Every sent cell of the used steps whose target lies after the last step in use, in step and
// axis order. A step led by a command sent once for the whole step is looked at in axis 1 only,
// as only that cell goes to the controller.
QList<Finding> targetsBeyondLastStep(const ProgramDoc& doc);

// One finding in the run's language, one line: the step, the command, its target and the last
// step in use, step numbers as the grid shows them.
QString findingText(const Finding& f, int lastStep);
QStringList findingTexts(const QList<Finding>& findings, int lastStep);

// The warning before a download: the findings (the first 20 of them, then how many more), and
// whether to go on. Yes goes on; No, the default, stops.
MessageRequest downloadWarning(const QList<Finding>& findings, int lastStep);

} // namespace JumpCheck
