/*
 * Runs Baxwin's main window against a controller-sim process started through EditorPlace and
 * checks the messages recorded by m_rec, the grid text and the window's value table. The tests
 * cover a read, edit, write, flash and re-read round trip for one to three axes with the
 * simulator's state kept in a file, aborting a read by its button or by the window frame, injected
 * faults during read, write and flash, and closing the transfer dialog without reading. Each
 * opening of the modal frmWait is driven by a ModalScript built beforehand, because the opening
 * call blocks until the dialog closes and only the script's timer ticks act in the meantime.
 */
#include "baxwin/mdlfile.h"
#include "baxwin/ui/frmbaxwin.h"
#include "baxwin/ui/frmwait.h"
#include "baxwin/valuemarks.h"
#include "editorplace.h"
#include "shared/inifile.h"
#include "shared/portmap.h"
#include "simprocess.h"

#include "../support/recordingpresenter.h"
#include "../support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

QString msg(const char* key) {
    return langFile().GetINIStr(QStringLiteral("MsgBox"), QLatin1String(key));
}

// Plays the operator in the transfer dialog: each tick while the dialog is up runs the script
// until it says it is done.
class ModalScript {
public:
    // Every 5 ms the timer looks at the active modal widget and runs the step only when that
    // widget is a visible, enabled frmWait. Ticks while a message box sits on top, or while the
    // dialog is disabled, are skipped. The step returns true to stop the timer. The timer is a
    // member, so it also stops when the script goes out of scope.
    explicit ModalScript(std::function<bool(frmWait*)> step) : m_step(std::move(step)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* w = qobject_cast<frmWait*>(QApplication::activeModalWidget());
            if (w != nullptr && w->isVisible() && w->isEnabled() && m_step(w))
                m_timer.stop();
        });
        m_timer.start();
    }

private:
    std::function<bool(frmWait*)> m_step;
    QTimer m_timer;
};

} // namespace

// The editor against controller-sim on a pseudo-terminal, COM1 mapped to its device.
class TestEditorSim : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void readEditWriteFlashRead_data();
    void readEditWriteFlashRead();
    void abortLeavesValues_data();
    void abortLeavesValues();
    void failures_data();
    void failures();
    void closingWithoutReadingShowsEmptyGrid();

private:
    void startSim(const QStringList& args);
    int rowOf(int n) const;
    void edit(int n, int col, const QString& text);
    void readFromController();

    EditorPlace* m_place = nullptr;
    // Points into m_place and is not deleted separately.
    ScratchAppDir* m_app = nullptr;
    RecordingPresenter* m_rec = nullptr;
    frmBaxwin* m_w = nullptr;
    // Set by startSim; cleanup clears it without deleting it, and m_place is deleted afterwards.
    SimProcess* m_sim = nullptr;
};

void TestEditorSim::init() {
    m_place = new EditorPlace(1);
    m_app = &m_place->app();
    m_rec = new RecordingPresenter;
    // Window in language 1 with no dialog shown yet; every test opens its source through
    // ShowDialog or a menu.
    m_w = new frmBaxwin(1);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
}

void TestEditorSim::cleanup() {
    delete m_w;
    m_sim = nullptr;
    delete m_rec;
    delete m_place;
}

void TestEditorSim::startSim(const QStringList& args) {
    m_sim = m_place->startSim(args);
    QVERIFY(m_sim != nullptr);
}

// Linear scan of the first column for the parameter number; returns -1 when n has no row on the
// current tab.
int TestEditorSim::rowOf(int n) const {
    QTableWidget* g = m_w->grdGrid();
    for (int r = 0; r < g->rowCount(); ++r) {
        if (g->item(r, 0)->text().toInt() == n)
            return r;
    }
    return -1;
}

// Switches tab by the parameter's kind, clicks the cell to open the editor, clears it with
// select-all and Backspace, types the text and commits it with Return.
void TestEditorSim::edit(int n, int col, const QString& text) {
    const int tab = m_w->parDefs()[n].kind;
    if (m_w->tabKind() != tab)
        QTest::mouseClick(m_w->tabJiku(), Qt::LeftButton, {},
                          m_w->tabJiku()->tabRect(tab).center());
    QTableWidget* g = m_w->grdGrid();
    const int row = rowOf(n);
    g->scrollToItem(g->item(row, col));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->visualItemRect(g->item(row, col)).center());
    QVERIFY(m_w->isEditing());
    m_w->txtInput()->selectAll();
    QTest::keyClick(m_w->txtInput(), Qt::Key_Backspace);
    QTest::keyClicks(m_w->txtInput(), text);
    QTest::keyClick(m_w->txtInput(), Qt::Key_Return);
}

