/*
 * Drives the main window, its program windows and the command palette through the entry points
 * that the menus and the mouse use. Each test gets a fresh scratch directory, language 1, a
 * three-axis controller and a new MDIFormMain from init. Values come from a ScriptedAsker and file
 * names from ScriptedDialogs, except in placingThroughTheRealDataDialog, which opens the real
 * dialog and answers it from zero-delay timers. cleanup marks every program window clean before
 * the main window is destroyed, then flushes deferred deletions before the directory goes.
 */
#include "korvel/model/FrmProg.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/FrmCmd.h"
#include "korvel/shell/MDIFormMain.h"
#include "korvel/shell/commandpictures.h"
#include "korvel/shell/dlgData.h"
#include "korvel/shell/messages.h"
#include "recordingpresenter.h"
#include "scriptedasker.h"
#include "scripteddialogs.h"
#include "shared/inifile.h"
#include "shared/ui/windowrules.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Slots given no string keep their defaults, and strings past the array's end are dropped; for
// example, values(6, {"10"}) keeps the second and third defaults.
ValueArray values(int cmd, const QStringList& v) {
    ValueArray a = defaultValues(cmd);
    a[0] = QString::number(cmd);
    for (int i = 0; i < v.size() && i + 1 < a.size(); ++i)
        a[i + 1] = v[i];
    return a;
}

void settle() {
    // Runs pending deleteLater deletions, which a plain processEvents call does not handle, then
    // the remaining posted events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestEditing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void paletteShownAtRightEdgeOnTop();
    void paletteDoubleClickPlacesCommand();
    void placingThroughTheRealDataDialog();
    void paletteDoubleClickWithoutProgramDoesNothing();
    void paletteDoubleClickOnEmptySpaceDoesNothing();
    void closingPaletteUnchecksEntry();
    void insertAndDeleteFromEditMenu();
    void saveThenOpenGivesSameDocument();
    void openFailureClosesNewWindow();
    void mainWindowClosePrompt_data();
    void mainWindowClosePrompt();

private:
    FrmProg* newProgram();
    std::unique_ptr<ScratchAppDir> m_app;
    std::unique_ptr<MDIFormMain> m_main;
    // Each program window made by newProgram gets its address, and init replaces it with a fresh
    // one, so answers and recorded calls never carry over between tests.
    ScriptedAsker m_asker;
    ScriptedDialogs m_dialogs;
};

void TestEditing::init() {
    m_app = std::make_unique<ScratchAppDir>();
    m_app->useLanguage(1);
    RunConfig::setControllerType(3);
    m_main = std::make_unique<MDIFormMain>();
    m_main->ShowMainDialog();
    m_main->setFileDialogs(&m_dialogs);
    m_asker = ScriptedAsker();
    m_dialogs = ScriptedDialogs();
}

void TestEditing::cleanup() {
    for (FrmProg* f : m_main->programWindows())
        f->setDirty(false);
    m_main.reset();
    settle();
    m_app.reset();
}

FrmProg* TestEditing::newProgram() {
    FrmProg* form = m_main->makeNewForm(RunConfig::controllerType());
    form->setDataAsker(&m_asker);
    return form;
}

