#pragma once

#include "baxwin/partables.h"
#include "baxwin/valuemarks.h"

#include <QList>
#include <QString>

// What the editor holds besides its definitions: the values, what their marks compare them with,
// the file they came from or went to, and whether they may be saved and written.
struct EditorState {
    ParValueTable values;
    ValueMarkState::Snapshot marks;
    QString source;              // the parameter file's path; empty: none
    bool fromController = false; // the values are the controller's (no file)
    bool buttonsEnabled = false;

    bool operator==(const EditorState& o) const {
        return values == o.values && marks == o.marks && source == o.source &&
               fromController == o.fromController && buttonsEnabled == o.buttonsEnabled;
    }
    bool operator!=(const EditorState& o) const { return !(*this == o); }
};

// The editor's undo history: each confirmed value, each paste and each load or read is one step.
// A load replaces all of the state, so its undo puts all of it back; a value or a paste changes
// the values only, and its undo puts back only them, so that the marks keep speaking of the
// last save, write and compare.
class ValueHistory {
public:
    enum class Kind { Value, Paste, Load };
    struct Step {
        Kind kind = Kind::Value;
        EditorState before;
        EditorState after;
    };

    // The oldest steps go beyond this many.
    static constexpr int Limit = 200;

    // Adds a step and forgets the steps undone; a step that changes nothing is not kept (false).
    bool record(Kind kind, const EditorState& before, const EditorState& after);
    bool canUndo() const { return !m_done.isEmpty(); }
    bool canRedo() const { return !m_undone.isEmpty(); }
    // The step to undo, moved to the redo side; the editor takes its `before`. Only when
    // canUndo().
    Step undo();
    // The step to redo, moved back; the editor takes its `after`. Only when canRedo().
    Step redo();
    void clear();

    // The state that taking `to` makes of `current`: all of it for a load, the values otherwise.
    static EditorState apply(const Step& step, const EditorState& current, bool undoing);
    // The value cells the step changes, by ascending number and axis.
    static QList<ParCell> changedCells(const ParDefs& defs, const Step& step);

private:
    QList<Step> m_done;
    QList<Step> m_undone;
};
