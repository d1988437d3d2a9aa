#include "korvel/model/FrmProg.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/MDIFormMain.h"

#include "shared/ui/windowrules.h"

#include "scriptedasker.h"
#include "scripteddialogs.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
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
    void previousWindowByKeys();
    void openingAnOpenFileShowsItsWindow();
    void cascadeKeepsTheOpeningSize();
    void maximisedTitleNamesTheProgramOnce();

private:
    FrmProg* program(int steps);
    std::unique_ptr<ScratchAppDir> m_app;
    std::unique_ptr<MDIFormMain> m_main;
    ScriptedAsker m_asker;
    ScriptedDialogs m_dialogs;
};

void TestChildWindows::init() {
    m_app = std::make_unique<ScratchAppDir>();
    m_app->useLanguage(1);
    RunConfig::setControllerType(3);
    m_main = std::make_unique<MDIFormMain>();
    m_main->ShowMainDialog();
    m_main->setFileDialogs(&m_dialogs);
    m_dialogs = ScriptedDialogs();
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

void TestChildWindows::previousWindowByKeys() {
    FrmProg* first = program(1);
    FrmProg* second = program(1);
    FrmProg* third = program(1);
    QCOMPARE(m_main->activeForm(), third);
    // Shift+Tab arrives as Backtab from a real keyboard.
    for (FrmProg* expected : {second, first}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_main->activeForm(), expected);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(m_main->activeForm(), second);
}

// Open on a file that a window already holds brings that window to the front, under any name
// for the same file, instead of a second copy that could be saved over the first.
void TestChildWindows::openingAnOpenFileShowsItsWindow() {
    const QString path = m_app->file(QStringLiteral("shown.txt"));
    m_app->write(QStringLiteral("shown.txt"), "AXIS=3\r\nH:,H:,H:\r\n");
    m_dialogs.answers = {path};
    m_main->mnuFileOpen_Click();
    QCOMPARE(m_main->programWindows().size(), 1);
    FrmProg* opened = m_main->activeForm();
    program(1);
    QVERIFY(m_main->activeForm() != opened);
    m_dialogs.answers = {QDir(m_app->path()).filePath(QStringLiteral("./shown.txt"))};
    m_main->mnuFileOpen_Click();
    QCOMPARE(m_main->programWindows().size(), 2);
    QCOMPARE(m_main->activeForm(), opened);
    QCOMPARE(m_main->recentFiles().entries().value(0), QDir::toNativeSeparators(path));
}

void TestChildWindows::cascadeKeepsTheOpeningSize() {
    FrmProg* a = program(1);
    FrmProg* b = program(1);
    auto* subA = qobject_cast<QMdiSubWindow*>(a->parentWidget());
    auto* subB = qobject_cast<QMdiSubWindow*>(b->parentWidget());
    const QSize opened = subA->size();
    QCOMPARE(subB->size(), opened);
    subA->resize(opened / 2);
    subB->showMaximized();
    m_main->mnuWinCascade_Click();
    QVERIFY(!subB->isMaximized());
    QCOMPARE(subA->size(), opened);
    QCOMPARE(subB->size(), opened);
    QCOMPARE(subA->pos(), QPoint(0, 0));
    QVERIFY(subB->pos().x() > 0 && subB->pos().x() == subB->pos().y());
    QCOMPARE(m_main->activeForm(), b);
}

// The window system adds the program's name to a title that does not end with it: the main
// window's title with a maximised program window ends with it, so it stands there once.
void TestChildWindows::maximisedTitleNamesTheProgramOnce() {
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvel"));
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Korvel"));
    FrmProg* f = program(1);
    qobject_cast<QMdiSubWindow*>(f->parentWidget())->showMaximized();
    QTRY_COMPARE(WindowRules::shownTitle(m_main.get()), QStringLiteral("[Program1*] - Korvel"));
    f->setDirty(false);
    QTRY_COMPARE(WindowRules::shownTitle(m_main.get()), QStringLiteral("[Program1] - Korvel"));
    qobject_cast<QMdiSubWindow*>(f->parentWidget())->showNormal();
    QTRY_COMPARE(m_main->windowTitle(), QStringLiteral("Korvel"));
}

QTEST_MAIN(TestChildWindows)
#include "test_childwindows.moc"