void TestEditing::paletteShownAtRightEdgeOnTop() {
    newProgram();
    FrmCmd* palette = m_main->commandPalette();
    QVERIFY(palette);
    QVERIFY(palette->isVisible());
    QVERIFY(m_main->menuEntry(QStringLiteral("mnuDispCmd"))->isChecked());
    QVERIFY(palette->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(palette->windowFlags() & Qt::Tool);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The palette's right edge sits at the screen's right edge, and its top at the screen's top.
    QCOMPARE(palette->x() + palette->width(), screen.x() + screen.width());
    QCOMPARE(palette->y(), screen.y());
    // As designed, or wider for its title and the program's name.
    QCOMPARE(palette->width(),
             qMax(twipsToPixelsX(3000, palette), WindowRules::titleWidth(palette)));
    // Here the title makes the palette wider than its designed 3000 twips, so the qMax above took
    // the title width.
    QVERIFY(palette->width() > twipsToPixelsX(3000, palette));
    // Each entry says its code, its values and their ranges.
    QCOMPARE(palette->LstCmd()->item(5)->toolTip().split(QLatin1Char('\n')),
             (QStringList{
                 // Item 5 is command 6. Its tooltip has the code and name on the first line, then
                 // one line per value, using the matching comma-separated part of Mes106 and that
                 // value's range.
                 QStringLiteral("D:  ") + cmdName(6),
                 langFile().GetINIStr("Tool", "Mes106").section(',', 0, 0) + ": 10 to 600000 [pps]",
                 langFile().GetINIStr("Tool", "Mes106").section(',', 1, 1) + ": 10 to 600000 [pps]",
                 langFile().GetINIStr("Tool", "Mes106").section(',', 2, 2) + ": 1 to 1000 [ms]"}));
    QCOMPARE(palette->LstCmd()->count(), 17);
    QCOMPARE(palette->LstCmd()->size(), palette->size());
    for (int i = 0; i < 17; ++i) {
        QCOMPARE(palette->LstCmd()->item(i)->text(), cmdName(i + 1));
        QCOMPARE(palette->LstCmd()->item(i)->icon().availableSizes().value(0),
                 CommandPictures::pictureSize());
    }
    QCOMPARE(palette->windowTitle(), langFile().GetINIStr("FrmCmd", "Title001"));
}

void TestEditing::paletteDoubleClickPlacesCommand() {
    FrmProg* form = newProgram();
    form->grdProg()->setFocus();
    // Select step 4, axis 2 in the program window.
    form->setCurrentCell(4, 5);
    form->selectAxisCells();
    CmdList* list = m_main->commandPalette()->LstCmd();
    // Item 6 is command 7. The single click selects it first, then the double click asks for the
    // value once, at axis 2, step 4.
    const QPoint p = list->visualItemRect(list->item(6)).center();
    m_asker.values = {"250"};
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, p);
    QCOMPARE(m_asker.calls.size(), 1);
    QCOMPARE(m_asker.calls[0].axis, 2);
    QCOMPARE(m_asker.calls[0].step, 4);
    QCOMPARE(m_asker.calls[0].cmd, 7);
    // Placing at step 4 in an empty program fills steps 1 to 3 with "U00:" on every axis.
    QCOMPARE(form->getStep(), 4);
    QCOMPARE(form->getSendStep(4), QStringLiteral("U00:|R:B250|U00:"));
    QCOMPARE(form->getSendStep(1), QStringLiteral("U00:|U00:|U00:"));
    QVERIFY(m_main->menuEntry(QStringLiteral("mnuEdit"))->isEnabled());
    QCOMPARE(WindowRules::shownTitle(form), QStringLiteral("Program1*"));
}

