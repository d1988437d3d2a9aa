/*
 * Checks the comparisons behind the editor's marks: when two parameter texts are one value, which
 * cells the grid shows, and what ValueMarkState reports against a reference, the controller's
 * values (where a placeholder means not reported) and a compared file, plus its snapshots for undo
 * and ParSearch's search by name or number. Each test builds a small ParDefs with smallDefs, fills
 * tables uniformly with filled, and compares cell lists as cellsText strings, so the order of the
 * cells is part of every expectation. The three compares are independent: setting or dropping one
 * leaves the others as they were.
 */
#include "baxwin/valuemarks.h"

#include <QTest>

// Lets ParCell, and lists of it, serve as QTest data-column types in the _data functions below.
Q_DECLARE_METATYPE(ParCell)

namespace {

// Per-axis 1, 8, 9, 20 and 37 (not used), common 53, 60 and 75.
ParDefs smallDefs() {
    ParDefs d;
    // Numbers under 50 become per-axis (kind 0) and 50 and above common (kind 1); 37 alone is
    // unused. The word "speed" occurs in 8, 9, 20, 37 and 75, which the search rows rely on.
    const QList<QPair<int, const char*>> names = {
        {1, "Pulse output mode"},    {8, "Maximum speed"},      {9, "Start speed"},
        {20, "Origin return speed"}, {37, "Hidden speed"},      {53, "Input terminal setup"},
        {60, "Echo back"},           {75, "Manual speed [pps]"}};
    for (const auto& [n, name] : names) {
        d[n].used = n == 37 ? 0 : 1;
        d[n].kind = n >= 50 ? 1 : 0;
        d[n].name = QLatin1String(name);
    }
    return d;
}

ParValueTable filled(const QString& text) {
    ParValueTable t;
    t.fill(text);
    return t;
}

// Writes each cell as "parNo/axis", separated by blanks; an empty list gives the empty string that
// the rows expecting no cells use.
QString cellsText(const QList<ParCell>& cells) {
    QStringList out;
    for (const ParCell& c : cells)
        out << QStringLiteral("%1/%2").arg(c.parNo).arg(c.axis);
    return out.join(QLatin1Char(' '));
}

} // namespace

// The comparison behind the editor's marks and the command-line diff, and the find's search.
class TestValueMarks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameValue_data();
    void sameValue();
    void shownCells();
    void changedCells_data();
    void changedCells();
    void referenceClearsMarks();
    void differentCells_data();
    void differentCells();
    void differencesFollowEdits();
    void fileDifferences_data();
    void fileDifferences();
    void snapshotPutsMarksBack();
    void findParameter_data();
    void findParameter();
};

void TestValueMarks::sameValue_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("equal texts") << 8 << "10000"
                                 << "10000" << true;
    QTest::newRow("leading zeros are one value") << 8 << "010000"
                                                 << "10000" << true;
    QTest::newRow("plus sign") << 8 << "+5"
                               << "5" << true;
    QTest::newRow("trailing fractional zero") << 8 << "1.50"
                                              << "1.5" << true;
    QTest::newRow("minus zero") << 11 << "-0"
                                << "0" << true;
    QTest::newRow("blanks around a number") << 8 << " 7 "
                                            << "7" << true;
    QTest::newRow("other number") << 8 << "10000"
                                  << "10001" << false;
    QTest::newRow("sign matters") << 11 << "-20"
                                  << "20" << false;
    QTest::newRow("empty is no value") << 8 << ""
                                       << "0" << false;
    QTest::newRow("text after a number") << 8 << "5-"
                                         << "5" << false;
    QTest::newRow("placeholder against a number") << 8 << "*"
                                                  << "0" << false;
    // Parameter 53 is compared by its digits as written: a leading zero or a plus sign makes a
    // different value, unlike parameters 8 and 11.
    QTest::newRow("53 keeps its digits") << 53 << "0101"
                                         << "101" << false;
    QTest::newRow("53 equal digits") << 53 << "3121"
                                     << "3121" << true;
    QTest::newRow("53 plus sign") << 53 << "+3121"
                                  << "3121" << false;
}

void TestValueMarks::sameValue() {
    QFETCH(int, n);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // Both orders are checked, so sameValue must give the same answer either way round.
    QCOMPARE(ValueMarks::sameValue(n, a, b), same);
    QCOMPARE(ValueMarks::sameValue(n, b, a), same);
}