void TestEditorSim::readFromController() {
    // Starts the read once; the script lives only for the duration of the blocking menu call.
    ModalScript script([](frmWait* w) -> bool {
        QTest::mouseClick(w->cmdDo(), Qt::LeftButton);
        return true;
    });
    m_w->mnuParaCtrl()->trigger();
}

void TestEditorSim::readEditWriteFlashRead_data() {
    QTest::addColumn<int>("axes");
    QTest::newRow("one axis") << 1;
    QTest::newRow("two axes") << 2;
    QTest::newRow("three axes") << 3;
}

void TestEditorSim::readEditWriteFlashRead() {
    QFETCH(int, axes);
    // The same state file is passed again at the restart, so values flashed by the first simulator
    // are what the second one starts with.
    const QString state = m_app->file(QStringLiteral("sim.json"));
    startSim({QStringLiteral("--axes"), QString::number(axes), QStringLiteral("--state"), state});
    ModalScript first([](frmWait* w) -> bool {
        QTest::mouseClick(w->cmdDo(), Qt::LeftButton);
        return true;
    });
    QVERIFY(m_w->ShowDialog(ParamSource::Controller));
    QCOMPARE(m_rec->shown().size(), 1);
    QCOMPARE(m_rec->shown()[0].text, msg("Mes021"));
    QVERIFY(m_w->buttonsEnabled());
    QVERIFY(m_w->cmdCtrl()->isEnabled());
    const ParDefs& d = m_w->parDefs();
    // For example, with two axes, column 2 holds the default and column 3 holds the frmWait Mes001
    // text that marks an axis that was never read.
    const int lastAxis = axes; // the per-axis column of the controller's last axis
    QCOMPARE(m_w->values().at(8, lastAxis), d[8].defaultValue);
    QCOMPARE(m_w->grdGrid()->item(rowOf(8), lastAxis)->text(), d[8].defaultValue);
    const QString unread =
        langFile().GetINIStr(QStringLiteral("frmWait"), QStringLiteral("Mes001"));
    for (int a = axes + 1; a <= 3; ++a)
        QCOMPARE(m_w->values().at(8, a), unread);

    edit(8, lastAxis, QStringLiteral("30000"));
    edit(11, 1, QStringLiteral("-1500"));
    // With one axis there is no column 2, so the edit goes to column 1.
    edit(22, qMin(2, axes), QStringLiteral("0"));
    edit(53, 1, QStringLiteral("3121"));
    edit(90, 1, QStringLiteral("45"));
    m_w->grdGrid()->setFocus();
    const ParValueTable edited = m_w->values();

    m_rec->clear();
    int phase = 0;
    bool romAtStart = true;
    // The first tick records whether ROM was enabled before writing and starts the write. Later
    // ticks wait until ROM becomes enabled, which happens after the write, then click it to flash
    // and finish.
    ModalScript write([&phase, &romAtStart](frmWait* w) -> bool {
        if (phase == 0) {
            romAtStart = w->cmdROM()->isEnabled();
            QTest::mouseClick(w->cmdDo(), Qt::LeftButton);
            phase = 1;
        } else if (w->cmdROM()->isEnabled()) {
            QTest::mouseClick(w->cmdROM(), Qt::LeftButton);
            return true;
        }
        return false;
    });
    QTest::mouseClick(m_w->cmdCtrl(), Qt::LeftButton);
    QVERIFY(!romAtStart);
    // A write followed by a flash reports Mes026, Mes008 and Mes022 in that order and leaves the
    // edited values untouched.
    QCOMPARE(m_rec->shown().size(), 3);
    QCOMPARE(m_rec->shown()[0].text, msg("Mes026"));
    QCOMPARE(m_rec->shown()[1].text, msg("Mes008"));
    QCOMPARE(m_rec->shown()[2].text, msg("Mes022"));
    QVERIFY(m_w->values() == edited);

    // A controller started again from its flash memory gives the edited values back.
    startSim({QStringLiteral("--axes"), QString::number(axes), QStringLiteral("--state"), state});
    m_rec->clear();
    readFromController();
    // The second of the two messages must be Mes021; only used parameters are compared, kind 0
    // over every axis and the others in column 1.
    QCOMPARE(m_rec->shown().size(), 2);
    QCOMPARE(m_rec->shown()[1].text, msg("Mes021"));
    for (int n = 1; n <= MaxParNo; ++n) {
        if (d[n].used != 1)
            continue;
        const int columns = d[n].kind == 0 ? axes : 1;
        for (int a = 1; a <= columns; ++a)
            QCOMPARE(m_w->values().at(n, a), edited.at(n, a));
    }
    QCOMPARE(m_w->values().at(53, 1), QStringLiteral("3121"));
    QCOMPARE(m_w->tabKind(), 0);
    QCOMPARE(m_w->grdGrid()->item(rowOf(8), lastAxis)->text(), QStringLiteral("30000"));
}

