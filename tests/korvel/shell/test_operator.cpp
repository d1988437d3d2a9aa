/*
 * Drives Korvel's main window through its real menus and modal dialogs, with COM1 bound to a
 * pseudo-terminal whose far end is a PtyPeer answering request lines. Each test builds a Korvel
 * fixture, which writes the port and language files, sets the run configuration, makes the window
 * and installs the message presenter. While a triggered menu action sits in a dialog's modal loop,
 * timers, ModalBoxes or ModalWindowScript answer what opens. Afterwards closeModalLeftovers clears
 * whatever is still open, and the test checks the windows, the selection or what was sent. The
 * file dialog helpers are also tested on their own, without the main window.
 */
#include "korvel/controller/dlgDown.h"
#include "korvel/controller/dlgExe.h"
#include "korvel/controller/dlgUP.h"
#include "korvel/model/FrmProg.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/FrmCmd.h"
#include "korvel/shell/MDIFormMain.h"
#include "korvel/shell/dlgInit.h"
#include "korvel/shell/dlgWait.h"
#include "korvel/shell/filedialogs.h"
#include "shared/inifile.h"
#include "shared/seriallink.h"
#include "shared/ui/appidentity.h"
#include "shared/ui/dlgcomsetup.h"
#include "shared/ui/qtmessagepresenter.h"

#include "../../shared/ptypair.h"
#include "modalboxes.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Reads the [MsgBox] entry of the language file the fixture chose, so expected box texts follow
// that language.
QString msg(const char* key) {
    return langFile().GetINIStr(QStringLiteral("MsgBox"), QLatin1String(key));
}

// The controller on the far end of a pseudo-terminal, answering each request line as it comes
// in, on the window thread, while the program runs (message boxes included).
class PtyPeer {
public:
    using Reply = std::function<QByteArray(const QByteArray& request)>;

    // A timer, not a thread: requests are answered only while an event loop turns, whether in the
    // test's own waits or inside a dialog's exec. Polling every millisecond keeps replies prompt
    // enough for the link's timing.
    explicit PtyPeer(Reply reply) : m_reply(std::move(reply)) {
        m_poll.setInterval(1);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            // Bytes gather across ticks because a line may arrive in pieces. Only complete
            // CRLF-ended requests are handled. For example, if a tick holds "AB\r\nC", request
            // "AB" is answered and "C" waits for the rest of its line.
            m_pending += m_pty.take();
            for (qsizetype end = m_pending.indexOf("\r\n"); end >= 0;
                 end = m_pending.indexOf("\r\n")) {
                const QByteArray request = m_pending.left(end);
                // Removing end + 2 bytes drops the request together with its CRLF, so the next
                // indexOf finds the following line.
                m_pending.remove(0, end + 2);
                requests << QString::fromLatin1(request);
                // A null array from the reply function means no answer is sent at all.
                const QByteArray answer = m_reply(request);
                if (!answer.isNull())
                    m_pty.send(answer);
            }
        });
        m_poll.start();
    }
    QString path() const { return m_pty.path(); }
    bool isValid() const { return m_pty.isValid(); }

    // Every complete request, in order of arrival, including those given no answer; tests check it
    // to see what the program sent.
    QStringList requests;

private:
    PtyPair m_pty;
    Reply m_reply;
    QByteArray m_pending;
    // Declared last, so it is destroyed first: the lambda that uses this, m_pty and m_reply cannot
    // fire once they are gone.
    QTimer m_poll;
};

// Korvel's main window with its real message boxes, COM1 on a pseudo-terminal.
struct Korvel {
    // Holds the configuration files written below for the life of the fixture.
    ScratchAppDir dir;
    std::unique_ptr<QtMessagePresenter> presenter;
    std::unique_ptr<MDIFormMain> w;

