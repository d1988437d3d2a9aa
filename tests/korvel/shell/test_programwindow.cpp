/*
 * Tests FrmProg on its own, without the main window. It checks its grid layout for one to three
 * axes, how selection moves by axis, how double clicks and text drops ask for values and place
 * commands, tool tips, the title, and the save question on close. initTestCase loads language 1
 * and builds the command and parameter tables once. Each test then makes a fresh window with
 * makeWindow, wired to a ScriptedAsker that records every value request and returns scripted
 * values. Grid coordinates in the tests are 1-based, and cellPoint turns them into 0-based model
 * indexes.
 */
#include "korvel/model/FrmProg.h"
#include "shared/ui/windowrules.h"

#include "korvel/model/commandtable.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/FrmCmd.h"
#include "korvel/shell/commandpictures.h"
#include "korvel/shell/dlgData.h"
#include "korvel/shell/messages.h"
#include "recordingpresenter.h"
#include "scriptedasker.h"
#include "scripteddialogs.h"
#include "shared/inifile.h"
#include "testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {

// A real double click: a press and release, then the double-click event.
void doubleClickAt(QWidget* w, const QPoint& pos) {
    // QTest::mouseDClick sends only the double-click event, so the preceding click is needed to
    // match what the platform delivers.
    QTest::mouseClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
}

// A drop as the platform delivers it: the drag enters the widget, then drops there.
bool dropText(QWidget* target, const QPoint& pos, const QString& text) {
    QMimeData mime;
    mime.setText(text);
    // If the drag enter is refused, no drop is sent and the function returns false.
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// One command per axis, from axis 1 up to the window's axis count; for three axes, three ints.
QList<int> stepCommands(const FrmProg& w, int step) {
    QList<int> out;
    for (int a = 1; a <= w.getAxis(); ++a)
        out.append(w.doc().cellCommand(a, step));
    return out;
}

// Starts from the command's defaults, with index 0 set to the command number, then copies v from
// index 1 on. Entries that do not fit are dropped. For example, values(6, {"10","600000","100"})
// gives {"6","10","600000","100"}.
ValueArray values(int cmd, const QStringList& v) {
    ValueArray a = defaultValues(cmd);
    a[0] = QString::number(cmd);
    for (int i = 0; i < v.size() && i + 1 < a.size(); ++i)
        a[i + 1] = v[i];
    return a;
}

} // namespace

class TestProgramWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void everyValueTextFits_data();
    void everyValueTextFits();
    void selectionByAxis_data();
    void selectionByAxis();
    void arrowKeys_data();
    void arrowKeys();
    void doubleClick();
    void drop_data();
    void drop();
    void dragEnterNeedsText();
    void paletteDragCarriesName();
    void placingSpreadsAndFills();
    void cancelledEditLeavesProgram();
    void toolTips();
    void titleFollowsDocument();
    void redrawnOnceForBulkChanges();
    void closePrompt_data();
    void closePrompt();

private:
    FrmProg* makeWindow(int axes);
    QPoint cellPoint(FrmProg* w, int row, int col) const;

    // Lives for the whole test case; it holds the language file and the files the tests write.
    std::unique_ptr<ScratchAppDir> m_app;
    std::unique_ptr<FrmProg> m_win;
    // Reset before every test, so no calls, values or confirm flag carry over.
    ScriptedAsker m_asker;
};

void TestProgramWindow::initTestCase() {
    m_app = std::make_unique<ScratchAppDir>();
    m_app->useLanguage(1);
    // Built once with language 1; everyValueTextFits rebuilds the table for its own language and
    // puts this one back.
    buildCommandTable();
    buildParameterLimits();
}

void TestProgramWindow::init() {
    m_asker = ScriptedAsker();
}

void TestProgramWindow::cleanup() {
    // The window is marked clean before it is destroyed, so it has no unsaved changes when it
    // goes. The language is put back because some rows change it.
    if (m_win)
        m_win->setDirty(false);
    m_win.reset();
    RunConfig::setLanguageNo(0);
}