void TestEditorSim::abortLeavesValues_data() {
    QTest::addColumn<bool>("byFrame");
    QTest::newRow("abort button") << false;
    QTest::newRow("window frame") << true;
}

void TestEditorSim::abortLeavesValues() {
    QFETCH(bool, byFrame);
    // A 20-unit latency slows the transfer so the script can act while the progress bar is between
    // 10 and completion.
    startSim({QStringLiteral("--latency"), QStringLiteral("20")});
    QVERIFY(m_w->ShowDialog(ParamSource::File)); // from the (missing) file: defaults
    edit(8, 1, QStringLiteral("12345"));
    m_w->grdGrid()->setFocus();
    const ParValueTable before = m_w->values();
    const bool buttons = m_w->buttonsEnabled();
    m_rec->clear();
    int phase = 0;
    int progressAtAbort = 0;
    // Starts true for the frame case, which closes the dialog without the idle check done after
    // Stop.
    bool idleAfterStop = byFrame;
    ModalScript script([&](frmWait* w) -> bool {
        if (phase == 0) {
            QTest::mouseClick(w->cmdDo(), Qt::LeftButton);
            phase = 1;
        } else if (phase == 1 && w->pbrComm()->value() >= 10) {
            progressAtAbort = w->pbrComm()->value();
            if (byFrame) {
                w->close();
                return true;
            }
            QTest::mouseClick(w->cmdStop(), Qt::LeftButton);
            idleAfterStop = w->pbrComm()->value() == 0 && w->lblStatus()->text().isEmpty() &&
                            w->cmdDo()->isEnabled();
            phase = 2;
        } else if (phase == 2) {
            QTest::mouseClick(w->cmdClose(), Qt::LeftButton);
            return true;
        }
        return false;
    });
    // Read, and drop the changed value when the read completes; the read is aborted.
    m_rec->answerNext(MsgResult::Ok);
    // Answers queued for the next two prompts; the shown list then holds Mes048 with 1 at index 1
    // and Mes023 at index 2.
    m_rec->answerNext(MsgResult::No);
    m_w->mnuParaCtrl()->trigger();
    QVERIFY(progressAtAbort >= 10);
    QVERIFY(idleAfterStop);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(m_rec->shown().size(), 3);
    QCOMPARE(m_rec->shown()[1].text, msg("Mes048").arg(1));
    QCOMPARE(m_rec->shown()[2].text, msg("Mes023"));
    // The aborted read changes neither the values, nor the edited cell's text, nor the button
    // state, and the link is left not waiting.
    QVERIFY(m_w->values() == before);
    QCOMPARE(m_w->grdGrid()->item(rowOf(8), 1)->text(), QStringLiteral("12345"));
    QCOMPARE(m_w->buttonsEnabled(), buttons);
    QVERIFY(!m_w->link().isWaiting());
}