    // The files and RunConfig settings are in place before the main window is made. ports.cfg
    // points COM1 at the given device, so "/dev/null" gives a window with no controller.
    explicit Korvel(const QString& device, int language = 1, int axes = 3) {
        dir.write(QStringLiteral("ports.cfg"), "COM1=" + device.toLocal8Bit() + "\n");
        dir.write(QStringLiteral("com.cfg"), "12121\r\n");
        dir.useLanguage(language);
        RunConfig::setLanguageNo(language);
        RunConfig::setControllerType(axes);
        w = std::make_unique<MDIFormMain>();
        // The presenter is parented to the window and registered globally, so every message box of
        // the program goes through it and can be answered by ModalBoxes.
        presenter = std::make_unique<QtMessagePresenter>(w.get());
        setMessagePresenter(presenter.get());
        w->ShowMainDialog();
        w->link().setIntervals(800, 40, 20);
        // The start-up dialog stays up only briefly so tests do not wait on it; the destructor
        // restores the default.
        dlgInit::setDisplayTime(5);
    }
    // The global presenter is unregistered before the window goes, so nothing points at it
    // afterwards. The display time is restored so later tests see the usual value.
    ~Korvel() {
        setMessagePresenter(nullptr);
        w.reset();
        dlgInit::setDisplayTime(dlgInit::DisplayTimeMs);
    }
    // Looks up a menu action by its object name; the result may be null.
    QAction* entry(const char* name) const { return w->menuEntry(QLatin1String(name)); }
};

// Whatever the dialog script leaves open is closed, so that a failed test cannot hang.
void closeModalLeftovers() {
    // At most five nested modal dialogs are rejected, innermost first. The 5 ms wait lets each
    // exec return before the next is looked at. A modal widget that is not a QDialog ends the
    // loop.
    for (int i = 0; i < 5; ++i) {
        auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (m == nullptr)
            return;
        m->done(QDialog::Rejected);
        QTest::qWait(5);
    }
}

} // namespace

class TestOperator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dialogsKeepTheActiveProgramWindow_data();
    void dialogsKeepTheActiveProgramWindow();
    void refusedUploadLineEndsIdle();
    void exitRefusedClosesNothing_data();
    void exitRefusedClosesNothing();
    void gridShowsNamesAndValues_data();
    void gridShowsNamesAndValues();
    void newWindowsOpenInsideTheChildArea();
    void mainWindowKeepsThePaletteStripFree();
    void dataDialogOpensOverTheMainWindow();
    void saveAddsTheFilterExtension();
    void folderQuestions();
    void windowsCarryTheProgramIcon();
};

