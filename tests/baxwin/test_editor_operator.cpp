#include "baxwin/mdlfile.h"
#include "baxwin/ui/frmbaxwin.h"
#include "baxwin/ui/frmcorf.h"
#include "baxwin/ui/frmfind.h"
#include "baxwin/ui/frmwait.h"
#include "baxwin/valuemarks.h"
#include "editorplace.h"
#include "shared/inifile.h"
#include "shared/portmap.h"
#include "shared/ui/qtmessagepresenter.h"
#include "simprocess.h"

#include "modalboxes.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

namespace {

QString msg(const char* key) {
    return langFile().GetINIStr(QStringLiteral("MsgBox"), QLatin1String(key));
}

// Every caption a window shows: its title, buttons, labels, frames, menus and their entries, and
// the tabs.
QStringList captionsOf(QWidget* w) {
    QStringList texts{w->windowTitle()};
    for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
        texts << b->text();
    for (const QLabel* l : w->findChildren<QLabel*>())
        texts << l->text();
    for (const QGroupBox* g : w->findChildren<QGroupBox*>())
        texts << g->title();
    for (const QMenu* m : w->findChildren<QMenu*>()) {
        texts << m->title();
        for (const QAction* a : m->actions())
            texts << a->text();
    }
    for (const QTabBar* t : w->findChildren<QTabBar*>()) {
        for (int i = 0; i < t->count(); ++i)
            texts << t->tabText(i);
    }
    texts.removeAll(QString());
    return texts;
}

bool hasHalfWidthKatakana(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F)
            return true;
    }
    return false;
}

} // namespace

// Baxwin as the operator meets it: the real message boxes answered through their buttons, the
// transfer dialog's keys, the tab strip and the grid, controller-sim on a pseudo-terminal.
class TestEditorOperator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void questionsGoOnWithOk_data();
    void questionsGoOnWithOk();
    void errorReplyGivesOneMessage();
    void enterPressesStart();
    void tabStripAndGridStayInStep_data();
    void tabStripAndGridStayInStep();
    void refusedValueReopensInView();
    void focusOnAbortWhileBusy_data();
    void focusOnAbortWhileBusy();
    void tabKeysFromTheGrid_data();
    void tabKeysFromTheGrid();
    void ctrlSSaves_data();
    void ctrlSSaves();
    void buttonsCarryAccessKeys_data();
    void buttonsCarryAccessKeys();
    void japaneseCaptionsOneKatakanaWidth();

private:
    void restart(int language);
    void startSim(const QStringList& args);
    void startFromFile();
    int rowOf(int n) const;
    // Opens each of Baxwin's windows in turn (the editor, the source, find and transfer
    // dialogs) and hands it to `inspect` while it is shown.
    void inspectWindows(const std::function<void(const QString& name, QWidget* w)>& inspect);

    EditorPlace* m_place = nullptr;
    ScratchAppDir* m_app = nullptr;
    QtMessagePresenter* m_presenter = nullptr;
    frmBaxwin* m_w = nullptr;
    SimProcess* m_sim = nullptr;
};

void TestEditorOperator::init() {
    m_place = new EditorPlace(1);
    m_app = &m_place->app();
    m_w = new frmBaxwin(1);
    m_presenter = new QtMessagePresenter(m_w);
    setMessagePresenter(m_presenter);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
}

void TestEditorOperator::cleanup() {
    setMessagePresenter(nullptr);
    delete m_presenter;
    delete m_w;
    m_sim = nullptr;
    delete m_place;
}

// The editor afresh in another language.
void TestEditorOperator::restart(int language) {
    setMessagePresenter(nullptr);
    delete m_presenter;
    delete m_w;
    m_app->useLanguage(language);
    m_w = new frmBaxwin(language);
    m_presenter = new QtMessagePresenter(m_w);
    setMessagePresenter(m_presenter);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
}

void TestEditorOperator::startSim(const QStringList& args) {
    m_sim = m_place->startSim(args);
    QVERIFY(m_sim != nullptr);
}

void TestEditorOperator::startFromFile() {
    ModalBoxes boxes; // the missing parameter file's notice
    m_w->setButtonsEnabled(true);
    QVERIFY(m_w->ShowDialog(ParamSource::File));
    QApplication::setActiveWindow(m_w);
}

