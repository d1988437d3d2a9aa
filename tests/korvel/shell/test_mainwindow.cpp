/*
 * Checks the main window's menus as a user would reach them: which entries are enabled with and
 * without program windows, their captions, shortcuts and status-bar hints, and the numbering of
 * new windows. Each test gets a fresh scratch application directory set to language 1, controller
 * type 3 and a shown MDIFormMain from init, and cleanup deletes them again. Entries are found by
 * object name through menuEntry and menu, and several tests emit aboutToShow by hand to trigger
 * the refresh that opening a menu would do. Windows are closed through the menu handlers, and QTRY
 * waits let the deferred closing finish.
 */
#include "korvel/model/FrmProg.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/FrmCmd.h"
#include "korvel/shell/MDIFormMain.h"

#include "recordingpresenter.h"
#include "testenv.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startsWithDocumentEntriesDisabled();
    void captionsShortcutsAndAccessKeys();
    void everyMenuEntryHasAHint_data();
    void everyMenuEntryHasAHint();
    void newWindowsAreNumberedForTheWholeRun();
    void editFollowsStepCount();
    void parameterSettingsOnlyWithoutProgramWindow();
    void commandTableToggles();
    void closingLastWindowDisablesDocumentEntries();
    void menusFollowTheActiveWindowWithoutBeingOpened();
    void exitClosesEveryProgramWindow();

private:
    // Looks an entry up by its object name, so the names used in the tests must match the window's
    // objectName values.
    bool enabled(const char* name) const {
        return m_main->menuEntry(QLatin1String(name))->isEnabled();
    }
    // Both are owned raw pointers: made in init, deleted in cleanup, so no state carries over from
    // one test function to the next.
    ScratchAppDir* m_app = nullptr;
    MDIFormMain* m_main = nullptr;
};

// The language is chosen before the window is built; everyMenuEntryHasAHint rebuilds the window
// after switching language for the same reason.
void TestMainWindow::init() {
    m_app = new ScratchAppDir;
    m_app->useLanguage(1);
    // Controller type 3 is what mnuFileNew uses as the axis of a new window, which
    // newWindowsAreNumberedForTheWholeRun compares against.
    RunConfig::setControllerType(3);
    m_main = new MDIFormMain;
    m_main->ShowMainDialog();
}

// The window goes before the scratch directory it was built from, the reverse of init.
void TestMainWindow::cleanup() {
    delete m_main;
    m_main = nullptr;
    delete m_app;
    m_app = nullptr;
}

void TestMainWindow::startsWithDocumentEntriesDisabled() {
    QVERIFY(m_main->isVisible());
    QCOMPARE(m_main->childArea()->subWindowList().size(), 0);
    QVERIFY(!m_main->getLiveForm());
    for (const char* name :
         {"mnuFileClose", "mnuFileSave", "mnuFileSaveAs", "mnuEdit", "mnuDisp", "mnuComTx"})
        QVERIFY2(!enabled(name), name);
    for (const char* name : {"mnuFile", "mnuFileNew", "mnuFileOpen", "mnuComm", "mnuComParam",
                             "mnuCommChk", "mnuFileEnd"})
        QVERIFY2(enabled(name), name);
    // mnuFilePara is refreshed when the File menu is about to show; emitting the signal runs that
    // refresh without opening the popup.
    Q_EMIT m_main->menu(QStringLiteral("mnuFile"))->aboutToShow();
    QVERIFY(enabled("mnuFilePara"));
    // Without a usable port the controller commands stay disabled.
    Q_EMIT m_main->menu(QStringLiteral("mnuComm"))->aboutToShow();
    QVERIFY(!enabled("mnuComTx"));
    QVERIFY(!enabled("mnuComUL"));
    QVERIFY(!enabled("mnuComExe"));
    QVERIFY(enabled("mnuCommChk"));
}

