/*
 * Qt Test suite for the shell's serial-facing parts: the self-closing startup notice, the modal
 * wait window, the Baxwin command line, and AppWait, which runs that program while processing
 * events. It also covers the parameter-settings menu, which disables menus during the run, and the
 * main window's wiring of a serial port, its timers and a SerialLink. Each test builds a
 * ScratchAppDir holding the language and config files it reads and writes. Pseudo-terminal pairs
 * and a simulator process play the controller's side. cleanup restores the notice's display time
 * and clears the port-map override variable, so no test inherits either from another.
 */
#include "korvel/model/runconfig.h"
#include "korvel/shell/MDIFormMain.h"
#include "korvel/shell/clsWindow.h"
#include "korvel/shell/dlgInit.h"
#include "korvel/shell/dlgWait.h"
#include "shared/comsettings.h"
#include "shared/inifile.h"
#include "shared/portmap.h"
#include "shared/serial/qtserialport.h"
#include "shared/seriallink.h"
#include "shared/ui/dlgcomsetup.h"

#include "../../shared/ptypair.h"
#include "recordingpresenter.h"
#include "simprocess.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A stand-in for Baxwin in the scratch application directory: records its arguments, stays for
// a moment, and leaves a mark when it ends.
void writeFakeBaxwin(const ScratchAppDir& dir, const QByteArray& body) {
    // The shebang line is prepended here, so a body holds only the script's commands; the
    // owner-execute permission set next is what lets AppWait start the file.
    dir.write(QStringLiteral("baxwin"), "#!/bin/sh\n" + body);
    QFile::setPermissions(dir.file(QStringLiteral("baxwin")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The script writes its arguments to args beside itself, sleeps 0.3 s so the caller has time to
// process events, then creates ended; tests read both files to learn what ran and that the wait
// lasted until the end.
const QByteArray kRecordingBaxwin = "echo \"$@\" > \"$(dirname \"$0\")/args\"\n"
                                    "sleep 0.3\n"
                                    "touch \"$(dirname \"$0\")/ended\"\n";

// While it lives, the PATH names only an empty folder: a Baxwin installed on this machine must
// not stand in for the one a test leaves out.
class EmptyPath {
public:
    // m_dir is declared before m_saved, so the temporary folder exists when the body points PATH
    // at it, and the old value is already captured by then.
    EmptyPath() : m_saved(qgetenv("PATH")) { qputenv("PATH", m_dir.path().toLocal8Bit()); }
    // Copying is deleted so that no second object can restore PATH a second time.
    ~EmptyPath() { qputenv("PATH", m_saved); }
    EmptyPath(const EmptyPath&) = delete;
    EmptyPath& operator=(const EmptyPath&) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

// Keeps every dispatched line in arrival order, so tests can compare the whole list at once.
struct Recorder : ReplyDispatcher {
    QStringList lines;
    void dispatchReply(const QString& line) override { lines << line; }
};

} // namespace

class TestSerialShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Clearing the override makes the port map come from the scratch directory's ports.cfg.
    void initTestCase() { qunsetenv(PortMap::OverrideVariable); }
    void cleanup() {
        dlgInit::setDisplayTime(dlgInit::DisplayTimeMs);
        qunsetenv(PortMap::OverrideVariable);
    }

    void initNoticeClosesItself() {
        ScratchAppDir dir;
        dir.useLanguage(1);
        // The default is checked before it is shortened; cleanup puts it back.
        QCOMPARE(dlgInit::displayTime(), 2000);
        // 60 ms keeps exec short, and the later check for at least 50 ms leaves room for timer
        // slack.
        dlgInit::setDisplayTime(60);
        QWidget main;
        main.resize(800, 600);
        main.show();
        dlgInit d(&main);
        QCOMPARE(d.lblMsg()->text(),
                 langFile().GetINIStr(QStringLiteral("WaitLabel"), QStringLiteral("Mes001")));
        QVERIFY(!d.lblMsg()->text().isEmpty());
        QVERIFY(d.lblMsg()->font().bold());
        QCOMPARE(d.lblMsg()->font().pointSize(), 16);
        QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
        const QRect label = d.lblMsg()->geometry();
        // The label must be centred to within one pixel, which allows for rounding when sizes are
        // odd.
        QVERIFY(qAbs(label.center().x() - d.rect().center().x()) <= 1);
        QVERIFY(qAbs(label.center().y() - d.rect().center().y()) <= 1);
        QElapsedTimer clock;
        clock.start();
        // exec returns Accepted with no user input, which shows the notice closes itself.
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QVERIFY(clock.elapsed() >= 50);
    }

    void noticesWithoutWaitLabelSectionAreEmptyAndStillClose() {
        ScratchAppDir dir(false);
        // The language file has a MsgBox section but no WaitLabel section, so both windows must
        // fall back to empty text.
        dir.write(QStringLiteral("LANG1.DAT"), "[MsgBox]\nMes006=x\n");
        dir.useLanguage(1);
        dlgInit::setDisplayTime(10);
        dlgInit notice;
        QVERIFY(notice.lblMsg()->text().isEmpty());
        QCOMPARE(notice.exec(), int(QDialog::Accepted));
        dlgWait wait;
        // The close is queued before ShowDialog because ShowDialog blocks until the window is
        // closed.
        QTimer::singleShot(10, &wait, &dlgWait::closeDialog);
        wait.ShowDialog();
        QVERIFY(wait.lblMsg()->text().isEmpty());
    }

    void waitWindowStaysUntilClosed() {
        ScratchAppDir dir;
        dir.useLanguage(1);
        dlgWait wait;
        bool shownModal = false;
        // Visibility and modality are sampled from inside the running window, before it closes.
        QTimer::singleShot(20, &wait, [&] {
            shownModal = wait.isVisible() && wait.isModal();
            wait.closeDialog();
        });
        wait.ShowDialog();
        QVERIFY(shownModal);
        QVERIFY(wait.windowTitle().isEmpty());
        QCOMPARE(wait.lblMsg()->text(),
                 langFile().GetINIStr(QStringLiteral("WaitLabel"), QStringLiteral("Mes002")));
        // The 16-point text is never cut by the window's edges.
        QVERIFY(wait.rect().contains(wait.lblMsg()->geometry()));
        // The minimum width is a fixed twip size converted to pixels for this window.
        QVERIFY(wait.width() >= twipsToPixels(&wait, 4245, 855).width());
        // A check that ended before its window was shown does not leave the window open.
        dlgWait early;
        // closeDialog comes before ShowDialog, so ShowDialog must return without leaving the
        // window visible.
        early.closeDialog();
        early.ShowDialog();
        QVERIFY(!early.isVisible());
    }

    void baxwinCommandLines_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("commandLine");
        // An empty or non-numeric argument gives 0, and leading zeros are dropped ("01" gives 1).
        // A decimal such as "1.5" is kept as written.
        QTest::newRow("no argument") << QString() << QStringLiteral("Baxwin.exe 0");
        QTest::newRow("1") << QStringLiteral("1") << QStringLiteral("Baxwin.exe 1");
        QTest::newRow("01") << QStringLiteral("01") << QStringLiteral("Baxwin.exe 1");
        QTest::newRow("1.5") << QStringLiteral("1.5") << QStringLiteral("Baxwin.exe 1.5");
        QTest::newRow("text") << QStringLiteral("abc") << QStringLiteral("Baxwin.exe 0");
    }

    void baxwinCommandLines() {
        QFETCH(QString, argument);
        QFETCH(QString, commandLine);
        QCOMPARE(baxwinCommandLine(argument), commandLine);
    }

    void appWaitReturnsAtOnceWithoutAProgram_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QByteArray>("file"); // written as baxwin, not executable
        QTest::newRow("missing") << QStringLiteral("Baxwin.exe 0") << QByteArray();
        QTest::newRow("not executable") << QStringLiteral("Baxwin.exe 0") << QByteArray("x");
        QTest::newRow("empty command line") << QString() << QByteArray();
    }

    void appWaitReturnsAtOnceWithoutAProgram() {
        QFETCH(QString, commandLine);
        QFETCH(QByteArray, file);
        ScratchAppDir dir(false);
        if (!file.isEmpty())
            dir.write(QStringLiteral("baxwin"), file);
        bool eventsRan = false;
        // A zero-delay timer only fires if the event loop runs, so eventsRan staying false shows
        // AppWait returned without processing events.
        QTimer::singleShot(0, [&eventsRan] { eventsRan = true; });
        // With PATH emptied, no Baxwin installed on the machine can be found instead.
        const EmptyPath noInstalledBaxwin;
        clsWindow().AppWait(commandLine);
        QVERIFY(!eventsRan);
        // Lets the pending timer fire now, so it does not reach the next test.
        QTest::qWait(1);
    }

    void appWaitEndsWhenTheProgramCannotStart() {
        ScratchAppDir dir(false);
        writeFakeBaxwin(dir, QByteArray());
        // The script is replaced by one naming an interpreter that does not exist, so the start
        // fails; the 5 s bound shows AppWait does not keep waiting afterwards.
        dir.write(QStringLiteral("baxwin"), "#!/nonexistent/interpreter\n");
        QElapsedTimer clock;
        clock.start();
        clsWindow().AppWait(QStringLiteral("Baxwin.exe 1"));
        QVERIFY(clock.elapsed() < 5000);
    }

    void appWaitRunsEventsUntilTheProgramEnds() {
        ScratchAppDir dir(false);
        writeFakeBaxwin(dir, kRecordingBaxwin);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        // During the script's 0.3 s sleep a 10 ms ticker would ideally fire about 30 times;
        // requiring 5 proves events ran while leaving slack.
        ticker.start(10);
        clsWindow().AppWait(QStringLiteral("Baxwin.exe 1"));
        QVERIFY(QFile::exists(dir.file(QStringLiteral("ended"))));
        // Only the argument after the program name reaches the script, so args holds "1".
        QCOMPARE(dir.read(QStringLiteral("args")), QByteArray("1\n"));
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    }

    void parameterSettingsRunsBaxwinWithMenusDisabled_data() {
        QTest::addColumn<bool>("present");
        QTest::newRow("Baxwin present") << true;
        QTest::newRow("Baxwin missing") << false;
    }

    void parameterSettingsRunsBaxwinWithMenusDisabled() {
        QFETCH(bool, present);
        ScratchAppDir dir;
        dir.useLanguage(1);
        if (present)
            writeFakeBaxwin(dir, kRecordingBaxwin);
        // The argument "01" yields "Baxwin.exe 1" (see the command-line table), which is why args
        // is expected to read "1".
        RunConfig::setControllerType(2);
        RunConfig::setCommandLineArgument(QStringLiteral("01"));
        MDIFormMain main;
        main.ShowMainDialog();
        const Qt::WindowStates before = main.windowState();
        QStringList during;
        QTimer probe;
        // Each sample is three digits: minimised, mnuFile enabled, mnuComm enabled. "100" means
        // minimised with both menus disabled.
        connect(&probe, &QTimer::timeout, [&] {
            during << QStringLiteral("%1%2%3")
                          .arg(int(main.isMinimized()))
                          .arg(int(main.menuEntry(QStringLiteral("mnuFile"))->isEnabled()))
                          .arg(int(main.menuEntry(QStringLiteral("mnuComm"))->isEnabled()));
        });
        probe.start(20);
        // The empty PATH is set only in the missing case, after the window is shown, and lasts to
        // the end of the test.
        std::unique_ptr<EmptyPath> noInstalledBaxwin;
        if (!present)
            noInstalledBaxwin = std::make_unique<EmptyPath>();
        main.mnuFilePara_Click();
        probe.stop();
        QVERIFY(main.menuEntry(QStringLiteral("mnuFile"))->isEnabled());
        QVERIFY(main.menuEntry(QStringLiteral("mnuComm"))->isEnabled());
        QCOMPARE(main.windowState(), before);
        if (present) {
            QCOMPARE(dir.read(QStringLiteral("args")), QByteArray("1\n"));
            QVERIFY(!during.isEmpty());
            QCOMPARE(during.first(), QStringLiteral("100"));
            // Every sample must be "100", so that state held for the whole run.
            QCOMPARE(during.count(QStringLiteral("100")), during.size());
        } else {
            // In the missing case no 20 ms probe fired, so the click returned before any probe
            // interval passed.
            QVERIFY(during.isEmpty());
        }
    }

    // The main window probes the ports, reads com.cfg and passes the port's arrivals and the two
    // timers' ticks to the link.
    void mainWindowForwardsSerialEvents() {
        // The pseudo-terminal's path is listed as COM1, so the test can read what the link sends
        // and answer it.
        PtyPair pty;
        QVERIFY(pty.isValid());
        ScratchAppDir dir;
        dir.useLanguage(1);
        dir.write(QStringLiteral("ports.cfg"), "COM1=" + pty.path().toLocal8Bit() + "\n");
        // A malformed com.cfg; ShowMainDialog rewrites it into the normalised bytes checked below.
        dir.write(QStringLiteral("com.cfg"), "1412x");
        RecordingPresenter presenter;
        MDIFormMain main;
        main.ShowMainDialog();
        QCOMPARE(dir.read(QStringLiteral("com.cfg")), QByteArray("14121\r\n"));
        QVERIFY(main.comSettings().isPortUsable(0));
        QCOMPARE(main.MSComm()->settings(), QStringLiteral("38400,N,8,1"));
        // Emitting aboutToShow makes the menu refresh its entries' enabled state.
        Q_EMIT main.menu(QStringLiteral("mnuComm"))->aboutToShow();
        QVERIFY(main.menuEntry(QStringLiteral("mnuComUL"))->isEnabled());
        QVERIFY(main.menuEntry(QStringLiteral("mnuComExe"))->isEnabled());

        Recorder recorder;
        SerialLink& link = main.link();
        link.setDispatcher(&recorder);
        link.setIntervals(80, 30, 20);
        // Arming the splitter lets it accept the incoming reply line.
        link.setRxState(LineSplitter::Armed);
        link.sendText(QStringLiteral("CHINF:01\r\n"));
        link.setReplyTimer(true);
        QVERIFY(main.Timer()->isActive());
        QCOMPARE(pty.waitForRequest(), QByteArray("CHINF:01\r\n"));
        pty.send("L 7\r\n");
        // QTRY_COMPARE is needed because the reply arrives through the event loop; the CR LF is
        // stripped from the line and recorded as EndCrLf.
        QTRY_COMPARE(recorder.lines, QStringList{QStringLiteral("L 7")});
        QCOMPARE(int(link.lineEnd()), int(LineSplitter::EndCrLf));
        // The full line ending arrived, so the timer that waits for the rest of an ending is not
        // running.
        QVERIFY(!main.TimerCrLf()->isActive());

        // The reply ended the wait for it; a request left unanswered times out through the
        // main window's reply timer.
        QVERIFY(!main.Timer()->isActive());
        // This request gets no answer, so the reply timer must expire.
        link.sendText(QStringLiteral("CHINF:02\r\n"));
        link.setReplyTimer(true);
        QCOMPARE(pty.waitForRequest(), QByteArray("CHINF:02\r\n"));
        // The timeout shows exactly one message, with the Mes006 text, and leaves the port closed.
        QTRY_COMPARE(presenter.shown().size(), 1);
        QCOMPARE(presenter.shown().first().text,
                 langFile().GetINIStr(QStringLiteral("MsgBox"), QStringLiteral("Mes006")));
        QVERIFY(!main.Timer()->isActive());
        QVERIFY(!main.MSComm()->isOpen());
    }

    // The run command's arrangement: controller-sim behind a per-run port map, the operator's
    // own ports.cfg left as it is.
    void mainWindowReachesTheSimulatorThroughTheRunPortMap() {
        ScratchAppDir dir;
        dir.useLanguage(1);
        dir.write(QStringLiteral("ports.cfg"), "COM1=/dev/ttyUSB0\n");
        dir.write(QStringLiteral("com.cfg"), "12121\r\n");
        // The simulator creates its link at the scratch path; a non-empty device shows it started.
        SimProcess sim({QStringLiteral("--link"), dir.file(QStringLiteral("controller"))});
        QVERIFY(!sim.device().isEmpty());
        dir.write(QStringLiteral("run-ports.cfg"),
                  "COM1=" + dir.file(QStringLiteral("controller")).toLocal8Bit() + "\n");
        // The override points the port map at run-ports.cfg; the check below shows ports.cfg is
        // left unchanged.
        qputenv(PortMap::OverrideVariable, dir.file(QStringLiteral("run-ports.cfg")).toLocal8Bit());
        MDIFormMain main;
        main.ShowMainDialog();
        QVERIFY(main.comSettings().isPortUsable(0));
        Recorder recorder;
        main.link().setDispatcher(&recorder);
        main.link().setIntervals(2000, 100, 60);
        // The controller is woken before the splitter is armed and the request is sent; the
        // simulator answers "N".
        main.link().wakeController();
        main.link().setRxState(LineSplitter::Armed);
        main.link().sendText(QStringLiteral("CHINF:01\r\n"));
        main.link().setReplyTimer(true);
        QTRY_COMPARE(recorder.lines, QStringList{QStringLiteral("N")});
        QCOMPARE(int(main.link().lineEnd()), int(LineSplitter::EndCrLf));
        // The override is cleared before the file check, and cleanup clears it again if an earlier
        // check fails.
        qunsetenv(PortMap::OverrideVariable);
        QCOMPARE(dir.read(QStringLiteral("ports.cfg")), QByteArray("COM1=/dev/ttyUSB0\n"));
        // The simulator is terminated and awaited for up to 5 s, so it does not outlive the test.
        sim.process().terminate();
        QVERIFY(sim.process().waitForFinished(5000));
    }

    void wakeUpDisablesTheMainWindow() {
        PtyPair pty;
        ScratchAppDir dir;
        dir.useLanguage(1);
        dir.write(QStringLiteral("ports.cfg"), "COM1=" + pty.path().toLocal8Bit() + "\n");
        dir.write(QStringLiteral("com.cfg"), "12121\r\n");
        MDIFormMain main;
        main.ShowMainDialog();
        main.link().setIntervals(3000, 100, 60);
        bool enabledDuring = true;
        // This timer fires while wakeController is still running, which shows it processes events
        // and keeps the main window disabled meanwhile.
        QTimer::singleShot(20, &main, [&] { enabledDuring = main.isEnabled(); });
        main.link().wakeController();
        QVERIFY(!enabledDuring);
        QVERIFY(main.isEnabled());
        // These are the bytes the wake-up sent on the port.
        QCOMPARE(pty.take(), QByteArray("?:\r\n"));
    }

    // Communication settings: a fresh comInit (com.cfg normalised, ports probed again) and then
    // the dialog.
    void communicationSettingsOpensTheDialogAfterComInit() {
        PtyPair pty;
        ScratchAppDir dir;
        dir.useLanguage(1);
        // The pty is mapped only under COM2, so the dialog's port-2 option can be checked for
        // being enabled.
        dir.write(QStringLiteral("ports.cfg"), "COM2=" + pty.path().toLocal8Bit() + "\n");
        MDIFormMain main;
        main.ShowMainDialog();
        // com.cfg is written after ShowMainDialog, so mnuComParam_Click must read it again.
        dir.write(QStringLiteral("com.cfg"), "95372\r\n");
        bool com2Enabled = false;
        // A zero-delay timer fires inside the dialog's modal loop; it picks port 2 and confirms
        // with OK.
        QTimer::singleShot(0, &main, [&] {
            auto* d = qobject_cast<dlgComSetup*>(QApplication::activeModalWidget());
            QVERIFY(d);
            com2Enabled = d->optPort(2)->isEnabled();
            d->optPort(2)->click();
            d->cmdOk()->click();
        });
        main.mnuComParam_Click();
        QVERIFY(com2Enabled);
        // After OK, the chosen settings are saved to com.cfg and applied to the port.
        QCOMPARE(dir.read(QStringLiteral("com.cfg")), QByteArray("22322\r\n"));
        QCOMPARE(main.MSComm()->commPort(), 2);
        QCOMPARE(main.MSComm()->settings(), QStringLiteral("9600,O,8,2"));
    }
};

QTEST_MAIN(TestSerialShell)
#include "test_serialshell.moc"