// Each row gives the simulator's --fault argument, the message key expected on the first line of
// the last message, and the parameter named on its second line.
void TestEditorSim::failures_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("parNo"); // the parameter the message names; 0: none
    QTest::newRow("read: error at the probe") << "read"
                                              << "error=2@2"
                                              << "Mes011" << 1;
    QTest::newRow("read: no reply at the probe") << "read"
                                                 << "noreply@2"
                                                 << "Mes006" << 1;
    QTest::newRow("read: error in the middle") << "read"
                                               << "error=@P:52R"
                                               << "Mes018" << 52;
    QTest::newRow("read: no reply in the middle") << "read"
                                                  << "noreply@P:52R"
                                                  << "Mes006" << 52;
    QTest::newRow("write: error at the probe") << "write"
                                               << "error=6@2"
                                               << "Mes066" << 1;
    QTest::newRow("write: no reply in the middle") << "write"
                                                   << "noreply@P:20*"
                                                   << "Mes006" << 20;
    QTest::newRow("flash: error") << "flash"
                                  << "error=8@F:"
                                  << "Mes017" << 0;
    QTest::newRow("flash: no reply") << "flash"
                                     << "noreply@F:"
                                     << "Mes006" << 0;
}

void TestEditorSim::failures() {
    QFETCH(QString, what);
    QFETCH(QString, fault);
    QFETCH(QString, key);
    QFETCH(int, parNo);
    startSim({QStringLiteral("--fault"), fault});
    // Enables the buttons before opening the file, so cmdCtrl can start a write.
    m_w->setButtonsEnabled(true); // as the source dialog's file choice does
    QVERIFY(m_w->ShowDialog(ParamSource::File));
    QVERIFY(m_w->cmdCtrl()->isEnabled());
    m_w->link().setIntervals(300, 300);
    const ParValueTable before = m_w->values();
    m_rec->clear();
    int phase = 0;
    bool idleAfter = false;
    ModalScript script([&](frmWait* w) -> bool {
        if (phase == 0) {
            QTest::mouseClick(w->cmdDo(), Qt::LeftButton);
            // Flash runs go to phase 1, which waits for ROM after the write and clicks it; read
            // and write runs go straight to phase 2.
            phase = what == QLatin1String("flash") ? 1 : 2;
        } else if (phase == 1 && w->cmdROM()->isEnabled()) {
            QTest::mouseClick(w->cmdROM(), Qt::LeftButton);
            phase = 2;
        } else if (phase == 2 && w->transfer().state().outcome == TransferState::Outcome::Stopped) {
            idleAfter = w->cmdDo()->isEnabled() && w->cmdClose()->isEnabled() &&
                        !w->cmdStop()->isEnabled() && w->pbrComm()->value() == 0 &&
                        w->lblStatus()->text().isEmpty();
            QTest::mouseClick(w->cmdClose(), Qt::LeftButton);
            return true;
        }
        return false;
    });
    // A read starts from the menu; a write or flash starts from the cmdCtrl button.
    if (what == QLatin1String("read"))
        m_w->mnuParaCtrl()->trigger();
    else
        QTest::mouseClick(m_w->cmdCtrl(), Qt::LeftButton);
    QVERIFY(idleAfter);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(!m_rec->shown().isEmpty());
    // The last message is split on CRLF. With parNo 0 it must be the single key line; otherwise
    // the second line is Mes042 with the parameter's label. Either way its icon is Critical and
    // the values are unchanged.
    const QStringList lines = m_rec->shown().last().text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.value(0), msg(qPrintable(key)));
    if (parNo > 0)
        QCOMPARE(lines.value(1),
                 msg("Mes042").arg(ValueMarks::parameterLabel(m_w->parDefs(), parNo)));
    else
        QCOMPARE(lines.size(), 1);
    QCOMPARE(m_rec->shown().last().icon, MsgIcon::Critical);
    QVERIFY(m_w->values() == before);
}

void TestEditorSim::closingWithoutReadingShowsEmptyGrid() {
    startSim({});
    // Closes the transfer dialog on its first tick, before anything is read.
    ModalScript script([](frmWait* w) -> bool {
        QTest::mouseClick(w->cmdClose(), Qt::LeftButton);
        return true;
    });
    // Buttons are disabled first, so the checks below see that closing without a read does not
    // enable File or Ctrl, shows no message and leaves the grid visible with empty cells.
    m_w->setButtonsEnabled(false);
    QVERIFY(m_w->ShowDialog(ParamSource::Controller));
    QVERIFY(m_rec->shown().isEmpty());
    QVERIFY(m_w->grdGrid()->isVisible());
    QVERIFY(m_w->grdGrid()->item(rowOf(8), 1)->text().isEmpty());
    QVERIFY(!m_w->cmdFile()->isEnabled());
    QVERIFY(!m_w->cmdCtrl()->isEnabled());
}

QTEST_MAIN(TestEditorSim)
#include "test_editor_sim.moc"