// Replaces any earlier window, destroying it. It returns null when the window is never exposed,
// and callers check for that.
FrmProg* TestProgramWindow::makeWindow(int axes) {
    RunConfig::setControllerType(axes);
    m_win = std::make_unique<FrmProg>();
    m_win->setAxis(axes);
    m_win->setDocNo(7);
    m_win->setDataAsker(&m_asker);
    m_win->resize(900, 500);
    m_win->show();
    if (!QTest::qWaitForWindowExposed(m_win.get()))
        return nullptr;
    return m_win.get();
}

// Scrolling comes first, so a far row has a real visual rect to click.
QPoint TestProgramWindow::cellPoint(FrmProg* w, int row, int col) const {
    ProgGrid* g = w->grdProg();
    g->scrollTo(g->model()->index(row - 1, col - 1));
    return g->visualRect(g->model()->index(row - 1, col - 1)).center();
}

void TestProgramWindow::layout_data() {
    QTest::addColumn<int>("axes");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("textTwips");
    // textTwips is the least width each row expects of a text column.
    QTest::newRow("one axis") << 1 << 0 << 1900;
    QTest::newRow("two axes language 1") << 2 << 1 << 3200;
    QTest::newRow("three axes") << 3 << 0 << 1900;
}

void TestProgramWindow::layout() {
    QFETCH(int, axes);
    QFETCH(int, language);
    QFETCH(int, textTwips);
    RunConfig::setLanguageNo(language);
    FrmProg* w = makeWindow(axes);
    QVERIFY(w);
    ProgGrid* g = w->grdProg();
    // Grid columns: the step-number column (the vertical header) and 3 per axis but the last.
    QCOMPARE(g->model()->columnCount() + 1, 3 * axes);
    QCOMPARE(g->model()->rowCount(), RunConfig::maxSteps());
    const int pic = CommandPictures::pictureSize().width();
    // Over 1-based columns: remainder 1 is a picture, 2 is a text, 0 is a separator. For three
    // axes that gives pictures 1, 4, 7, texts 2, 5, 8 and separators 3, 6.
    for (int c = 1; c < 3 * axes; ++c) {
        // A picture column is as designed, or wider when its header text needs it.
        // A text column is as designed, or wider when the longest value text needs it.
        if (c % 3 == 1)
            QVERIFY(g->columnWidth(c - 1) >= pic + twipsToPixelsX(20, w));
        else if (c % 3 == 2)
            QVERIFY(g->columnWidth(c - 1) >= twipsToPixelsX(textTwips, w));
        else
            QCOMPARE(g->columnWidth(c - 1), twipsToPixelsX(30, w));
    }
    QVERIFY(g->rowHeight(0) >= CommandPictures::pictureSize().height() + twipsToPixelsY(20, w));
    // The first and last rows are expected to have the same height.
    QCOMPARE(g->rowHeight(RunConfig::maxSteps() - 1), g->rowHeight(0));
    auto header = [g](Qt::Orientation o, int section) {
        return g->model()->headerData(section, o, Qt::DisplayRole).toString();
    };
    QCOMPARE(header(Qt::Vertical, 0), QStringLiteral("000"));
    // Step numbers are zero-based with three digits: "099" when maxSteps is 100, "199" otherwise.
    QCOMPARE(header(Qt::Vertical, RunConfig::maxSteps() - 1),
             RunConfig::maxSteps() == 100 ? QStringLiteral("099") : QStringLiteral("199"));
    // The last axis's picture column carries the title key Mes00 followed by axes + 1; for three
    // axes that is column 6 and Mes004.
    QCOMPARE(header(Qt::Horizontal, 3 * axes - 3),
             langFile().GetINIStr("FrmProg", "Mes00" + QString::number(axes + 1)));
    QCOMPARE(header(Qt::Horizontal, 1), langFile().GetINIStr("FrmProg", "Mes005") + "\n" +
                                            langFile().GetINIStr("FrmProg", "Mes006"));
    // The title comes from setDocNo(7), because no file name is set yet.
    QCOMPARE(WindowRules::shownTitle(w), QStringLiteral("Program7"));
    QCOMPARE(w->currentRow(), 1);
    QCOMPARE(w->currentCol(), 1);
}