void TestMainWindow::captionsShortcutsAndAccessKeys() {
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Korvel"));
    QCOMPARE(m_main->menu(QStringLiteral("mnuFile"))->title(), QStringLiteral("&File"));
    QCOMPARE(m_main->menuEntry(QStringLiteral("mnuFileNew"))->text(), QStringLiteral("&New..."));
    QCOMPARE(m_main->menuEntry(QStringLiteral("mnuFileNew"))->shortcut(),
             QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(m_main->menuEntry(QStringLiteral("mnuFileOpen"))->shortcut(),
             QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(m_main->menuEntry(QStringLiteral("mnuFileSave"))->shortcut(),
             QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(m_main->menuEntry(QStringLiteral("mnuCut"))->shortcut(),
             QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    QCOMPARE(m_main->menuEntry(QStringLiteral("mnuInsert"))->shortcut(),
             QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    QVERIFY(m_main->menuEntry(QStringLiteral("mnuDispCmd"))->isCheckable());
}

void TestMainWindow::everyMenuEntryHasAHint_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("Japanese") << 0;
    QTest::newRow("English") << 1;
}

// The status bar says what each entry does, in the run's language.
void TestMainWindow::everyMenuEntryHasAHint() {
    QFETCH(int, language);
    // Replaces init's window so that texts are loaded again in this row's language.
    delete m_main;
    m_app->useLanguage(language);
    m_main = new MDIFormMain;
    m_main->ShowMainDialog();
    QStringList tips;
    // Every menu-bar action is assumed to carry a menu; separators are skipped because they have
    // no hint.
    for (QAction* menu : m_main->menuBar()->actions()) {
        for (QAction* a : menu->menu()->actions()) {
            if (a->isSeparator())
                continue;
            QVERIFY2(!a->statusTip().isEmpty(), qPrintable(a->objectName()));
            // Hints must differ, so an entry copying another's hint fails with the entry's object
            // name.
            QVERIFY2(!tips.contains(a->statusTip()), qPrintable(a->objectName()));
            tips << a->statusTip();
        }
    }
    // 38 is the number of non-separator entries over all menus of the bar.
    QCOMPARE(tips.size(), 38);
    // Characters above U+3000 hold the CJK punctuation, kana and ideographs, so a Japanese hint
    // starts above it and an English one below.
    const bool japanese = tips.first().at(0).unicode() > 0x3000;
    QCOMPARE(japanese, language == 0);
    // Through the real menu: the pointer on an entry puts its hint in the status bar.
    QMenu* file = m_main->menu(QStringLiteral("mnuFile"));
    // Making the File entry active in the bar opens its popup, which the next line waits to see
    // drawn.
    m_main->menuBar()->setActiveAction(file->menuAction());
    QVERIFY(QTest::qWaitForWindowExposed(file));
    QAction* entry = m_main->menuEntry(QStringLiteral("mnuFileOpen"));
    // Two moves inside the entry make sure a pointer move lands on it, so the menu highlights it
    // and posts its hint.
    QTest::mouseMove(file, file->actionGeometry(entry).topLeft() + QPoint(2, 2));
    QTest::mouseMove(file, file->actionGeometry(entry).center());
    QTRY_COMPARE(m_main->statusBar()->currentMessage(), entry->statusTip());
    file->close();
}

void TestMainWindow::newWindowsAreNumberedForTheWholeRun() {
    // makeNewForm takes the axis explicitly; the first window of the run is named Program1.
    FrmProg* first = m_main->makeNewForm(3);
    QCOMPARE(first->getAxis(), 3);
    QCOMPARE(first->getFileName(true), QStringLiteral("Program1"));
    for (const char* name : {"mnuFileClose", "mnuFileSave", "mnuFileSaveAs", "mnuDisp"})
        QVERIFY2(enabled(name), name);
    QVERIFY(m_main->menuEntry(QStringLiteral("mnuDispCmd"))->isChecked());
    // A window made through the menu takes its axis from RunConfig instead.
    m_main->mnuFileNew_Click();
    QCOMPARE(m_main->activeForm()->getFileName(false), QStringLiteral("Program2"));
    QCOMPARE(m_main->activeForm()->getAxis(), RunConfig::controllerType());
    // Closing is deferred, so the count is polled until the window has gone.
    m_main->mnuFileClose_Click();
    QTRY_COMPARE(m_main->programWindows().size(), 1);
    m_main->mnuFileNew_Click();
    // Numbers are not reused: after Program2 is closed the next window is Program3, and docCounter
    // then holds 4, the number the next window would take.
    QCOMPARE(m_main->activeForm()->getFileName(false), QStringLiteral("Program3"));
    QCOMPARE(m_main->docCounter(), 4);
}

void TestMainWindow::editFollowsStepCount() {
    FrmProg* form = m_main->makeNewForm(3);
    // A new form has no steps, so Edit goes off once the window is active.
    QTRY_VERIFY(!enabled("mnuEdit"));
    form->setStep(1);
    QVERIFY(enabled("mnuEdit"));
    QVERIFY(!enabled("mnuComTx")); // no usable port
    form->setStep(0);
    QVERIFY(!enabled("mnuEdit"));
}

void TestMainWindow::parameterSettingsOnlyWithoutProgramWindow() {
    m_main->makeNewForm(3);
    Q_EMIT m_main->menu(QStringLiteral("mnuFile"))->aboutToShow();
    QVERIFY(!enabled("mnuFilePara"));
}

// Through the entry itself, which flips its check mark before its command runs.
void TestMainWindow::commandTableToggles() {
    m_main->makeNewForm(3);
    QAction* dispCmd = m_main->menuEntry(QStringLiteral("mnuDispCmd"));
    QVERIFY(dispCmd->isChecked());
    QVERIFY(m_main->commandPalette() && m_main->commandPalette()->isVisible());
    // Triggering flips the check mark first; the unchecked state then deletes the palette, so
    // commandPalette() returns null rather than a hidden window.
    dispCmd->trigger();
    QVERIFY(!dispCmd->isChecked());
    QVERIFY(m_main->commandPalette() == nullptr);
    dispCmd->trigger();
    QVERIFY(dispCmd->isChecked());
    QVERIFY(m_main->commandPalette() && m_main->commandPalette()->isVisible());
    // The palette's close box unchecks the entry; choosing it shows the palette again.
    QVERIFY(m_main->commandPalette()->close());
    QVERIFY(!dispCmd->isChecked());
    QVERIFY(m_main->commandPalette() == nullptr);
    dispCmd->trigger();
    QVERIFY(dispCmd->isChecked());
    QVERIFY(m_main->commandPalette() && m_main->commandPalette()->isVisible());
}

void TestMainWindow::closingLastWindowDisablesDocumentEntries() {
    m_main->makeNewForm(3);
    // Only the second, now active window has steps, so Edit is on.
    m_main->makeNewForm(3)->setStep(2);
    QVERIFY(enabled("mnuEdit"));
    // Closes the active window; the remaining one keeps Close enabled.
    m_main->mnuFileClose_Click();
    QTRY_COMPARE(m_main->programWindows().size(), 1);
    QVERIFY(enabled("mnuFileClose"));
    m_main->mnuFileClose_Click();
    QTRY_VERIFY(!enabled("mnuFileClose"));
    for (const char* name :
         {"mnuFileClose", "mnuFileSave", "mnuFileSaveAs", "mnuEdit", "mnuDisp", "mnuComTx"})
        QVERIFY2(!enabled(name), name);
    // The command table entry goes unchecked once no program window is left.
    QVERIFY(!m_main->menuEntry(QStringLiteral("mnuDispCmd"))->isChecked());
}

// The state is there before a menu opens: a short-cut sees what the menu would show.
void TestMainWindow::menusFollowTheActiveWindowWithoutBeingOpened() {
    // With no program window yet, parameter settings are offered.
    QVERIFY(enabled("mnuFilePara"));
    FrmProg* empty = m_main->makeNewForm(3);
    FrmProg* full = m_main->makeNewForm(3);
    full->setStep(3);
    QVERIFY(!enabled("mnuFilePara"));
    struct Case {
        FrmProg* form;
        bool edit;
    };
    // Switching empty, full, empty shows that Edit follows the active window both ways, with no
    // aboutToShow emitted.
    for (const Case& c : {Case{empty, false}, Case{full, true}, Case{empty, false}}) {
        // The form sits inside its QMdiSubWindow, so its parent widget is what the MDI area
        // activates.
        m_main->childArea()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow*>(c.form->parentWidget()));
        QCOMPARE(m_main->activeForm(), c.form);
        QCOMPARE(enabled("mnuEdit"), c.edit);
        QCOMPARE(enabled("mnuUndo"), c.form->canUndo());
        for (const char* name : {"mnuFileClose", "mnuFileSave", "mnuFileSaveAs", "mnuDisp",
                                 "mnuWindow", "mnuFile", "mnuComm"})
            QVERIFY2(enabled(name), name);
    }
}

void TestMainWindow::exitClosesEveryProgramWindow() {
    m_main->makeNewForm(3);
    m_main->makeNewForm(3);
    // Exit closes every program window and then hides the main window.
    m_main->mnuFileEnd_Click();
    QTRY_COMPARE(m_main->programWindows().size(), 0);
    QVERIFY(!m_main->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