void TestEditing::placingThroughTheRealDataDialog() {
    RecordingPresenter presenter;
    FrmProg* form = m_main->makeNewForm(3);
    form->setCurrentCell(2, 8);
    form->selectAxisCells();
    // The operator first types a letter (refused, focus stays), then a number, then OK.
    QTimer::singleShot(0, this, [] {
        auto* dlg = qobject_cast<dlgData*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        QCOMPARE(dlg->grdData()->item(1, 0)->text(), QStringLiteral("001"));
        dlg->txtData(1)->setText(QStringLiteral("x"));
        dlg->okButton()->click();
        QVERIFY(dlg->txtData(1)->hasFocus());
        dlg->txtData(1)->setText(QStringLiteral("01234"));
        dlg->okButton()->click();
    });
    CmdList* list = m_main->commandPalette()->LstCmd();
    const QPoint p = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, p);
    QCOMPARE(presenter.shown().size(), 1);
    QCOMPARE(form->getStep(), 2);
    QCOMPARE(form->getSendStep(1), QStringLiteral("U00:|U00:|U00:"));
    // Column 8 of step 2 is axis 3, so the third element carries "AGO:C1234".
    QCOMPARE(form->getSendStep(2), QStringLiteral("U00:|U00:|AGO:C1234"));

    // Editing the cell again and cancelling keeps it as it was.
    QTimer::singleShot(0, this, [] {
        auto* dlg = qobject_cast<dlgData*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        QCOMPARE(dlg->txtData(1)->text(), QStringLiteral("1234"));
        dlg->txtData(1)->setText(QStringLiteral("5"));
        dlg->cancelButton()->click();
    });
    // Reopens the dialog on axis 3, step 2 with the cell's present values; Cancel leaves the send
    // text as it was.
    form->editCell(3, 2, 1, form->getProgCell(3, 2));
    QCOMPARE(form->getSendStep(2), QStringLiteral("U00:|U00:|AGO:C1234"));

    // OK without a change, after a save: no "*", no history entry, so the next undo takes
    // back the placing from before the save.
    m_dialogs.answers = {m_app->file(QStringLiteral("placed.txt"))};
    // The window has no file yet, so the save takes the scripted name.
    m_main->mnuFileSave_Click();
    QVERIFY(!form->getDirty());
    QTimer::singleShot(0, this, [] {
        auto* dlg = qobject_cast<dlgData*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        QCOMPARE(dlg->txtData(1)->text(), QStringLiteral("1234"));
        dlg->okButton()->click();
    });
    form->editCell(3, 2, 1, form->getProgCell(3, 2));
    QVERIFY(!form->getDirty());
    QVERIFY(!WindowRules::shownTitle(form).endsWith(QLatin1Char('*')));
    // Undo reaches back past the save to the placing, so step 2 and its filler step 1 both go.
    m_main->mnuUndo_Click();
    QCOMPARE(form->getStep(), 0);
}

void TestEditing::paletteDoubleClickWithoutProgramDoesNothing() {
    RecordingPresenter presenter;
    // A palette of its own whose lookup returns null when there is no live form, so the double
    // click has nowhere to place.
    FrmCmd palette([this] { return m_main->getLiveForm() ? m_main->activeForm() : nullptr; });
    palette.show();
    CmdList* list = palette.LstCmd();
    const QPoint p = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, p);
    QVERIFY(presenter.shown().isEmpty());
    QCOMPARE(m_main->childArea()->subWindowList().size(), 0);
}

void TestEditing::paletteDoubleClickOnEmptySpaceDoesNothing() {
    FrmProg* form = newProgram();
    CmdList* list = m_main->commandPalette()->LstCmd();
    // Two pixels in from the viewport's lower-right corner; itemAt confirms that no entry is
    // there.
    const QPoint empty(list->viewport()->width() - 2, list->viewport()->height() - 2);
    QVERIFY(list->itemAt(empty) == nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, empty);
    QVERIFY(m_asker.calls.isEmpty());
    // Even with an entry still selected, the double click must hit an entry.
    list->setCurrentRow(3);
    // Calls the double-click handler directly while row 3 is current.
    m_main->commandPalette()->LstCmd_DblClick();
    QVERIFY(m_asker.calls.isEmpty());
    QCOMPARE(form->getStep(), 0);
}

void TestEditing::closingPaletteUnchecksEntry() {
    newProgram();
    QAction* entry = m_main->menuEntry(QStringLiteral("mnuDispCmd"));
    m_main->commandPalette()->close();
    QVERIFY(!entry->isChecked());
    QVERIFY(m_main->commandPalette() == nullptr);
    // Lets the closed palette's deferred deletion run before the entry opens a new one.
    settle();
    m_main->mnuDispCmd_Click();
    QVERIFY(entry->isChecked());
    QVERIFY(m_main->commandPalette() && m_main->commandPalette()->isVisible());
    QCOMPARE(m_main->commandPalette()->LstCmd()->count(), 17);
    m_main->mnuDispCmd_Click();
    QVERIFY(!entry->isChecked());
    QVERIFY(m_main->commandPalette() == nullptr);
}