void TestProgramWindow::everyValueTextFits_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("Japanese") << 0;
    QTest::newRow("English") << 1;
}

// Each command with its longest values, one per step: the view's own measure of every cell
// (its font, its two lines, its picture) stays within its column. A comment may be cut.
void TestProgramWindow::everyValueTextFits() {
    QFETCH(int, language);
    RunConfig::setLanguageNo(language);
    m_app->useLanguage(language);
    buildCommandTable();
    // The guard restores language 1 and its command table even when a check ends the test early.
    const auto back = qScopeGuard([this] {
        m_app->useLanguage(1);
        buildCommandTable();
    });
    FrmProg* w = makeWindow(3);
    QVERIFY(w);
    ProgGrid* g = w->grdProg();
    int step = 0;
    for (int cmd = Cmd::First; cmd <= Cmd::Last; ++cmd) {
        if (cmd == Cmd::Comment)
            continue;
        ++step;
        // Each command, one per step on axis 1, gets its number followed by its widest values.
        w->applyCellEdit(1, step, cmd, ValueArray{QString::number(cmd)} + widestValues(cmd));
    }
    if (language == 0)
        QCOMPARE(QFontInfo(g->font()).family(), QStringLiteral("Noto Sans CJK JP"));
    for (int s = 1; s <= step; ++s) {
        // Columns 0 and 1 are axis 1's picture and text.
        for (int col : {0, 1}) {
            const QModelIndex i = g->model()->index(s - 1, col);
            QVERIFY2(g->sizeHintForIndex(i).width() <= g->columnWidth(col),
                     qPrintable(QStringLiteral("step %1 column %2: %3 wider than %4")
                                    .arg(s)
                                    .arg(col)
                                    .arg(g->sizeHintForIndex(i).width())
                                    .arg(g->columnWidth(col))));
        }
    }
}

void TestProgramWindow::selectionByAxis_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("axis");
    QTest::newRow("picture of axis 1") << 1 << 1;
    QTest::newRow("text of axis 1") << 2 << 1;
    // A separator column belongs to the next axis: column 3 selects axis 2.
    QTest::newRow("separator selects axis 2") << 3 << 2;
    QTest::newRow("text of axis 2") << 5 << 2;
    QTest::newRow("separator selects axis 3") << 6 << 3;
    QTest::newRow("text of axis 3") << 8 << 3;
}

void TestProgramWindow::selectionByAxis() {
    QFETCH(int, col);
    QFETCH(int, axis);
    FrmProg* w = makeWindow(3);
    QVERIFY(w);
    QTest::mouseClick(w->grdProg()->viewport(), Qt::LeftButton, {}, cellPoint(w, 4, col));
    QCOMPARE(w->getSelectedAxis(), axis);
    QCOMPARE(w->currentRow(), 4);
    // The current column moves to the axis's picture column, 3 * axis - 2; for axis 2 that is 4.
    QCOMPARE(w->currentCol(), 3 * axis - 2);
    const QModelIndexList sel = w->grdProg()->selectionModel()->selectedIndexes();
    QCOMPARE(sel.size(), 2);
    for (const QModelIndex& i : sel) {
        QCOMPARE(i.row(), 3);
        // Model columns are 0-based. For axis 2 the selection is columns 3 and 4.
        QVERIFY(i.column() == 3 * axis - 3 || i.column() == 3 * axis - 2);
    }
    QCOMPARE(w->doc().currentStep(), 4);
    QCOMPARE(w->doc().currentCol(), 3 * axis - 2);
}

void TestProgramWindow::arrowKeys_data() {
    QTest::addColumn<int>("startAxis");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("axis");
    QTest::addColumn<int>("row");
    QTest::newRow("right to the next axis") << 1 << int(Qt::Key_Right) << 2 << 5;
    QTest::newRow("right on the last axis stays") << 3 << int(Qt::Key_Right) << 3 << 5;
    QTest::newRow("left to the previous axis") << 3 << int(Qt::Key_Left) << 2 << 5;
    QTest::newRow("left on axis 1 stays") << 1 << int(Qt::Key_Left) << 1 << 5;
    QTest::newRow("down keeps the axis") << 2 << int(Qt::Key_Down) << 2 << 6;
    QTest::newRow("up keeps the axis") << 3 << int(Qt::Key_Up) << 3 << 4;
}