// One row per entry of the Communication menu.
void TestOperator::dialogsKeepTheActiveProgramWindow_data() {
    QTest::addColumn<QString>("command");
    for (const char* c : {"mnuComTx", "mnuComUL", "mnuComExe", "mnuComParam", "mnuCommChk"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

// Three program windows, the second one chosen with a cell of its third step selected: after
// every communication dialog the same window is active with the same cell and selection, so
// that Download, Save and the Edit menu act on the program the operator chose.
void TestOperator::dialogsKeepTheActiveProgramWindow() {
    QFETCH(QString, command);
    // Any request starting with "CHINF:" gets "L3", every other one gets "OK".
    PtyPeer peer([](const QByteArray& request) -> QByteArray {
        if (request.startsWith("CHINF:"))
            return "L3\r\n";
        return "OK\r\n";
    });
    QVERIFY(peer.isValid());
    Korvel k(peer.path());
    QList<FrmProg*> forms;
    // Each window gets a different value (100, 200, 300) on axis 1 step 1 and axis 2 step 3, so
    // the windows can be told apart.
    for (int i = 0; i < 3; ++i) {
        FrmProg* f = k.w->makeNewForm(3);
        ValueArray v = defaultValues(Cmd::AbsoluteGo);
        v[1] = QString::number(100 * (i + 1));
        f->applyCellEdit(1, 1, Cmd::AbsoluteGo, v);
        f->fillSteps(1);
        f->applyCellEdit(2, 3, Cmd::AbsoluteGo, v);
        f->fillSteps(2);
        forms << f;
    }
    QMdiSubWindow* second = qobject_cast<QMdiSubWindow*>(forms[1]->parentWidget());
    QVERIFY(second);
    k.w->setMenuDispCmd(false); // every communication dialog closes the palette first
    // The main window must be active at the start, because the test checks afterwards that
    // activation came back to it.
    QApplication::setActiveWindow(k.w.get());
    QVERIFY(QTest::qWaitForWindowActive(k.w.get()));
    k.w->childArea()->setActiveSubWindow(second);
    forms[1]->grdProg()->setFocus();
    QTRY_VERIFY(forms[1]->grdProg()->hasFocus());
    // The cell and its axis selection are set before any dialog. The row, column and the two
    // selected indexes are recorded so they can be compared afterwards.
    forms[1]->setCurrentCell(3, 4);
    forms[1]->selectAxisCells();
    QCOMPARE(k.w->activeForm(), forms[1]);
    const int row = forms[1]->currentRow();
    const int col = forms[1]->currentCol();
    const QModelIndexList selection = forms[1]->grdProg()->selectionModel()->selectedIndexes();
    QCOMPARE(selection.size(), 2);

    ModalBoxes boxes;
    QTimer closer;
    closer.setInterval(10);
    // Runs every 10 ms inside the modal loop of the triggered action. Message boxes are left to
    // ModalBoxes and the start-up dialog to its short display time.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (qobject_cast<QMessageBox*>(m) != nullptr || qobject_cast<dlgInit*>(m) != nullptr)
            return;
        // Each dialog is closed as the operator closes it, once its channel query is over.
        if (auto* d = qobject_cast<dlgDown*>(m)) {
            // A mouse click rather than reject, so the dialog goes through its own Close path as
            // it does for the operator.
            if (d->cmdClose()->isEnabled() && !d->lblStatus()->text().isEmpty())
                QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
        } else if (auto* u = qobject_cast<dlgUP*>(m)) {
            if (u->cmdClose()->isEnabled() && !u->lblStatus()->text().isEmpty())
                QTest::mouseClick(u->cmdClose(), Qt::LeftButton);
        } else if (auto* e = qobject_cast<dlgExe*>(m)) {
            if (e->cmdClose()->isEnabled() && !e->lblStatus()->text().isEmpty())
                QTest::mouseClick(e->cmdClose(), Qt::LeftButton);
        } else if (auto* s = qobject_cast<dlgComSetup*>(m)) {
            // The port setup dialog has no channel query to wait for and is rejected at once.
            s->reject();
        }
    });
    closer.start();
    if (command == QLatin1String("mnuComm"))
        return;
    // Emitting aboutToShow lets whatever the menu does on opening run before the entry's enabled
    // state is checked.
    Q_EMIT k.w->menu(QStringLiteral("mnuComm"))->aboutToShow();
    QAction* a = k.w->menuEntry(command);
    QVERIFY(a && a->isEnabled());
    // Returns only after the dialog's modal loop ends; the closer and the peer both run inside it.
    a->trigger();
    closer.stop();
    closeModalLeftovers();
    // The window manager gives the activation back to the main window after the dialog (the
    // operator clicks it when it does not).
    if (!QTest::qWaitFor([&] { return k.w->isActiveWindow(); }, 2000))
        k.w->activateWindow();
    QTRY_VERIFY(k.w->isActiveWindow());
    // Lets queued activation and focus events arrive before the window state is compared.
    QTest::qWait(50);
    // Of all the rows, only the channel check is expected to show a message, and exactly this one.
    if (command == QLatin1String("mnuCommChk"))
        QCOMPARE(boxes.texts(), QStringList{msg("Mes000")});

    QCOMPARE(k.w->activeForm(), forms[1]);
    QCOMPARE(k.w->childArea()->activeSubWindow(), second);
    QCOMPARE(forms[1]->currentRow(), row);
    QCOMPARE(forms[1]->currentCol(), col);
    QCOMPARE(forms[1]->grdProg()->selectionModel()->selectedIndexes(), selection);
}

// A program line that cannot be taken: "NG:" goes out and its message opens; the controller
// answers at once, while the message is still open. Once it is confirmed the dialog is idle.
void TestOperator::refusedUploadLineEndsIdle() {
    // The peer answers "CHINF:" with "L1" and an "UPLOAD:" request with the line the comment calls
    // too short; everything else gets "OK".
    PtyPeer peer([](const QByteArray& request) -> QByteArray {
        if (request.startsWith("CHINF:"))
            return "L1\r\n";
        if (request.startsWith("UPLOAD:"))
            return "AGO:A+1000\r\n"; // too short for an absolute move
        return "OK\r\n";
    });
    QVERIFY(peer.isValid());
    Korvel k(peer.path());
    ModalBoxes boxes;
    // The refusal's box stays open for 300 ms. The peer keeps answering meanwhile, because its
    // timer runs inside the box's loop.
    boxes.answer(QMessageBox::Ok, 300); // the refusal's message, held while "NG:" is answered
    bool idle = false;
    QElapsedTimer sinceNg;
    int windowsBefore = 0;
    // The script returns false while it is still waiting, and true once it has closed the dialog.
    ModalWindowScript<dlgUP> script([&](dlgUP* d) {
        // An empty status label means the channel query has not finished yet.
        if (d->lblStatus()->text().isEmpty())
            return false;
        if (peer.requests.contains(QStringLiteral("NG:"))) {
            // Ticks stay short: one may run while the message box is still unwinding.
            if (!sinceNg.isValid())
                sinceNg.start();
            // Idle means Upload, Close and the channel combo are enabled and Stop is disabled.
            idle = d->cmdUpLoad()->isEnabled() && d->cmdClose()->isEnabled() &&
                   !d->cmdStop()->isEnabled() && d->cboCH()->isEnabled();
            // Idle is waited for up to 3000 ms after "NG:" is first seen. After that the dialog is
            // closed anyway, so a stuck dialog fails the QVERIFY(idle) check instead of hanging
            // the test.
            if (!idle && sinceNg.elapsed() < 3000)
                return false;
            d->done(QDialog::Rejected); // its Close button stays disabled while it is busy
            return true;
        }
        // Upload is clicked only until "UPLOAD:01" shows up in the peer's requests, so it is
        // pressed only once the exchange has begun.
        if (!peer.requests.contains(QStringLiteral("UPLOAD:01")))
            QTest::mouseClick(d->cmdUpLoad(), Qt::LeftButton);
        return false;
    });
    // Counted before the upload, to show that a refused line opens no new program window.
    windowsBefore = static_cast<int>(k.w->programWindows().size());
    Q_EMIT k.w->menu(QStringLiteral("mnuComm"))->aboutToShow();
    k.entry("mnuComUL")->trigger();
    closeModalLeftovers();
    QCOMPARE(boxes.texts(), QStringList{msg("Mes001")});
    QVERIFY(peer.requests.contains(QStringLiteral("NG:")));
    QVERIFY(idle);
    QCOMPARE(k.w->programWindows().size(), windowsBefore);
}

// The answers list matches the questions expected. In the last row only one answer is given: the
// save dialog, once cancelled, stops any question for window 4.
void TestOperator::exitRefusedClosesNothing_data() {
    QTest::addColumn<QList<int>>("modified"); // windows 0..4 that hold unsaved changes
    QTest::addColumn<QList<int>>("answers");  // the answers to their questions, in order
    QTest::addColumn<bool>("ends");
    const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel;
    QTest::newRow("one modified, Cancel") << QList<int>{2} << QList<int>{cancel} << false;
    QTest::newRow("one modified, No") << QList<int>{2} << QList<int>{no} << true;
    QTest::newRow("two modified, No then Cancel")
        << QList<int>{1, 3} << QList<int>{no, cancel} << false;
    QTest::newRow("two modified, Yes without a name, save cancelled: nothing closes")
        << QList<int>{0, 4} << QList<int>{yes} << false;
}

// File > Exit with five program windows: every modified one is asked before any closes; one
// Cancel keeps all five open and the program running.
void TestOperator::exitRefusedClosesNothing() {
    QFETCH(QList<int>, modified);
    QFETCH(QList<int>, answers);
    QFETCH(bool, ends);
    Korvel k(QStringLiteral("/dev/null"));
    // Save on Yes: the program was never saved, so its save dialog comes; the operator
    // cancels it, and the program stays, with every other window.
    QTimer cancelSave;
    // Rejects any file dialog that is modal, so a Yes on a never-saved program always ends in a
    // cancelled save.
    QObject::connect(&cancelSave, &QTimer::timeout, [] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (d != nullptr)
            d->reject();
    });
    cancelSave.start(10);
    // Only the listed windows get a cell edit, and that edit is what makes them modified.
    QList<FrmProg*> forms;
    for (int i = 0; i < 5; ++i) {
        forms << k.w->makeNewForm(3);
        if (modified.contains(i)) {
            ValueArray v = defaultValues(Cmd::AbsoluteGo);
            forms.back()->applyCellEdit(1, 1, Cmd::AbsoluteGo, v);
        }
    }
    ModalBoxes boxes;
    for (int a : answers)
        boxes.answer(QMessageBox::StandardButton(a));
    k.entry("mnuFileEnd")->trigger();
    // Questions stop at the first Cancel or cancelled save. For example, "No then Cancel" asks
    // exactly twice.
    QCOMPARE(boxes.count(), answers.size());
    QTest::qWait(20);
    // A No on the only modified window lets Exit finish: no program window is left and the main
    // window is hidden.
    if (ends) {
        QCOMPARE(k.w->programWindows().size(), 0);
        QVERIFY(!k.w->isVisible());
        return;
    }
    QCOMPARE(k.w->programWindows().size(), 5);
    QVERIFY(k.w->isVisible());
    // A refused exit keeps even the windows already answered No still modified. In the "No then
    // Cancel" row, window 1 stays dirty.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(forms[i]->getDirty(), modified.contains(i));
    // Asked again, each modified window asks again.
    boxes.clear();
    // With every question answered No, each modified window is asked once and all of them close.
    // QTRY allows the closing to finish after the trigger returns.
    for (int n = 0; n < modified.size(); ++n)
        boxes.answer(QMessageBox::No);
    k.entry("mnuFileEnd")->trigger();
    QCOMPARE(boxes.count(), modified.size());
    QTRY_COMPARE(k.w->programWindows().size(), 0);
}