void TestValueMarks::shownCells() {
    const ParDefs d = smallDefs();
    // Each used per-axis parameter gives three cells and each common one only axis 1; 37 is left
    // out. That is 4 times 3 plus 3, 15 cells, ordered by number and then axis.
    QCOMPARE(cellsText(ValueMarks::shownCells(d)),
             QStringLiteral("1/1 1/2 1/3 8/1 8/2 8/3 9/1 9/2 9/3 20/1 20/2 20/3 53/1 60/1 75/1"));
}

void TestValueMarks::changedCells_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("axis");
    QTest::addColumn<QString>("value"); // the reference holds "10" everywhere
    QTest::addColumn<QString>("changed");
    QTest::newRow("per-axis value") << 8 << 2 << "20"
                                    << "8/2";
    QTest::newRow("last axis") << 20 << 3 << "0"
                               << "20/3";
    QTest::newRow("common value") << 60 << 1 << "1"
                                  << "60/1";
    // "010" and "10" are one value, so no mark; "retyped" writes the very same text and likewise
    // marks nothing.
    QTest::newRow("same value written otherwise") << 8 << 1 << "010"
                                                  << "";
    QTest::newRow("retyped") << 9 << 1 << "10"
                             << "";
    QTest::newRow("hidden column of a common parameter") << 60 << 2 << "1"
                                                         << "";
    QTest::newRow("unused parameter") << 37 << 1 << "1"
                                      << "";
    // Parameter 40 has no entry in smallDefs, so its cell is never shown and never counted.
    QTest::newRow("parameter without definition") << 40 << 1 << "1"
                                                  << "";
}

void TestValueMarks::changedCells() {
    QFETCH(int, n);
    QFETCH(int, axis);
    QFETCH(QString, value);
    QFETCH(QString, changed);
    const ParDefs d = smallDefs();
    ValueMarkState marks(d);
    ParValueTable values = filled(QStringLiteral("10"));
    marks.setReference(values);
    // Right after setReference with the same table, no cell counts as changed.
    QVERIFY(marks.changedCells(values).isEmpty());
    values.at(n, axis) = value;
    QCOMPARE(cellsText(marks.changedCells(values)), changed);
    // The count leaves out what the grid does not show; the cell itself knows its change.
    if (!changed.isEmpty())
        QVERIFY(marks.isChanged(values, n, axis));
}

void TestValueMarks::referenceClearsMarks() {
    const ParDefs d = smallDefs();
    ValueMarkState marks(d);
    ParValueTable values = filled(QStringLiteral("0"));
    marks.setReference(values);
    values.at(75, 1) = QStringLiteral("1000");
    values.at(1, 3) = QStringLiteral("2");
    QCOMPARE(cellsText(marks.changedCells(values)), QStringLiteral("1/3 75/1"));
    // A new reference takes the current values as the baseline, so all marks go; later changes are
    // measured against it.
    marks.setReference(values);
    QVERIFY(marks.changedCells(values).isEmpty());
    // Changing a value back to what it was before the reference is a change again.
    values.at(75, 1) = QStringLiteral("0");
    QCOMPARE(cellsText(marks.changedCells(values)), QStringLiteral("75/1"));
}

void TestValueMarks::differentCells_data() {
    QTest::addColumn<QList<ParCell>>("edits");  // editor values set to "5"
    QTest::addColumn<QList<ParCell>>("unread"); // the controller did not report these
    QTest::addColumn<QString>("differ");
    QTest::newRow("all equal") << QList<ParCell>{} << QList<ParCell>{} << "";
    QTest::newRow("both tabs, in number order")
        << QList<ParCell>{{75, 1}, {8, 2}, {53, 1}} << QList<ParCell>{} << "8/2 53/1 75/1";
    // The placeholder on every axis-3 cell of a used per-axis parameter means the controller
    // reported none, so the edit on 8/3 is no difference; 9/1 still is.
    QTest::newRow("a third axis the controller lacks")
        << QList<ParCell>{{8, 3}, {9, 1}} << QList<ParCell>{{1, 3}, {8, 3}, {9, 3}, {20, 3}}
        << "9/1";
    QTest::newRow("hidden columns of a common parameter")
        << QList<ParCell>{{60, 2}, {60, 3}} << QList<ParCell>{} << "";
    QTest::newRow("unused parameter") << QList<ParCell>{{37, 1}} << QList<ParCell>{} << "";
}