void TestEditing::insertAndDeleteFromEditMenu() {
    RecordingPresenter presenter;
    FrmProg* form = newProgram();
    for (int s = 1; s <= 3; ++s)
        form->applyCellEdit(1, s, 1, values(1, {QString::number(s)}));
    // Row 2, column 4 selects step 2 on axis 2. Insert adds an empty step there and pushes
    // "AGO:A2" to step 3; Delete then pulls it back.
    form->setCurrentCell(2, 4);
    form->selectAxisCells();
    m_main->mnuInsert_Click();
    QCOMPARE(form->getStep(), 4);
    QCOMPARE(form->getSendStep(2), QStringLiteral("U00:|U00:|U00:"));
    QCOMPARE(form->getSendStep(3), QStringLiteral("AGO:A2|U00:|U00:"));
    QCOMPARE(form->currentRow(), 2);
    QCOMPARE(form->getSelectedAxis(), 2);
    m_main->mnuCut_Click();
    QCOMPARE(form->getStep(), 3);
    QCOMPARE(form->getSendStep(2), QStringLiteral("AGO:A2|U00:|U00:"));
    QVERIFY(presenter.shown().isEmpty());

    // Step 9 lies past the last step, 3, so Delete and Insert each show BeyondLastStep and change
    // nothing.
    form->setCurrentCell(9, 1);
    form->selectAxisCells();
    m_main->mnuCut_Click();
    m_main->mnuInsert_Click();
    QCOMPARE(presenter.shown().size(), 2);
    QCOMPARE(presenter.shown()[0].text, messageRequest(Msg::BeyondLastStep).text);
    QCOMPARE(presenter.shown()[1].text, messageRequest(Msg::BeyondLastStep).text);
    QCOMPARE(form->getStep(), 3);

    // Deleting every step leaves Delete and Insert disabled; the menu stays for Undo.
    form->setCurrentCell(1, 1);
    form->selectAxisCells();
    for (int i = 0; i < 3; ++i)
        m_main->mnuCut_Click();
    QCOMPARE(form->getStep(), 0);
    QVERIFY(!m_main->menuEntry(QStringLiteral("mnuCut"))->isEnabled());
    QVERIFY(!m_main->menuEntry(QStringLiteral("mnuInsert"))->isEnabled());
    QVERIFY(m_main->menuEntry(QStringLiteral("mnuUndo"))->isEnabled());
    m_main->mnuInsert_Click(); // refused without a step, as the menu shows
    QCOMPARE(form->getStep(), 0);
}