int TestEditorOperator::rowOf(int n) const {
    QTableWidget* g = m_w->grdGrid();
    for (int r = 0; r < g->rowCount(); ++r) {
        if (g->item(r, 0)->text().toInt() == n)
            return r;
    }
    return -1;
}

void TestEditorOperator::questionsGoOnWithOk_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("ok");
    for (const char* c : {"save", "write", "read file", "read controller"}) {
        QTest::addRow("%s, OK", c) << QString::fromLatin1(c) << true;
        QTest::addRow("%s, Cancel", c) << QString::fromLatin1(c) << false;
    }
}

// Each OK/Cancel question of the editor, answered with the box's own button.
void TestEditorOperator::questionsGoOnWithOk() {
    QFETCH(QString, command);
    QFETCH(bool, ok);
    startSim({});
    startFromFile();
    const QString file = m_app->file(m_w->parDefs().parFileName);
    m_w->grdGrid()->item(rowOf(8), 1)->setText(QString()); // a mark that a reload refills

    ModalBoxes boxes;
    boxes.answer(ok ? QMessageBox::Ok : QMessageBox::Cancel);
    bool transferOpened = false;
    ModalWindowScript<frmWait> transfer([&](frmWait* w) {
        transferOpened = true;
        QTest::mouseClick(w->cmdClose(), Qt::LeftButton);
        return true;
    });
    QString question;
    if (command == QLatin1String("save")) {
        question = msg("Mes027");
        QTest::mouseClick(m_w->cmdFile(), Qt::LeftButton);
        QCOMPARE(QFile::exists(file), ok);
        if (ok)
            QCOMPARE(boxes.texts().value(1), msg("Mes035"));
    } else if (command == QLatin1String("write")) {
        question = msg("Mes026");
        QTest::mouseClick(m_w->cmdCtrl(), Qt::LeftButton);
        QCOMPARE(transferOpened, ok);
    } else if (command == QLatin1String("read file")) {
        question = msg("Mes024");
        m_w->mnuParaFile()->trigger();
        // The file is still missing: its notice follows the question.
        QCOMPARE(boxes.count(), ok ? 2 : 1);
        QCOMPARE(m_w->grdGrid()->item(rowOf(8), 1)->text().isEmpty(), !ok);
    } else {
        question = msg("Mes025");
        m_w->mnuParaCtrl()->trigger();
        QCOMPARE(transferOpened, ok);
    }
    QCOMPARE(boxes.texts().value(0), question);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// An error reply left open longer than the reply time-out is the only message of its request,
// and the dialog is idle once it is confirmed.
void TestEditorOperator::errorReplyGivesOneMessage() {
    startSim({QStringLiteral("--fault"), QStringLiteral("error=2@P:05R")});
    m_w->link().setIntervals(300, 300);
    ModalBoxes boxes;
    boxes.answer(QMessageBox::Ok, 1000); // the error, held open for more than 3 time-outs
    bool idleAfter = false;
    int boxesWhileIdle = 0;
    int phase = 0;
    ModalWindowScript<frmWait> transfer([&](frmWait* w) {
        if (phase == 0) {
            QTest::mouseClick(w->cmdDo(), Qt::LeftButton);
            phase = 1;
            return false;
        }
        if (w->transfer().state().outcome != TransferState::Outcome::Stopped)
            return false;
        // Give a stray time-out the chance to show itself.
        QTest::qWait(500);
        boxesWhileIdle = boxes.count();
        idleAfter = w->cmdDo()->isEnabled() && w->cmdClose()->isEnabled() &&
                    !w->cmdStop()->isEnabled() && !m_w->link().isWaiting();
        QTest::mouseClick(w->cmdClose(), Qt::LeftButton);
        return true;
    });
    m_w->setButtonsEnabled(false);
    QVERIFY(m_w->ShowDialog(ParamSource::Controller));
    QCOMPARE(boxes.texts(),
             QStringList{msg("Mes011") + QStringLiteral("\r\n") +
                         msg("Mes042").arg(ValueMarks::parameterLabel(m_w->parDefs(), 5))});
    QCOMPARE(boxesWhileIdle, 1);
    QVERIFY(idleAfter);
}

void TestEditorOperator::enterPressesStart() {
    startSim({});
    ModalBoxes boxes;
    bool started = false;
    bool startIsDefault = false;
    ModalWindowScript<frmWait> transfer([&](frmWait* w) {
        startIsDefault = w->cmdDo()->isDefault();
        QTest::keyClick(w, Qt::Key_Return);
        started = w->transfer().state().busy ||
                  w->transfer().state().outcome == TransferState::Outcome::ReadDone;
        if (!started)
            QTest::mouseClick(w->cmdClose(), Qt::LeftButton);
        return true;
    });
    m_w->setButtonsEnabled(false);
    QVERIFY(m_w->ShowDialog(ParamSource::Controller));
    QVERIFY(startIsDefault);
    QVERIFY(started);
    QTRY_COMPARE(boxes.texts(), QStringList{msg("Mes021")});
    QVERIFY(m_w->buttonsEnabled());
}

void TestEditorOperator::tabStripAndGridStayInStep_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse wheel") << "wheel";
    QTest::newRow("arrow keys") << "keys";
    QTest::newRow("click") << "click";
}