void TestOperator::gridShowsNamesAndValues_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("Japanese") << 0;
    QTest::newRow("English") << 1;
}

// Every command's cell shows its name and its values on two lines, and no header text is cut.
void TestOperator::gridShowsNamesAndValues() {
    QFETCH(int, language);
    Korvel k(QStringLiteral("/dev/null"), language);
    FrmProg* f = k.w->makeNewForm(3);
    // Each command goes on axis 1 at the step equal to its number, so command n sits in grid row n
    // - 1. BothGo is skipped.
    for (int cmd = Cmd::First; cmd <= Cmd::Last; ++cmd) {
        if (cmd == Cmd::BothGo)
            continue;
        ValueArray v = defaultValues(cmd);
        v[0] = QString::number(cmd);
        f->applyCellEdit(1, cmd, cmd, v);
        f->fillSteps(cmd);
    }
    ProgGrid* g = f->grdProg();
    QVERIFY(QTest::qWaitForWindowExposed(k.w.get()));
    for (int cmd = Cmd::First; cmd <= Cmd::Last; ++cmd) {
        const QModelIndex text = g->model()->index(cmd - 1, 1);
        // The option is built the way the view paints the cell, wrapping inside the column width,
        // so the delegate's height is the height of the two-line text.
        QStyleOptionViewItem option;
        option.initFrom(g->viewport());
        option.font = g->font();
        option.features |= QStyleOptionViewItem::WrapText;
        option.rect = QRect(0, 0, g->columnWidth(1), g->rowHeight(cmd - 1));
        const QSize needed = g->itemDelegate()->sizeHint(option, text);
        QVERIFY2(needed.height() <= g->rowHeight(cmd - 1),
                 qPrintable(QStringLiteral("%1: %2 > %3")
                                .arg(text.data().toString())
                                .arg(needed.height())
                                .arg(g->rowHeight(cmd - 1))));
    }
    QHeaderView* top = g->horizontalHeader();
    // Columns 0, 3, 6 and so on are the first column of each axis, the columns whose header
    // carries a title.
    for (int c = 0; c < g->model()->columnCount(); c += 3) {
        const QString title = g->model()->headerData(c, Qt::Horizontal).toString();
        QVERIFY2(top->sectionSize(c) >= top->fontMetrics().horizontalAdvance(title),
                 qPrintable(title));
    }
    // The corner text, taken from the FrmProg section of the language file, must fit in the
    // step-number header's width.
    const QString corner =
        langFile().GetINIStr(QStringLiteral("FrmProg"), QStringLiteral("Mes001"));
    QVERIFY2(g->verticalHeader()->width() >=
                 g->verticalHeader()->fontMetrics().horizontalAdvance(corner),
             qPrintable(corner));
}

