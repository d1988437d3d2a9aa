#include "baxwin/valuehistory.h"

#include <QTest>

namespace {

// Per-axis 8 and 9, common 60.
ParDefs smallDefs() {
    ParDefs d;
    for (int n : {8, 9, 60}) {
        d[n].used = 1;
        d[n].kind = n >= 50 ? 1 : 0;
    }
    return d;
}

EditorState withValue(EditorState s, int n, int axis, const char* text) {
    s.values.at(n, axis) = QLatin1String(text);
    return s;
}

} // namespace

// The editor's undo history: which steps are kept, what an undo and a redo give back.
class TestValueHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void undoRedoInOrder();
    void stepsThatChangeNothing();
    void newStepForgetsTheUndone();
    void valueStepKeepsTheMarks();
    void loadStepPutsAllBack();
    void changedCells();
    void oldestStepsGo();
};

void TestValueHistory::undoRedoInOrder() {
    ValueHistory h;
    QVERIFY(!h.canUndo());
    QVERIFY(!h.canRedo());
    const EditorState s0;
    const EditorState s1 = withValue(s0, 8, 1, "100");
    const EditorState s2 = withValue(s1, 9, 2, "200");
    QVERIFY(h.record(ValueHistory::Kind::Value, s0, s1));
    QVERIFY(h.record(ValueHistory::Kind::Paste, s1, s2));
    QVERIFY(h.canUndo());
    EditorState now = s2;
    now = ValueHistory::apply(h.undo(), now, true);
    QVERIFY(now == s1);
    now = ValueHistory::apply(h.undo(), now, true);
    QVERIFY(now == s0);
    QVERIFY(!h.canUndo());
    QVERIFY(h.canRedo());
    now = ValueHistory::apply(h.redo(), now, false);
    QVERIFY(now == s1);
    now = ValueHistory::apply(h.redo(), now, false);
    QVERIFY(now == s2);
    QVERIFY(!h.canRedo());
    h.clear();
    QVERIFY(!h.canUndo());
}

void TestValueHistory::stepsThatChangeNothing() {
    ValueHistory h;
    EditorState s;
    s.values.at(8, 1) = QStringLiteral("100");
    QVERIFY(!h.record(ValueHistory::Kind::Value, s, s));
    // A value step is about the values: a confirmed input equal to the old text is no step.
    EditorState otherMarks = s;
    otherMarks.marks.reference.at(8, 1) = QStringLiteral("5");
    QVERIFY(!h.record(ValueHistory::Kind::Value, s, otherMarks));
    // A load that brings the same values but a new reference (the marks go) is one.
    QVERIFY(h.record(ValueHistory::Kind::Load, s, otherMarks));
    QVERIFY(!h.record(ValueHistory::Kind::Load, s, s));
    QVERIFY(h.canUndo());
    h.undo();
    QVERIFY(!h.canUndo());
}

void TestValueHistory::newStepForgetsTheUndone() {
    ValueHistory h;
    const EditorState s0;
    const EditorState s1 = withValue(s0, 8, 1, "1");
    QVERIFY(h.record(ValueHistory::Kind::Value, s0, s1));
    h.undo();
    QVERIFY(h.canRedo());
    QVERIFY(h.record(ValueHistory::Kind::Value, s0, withValue(s0, 8, 2, "2")));
    QVERIFY(!h.canRedo());
}

// After a save (a new reference) an undone value is marked against the saved file: the undo of a
// value takes back the value and nothing else.
void TestValueHistory::valueStepKeepsTheMarks() {
    ValueHistory h;
    EditorState before;
    before.values.at(8, 1) = QStringLiteral("100");
    before.marks.reference = before.values;
    before.source = QStringLiteral("a.txt");
    const EditorState after = withValue(before, 8, 1, "200");
    QVERIFY(h.record(ValueHistory::Kind::Value, before, after));
    EditorState saved = after;
    saved.marks.reference = after.values;
    saved.source = QStringLiteral("b.txt");
    saved.marks.compared = true;
    const EditorState undone = ValueHistory::apply(h.undo(), saved, true);
    QVERIFY(undone.values == before.values);
    QVERIFY(undone.marks == saved.marks);
    QCOMPARE(undone.source, QStringLiteral("b.txt"));
}

// A load replaced the values, their reference, the compares and the file named: its undo gives
// all of them back, its redo all of the load's.
void TestValueHistory::loadStepPutsAllBack() {
    ValueHistory h;
    EditorState before;
    before.values.at(8, 1) = QStringLiteral("100");
    before.values.at(9, 1) = QStringLiteral("7");
    before.marks.reference.at(8, 1) = QStringLiteral("50");
    before.marks.compared = true;
    before.marks.controller.at(9, 1) = QStringLiteral("8");
    before.source = QStringLiteral("a.txt");
    before.buttonsEnabled = false;
    EditorState after;
    after.values.at(8, 1) = QStringLiteral("300");
    after.marks.reference = after.values;
    after.fromController = true;
    after.buttonsEnabled = true;
    QVERIFY(h.record(ValueHistory::Kind::Load, before, after));
    const EditorState undone = ValueHistory::apply(h.undo(), after, true);
    QVERIFY(undone == before);
    const EditorState redone = ValueHistory::apply(h.redo(), undone, false);
    QVERIFY(redone == after);
}

// The cells to show after an undo: those whose text the step changes, also to the same value.
void TestValueHistory::changedCells() {
    const ParDefs d = smallDefs();
    ValueHistory h;
    EditorState s0;
    s0.values.fill(QStringLiteral("10"));
    EditorState s1 = withValue(s0, 60, 1, "1");
    s1 = withValue(s1, 9, 3, "010");
    s1 = withValue(s1, 9, 1, "11");
    s1 = withValue(s1, 37, 1, "5"); // not shown
    s1 = withValue(s1, 60, 2, "5"); // not shown
    QVERIFY(h.record(ValueHistory::Kind::Paste, s0, s1));
    const QList<ParCell> cells = ValueHistory::changedCells(d, h.undo());
    QCOMPARE(cells, (QList<ParCell>{{9, 1}, {9, 3}, {60, 1}}));
}

void TestValueHistory::oldestStepsGo() {
    ValueHistory h;
    EditorState s;
    for (int i = 1; i <= ValueHistory::Limit + 5; ++i) {
        const EditorState next = withValue(s, 8, 1, qPrintable(QString::number(i)));
        QVERIFY(h.record(ValueHistory::Kind::Value, s, next));
        s = next;
    }
    int undone = 0;
    while (h.canUndo()) {
        s = ValueHistory::apply(h.undo(), s, true);
        ++undone;
    }
    QCOMPARE(undone, ValueHistory::Limit);
    QCOMPARE(s.values.at(8, 1), QStringLiteral("5"));
}

QTEST_APPLESS_MAIN(TestValueHistory)
#include "test_valuehistory.moc"