void TestProgramWindow::arrowKeys() {
    QFETCH(int, startAxis);
    QFETCH(int, key);
    QFETCH(int, axis);
    QFETCH(int, row);
    FrmProg* w = makeWindow(3);
    QVERIFY(w);
    // Clicks the starting axis's text column at step 5.
    QTest::mouseClick(w->grdProg()->viewport(), Qt::LeftButton, {},
                      cellPoint(w, 5, 3 * startAxis - 1));
    // Focus is set so the key reaches the grid.
    w->grdProg()->setFocus();
    QTest::keyClick(w->grdProg(), Qt::Key(key));
    QCOMPARE(w->getSelectedAxis(), axis);
    QCOMPARE(w->currentRow(), row);
    QCOMPARE(w->grdProg()->selectionModel()->selectedIndexes().size(), 2);
}

void TestProgramWindow::doubleClick() {
    FrmProg* w = makeWindow(2);
    QVERIFY(w);
    QWidget* vp = w->grdProg()->viewport();
    // In a two-axis program, column 5 is axis 2's text; step 2 is still empty there.
    doubleClickAt(vp, cellPoint(w, 2, 5));
    QVERIFY(m_asker.calls.isEmpty()); // an empty cell
    w->applyCellEdit(2, 2, 6, values(6, {"10", "600000", "100"}));
    // Marked clean, so only the edit below can make it dirty.
    w->setDirty(false);
    m_asker.values = {"20", "500", "50"};
    // Clicks axis 2's picture column. The asker gets the cell's current values and returns the new
    // ones.
    doubleClickAt(vp, cellPoint(w, 2, 4));
    QCOMPARE(m_asker.calls.size(), 1);
    QCOMPARE(m_asker.calls[0].axis, 2);
    QCOMPARE(m_asker.calls[0].step, 2);
    QCOMPARE(m_asker.calls[0].cmd, 6);
    QCOMPARE(m_asker.calls[0].data, (ValueArray{"6", "10", "600000", "100"}));
    QCOMPARE(w->getProgCell(2, 2), (ValueArray{"6", "20", "500", "50"}));
    QVERIFY(w->getDirty());
    QCOMPARE(WindowRules::shownTitle(w), QStringLiteral("Program7*"));
}

void TestProgramWindow::drop_data() {
    QTest::addColumn<QString>("part"); // viewport, vheader, hheader, corner
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("askedAxis"); // 0: no dialog
    QTest::newRow("on a cell of axis 2") << "viewport" << 3 << 5 << 7 << 2;
    QTest::newRow("on a separator") << "viewport" << 2 << 3 << 4 << 2;
    // A drop on the step numbers asks for axis 1.
    QTest::newRow("on the step numbers") << "vheader" << 4 << 0 << 16 << 1;
    QTest::newRow("on the header row") << "hheader" << 0 << 5 << 7 << 0;
    QTest::newRow("on the corner") << "corner" << 0 << 0 << 7 << 0;
    QTest::newRow("not a command") << "viewport" << 3 << 5 << 0 << 0;
}