// However many windows are made, each opens wholly inside the visible child area, cascaded
// from the one before.
void TestOperator::newWindowsOpenInsideTheChildArea() {
    Korvel k(QStringLiteral("/dev/null"));
    QVERIFY(QTest::qWaitForWindowExposed(k.w.get()));
    // Sub-window geometry is relative to the MDI area's viewport, so the viewport's own rect is
    // the bound.
    const QRect area = k.w->childArea()->viewport()->rect();
    QPoint previous(-1, -1);
    int cascaded = 0;
    // Twelve windows. One placed back at 0,0 after the first is accepted but not counted, yet at
    // least three must step down and to the right of the window before.
    for (int i = 0; i < 12; ++i) {
        FrmProg* f = k.w->makeNewForm(3);
        auto* sub = qobject_cast<QMdiSubWindow*>(f->parentWidget());
        QVERIFY(sub);
        QVERIFY2(area.contains(sub->geometry()),
                 qPrintable(QStringLiteral("window %1 at %2,%3 %4x%5")
                                .arg(i + 1)
                                .arg(sub->x())
                                .arg(sub->y())
                                .arg(sub->width())
                                .arg(sub->height())));
        if (i == 0) {
            QCOMPARE(sub->pos(), QPoint(0, 0));
        } else if (sub->pos() != QPoint(0, 0)) {
            QVERIFY(sub->x() > previous.x() && sub->y() > previous.y());
            ++cascaded;
        }
        previous = sub->pos();
    }
    QVERIFY(cascaded >= 3);
}