// However the tab changes, the grid shows that tab's parameters from the first row, and an
// edit lands in the parameter the grid shows.
void TestEditorOperator::tabStripAndGridStayInStep() {
    QFETCH(QString, how);
    startFromFile();
    QTabBar* tabs = m_w->tabJiku();
    QTableWidget* g = m_w->grdGrid();
    g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
    QVERIFY(g->verticalScrollBar()->value() > 0);

    auto change = [&](int to) {
        if (how == QLatin1String("wheel")) {
            // Turning the wheel down moves to the next tab, up to the previous one.
            const QPoint at = tabs->tabRect(tabs->currentIndex()).center();
            QWheelEvent wheel(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, to == 1 ? -120 : 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(tabs, &wheel);
        } else if (how == QLatin1String("keys")) {
            tabs->setFocus();
            QTest::keyClick(tabs, to == 1 ? Qt::Key_Right : Qt::Key_Left);
        } else {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(to).center());
        }
        QCOMPARE(tabs->currentIndex(), to);
    };

    change(1);
    QCOMPARE(m_w->tabKind(), 1);
    QCOMPARE(g->columnCount(), 5);
    QCOMPARE(g->rowCount(), m_w->parDefs().usedOfKind(1).size());
    QCOMPARE(g->verticalScrollBar()->value(), 0);
    const int common = m_w->parDefs().usedOfKind(1).front();
    QCOMPARE(g->item(0, 0)->text().toInt(), common);

    // An edit on the new tab changes the common parameter shown, not a per-axis one.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(0, 1)).center());
    QVERIFY(m_w->isEditing());
    const QString before = m_w->values().at(common, 1);
    m_w->txtInput()->selectAll();
    QTest::keyClicks(m_w->txtInput(), QStringLiteral("1"));
    QTest::keyClick(m_w->txtInput(), Qt::Key_Return);
    QCOMPARE(m_w->values().at(common, 1), QStringLiteral("1"));
    QCOMPARE(g->item(0, 1)->text(), QStringLiteral("1"));
    QVERIFY(before != QStringLiteral("1") || m_w->values().at(1, 1) != QStringLiteral("1"));

    g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
    change(0);
    QCOMPARE(m_w->tabKind(), 0);
    QCOMPARE(g->columnCount(), 7);
    QCOMPARE(g->verticalScrollBar()->value(), 0);
    QCOMPARE(g->item(0, 0)->text().toInt(), m_w->parDefs().usedOfKind(0).front());
}

// A refused value whose cell was scrolled away: after the message the input box is back on
// that cell, in view, with the cell's earlier text.
void TestEditorOperator::refusedValueReopensInView() {
    startFromFile();
    QTableWidget* g = m_w->grdGrid();
    const int row = rowOf(1); // limits 0 to 2
    QVERIFY(row >= 0);
    const QString earlier = g->item(row, 1)->text();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->visualItemRect(g->item(row, 1)).center());
    QVERIFY(m_w->isEditing());
    m_w->txtInput()->selectAll();
    QTest::keyClicks(m_w->txtInput(), QStringLiteral("9"));

    ModalBoxes boxes;
    g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
    QTRY_COMPARE(boxes.texts(), QStringList{msg("Mes011")});
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

    QVERIFY(m_w->txtInput()->isVisible());
    QCOMPARE(m_w->txtInput()->text(), earlier);
    const QRect cell = g->visualItemRect(g->item(row, 1));
    QVERIFY(g->viewport()->rect().contains(cell));
    QVERIFY(g->viewport()->rect().contains(m_w->txtInput()->geometry()));
    QVERIFY(cell.intersects(m_w->txtInput()->geometry()));
    QVERIFY(m_w->txtInput()->hasFocus() || !QApplication::focusWidget());
}