void TestProgramWindow::drop() {
    QFETCH(QString, part);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, cmd);
    QFETCH(int, askedAxis);
    FrmProg* w = makeWindow(3);
    QVERIFY(w);
    ProgGrid* g = w->grdProg();
    // Step 6, axis 3 is selected first, so a refused drop can be seen to leave the current row
    // alone.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellPoint(w, 6, 8));
    QWidget* target = nullptr;
    QPoint pos;
    if (part == "viewport") {
        target = g->viewport();
        pos = cellPoint(w, row, col);
    } else if (part == "vheader") {
        target = g->verticalHeader()->viewport();
        // Aims at the middle of the vertical header's section for the target row.
        pos = QPoint(g->verticalHeader()->width() / 2,
                     g->verticalHeader()->sectionViewportPosition(row - 1) +
                         g->verticalHeader()->sectionSize(row - 1) / 2);
    } else if (part == "hheader") {
        target = g->horizontalHeader()->viewport();
        // Aims 5 pixels inside the column's header section.
        pos = QPoint(g->horizontalHeader()->sectionViewportPosition(col - 1) + 5,
                     g->horizontalHeader()->height() / 2);
    } else {
        target = g->cornerButton();
        QVERIFY(target);
        pos = target->rect().center();
    }
    QVERIFY(dropText(target, pos, cmd == 0 ? QStringLiteral("no such command") : cmdName(cmd)));
    if (askedAxis == 0) {
        QVERIFY(m_asker.calls.isEmpty());
        QCOMPARE(w->getStep(), 0);
        QVERIFY(!w->getDirty());
        if (cmd != 0) { // a drop on the header row only moves to row 1
            QCOMPARE(w->currentRow(), 1);
            // Column 5 gives axis 2; the corner's column 0 gives axis 1.
            QCOMPARE(w->getSelectedAxis(), col / 3 + 1);
        } else {
            QCOMPARE(w->currentRow(), 6);
        }
        return;
    }
    QCOMPARE(m_asker.calls.size(), 1);
    QCOMPARE(m_asker.calls[0].axis, askedAxis);
    QCOMPARE(m_asker.calls[0].step, row);
    QCOMPARE(m_asker.calls[0].cmd, cmd);
    // A drop asks with the command's default values.
    QCOMPARE(m_asker.calls[0].data, defaultValues(cmd));
    QCOMPARE(w->getStep(), row);
    QCOMPARE(w->doc().cellCommand(askedAxis, row), cmd);
    QCOMPARE(w->currentRow(), row);
    QCOMPARE(w->getSelectedAxis(), askedAxis);
    // Each step before the dropped one is filled with command 10 on all three axes.
    for (int s = 1; s < row; ++s)
        QCOMPARE(stepCommands(*w, s), (QList<int>{10, 10, 10}));
}

void TestProgramWindow::dragEnterNeedsText() {
    FrmProg* w = makeWindow(1);
    QVERIFY(w);
    QMimeData text;
    text.setText(cmdName(1));
    QDragEnterEvent withText(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton,
                             Qt::NoModifier);
    QApplication::sendEvent(w->grdProg()->viewport(), &withText);
    QVERIFY(withText.isAccepted());
    // A Move is offered but the enter is taken as a Copy.
    QCOMPARE(withText.dropAction(), Qt::CopyAction);
    QMimeData none;
    none.setData(QStringLiteral("application/octet-stream"), QByteArray("x"));
    QDragEnterEvent withoutText(QPoint(5, 5), Qt::CopyAction, &none, Qt::LeftButton,
                                Qt::NoModifier);
    QApplication::sendEvent(w->grdProg()->viewport(), &withoutText);
    // Data without text is refused.
    QVERIFY(!withoutText.isAccepted());
}

void TestProgramWindow::paletteDragCarriesName() {
    // What the palette offers to a drag is exactly what the grid takes: the name as text.
    FrmCmd palette([] { return nullptr; });
    // List row 11 holds command 12, since commands are numbered from 1.
    const QModelIndex entry = palette.LstCmd()->model()->index(11, 0);
    std::unique_ptr<QMimeData> offered(palette.LstCmd()->model()->mimeData({entry}));
    QVERIFY(offered && offered->hasText());
    QCOMPARE(offered->text(), cmdName(12));
    FrmProg* w = makeWindow(2);
    QVERIFY(w);
    QVERIFY(dropText(w->grdProg()->viewport(), cellPoint(w, 1, 2), offered->text()));
    // Dropped on axis 1, command 12 ends up on both axes of step 1.
    QCOMPARE(stepCommands(*w, 1), (QList<int>{12, 12}));
    QCOMPARE(w->getSendStep(1), QStringLiteral("U02:A,0,00"));
}