void TestOperator::mainWindowKeepsThePaletteStripFree() {
    Korvel k(QStringLiteral("/dev/null"));
    k.w->makeNewForm(3);
    FrmCmd* palette = k.w->commandPalette();
    QVERIFY(palette);
    QVERIFY(QTest::qWaitForWindowExposed(k.w.get()));
    QVERIFY(QTest::qWaitForWindowExposed(palette));
    QTest::qWait(100); // the window manager's frames
    // The available screen must be wide enough for both frames side by side, they must not
    // overlap, and the main frame must lie wholly on screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(screen.width() >= k.w->frameGeometry().width() + palette->frameGeometry().width());
    QVERIFY2(!k.w->frameGeometry().intersects(palette->frameGeometry()),
             qPrintable(QStringLiteral("main right %1, palette left %2")
                            .arg(k.w->frameGeometry().right())
                            .arg(palette->frameGeometry().left())));
    QVERIFY(screen.contains(k.w->frameGeometry()));
}

// Started from the palette, the data dialog stands over the main window.
void TestOperator::dataDialogOpensOverTheMainWindow() {
    Korvel k(QStringLiteral("/dev/null"));
    FrmProg* f = k.w->makeNewForm(3);
    FrmCmd* palette = k.w->commandPalette();
    QVERIFY(palette);
    QVERIFY(QTest::qWaitForWindowExposed(palette));
    // The palette is active when the command is chosen, yet the dialog must still have the main
    // window as its parent.
    palette->activateWindow();
    QTRY_VERIFY(palette->isActiveWindow());
    QPoint centre;
    bool overMain = false;
    ModalWindowScript<QDialog> script([&](QDialog* d) {
        centre = d->frameGeometry().center();
        overMain = d->parentWidget() == k.w.get();
        d->reject();
        return true;
    });
    auto* list = palette->findChild<CmdList*>(QStringLiteral("LstCmd"));
    QVERIFY(list);
    const QRect item = list->visualItemRect(list->item(0)); // a command with a value
    // A press and release come first, as in a real double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(script.done());
    QVERIFY(overMain);
    const QPoint main = k.w->frameGeometry().center();
    // The dialog's centre must be within 60 pixels (x plus y distance) of the main window's
    // centre.
    QVERIFY2((centre - main).manhattanLength() < 60, qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                                                    .arg(centre.x())
                                                                    .arg(centre.y())
                                                                    .arg(main.x())
                                                                    .arg(main.y())));
    // The dialog was rejected, so no step was placed.
    QCOMPARE(f->getStep(), 0);
}

