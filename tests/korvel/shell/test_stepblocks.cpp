/*
 * Exercises block operations on a program grid inside the main window: selecting runs of steps by
 * their numbers and by keys, then deleting, inserting, moving, copying, cutting and pasting them,
 * with each undone as one change. init opens an active MDIFormMain for controller type 3;
 * program() then fills axis 1 of a new form with absolute-go steps holding 1..n and puts the focus
 * on its grid. press() sends keys to whatever has the focus, so the tests run as a keyboard user
 * would, and axisOne reads a program back as a list that makes order changes easy to compare.
 * RecordingPresenter collects refusals as messages, and ScriptedAsker answers the data dialog.
 */
#include "korvel/model/FrmProg.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/FrmCmd.h"
#include "korvel/shell/MDIFormMain.h"
#include "korvel/shell/messages.h"

#include "recordingpresenter.h"
#include "scriptedasker.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <memory>

namespace {

// Axis 1's value of each step in use: the programs here hold "AGO:n" in axis 1.
QStringList axisOne(const FrmProg* f) {
    QStringList out;
    for (int s = 1; s <= f->getStep(); ++s) {
        const ValueArray v = f->getProgCell(1, s);
        // An absolute-go cell gives its value, e.g. "3"; any other command gives its name, so
        // filler steps put in by inserts or gaps show up in the list.
        out << (v.value(0) == QString::number(Cmd::AbsoluteGo) ? v.value(1)
                                                               : cmdName(v.value(0).toInt()));
    }
    return out;
}

} // namespace

class TestStepBlocks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void blockByStepNumbersAndKeys();
    void blockDeleteAndInsertAsOneChange();
    void blockLimitsChangeNothing();
    void stepsThroughTheClipboardBetweenWindows();
    void stepsAsPlainText();
    void cellThroughTheClipboard();
    void movingSteps();
    void keyboardOnlyEditing();
    void anySequenceUndoesToTheOriginal();
    void jumpTargetsFollowTheirSteps();
    void targetsKeepPointingAtTheirCommands();