void TestEditing::saveThenOpenGivesSameDocument() {
    FrmProg* form = newProgram();
    // Covers several commands on different axes, including a comment containing a colon and a
    // space, and command 12 with the letter "B"; fillSteps(1) then fills the empty cells.
    form->applyCellEdit(1, 1, 1, values(1, {"1000"}));
    form->applyCellEdit(2, 1, 1, values(1, {"-2000"}));
    form->applyCellEdit(3, 2, 6, values(6, {"10", "600000", "100"}));
    form->applyCellEdit(2, 3, 17, values(17, {"corner: one"}));
    form->applyCellEdit(1, 4, 5, values(5, {"53", "3121"}));
    form->applyCellEdit(3, 5, 12, values(12, {"B", "1", "7"}));
    form->fillSteps(1);
    const QString path = m_app->file(QStringLiteral("round.txt"));
    m_dialogs.answers = {path};
    m_main->mnuFileSave_Click(); // never saved: asks for a name
    QVERIFY(!form->getDirty());
    QCOMPARE(WindowRules::shownTitle(form), QStringLiteral("round.txt"));
    QCOMPARE(form->getFileName(true), QDir::toNativeSeparators(path));

    // The same file again would only bring its window to the front: read a copy of it.
    QVERIFY(QDir(m_app->path()).mkdir(QStringLiteral("copy")));
    // Same name in another folder, so the title still reads "round.txt".
    const QString copy = m_app->file(QStringLiteral("copy/round.txt"));
    QVERIFY(QFile::copy(path, copy));
    m_dialogs.answers = {copy};
    m_main->mnuFileOpen_Click();
    QCOMPARE(m_main->programWindows().size(), 2);
    FrmProg* back = m_main->activeForm();
    QVERIFY(back != form);
    // The reopened window takes the next document number.
    QCOMPARE(back->getDocNo(), 2);
    QCOMPARE(WindowRules::shownTitle(back), QStringLiteral("round.txt"));
    QVERIFY(!back->getDirty());
    QCOMPARE(back->getStep(), form->getStep());
    for (int s = 1; s <= form->getStep(); ++s) {
        QCOMPARE(back->getSendStep(s), form->getSendStep(s));
        for (int a = 1; a <= 3; ++a) {
            // Compares the shown text and picture of each cell, not only the send text.
            QCOMPARE(back->doc().cell(a, s).text, form->doc().cell(a, s).text);
            QCOMPARE(back->doc().cell(a, s).picture, form->doc().cell(a, s).picture);
        }
    }
    // A reopened document starts with step 1, axis 1 selected.
    QCOMPARE(back->currentRow(), 1);
    QCOMPARE(back->getSelectedAxis(), 1);
    QVERIFY(m_main->menuEntry(QStringLiteral("mnuEdit"))->isEnabled());
}

void TestEditing::openFailureClosesNewWindow() {
    RecordingPresenter presenter;
    // The third line has only two elements in a three-axis file, which draws FileStepInvalid and
    // closes the window that was opened for it.
    m_app->write(QStringLiteral("bad.txt"), "AXIS=3\r\nH:,H:,H:\r\nH:,H:\r\n");
    m_dialogs.answers = {m_app->file(QStringLiteral("bad.txt"))};
    m_main->mnuFileOpen_Click();
    settle();
    QCOMPARE(presenter.shown().size(), 1);
    QCOMPARE(presenter.shown()[0].text, messageRequest(Msg::FileStepInvalid).text);
    QCOMPARE(m_main->programWindows().size(), 0);
    QCOMPARE(m_main->docCounter(), 2); // the number stays used
    QVERIFY(!m_main->menuEntry(QStringLiteral("mnuFileClose"))->isEnabled());
}

void TestEditing::mainWindowClosePrompt_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("mainCloses");
    QTest::newRow("cancel keeps everything open") << int(MsgResult::Cancel) << false;
    QTest::newRow("no closes without saving") << int(MsgResult::No) << true;
}

void TestEditing::mainWindowClosePrompt() {
    QFETCH(int, answer);
    QFETCH(bool, mainCloses);
    RecordingPresenter presenter;
    newProgram();
    FrmProg* dirty = newProgram();
    // Only the second window has a change, so the one prompt names Program2; Cancel makes close()
    // return false, while No closes without saving.
    dirty->applyCellEdit(1, 1, 4, values(4, {}));
    presenter.answerNext(MsgResult(answer));
    QCOMPARE(m_main->close(), mainCloses);
    QCOMPARE(presenter.shown().size(), 1);
    QCOMPARE(presenter.shown()[0].text,
             messageRequest(Msg::SaveChanges, QStringLiteral("Program2")).text);
    QCOMPARE(m_main->isVisible(), !mainCloses);
    if (!mainCloses)
        QVERIFY(dirty->isVisible());
}

QTEST_MAIN(TestEditing)
#include "test_editing.moc"