void TestProgramWindow::placingSpreadsAndFills() {
    FrmProg* w = makeWindow(3);
    QVERIFY(w);
    m_asker.values = {"1000"};
    // Command 1 goes on axis 1 at step 5. Steps 1 to 4 get command 10 on every axis, and the other
    // axes of step 5 get it too.
    w->putAndFill(1, 5, 1, defaultValues(1));
    QCOMPARE(w->getStep(), 5);
    for (int s = 1; s <= 4; ++s)
        QCOMPARE(stepCommands(*w, s), (QList<int>{10, 10, 10}));
    QCOMPARE(stepCommands(*w, 5), (QList<int>{1, 10, 10}));
    m_asker.values = {"7"};
    // Command 11 placed on axis 2 spreads to all three axes of step 5, with the asker's value "7".
    w->putAndFill(2, 5, 11, defaultValues(11));
    QCOMPARE(stepCommands(*w, 5), (QList<int>{11, 11, 11}));
    QCOMPARE(w->getSendStep(5), QStringLiteral("U01:07"));
    QCOMPARE(w->currentRow(), 5);
    QCOMPARE(w->getSelectedAxis(), 2);
    // The grid shows what the document holds.
    const QModelIndex text = w->grdProg()->model()->index(4, 7);
    QCOMPARE(text.data().toString(), cmdName(11) + "\n7");
    // Axis 3's picture is set at step 5 and empty at step 6.
    QVERIFY(!w->grdProg()->model()->index(4, 6).data(Qt::DecorationRole).isNull());
    QVERIFY(w->grdProg()->model()->index(5, 6).data(Qt::DecorationRole).isNull());
}

void TestProgramWindow::cancelledEditLeavesProgram() {
    FrmProg* w = makeWindow(2);
    QVERIFY(w);
    // The asker declines: nothing is placed and the program stays clean, yet the cursor still
    // moves to step 4, axis 2.
    m_asker.confirm = false;
    w->putAndFill(2, 4, 1, defaultValues(1));
    QCOMPARE(w->getStep(), 0);
    QVERIFY(!w->getDirty());
    QCOMPARE(w->currentRow(), 4);
    QCOMPARE(w->getSelectedAxis(), 2);
    // Command 2 on a one-axis program never asks.
    FrmProg* one = makeWindow(1);
    one->editCell(1, 1, 2, defaultValues(2));
    // The one recorded call is the declined one above; the edit on the one-axis window adds none.
    QVERIFY(m_asker.calls.size() == 1);
}

void TestProgramWindow::toolTips() {
    FrmProg* w = makeWindow(2);
    QVERIFY(w);
    // A comment (command 17) on axis 1 at step 1 gives every cell of that step its text as a tool
    // tip, axis 2's cells included. Step 2 with command 7 and the empty step 3 have none.
    w->applyCellEdit(1, 1, 17, values(17, {"go home"}));
    w->applyCellEdit(1, 2, 7, values(7, {"5"}));
    auto tip = [w](int row, int col) {
        return w->grdProg()->model()->index(row - 1, col - 1).data(Qt::ToolTipRole).toString();
    };
    QCOMPARE(tip(1, 1), QStringLiteral("go home"));
    QCOMPARE(tip(1, 2), QStringLiteral("go home"));
    QCOMPARE(tip(1, 3), QStringLiteral("go home")); // the separator belongs to axis 2
    QCOMPARE(tip(1, 5), QStringLiteral("go home"));
    QCOMPARE(tip(2, 2), QString());
    QCOMPARE(tip(3, 2), QString());
    QVERIFY(w->grdProg()->model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).isNull());
}

void TestProgramWindow::titleFollowsDocument() {
    FrmProg* w = makeWindow(1);
    QVERIFY(w);
    QCOMPARE(WindowRules::shownTitle(w), QStringLiteral("Program7"));
    w->applyCellEdit(1, 1, 4, values(4, {}));
    QCOMPARE(WindowRules::shownTitle(w), QStringLiteral("Program7*"));
    const QString path = QDir::toNativeSeparators(m_app->file(QStringLiteral("t.txt")));
    // A new name leaves the program as modified as it was.
    w->setFileName(path);
    QCOMPARE(WindowRules::shownTitle(w), QStringLiteral("t.txt*"));
    w->setDirty(false);
    QCOMPARE(WindowRules::shownTitle(w), QStringLiteral("t.txt"));
    w->setDirty(true);
    QCOMPARE(WindowRules::shownTitle(w), QStringLiteral("t.txt*"));
    w->setDirty(false);
    QCOMPARE(WindowRules::shownTitle(w), QStringLiteral("t.txt"));
}