void TestEditorOperator::inspectWindows(
    const std::function<void(const QString& name, QWidget* w)>& inspect) {
    inspect(QStringLiteral("editor"), m_w);
    {
        frmCorF source(m_w);
        ModalWindowScript<frmCorF> script([&](frmCorF* d) {
            inspect(QStringLiteral("source"), d);
            d->close();
            return true;
        });
        source.ShowDialog();
        QVERIFY(script.done());
    }
    {
        ModalWindowScript<frmFind> script([&](frmFind* d) {
            inspect(QStringLiteral("find"), d);
            QTest::mouseClick(d->cmdCancel(), Qt::LeftButton);
            return true;
        });
        m_w->mnuParaFind()->trigger();
        QVERIFY(script.done());
    }
    for (const bool write : {false, true}) {
        ModalBoxes boxes; // the question before the transfer: OK
        ModalWindowScript<frmWait> script([&](frmWait* d) {
            inspect(write ? QStringLiteral("write") : QStringLiteral("read"), d);
            QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
            return true;
        });
        if (write)
            QTest::mouseClick(m_w->cmdCtrl(), Qt::LeftButton);
        else
            m_w->mnuParaCtrl()->trigger();
        QVERIFY(script.done());
    }
}

void TestEditorOperator::focusOnAbortWhileBusy_data() {
    QTest::addColumn<bool>("write");
    QTest::newRow("read") << false;
    QTest::newRow("write") << true;
}

// Keyboard only in the transfer dialog: Enter starts, and while the sequence runs the focus and
// Enter are on Abort (not on the disabled Start); Enter aborts, and back at idle they are on
// Start again.
void TestEditorOperator::focusOnAbortWhileBusy() {
    QFETCH(bool, write);
    startSim({QStringLiteral("--latency"), QStringLiteral("30")});
    startFromFile();
    ModalBoxes boxes; // the question before the transfer and the abort's notice: OK
    bool onStartWhenOpened = false;
    bool onAbortWhileBusy = false;
    bool onStartAgain = false;
    TransferState::Outcome outcome = TransferState::Outcome::None;
    int phase = 0;
    ModalWindowScript<frmWait> script([&](frmWait* w) {
        const TransferState& state = w->transfer().state();
        if (phase == 0) {
            onStartWhenOpened = w->focusWidget() == w->cmdDo() && w->cmdDo()->isDefault();
            QTest::keyClick(w->focusWidget(), Qt::Key_Return);
            phase = 1;
            return false;
        }
        if (phase == 1) {
            if (!state.busy || w->pbrComm()->value() < 3)
                return false;
            onAbortWhileBusy = w->focusWidget() == w->cmdStop() && w->cmdStop()->isDefault() &&
                               !w->cmdDo()->isDefault() && !w->cmdDo()->isEnabled();
            QTest::keyClick(w->focusWidget(), Qt::Key_Return);
            phase = 2;
            return false;
        }
        if (state.busy)
            return false;
        outcome = state.outcome;
        onStartAgain = w->focusWidget() == w->cmdDo() && w->cmdDo()->isDefault();
        QTest::keyClick(w->focusWidget(), Qt::Key_Escape);
        return true;
    });
    if (write)
        QTest::mouseClick(m_w->cmdCtrl(), Qt::LeftButton);
    else
        m_w->mnuParaCtrl()->trigger();
    QVERIFY(script.done());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(onStartWhenOpened);
    QVERIFY(onAbortWhileBusy);
    QCOMPARE(outcome, TransferState::Outcome::Aborted);
    QCOMPARE(boxes.texts().value(1), msg("Mes023"));
    QVERIFY(onStartAgain);
}