void TestValueMarks::differentCells() {
    QFETCH(QList<ParCell>, edits);
    QFETCH(QList<ParCell>, unread);
    QFETCH(QString, differ);
    const ParDefs d = smallDefs();
    ValueMarkState marks(d);
    ParValueTable values = filled(QStringLiteral("0"));
    ParValueTable controller = values;
    for (const ParCell& c : unread)
        controller.at(c.parNo, c.axis) = QStringLiteral("*");
    for (const ParCell& c : edits)
        values.at(c.parNo, c.axis) = QStringLiteral("5");
    // With no controller values set yet, nothing can differ, whatever the edits.
    QVERIFY(marks.differentCells(values).isEmpty());
    QVERIFY(!marks.hasControllerValues());
    // "*" is the placeholder text: cells holding it in the controller table count as not reported.
    marks.setControllerValues(controller, QStringLiteral("*"));
    QVERIFY(marks.hasControllerValues());
    QCOMPARE(cellsText(marks.differentCells(values)), differ);
    for (const ParCell& c : marks.differentCells(values)) {
        QVERIFY(marks.differsFromController(values, c.parNo, c.axis));
        // Only edits differ, so every reported difference still holds the controller's "0" next to
        // the editor's "5".
        QCOMPARE(marks.controllerValue(c.parNo, c.axis), QStringLiteral("0"));
    }
    marks.dropControllerValues();
    QVERIFY(marks.differentCells(values).isEmpty());
    QVERIFY(!marks.hasControllerValues());
}

// The controller's values stay until dropped: an edit to the controller's value removes the
// difference, an edit away from it makes one.
void TestValueMarks::differencesFollowEdits() {
    const ParDefs d = smallDefs();
    ValueMarkState marks(d);
    ParValueTable values = filled(QStringLiteral("0"));
    ParValueTable controller = values;
    controller.at(8, 1) = QStringLiteral("20000");
    marks.setControllerValues(controller, QStringLiteral("*"));
    // The controller holds 20000 at 8/1 against the editor's 0; editing the editor to 20000
    // removes the difference, while the later edit of 9/2 creates one.
    QCOMPARE(cellsText(marks.differentCells(values)), QStringLiteral("8/1"));
    values.at(8, 1) = QStringLiteral("20000");
    QVERIFY(marks.differentCells(values).isEmpty());
    values.at(9, 2) = QStringLiteral("600");
    QCOMPARE(cellsText(marks.differentCells(values)), QStringLiteral("9/2"));
}

void TestValueMarks::fileDifferences_data() {
    QTest::addColumn<QList<ParCell>>("edits"); // editor values set to "5"; the file holds "10"
    QTest::addColumn<int>("axisCount");        // the cells counted: those of this controller
    QTest::addColumn<QString>("differ");
    QTest::newRow("all equal") << QList<ParCell>{} << 0 << "";
    QTest::newRow("both tabs, in number order")
        << QList<ParCell>{{75, 1}, {8, 2}, {53, 1}} << 0 << "8/2 53/1 75/1";
    // An axis count of 0 counts all three axes, so 8/3 is reported; with 2 the third axis is left
    // out and only 9/1 remains.
    QTest::newRow("every axis while the count is not known")
        << QList<ParCell>{{8, 3}, {9, 1}} << 0 << "8/3 9/1";
    QTest::newRow("an axis the controller lacks is not counted")
        << QList<ParCell>{{8, 3}, {9, 1}} << 2 << "9/1";
    QTest::newRow("hidden columns, unused parameter")
        << QList<ParCell>{{60, 2}, {60, 3}, {37, 1}} << 0 << "";
}

// A compare with a parameter file: every value of the file counts (unlike the controller's,
// where a placeholder is no value), over the cells the editor shows for its controller.
void TestValueMarks::fileDifferences() {
    QFETCH(QList<ParCell>, edits);
    QFETCH(int, axisCount);
    QFETCH(QString, differ);
    const ParDefs d = smallDefs();
    ValueMarkState marks(d);
    ParValueTable values = filled(QStringLiteral("10"));
    // The cells to compare come from the definitions and the controller's axis count, not from the
    // tables.
    const QList<ParCell> cells = ValueMarks::cellsOfController(d, axisCount);
    QVERIFY(!marks.hasFileValues());
    QVERIFY(marks.fileDifferentCells(values, cells).isEmpty());
    // The file name is kept with the values and returned by comparedFile; the values themselves
    // are the only thing compared.
    marks.setFileValues(filled(QStringLiteral("10")), QStringLiteral("/tmp/other.txt"));
    QVERIFY(marks.hasFileValues());
    QCOMPARE(marks.comparedFile(), QStringLiteral("/tmp/other.txt"));
    QVERIFY(marks.fileDifferentCells(values, cells).isEmpty());
    // The same value written otherwise is no difference.
    values.at(8, 1) = QStringLiteral("010");
    QVERIFY(marks.fileDifferentCells(values, cells).isEmpty());
    for (const ParCell& c : edits)
        values.at(c.parNo, c.axis) = QStringLiteral("5");
    QCOMPARE(cellsText(marks.fileDifferentCells(values, cells)), differ);
    for (const ParCell& c : edits)
        QVERIFY(marks.differsFromFile(values, c.parNo, c.axis));
    // The file compare is its own: the controller's stays unset, and dropping it ends it.
    QVERIFY(!marks.hasControllerValues());
    QVERIFY(marks.differentCells(values).isEmpty());
    marks.dropFileValues();
    QVERIFY(marks.fileDifferentCells(values, cells).isEmpty());
    // Once the file compare is dropped, even the edited 8/2 no longer differs from it.
    QVERIFY(!marks.differsFromFile(values, 8, 2));
}