void TestProgramWindow::redrawnOnceForBulkChanges() {
    FrmProg* w = makeWindow(3);
    QVERIFY(w);
    // Step 200 gets command 7 on axis 1. Deleting step 1 must then fire dataChanged exactly once,
    // leave 199 steps, and leave updates enabled again.
    w->applyCellEdit(1, 200, 7, values(7, {"1"}));
    w->fillSteps(1);
    int changes = 0;
    connect(w->grdProg()->model(), &QAbstractItemModel::dataChanged, w, [&changes] { ++changes; });
    w->doc().setCurrentCell(1, 1);
    w->deleteStep();
    QCOMPARE(changes, 1);
    QCOMPARE(w->getStep(), 199);
    QVERIFY(w->grdProg()->updatesEnabled());
}

void TestProgramWindow::closePrompt_data() {
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<bool>("everSaved");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveAnswer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("saveDialogs");
    QTest::addColumn<bool>("written");
    // An answer of -1 means no question is expected; a non-empty saveAnswer makes the save dialog
    // return the path.
    QTest::newRow("clean closes without asking")
        << false << false << -1 << "" << true << 0 << false;
    QTest::newRow("yes, save dialog cancelled, stays open")
        << true << false << int(MsgResult::Yes) << "" << false << 1 << false;
    QTest::newRow("yes, saved through the dialog")
        << true << false << int(MsgResult::Yes) << "prompt.txt" << true << 1 << true;
    QTest::newRow("yes, loaded program saved in place")
        << true << true << int(MsgResult::Yes) << "" << true << 0 << true;
    QTest::newRow("no closes without saving")
        << true << false << int(MsgResult::No) << "" << true << 0 << false;
    QTest::newRow("cancel stays open")
        << true << false << int(MsgResult::Cancel) << "" << false << 0 << false;
}

void TestProgramWindow::closePrompt() {
    QFETCH(bool, dirty);
    QFETCH(bool, everSaved);
    QFETCH(int, answer);
    QFETCH(QString, saveAnswer);
    QFETCH(bool, closes);
    QFETCH(int, saveDialogs);
    QFETCH(bool, written);
    RecordingPresenter presenter;
    ScriptedDialogs dialogs;
    const QString path = m_app->file(QStringLiteral("prompt.txt"));
    // The file is removed so that its existence reflects only this run.
    QFile::remove(path);
    if (!saveAnswer.isEmpty())
        dialogs.answers = {path};
    FrmProg* w = makeWindow(1);
    QVERIFY(w);
    w->setFileDialogs(&dialogs);
    // A program with a file name saves in place on Yes, with no dialog.
    if (everSaved)
        w->setFileName(QDir::toNativeSeparators(path));
    // This edit makes the program dirty; the clean row then clears it.
    w->applyCellEdit(1, 1, 4, values(4, {}));
    if (!dirty)
        w->setDirty(false);
    if (answer >= 0)
        presenter.answerNext(MsgResult(answer));
    // The name is taken before close, because the question's expected text is built from it.
    const QString shownName = w->getFileName(false);
    QCOMPARE(w->close(), closes);
    QCOMPARE(presenter.shown().size(), answer >= 0 ? 1 : 0);
    if (answer >= 0)
        QCOMPARE(presenter.shown()[0].text, messageRequest(Msg::SaveChanges, shownName).text);
    QCOMPARE(int(dialogs.saveCalls.size()), saveDialogs);
    QCOMPARE(QFile::exists(path), written);
    if (written)
        QCOMPARE(m_app->read(QStringLiteral("prompt.txt")), QByteArray("AXIS=1\r\nH:\r\n"));
    QCOMPARE(w->isVisible(), !closes);
}

QTEST_MAIN(TestProgramWindow)
#include "test_programwindow.moc"