void TestEditorOperator::tabKeysFromTheGrid_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("typing"); // a value is being typed when the key comes
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << false;
    QTest::newRow("Ctrl+PgDn") << int(Qt::Key_PageDown) << ctrl << false;
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << ctrlShift << false;
    QTest::newRow("Ctrl+Shift+Tab, Tab with Shift") << int(Qt::Key_Tab) << ctrlShift << false;
    QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << ctrl << false;
    QTest::newRow("Ctrl+Tab while typing") << int(Qt::Key_Tab) << ctrl << true;
    QTest::newRow("Ctrl+PgUp while typing") << int(Qt::Key_PageUp) << ctrl << true;
}

// The tab keys switch between the two tabs from the grid (around, either way): the grid shows
// the new tab's parameters with the focus on its first value, ready for Enter; a value typed
// and not confirmed is dropped, as with a click on the tab.
void TestEditorOperator::tabKeysFromTheGrid() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, typing);
    startFromFile();
    QTableWidget* g = m_w->grdGrid();
    g->setFocus();
    g->setCurrentCell(2, 2);
    const ParValueTable before = m_w->values();
    for (const int to : {1, 0, 1}) {
        QWidget* target = g;
        if (typing) {
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                              g->visualItemRect(g->item(1, 1)).center());
            QVERIFY(m_w->isEditing());
            m_w->txtInput()->selectAll();
            QTest::keyClicks(m_w->txtInput(), QStringLiteral("7"));
            target = m_w->txtInput();
        }
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_w->tabJiku()->currentIndex(), to);
        QCOMPARE(m_w->tabKind(), to);
        QCOMPARE(g->rowCount(), m_w->parDefs().usedOfKind(to).size());
        QCOMPARE(g->item(0, 0)->text().toInt(), m_w->parDefs().usedOfKind(to).front());
        QCOMPARE(g->currentRow(), 0);
        QCOMPARE(g->currentColumn(), 1);
        QCOMPARE(m_w->focusWidget(), static_cast<QWidget*>(g));
        QVERIFY(!m_w->isEditing());
        QVERIFY(!m_w->txtInput()->isVisible());
    }
    QVERIFY(m_w->values() == before);
    // Enter opens the input on the value the keys went to.
    QTest::keyClick(g, Qt::Key_Return);
    QVERIFY(m_w->isEditing());
    QCOMPARE(m_w->txtInput()->text(), g->item(0, 1)->text());
}

void TestEditorOperator::ctrlSSaves_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("from the grid") << "grid";
    QTest::newRow("while typing a value") << "typing";
    QTest::newRow("save not possible yet") << "disabled";
}

// Ctrl+S does what the save button does: asks, then saves the values with their changes (a value
// typed and not confirmed is dropped, as with a click on the button). Before values that can be
// saved, it does nothing.
void TestEditorOperator::ctrlSSaves() {
    QFETCH(QString, how);
    const bool disabled = how == QLatin1String("disabled");
    {
        ModalBoxes notice; // the missing parameter file
        m_w->setButtonsEnabled(!disabled);
        QVERIFY(m_w->ShowDialog(ParamSource::File));
        QApplication::setActiveWindow(m_w);
    }
    if (disabled) {
        // Values that did not come from a load: nothing to save yet.
        m_w->setButtonsEnabled(false);
        m_w->fillGrid();
    }
    QCOMPARE(m_w->cmdFile()->isEnabled(), !disabled);
    const QString file = m_app->file(m_w->parDefs().parFileName);
    QFile::remove(file);
    QTableWidget* g = m_w->grdGrid();
    const int row = rowOf(8);
    const QString earlier = g->item(row, 1)->text();
    auto type = [&](const QString& text) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualItemRect(g->item(row, 1)).center());
        QVERIFY(m_w->isEditing());
        m_w->txtInput()->selectAll();
        QTest::keyClicks(m_w->txtInput(), text);
    };
    if (!disabled) {
        type(QStringLiteral("12345"));
        QTest::keyClick(m_w->txtInput(), Qt::Key_Return);
        QCOMPARE(m_w->values().at(8, 1), QStringLiteral("12345"));
        g->setFocus();
    }
    QWidget* target = g;
    if (how == QLatin1String("typing")) {
        type(QStringLiteral("777"));
        target = m_w->txtInput();
    }

    ModalBoxes boxes; // the question: OK; the notice that it was saved
    QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    if (disabled) {
        QCOMPARE(boxes.count(), 0);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(m_w->values().at(8, 1), earlier);
        return;
    }
    QCOMPARE(boxes.texts(), (QStringList{msg("Mes027"), msg("Mes035")}));
    QVERIFY(!m_w->isEditing());
    ParValueTable saved;
    QVERIFY(MdlFile::readParFile(file, saved));
    QCOMPARE(saved.at(8, 1), QStringLiteral("12345"));
    QCOMPARE(m_w->values().at(8, 1), QStringLiteral("12345"));
    QCOMPARE(g->item(row, 1)->text(), QStringLiteral("12345"));
}