// A name typed without an extension is saved with the filter's .txt.
void TestOperator::saveAddsTheFilterExtension() {
    ScratchAppDir dir;
    QtProgramFileDialogs dialogs;
    ModalWindowScript<QFileDialog> script([&](QFileDialog* d) {
        // The script tries again until the dialog's name field exists.
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr)
            return false;
        name->setText(QStringLiteral("corner"));
        QTest::keyClick(name, Qt::Key_Return);
        return true;
    });
    const QString path =
        dialogs.getSaveFileName(saveFileFilter(), QDir::toNativeSeparators(dir.path()), QString());
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("corner.txt"));
    // The file lands in the folder the dialog opened in.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
}

// The backup's folder questions as the operator answers them: the proposed new name taken with
// Enter, and an existing folder typed in.
void TestOperator::folderQuestions() {
    ScratchAppDir dir;
    QtProgramFileDialogs dialogs;
    // Builds a script for the name field. A null text keeps the proposed name and only presses
    // Return.
    auto enter = [](const QString& text) {
        return [text](QFileDialog* d) {
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name == nullptr)
                return false;
            if (!text.isNull())
                name->setText(text);
            QTest::keyClick(name, Qt::Key_Return);
            return true;
        };
    };
    QString path;
    {
        // Scoped, so this script ends before the next question is asked.
        ModalWindowScript<QFileDialog> script(enter(QString()));
        path = dialogs.getNewFolder(QStringLiteral("New"), QDir::toNativeSeparators(dir.path()),
                                    QStringLiteral("backup-20261213-1042"));
    }
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("backup-20261213-1042"));
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    QVERIFY(!QFileInfo::exists(path)); // asking makes nothing
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("old")));
    {
        // The full path of the existing folder is typed in.
        ModalWindowScript<QFileDialog> script(enter(dir.file(QStringLiteral("old"))));
        path = dialogs.getExistingFolder(QStringLiteral("Existing"), dir.path());
    }
    QCOMPARE(QFileInfo(path).absoluteFilePath(),
             QFileInfo(dir.file(QStringLiteral("old"))).absoluteFilePath());
}

void TestOperator::windowsCarryTheProgramIcon() {
    // The identity is applied before the main window is made.
    AppIdentity::apply(*qApp, AppIdentity::Program::Korvel);
    Korvel k(QStringLiteral("/dev/null"));
    const QImage own = AppIdentity::icon(AppIdentity::Program::Korvel).pixmap(32).toImage();
    QVERIFY(!own.isNull());
    QCOMPARE(k.w->windowIcon().pixmap(32).toImage(), own);
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Korvel"));
    // The desktop joins the windows to the launcher the package installs.
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("korvel"));
    // The launcher files for both Korvel and Baxwin must ship in the packaging folder.
    QVERIFY(QFile::exists(sourceDir() + QStringLiteral("/packaging/") +
                          QGuiApplication::desktopFileName() + QStringLiteral(".desktop")));
    QVERIFY(QFile::exists(sourceDir() + QStringLiteral("/packaging/") +
                          AppIdentity::desktopFileName(AppIdentity::Program::Baxwin) +
                          QStringLiteral(".desktop")));
    // The wait dialog shares the program icon, is a plain dialog without minimize or maximize
    // buttons, and cannot be resized because its minimum and maximum sizes are equal.
    dlgWait wait(k.w.get());
    QCOMPARE(wait.windowIcon().pixmap(32).toImage(), own);
    QCOMPARE(wait.windowType(), Qt::Dialog);
    QVERIFY(!wait.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!wait.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(wait.minimumSize(), wait.maximumSize());
}

QTEST_MAIN(TestOperator)
#include "test_operator.moc"