// What an undo puts back: the reference and both compares, as they were.
void TestValueMarks::snapshotPutsMarksBack() {
    const ParDefs d = smallDefs();
    ValueMarkState marks(d);
    ParValueTable values = filled(QStringLiteral("1"));
    marks.setReference(filled(QStringLiteral("2")));
    marks.setControllerValues(filled(QStringLiteral("3")), QStringLiteral("*"));
    marks.setFileValues(filled(QStringLiteral("4")), QStringLiteral("a.txt"));
    // The snapshot holds the reference and both compares, which the three calls after it then all
    // change.
    const ValueMarkState::Snapshot before = marks.snapshot();
    marks.setReference(values);
    marks.dropControllerValues();
    marks.dropFileValues();
    QVERIFY(marks.snapshot() != before);
    QVERIFY(marks.changedCells(values).isEmpty());
    marks.restore(before);
    QVERIFY(marks.snapshot() == before);
    // The restored reference "2" against values "1" marks every shown cell, 15 here; the restored
    // controller values "3" likewise differ on all of them.
    QCOMPARE(marks.changedCells(values).size(), ValueMarks::shownCells(d).size());
    QCOMPARE(marks.differentCells(values).size(), ValueMarks::shownCells(d).size());
    QCOMPARE(marks.fileValue(8, 2), QStringLiteral("4"));
    QCOMPARE(marks.comparedFile(), QStringLiteral("a.txt"));
    // A compare that has ended compares equal whatever values it held.
    ValueMarkState a(d);
    ValueMarkState b(d);
    a.setControllerValues(filled(QStringLiteral("3")), QStringLiteral("*"));
    a.dropControllerValues();
    // A dropped compare and one never set make equal snapshots, so an ended compare does not stop
    // an undo from matching.
    QVERIFY(a.snapshot() == b.snapshot());
}

void TestValueMarks::findParameter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("found");
    // The search starts after the given number, goes to the next used parameter whose name
    // contains the trimmed text regardless of case or whose number contains it, wraps to the
    // start, and returns 0 when nothing matches.
    QTest::newRow("first name from the start") << "speed" << 0 << 8;
    QTest::newRow("next name") << "speed" << 8 << 9;
    // After 20 comes 37, which is unused and skipped even though its name matches, so the search
    // lands on 75.
    QTest::newRow("unused parameter skipped") << "speed" << 20 << 75;
    QTest::newRow("wraps around") << "speed" << 75 << 8;
    QTest::newRow("without regard to case") << "SPEED" << 0 << 8;
    QTest::newRow("blanks around the text") << "  echo " << 0 << 60;
    QTest::newRow("the only match is the current one") << "echo" << 60 << 60;
    // A number is searched as the grid shows it, with two digits: "08" finds 8, and "0" after 1
    // also finds 8 through its leading zero.
    QTest::newRow("number as shown") << "08" << 0 << 8;
    QTest::newRow("digit inside a number") << "6" << 0 << 60;
    QTest::newRow("leading zero of a number") << "0" << 1 << 8;
    QTest::newRow("bracket in a name") << "[pps]" << 0 << 75;
    // 0 stands for "not found", as also for an unused parameter's name and for blank text.
    QTest::newRow("not found") << "torque" << 0 << 0;
    QTest::newRow("unused parameter's name") << "hidden" << 0 << 0;
    QTest::newRow("blank text") << "   " << 0 << 0;
}

void TestValueMarks::findParameter() {
    QFETCH(QString, text);
    QFETCH(int, after);
    QFETCH(int, found);
    QCOMPARE(ParSearch::findParameter(smallDefs(), text, after), found);
}

QTEST_APPLESS_MAIN(TestValueMarks)
#include "test_valuemarks.moc"