void TestEditorOperator::buttonsCarryAccessKeys_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("LANG0") << 0;
    QTest::newRow("LANG1") << 1;
}

// Every button of every Baxwin window carries one access key, taken by no other button or menu
// of its window; in the editor Alt and the key press the button.
void TestEditorOperator::buttonsCarryAccessKeys() {
    QFETCH(int, language);
    restart(language);
    startSim({});
    startFromFile();
    QStringList seen;
    inspectWindows([&](const QString& name, QWidget* w) {
        QStringList keys;
        if (auto* main = qobject_cast<QMainWindow*>(w)) {
            for (const QAction* menu : main->menuBar()->actions())
                keys << QKeySequence::mnemonic(menu->text()).toString();
        }
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(w) || qobject_cast<QTabBar*>(b->parentWidget()) != nullptr)
                continue;
            const QString where = name + QStringLiteral(": ") + b->text();
            QVERIFY2(b->text().count(QLatin1Char('&')) == 1, qPrintable(where));
            const QKeySequence key = QKeySequence::mnemonic(b->text());
            QVERIFY2(!key.isEmpty(), qPrintable(where));
            QVERIFY2(b->shortcut() == key, qPrintable(where));
            QVERIFY2(!keys.contains(key.toString()), qPrintable(where));
            keys << key.toString();
            seen << name;
        }
    });
    seen.removeDuplicates();
    QCOMPARE(seen, (QStringList{QStringLiteral("editor"), QStringLiteral("source"),
                                QStringLiteral("find"), QStringLiteral("read"),
                                QStringLiteral("write")}));

    // Save and write ask first (answered Cancel here); close ends the editor.
    QApplication::setActiveWindow(m_w);
    m_w->grdGrid()->setFocus();
    struct Press {
        QPushButton* button;
        const char* question;
    };
    for (const Press& p : {Press{m_w->cmdFile(), "Mes027"}, Press{m_w->cmdCtrl(), "Mes026"}}) {
        ModalBoxes boxes;
        boxes.answer(QMessageBox::Cancel);
        const QKeySequence key = QKeySequence::mnemonic(p.button->text());
        QTest::keySequence(m_w, key);
        // The key presses the button as a click would, with its brief press shown first.
        QTRY_COMPARE(boxes.texts(), QStringList{msg(p.question)});
        QApplication::setActiveWindow(m_w);
    }
    QTest::keySequence(m_w, QKeySequence::mnemonic(m_w->cmdEnd()->text()));
    QTRY_VERIFY(!m_w->isVisible());
}

// The Japanese captions of every Baxwin window write katakana in one width: the full width of
// the rest of the texts (no "ｺﾝﾄﾛｰﾗ" beside "コントローラ").
void TestEditorOperator::japaneseCaptionsOneKatakanaWidth() {
    restart(0);
    startSim({});
    startFromFile();
    QStringList all;
    inspectWindows([&](const QString& name, QWidget* w) {
        for (const QString& text : captionsOf(w)) {
            QVERIFY2(!hasHalfWidthKatakana(text), qPrintable(name + QStringLiteral(": ") + text));
            all << text;
        }
    });
    QVERIFY(all.contains(QStringLiteral("コントローラ読み込み(&C)")));
    QVERIFY(all.contains(QStringLiteral("フラッシュメモリ書込(&F)")));
    QCOMPARE(m_w->mnuParaCtrl()->text(), QStringLiteral("コントローラ読み込み(&C)"));
}

QTEST_MAIN(TestEditorOperator)
#include "test_editor_operator.moc"