private:
    FrmProg* program(int steps, int axes = 3);
    // Keys go to the focused widget, and to the active form's grid only when nothing has focus, so
    // a palette or menu that has taken the focus receives them.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : m_main->activeForm()->grdProg(), key, modifiers);
    }
    void clickCell(FrmProg* f, int step, int axis) {
        ProgGrid* g = f->grdProg();
        // Step s is model row s-1, and axis a's cell is model column 3*(a-1)+1, e.g. axis 2 at
        // column 4; the click lands in the middle of that cell.
        const QRect r = g->visualRect(g->model()->index(step - 1, 3 * (axis - 1) + 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    void clickStep(FrmProg* f, int step, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QHeaderView* header = f->grdProg()->verticalHeader();
        // The middle of the step's row in the vertical header, where a click selects the whole
        // step.
        const QPoint p(header->width() / 2, header->sectionViewportPosition(step - 1) +
                                                header->sectionSize(step - 1) / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, p);
    }
    QAction* entry(const char* name) const { return m_main->menuEntry(QLatin1String(name)); }

    std::unique_ptr<ScratchAppDir> m_app;
    std::unique_ptr<RecordingPresenter> m_presenter;
    std::unique_ptr<MDIFormMain> m_main;
    ScriptedAsker m_asker;
};

// Key clicks only reach the grids once the main window is active; the asker is replaced so answers
// scripted by one test do not carry over to the next.
void TestStepBlocks::init() {
    m_app = std::make_unique<ScratchAppDir>();
    m_app->useLanguage(1);
    m_presenter = std::make_unique<RecordingPresenter>();
    RunConfig::setControllerType(3);
    m_main = std::make_unique<MDIFormMain>();
    m_main->ShowMainDialog();
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    m_asker = ScriptedAsker();
}

// Every form is marked clean before the main window is destroyed, so the teardown meets no unsaved
// program.
void TestStepBlocks::cleanup() {
    for (FrmProg* f : m_main->programWindows())
        f->setDirty(false);
    m_main.reset();
    m_presenter.reset();
    m_app.reset();
}

// v[0] holds the command number and v[1] the value; the tests that undo until nothing is left
// expect to end at exactly this program.
FrmProg* TestStepBlocks::program(int steps, int axes) {
    FrmProg* f = m_main->makeNewForm(axes);
    f->setDataAsker(&m_asker);
    for (int s = 1; s <= steps; ++s) {
        ValueArray v = defaultValues(Cmd::AbsoluteGo);
        v[0] = QString::number(Cmd::AbsoluteGo);
        v[1] = QString::number(s);
        f->applyCellEdit(1, s, Cmd::AbsoluteGo, v);
    }
    // The grid has the focus, and a current cell at step 1, axis 1, so the first key lands there.
    f->grdProg()->setFocus();
    f->setCurrentCell(1, 1);
    f->selectAxisCells();
    return f;
}

// Clicking step 2 and Shift-clicking step 4 gives the block first = 2, count = 3.
void TestStepBlocks::blockByStepNumbersAndKeys() {
    FrmProg* f = program(6);
    clickStep(f, 2);
    QCOMPARE(f->selectedSteps().first, 2);
    QCOMPARE(f->selectedSteps().count, 1);
    clickStep(f, 4, Qt::ShiftModifier);
    QCOMPARE(f->selectedSteps().first, 2);
    QCOMPARE(f->selectedSteps().count, 3);
    // Every cell of the block's rows is shown selected.
    QCOMPARE(f->grdProg()->selectionModel()->selectedIndexes().size(),
             3 * f->grdProg()->model()->columnCount());
    // A plain arrow key ends the block; Shift+Up/Down makes one from the current step.
    press(Qt::Key_Down);
    QVERIFY(f->selectedSteps().isEmpty());
    // Two Shift+Downs from the current row span three steps, and Shift+Up shrinks the block to
    // two.
    const int from = f->currentRow();
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(f->selectedSteps().first, from);
    QCOMPARE(f->selectedSteps().count, 3);
    press(Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(f->selectedSteps().count, 2);
}

// Shift+Delete on steps 2..4 leaves 1, 5, 6, and one undo restores all six. Shift+Insert on the
// block 3..4 then puts two filler steps before step 3.
void TestStepBlocks::blockDeleteAndInsertAsOneChange() {
    FrmProg* f = program(6);
    clickStep(f, 2);
    clickStep(f, 4, Qt::ShiftModifier);
    press(Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(axisOne(f), (QStringList{"1", "5", "6"}));
    entry("mnuUndo")->trigger();
    QCOMPARE(axisOne(f), (QStringList{"1", "2", "3", "4", "5", "6"}));

    clickStep(f, 3);
    clickStep(f, 4, Qt::ShiftModifier);
    press(Qt::Key_Insert, Qt::ShiftModifier);
    const QString filler = cmdName(Cmd::Filler);
    QCOMPARE(axisOne(f), (QStringList{"1", "2", filler, filler, "3", "4", "5", "6"}));
    // Each axis of an inserted step holds the filler, not just axis 1.
    for (int a = 2; a <= 3; ++a)
        QCOMPARE(f->doc().cellCommand(a, 4), Cmd::Filler);
    entry("mnuUndo")->trigger();
    QCOMPARE(f->getStep(), 6);
    // Neither change raised a message.
    QVERIFY(m_presenter->shown().isEmpty());
}

// The single step's limits hold for the block as a whole: the message, and nothing changes.
void TestStepBlocks::blockLimitsChangeNothing() {
    // Steps 5 and 6 of a four-step program are not in use, so the whole Shift+Delete on 3..6 is
    // refused with BeyondLastStep and the program keeps its four steps.
    FrmProg* f = program(4);
    clickStep(f, 3);
    clickStep(f, 6, Qt::ShiftModifier); // beyond the last step in use
    press(Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(f->getStep(), 4);
    QCOMPARE(m_presenter->shown().size(), 1);
    QCOMPARE(m_presenter->shown()[0].text, messageRequest(Msg::BeyondLastStep).text);
    QVERIFY(!f->canUndo() || axisOne(f) == (QStringList{"1", "2", "3", "4"}));

    // Two steps below the limit, a three-step insert would pass maxSteps, so it is refused as a
    // whole; the presenter is cleared first so only the new message is counted.
    FrmProg* full = program(RunConfig::maxSteps() - 2);
    clickStep(full, 1);
    clickStep(full, 3, Qt::ShiftModifier);
    m_presenter->clear();
    press(Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(full->getStep(), RunConfig::maxSteps() - 2);
    QCOMPARE(m_presenter->shown().size(), 1);
    QCOMPARE(m_presenter->shown()[0].text, messageRequest(Msg::ProgramFull).text);
}

// Copy puts a private steps format and plain text on the clipboard; the text is in file form, a
// header line with the axis count followed by one line per step.
void TestStepBlocks::stepsThroughTheClipboardBetweenWindows() {
    FrmProg* a = program(5);
    clickStep(a, 2);
    clickStep(a, 3, Qt::ShiftModifier);
    press(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    QVERIFY(clip->hasFormat(QStringLiteral("application/x-korvel-steps")));
    QCOMPARE(clip->text(), QStringLiteral("AXIS=3\r\nAGO:2,U00:,U00:\r\nAGO:3,U00:,U00:\r\n"));

    FrmProg* b = program(2);
    // Pasting at step 2 inserts the copied steps before it, giving 1, 2, 3, 2; one undo takes the
    // paste back whole.
    b->setCurrentCell(2, 1);
    b->selectAxisCells();
    press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(axisOne(b), (QStringList{"1", "2", "3", "2"}));
    entry("mnuUndo")->trigger();
    QCOMPARE(axisOne(b), (QStringList{"1", "2"}));

    // Cut: copied, then deleted, as one change.
    m_main->childArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(a->parentWidget()));
    a->grdProg()->setFocus();
    clickStep(a, 4);
    clickStep(a, 5, Qt::ShiftModifier);
    // Cut takes out 4 and 5, leaving 1, 2, 3; pasting at step 1 puts them first, giving 4, 5, 1,
    // 2, 3.
    press(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(axisOne(a), (QStringList{"1", "2", "3"}));
    a->setCurrentCell(1, 1);
    a->selectAxisCells();
    press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(axisOne(a), (QStringList{"4", "5", "1", "2", "3"}));

    // Steps of a two-axis program do not go into a three-axis one.
    FrmProg* two = program(2, 2);
    clickStep(two, 1);
    press(Qt::Key_C, Qt::ControlModifier);
    m_main->childArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(b->parentWidget()));
    b->grdProg()->setFocus();
    m_presenter->clear();
    // The copied header declares two axes, so the paste into the three-axis program is refused
    // with the file reader's header message and the steps stay 1, 2.
    press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(axisOne(b), (QStringList{"1", "2"}));
    QCOMPARE(m_presenter->shown().size(), 1);
    QCOMPARE(m_presenter->shown()[0].text, messageRequest(Msg::FileHeaderInvalid).text);
}

// Steps pasted as plain text (from an editor or a mail) pass the file reader's checks.
void TestStepBlocks::stepsAsPlainText() {
    FrmProg* f = program(2);
    // Pasting at step 3 of a two-step program appends, so the two pasted lines become steps 3 and
    // 4.
    f->setCurrentCell(3, 1);
    f->selectAxisCells();
    auto* mime = new QMimeData;
    // Lines end in LF only and there is no header line; both are accepted.
    mime->setText(QStringLiteral("W:100,W:100,W:100\nAGO:7,U00:,AGO:8\n"));
    QGuiApplication::clipboard()->setMimeData(mime);
    press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f->getStep(), 4);
    // getSendStep joins the axes with "|", and the absolute-go values gain a letter for their
    // axis, A in axis 1 and C in axis 3.
    QCOMPARE(f->getSendStep(4), QStringLiteral("AGO:A7|U00:|AGO:C8"));

    auto* bad = new QMimeData;
    // A value that is not a number fails the step check; the paste is refused whole and the step
    // count stays 4.
    bad->setText(QStringLiteral("AGO:x,U00:,U00:\n"));
    QGuiApplication::clipboard()->setMimeData(bad);
    press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f->getStep(), 4);
    QCOMPARE(m_presenter->shown().size(), 1);
    QCOMPARE(m_presenter->shown()[0].text, messageRequest(Msg::FileStepInvalid).text);
}

// A cell is placed as a drop of its command with its values would be, without the dialog;
// values the dialog would refuse are refused with its message.
void TestStepBlocks::cellThroughTheClipboard() {
    FrmProg* f = program(3);
    ValueArray speed = defaultValues(Cmd::Speed);
    speed[0] = QString::number(Cmd::Speed);
    speed[1] = QStringLiteral("100");
    speed[2] = QStringLiteral("600000");
    speed[3] = QStringLiteral("50");
    // A speed cell in axis 2 of step 1: v[0] is its command number, v[1..3] its three values.
    f->applyCellEdit(2, 1, Cmd::Speed, speed);
    f->setCurrentCell(1, ProgramDoc::axisColumn(2));
    f->selectAxisCells();
    press(Qt::Key_C, Qt::ControlModifier);
    // A single cell is copied as text with its values separated by colons.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("D:100:600000:50"));
    f->setCurrentCell(3, ProgramDoc::axisColumn(3));
    f->selectAxisCells();
    press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f->getProgCell(3, 3), speed);
    // No data dialog was opened; the values came from the clipboard as they stood.
    QVERIFY(m_asker.calls.isEmpty());
    // Below the program: the steps between are filled, as a drop fills them.
    f->setCurrentCell(6, ProgramDoc::axisColumn(1));
    f->selectAxisCells();
    press(Qt::Key_V, Qt::ControlModifier);
    // Pasting at step 6 of a three-step program fills steps 4 and 5 with the filler and grows it
    // to six steps.
    QCOMPARE(f->getStep(), 6);
    QCOMPARE(f->doc().cellCommand(1, 5), Cmd::Filler);

    auto* refused = new QMimeData;
    // The private cell format has one item per line; this cell holds a value the data dialog
    // refuses.
    refused->setData(QStringLiteral("application/x-korvel-cell"), "6\n700000\n600000\n50");
    QGuiApplication::clipboard()->setMimeData(refused);
    f->setCurrentCell(2, ProgramDoc::axisColumn(1));
    f->selectAxisCells();
    press(Qt::Key_V, Qt::ControlModifier);
    // The refused paste leaves step 2's absolute-go in place.
    QCOMPARE(f->doc().cellCommand(1, 2), Cmd::AbsoluteGo);
    QCOMPARE(m_presenter->shown().size(), 1);
    // The data dialog's own message, naming the value at fault.
    QCOMPARE(m_presenter->shown()[0].text,
             commandField(Cmd::Speed, CommandField::Labels).section(',', 0, 0) +
                 messageRequest(Msg::ValueRefused).text);
}

// Alt+Down moves the block 2..3 past step 4, giving 1, 4, 2, 3, 5, and the block follows to start
// at step 3.
void TestStepBlocks::movingSteps() {
    FrmProg* f = program(5);
    clickStep(f, 2);
    clickStep(f, 3, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(axisOne(f), (QStringList{"1", "4", "2", "3", "5"}));
    QCOMPARE(f->selectedSteps().first, 3);
    press(Qt::Key_Down, Qt::AltModifier);
    press(Qt::Key_Down, Qt::AltModifier); // at the end: nothing moves
    QCOMPARE(axisOne(f), (QStringList{"1", "4", "5", "2", "3"}));
    press(Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(axisOne(f), (QStringList{"1", "4", "2", "3", "5"}));
    // The move refused at the end added no history entry, so these three undos take back exactly
    // the three moves made.
    entry("mnuUndo")->trigger();
    entry("mnuUndo")->trigger();
    entry("mnuUndo")->trigger();
    QCOMPARE(axisOne(f), (QStringList{"1", "2", "3", "4", "5"}));
    // Dragged by their step numbers: one change, wherever they are dropped.
    clickStep(f, 1);
    clickStep(f, 2, Qt::ShiftModifier);
    QHeaderView* header = f->grdProg()->verticalHeader();
    auto at = [header](int step) {
        return QPoint(header->width() / 2, header->sectionViewportPosition(step - 1) +
                                               header->sectionSize(step - 1) / 2);
    };
    // Pressed on step 1 and released over step 4, the block 1..2 ends at steps 4..5, giving 3, 4,
    // 5, 1, 2, and one undo takes the drag back.
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, at(1));
    QTest::mouseMove(header->viewport(), at(3));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, at(4));
    QCOMPARE(axisOne(f), (QStringList{"3", "4", "5", "1", "2"}));
    QCOMPARE(f->selectedSteps().first, 4);
    entry("mnuUndo")->trigger();
    QCOMPARE(axisOne(f), (QStringList{"1", "2", "3", "4", "5"}));

    // Without a block the current step moves.
    clickCell(f, 1, 1);
    QVERIFY(f->selectedSteps().isEmpty());
    press(Qt::Key_Down, Qt::AltModifier);
    // Step 1 swaps with step 2, and the current row follows it to 2.
    QCOMPARE(axisOne(f), (QStringList{"2", "1", "3", "4", "5"}));
    QCOMPARE(f->currentRow(), 2);
}

// F2 and Return both open the data dialog on the current cell; each uses one scripted answer, so
// the asker is called twice.
void TestStepBlocks::keyboardOnlyEditing() {
    FrmProg* f = program(2);
    f->setCurrentCell(2, 1);
    f->selectAxisCells();
    m_asker.values = {QStringLiteral("42")};
    press(Qt::Key_F2);
    QCOMPARE(f->getProgCell(1, 2).value(1), QStringLiteral("42"));
    m_asker.values = {QStringLiteral("43")};
    press(Qt::Key_Return);
    QCOMPARE(f->getProgCell(1, 2).value(1), QStringLiteral("43"));
    QCOMPARE(m_asker.calls.size(), 2);

    // Insert offers the commands; the one chosen is placed as a drop.
    f->setCurrentCell(2, ProgramDoc::axisColumn(3));
    f->selectAxisCells();
    // The command menu runs its own event loop, so picking from it is queued to run once it is
    // shown. The entry at Cmd::AbsoluteGo - 1 is taken, the entries being in command-number order
    // from 1.
    QTimer::singleShot(0, this, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 17);
        menu->setActiveAction(menu->actions().at(Cmd::AbsoluteGo - 1));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The answer for the data dialog that the placed command opens.
    m_asker.values = {QStringLiteral("9")};
    press(Qt::Key_Insert);
    QCOMPARE(f->getSendStep(2), QStringLiteral("AGO:A43|U00:|AGO:C9"));

    // Del empties a cell: the filler takes its place inside the program.
    press(Qt::Key_Delete);
    // Axis 3 of step 2 becomes an empty cell, while the step count stays 2 because the step is
    // still inside the program.
    QCOMPARE(f->getSendStep(2), QStringLiteral("AGO:A43|U00:|U00:"));
    QCOMPARE(f->getStep(), 2);

    // F6 goes to the palette; Enter there places its selected command in the current cell and
    // the keyboard is back on the program.
    f->grdProg()->setFocus();
    press(Qt::Key_F6);
    FrmCmd* palette = m_main->commandPalette();
    QVERIFY(palette);
    // The focus moves to the palette's list after the key event, so the check polls.
    QTRY_COMPARE(palette->focusWidget(), palette->LstCmd());
    palette->LstCmd()->setCurrentRow(Cmd::AbsoluteGo - 1);
    m_asker.values = {QStringLiteral("77")};
    QTest::keyClick(palette->LstCmd(), Qt::Key_Return);
    QCOMPARE(f->getSendStep(2), QStringLiteral("AGO:A43|U00:|AGO:C77"));
    QTRY_VERIFY(f->grdProg()->hasFocus());
}

// Whatever the sequence of block changes, as many undos give back the program cell by cell.
void TestStepBlocks::anySequenceUndoesToTheOriginal() {
    // Every third step also gets a command in axis 3, so moves and pastes carry more than one
    // column.
    FrmProg* f = program(30);
    for (int s = 1; s <= 30; s += 3)
        f->applyCellEdit(3, s, 16, ValueArray{QStringLiteral("16"), QString::number(s)});
    const ProgramDoc::State original = f->doc().state();
    // A fixed seed repeats the same 150 random changes on every run.
    QRandomGenerator random(20261213);
    int changes = 0;
    for (int i = 0; i < 150; ++i) {
        const int steps = f->getStep();
        // A block of one to four steps starting anywhere; qMax keeps bounded() above zero on an
        // empty program, and keeps last at or after first.
        const int first = 1 + random.bounded(qMax(1, steps));
        const int last = qMin(steps, first + random.bounded(4));
        f->selectSteps(first, qMax(first, last));
        // Some changes are refused, such as a move at an end or a delete past the last step, so
        // the undo stack's growth, not the loop count, is what counts real changes.
        const int before = f->undoStack()->count();
        switch (random.bounded(5)) {
        case 0:
            f->deleteStep();
            break;
        case 1:
            f->insertStep();
            break;
        case 2:
            f->moveSteps(random.bounded(2) ? 1 : -1);
            break;
        case 3:
            // cutSelection hands back a new QMimeData, and the caller deletes it.
            delete f->cutSelection();
            break;
        default: {
            // copySelection also hands back ownership; the unique_ptr frees it after the paste.
            std::unique_ptr<QMimeData> copy(f->copySelection());
            f->setCurrentCell(1 + random.bounded(qMax(1, f->getStep())), 1);
            f->selectAxisCells();
            f->paste(copy.get());
            break;
        }
        }
        changes += f->undoStack()->count() - before;
    }
    // At least 50 real changes must have happened for the final check to mean anything.
    QVERIFY(changes > 50);
    while (f->canUndo())
        f->undo();
    QVERIFY(f->doc().state().sameProgram(original));
}

namespace {
// The grid number a step's jump holds ("U01:" target), -1 for a step without a jump.
int jumpTarget(const FrmProg* f, int step) {
    const ValueArray v = f->getProgCell(1, step);
    return v.value(0) == QStringLiteral("11") ? v.value(1).toInt() : -1;
}
// Writes a jump to the given grid number into axis 1 of the step, without going through the
// history.
void putJump(FrmProg* f, int step, int target) {
    f->applyCellEdit(1, step, 11, ValueArray{QStringLiteral("11"), QString::number(target)});
}
} // namespace

void TestStepBlocks::jumpTargetsFollowTheirSteps() {
    FrmProg* f = program(6);
    putJump(f, 2, 4); // grid number 4: step 5
    // mnuKeepTargets starts off; triggering it turns on the rewriting of jump targets as steps
    // move.
    QVERIFY(!entry("mnuKeepTargets")->isChecked());
    entry("mnuKeepTargets")->trigger();
    QVERIFY(FrmProg::keepJumpTargets());

    clickStep(f, 3);
    clickStep(f, 4, Qt::ShiftModifier);
    // Two steps inserted at 3..4 push step 5 down to step 7, so the jump's grid number goes from 4
    // to 6; undo puts it back to 4.
    press(Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(jumpTarget(f, 2), 6);
    entry("mnuUndo")->trigger();
    QCOMPARE(jumpTarget(f, 2), 4);

    clickStep(f, 5);
    // Step 5, holding "5", moves up to step 4, and the jump follows it to grid number 3.
    press(Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(jumpTarget(f, 2), 3);
    QCOMPARE(f->getProgCell(1, 4).value(1), QStringLiteral("5"));
    entry("mnuUndo")->trigger();

    // A target inside the deleted steps: said, naming the step that jumped there.
    clickStep(f, 4);
    clickStep(f, 5, Qt::ShiftModifier);
    press(Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(jumpTarget(f, 2), 4);
    QCOMPARE(m_presenter->shown().size(), 1);
    QVERIFY(m_presenter->shown()[0].text.contains(QStringLiteral("001")));
    entry("mnuUndo")->trigger();

    // Off again: the targets stay as typed, and the choice is kept for the next run.
    entry("mnuKeepTargets")->trigger();
    QVERIFY(!FrmProg::keepJumpTargets());
    clickStep(f, 1);
    press(Qt::Key_Insert, Qt::ShiftModifier);
    // With the setting off, an insert at step 1 moves the jump from step 2 to step 3 while its
    // grid number stays 4.
    QCOMPARE(jumpTarget(f, 3), 4);
    // The setting is turned on before the main window is rebuilt, and the new window shows it
    // checked; the last trigger turns it off again so later tests start with it off.
    entry("mnuKeepTargets")->trigger();
    m_main.reset();
    m_main = std::make_unique<MDIFormMain>();
    m_main->ShowMainDialog();
    QVERIFY(entry("mnuKeepTargets")->isChecked());
    entry("mnuKeepTargets")->trigger();
}

// With the choice on, any inserts and moves leave every jump pointing at the command it
// pointed at, and as many undos give the program back.
void TestStepBlocks::targetsKeepPointingAtTheirCommands() {
    // The setting belongs to FrmProg as a whole, so it is turned on before the program is built
    // and off at the end.
    FrmProg::setKeepJumpTargets(true);
    FrmProg* f = program(24);
    // Jumps at steps 3, 9, 15 and 21 to grid numbers 21, 15, 9 and 3 ((step * 7) mod 24), that is
    // to steps 22, 16, 10 and 4.
    for (int step : {3, 9, 15, 21})
        putJump(f, step, (step * 7) % 24);
    auto pointed = [f] {
        QStringList out;
        for (int s = 1; s <= f->getStep(); ++s) {
            // Grid number + 1 is the target step; the target cell's values joined with slashes
            // identify the command being pointed at.
            if (jumpTarget(f, s) >= 0)
                out << f->getProgCell(1, jumpTarget(f, s) + 1).join(QLatin1Char('/'));
        }
        out.sort(); // the jumps themselves move about too
        return out;
    };
    const QStringList before = pointed();
    const ProgramDoc::State original = f->doc().state();
    QRandomGenerator random(4711);
    for (int i = 0; i < 120; ++i) {
        const int steps = f->getStep();
        const int first = 1 + random.bounded(steps);
        f->selectSteps(first, qMin(steps, first + random.bounded(3)));
        // Inserts happen only while more than four steps are left below maxSteps, as a block can
        // be up to three steps long.
        if (random.bounded(3) == 0 && steps < RunConfig::maxSteps() - 4)
            f->insertStep();
        else
            f->moveSteps(random.bounded(2) ? 1 : -1);
        // After every change, each jump still points at a cell with the same contents as before.
        QCOMPARE(pointed(), before);
    }
    while (f->canUndo())
        f->undo();
    QVERIFY(f->doc().state().sameProgram(original));
    FrmProg::setKeepJumpTargets(false);
}

QTEST_MAIN(TestStepBlocks)
#include "test_stepblocks.moc"
