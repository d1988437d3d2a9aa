#include "korvel/model/FrmProg.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/MDIFormMain.h"

#include "scriptedasker.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <memory>

class TestChildWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void gridKeepsItsRowsOnInsertAndDelete();
    void dropMakesTheWindowActive();

private:
    FrmProg* program(int steps);
    std::unique_ptr<ScratchAppDir> m_app;
    std::unique_ptr<MDIFormMain> m_main;
    ScriptedAsker m_asker;
};

void TestChildWindows::init() {
    m_app = std::make_unique<ScratchAppDir>();
    m_app->useLanguage(1);
    RunConfig::setControllerType(3);
    m_main = std::make_unique<MDIFormMain>();
    m_main->ShowMainDialog();
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
}

void TestChildWindows::cleanup() {
    for (FrmProg* f : m_main->programWindows())
        f->setDirty(false);
    m_main.reset();
    m_app.reset();
}

FrmProg* TestChildWindows::program(int steps) {
    FrmProg* f = m_main->makeNewForm(3);
    for (int s = 1; s <= steps; ++s) {
        ValueArray v = defaultValues(Cmd::AbsoluteGo);
        v[1] = QString::number(s);
        f->applyCellEdit(1, s, Cmd::AbsoluteGo, v);
    }
    return f;
}

// In a window that is not maximised, deleting or inserting a step leaves the rows in view where
// they were, so the next click lands on the step the operator sees.
void TestChildWindows::gridKeepsItsRowsOnInsertAndDelete() {
    FrmProg* f = program(13);
    auto* sub = qobject_cast<QMdiSubWindow*>(f->parentWidget());
    sub->showNormal();
    sub->resize(640, 320);
    QTest::qWait(20);
    ProgGrid* grid = f->grdProg();
    grid->scrollToTop();
    grid->setFocus();
    f->setCurrentCell(4, 1);
    f->selectAxisCells();
    const int top = grid->rowAt(0);
    const int scroll = grid->verticalScrollBar()->value();
    struct Case {
        Qt::Key key;
        int steps;
    };
    for (const Case& c :
         {Case{Qt::Key_Delete, 12}, Case{Qt::Key_Insert, 13}, Case{Qt::Key_Delete, 12}}) {
        QTest::keyClick(grid, c.key, Qt::ShiftModifier);
        QCOMPARE(f->getStep(), c.steps);
        QCOMPARE(grid->verticalScrollBar()->value(), scroll);
        QCOMPARE(grid->rowAt(0), top);
        QCOMPARE(f->currentRow(), 4);
    }
}

// A drop on a window behind the active one edits that window and makes it the active one, so
// the next undo is its own.
void TestChildWindows::dropMakesTheWindowActive() {
    FrmProg* behind = program(2);
    FrmProg* front = program(2);
    for (FrmProg* f : {behind, front})
        f->setDataAsker(&m_asker);
    m_main->childArea()->tileSubWindows();
    QCOMPARE(m_main->activeForm(), front);
    m_asker.values = {QStringLiteral("77")};

    ProgGrid* grid = behind->grdProg();
    const QPoint pos = grid->visualRect(grid->model()->index(1, 1)).center();
    QMimeData mime;
    mime.setText(cmdName(Cmd::AbsoluteGo));
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &drop);

    QCOMPARE(behind->getProgCell(1, 2).value(1), QStringLiteral("77"));
    QCOMPARE(m_main->activeForm(), behind);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(behind->getProgCell(1, 2).value(1), QStringLiteral("2"));
    QVERIFY(!front->canUndo());
}

QTEST_MAIN(TestChildWindows)
#include "test_childwindows.moc"
