#pragma once

#include <QString>

class ProgramDoc;

// Finding a text in a program: in a cell's command name or in its values as the grid shows
// them (a comment's text is its value), without regard to case.
namespace ProgramFind {

struct Hit {
    int step = 0; // 1-based; 0 when nothing matched
    int axis = 0;
    bool found() const { return step > 0; }
};

// Whether the cell holds the text (blanks around the text do not count; a blank text matches
// nothing).
bool cellMatches(const ProgramDoc& doc, int iAxis, int iStep, const QString& text);

// The first matching cell of the used steps in reading order (step by step, axis by axis),
// starting at (fromStep, fromAxis) and wrapping round from the last used step to step 1. With
// includeStart the start cell is tried first, otherwise last. A whole-step command repeated in
// the axes after the first counts once, so the search does not stop on one step three times.
// A start beyond the used steps starts at step 1.
Hit find(const ProgramDoc& doc, const QString& text, int fromStep, int fromAxis, bool includeStart);

} // namespace ProgramFind
