// A second Baxwin started while one runs ends at once and brings the first to the operator:
// two real Baxwin processes under a real window manager.
#include "baxwin/ui/singleinstance.h"
#include "shared/inifile.h"

#include "remotekorvel.h"
#include "testenv.h"

#include <QProcess>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// What the window manager says about the top-level windows, read over a connection of our own.
class WindowManagerView {
public:
    // Opens a separate X connection on the default display and takes the root window of the first
    // screen, where the window manager publishes its _NET_ properties.
    WindowManagerView() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    // xcb_disconnect frees the connection, so copying is deleted below to keep one owner.
    ~WindowManagerView() { xcb_disconnect(m_connection); }
    WindowManagerView(const WindowManagerView&) = delete;
    WindowManagerView& operator=(const WindowManagerView&) = delete;

    // A non-zero error state means the connection failed or broke; every query below depends on
    // it.
    bool isValid() const { return xcb_connection_has_error(m_connection) == 0; }

    xcb_window_t activeWindow() {
        // _NET_ACTIVE_WINDOW holds one window id; an absent or empty property gives 0, which
        // matches no real window.
        const QList<quint32> v = property(m_root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        return v.isEmpty() ? 0 : v.first();
    }
    // Managed windows from the bottom of the stack to the top.
    QList<quint32> stacking() {
        return property(m_root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    }
    // Filters the stacking list by _NET_WM_PID, so only managed windows whose owner set that
    // property are found, still in bottom-to-top order.
    QList<quint32> windowsOf(qint64 pid) {
        QList<quint32> found;
        for (quint32 w : stacking()) {
            const QList<quint32> p = property(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
            if (!p.isEmpty() && p.first() == quint32(pid))
                found << w;
        }
        return found;
    }
    qint64 pidOf(xcb_window_t window) {
        const QList<quint32> p = property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        return p.isEmpty() ? 0 : p.first();
    }
    QString title(xcb_window_t window) {
        // A window without _NET_WM_NAME in UTF8_STRING form gives an empty title.
        const QByteArray bytes = rawProperty(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
        return QString::fromUtf8(bytes);
    }
    bool isMinimised(xcb_window_t window) {
        // The window manager reports a minimised window by _NET_WM_STATE_HIDDEN in its state list.
        return property(window, "_NET_WM_STATE", XCB_ATOM_ATOM)
            .contains(atom("_NET_WM_STATE_HIDDEN"));
    }
    // As the task bar asks a window manager to minimise a window.
    void minimise(xcb_window_t window) {
        // A WM_CHANGE_STATE client message sent to the root with the substructure masks goes to
        // the window manager rather than to the window; zero-initialising clears the unused data
        // words.
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_CHANGE_STATE");
        event.data.data32[0] = 3; // IconicState
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        // Flushed at once, so the request is out before the caller starts polling isMinimised.
        xcb_flush(m_connection);
    }

private:
    // Interns without only_if_exists, so unknown names are created; a failed request gives a null
    // reply and XCB_ATOM_NONE. XCB allocates replies with malloc, hence std::free.
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, quint16(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }
    QByteArray rawProperty(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 4096), nullptr);
        QByteArray bytes;
        if (reply != nullptr)
            bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return bytes;
    }
    QList<quint32> property(xcb_window_t window, const char* name, xcb_atom_t type) {
        const QByteArray bytes = rawProperty(window, atom(name), type);
        QList<quint32> values;
        // Cuts format-32 data into 4-byte values in host order and drops a remainder under 4
        // bytes; for example, 8 bytes give 2 values.
        for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4)
            values << *reinterpret_cast<const quint32*>(bytes.constData() + i);
        return values;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};

// Title the source dialog's caption starts with, taken from the built LANG1.DAT; language 1
// matches the argument BaxwinProcess passes.
QString sourceDialogTitle() {
    clsIniFile ini;
    ini.setINIFile(builtAppDir() + QStringLiteral("/LANG1.DAT"));
    return ini.GetINIStr(QStringLiteral("frmCorF"), QStringLiteral("Title001"));
}

class BaxwinProcess {
public:
    BaxwinProcess() {
        // Starts the built baxwin with argument 1. The destructor kills a process that is still
        // running and waits up to 5 seconds, so a failed check leaves no Baxwin behind.
        m_process.start(builtAppDir() + QStringLiteral("/baxwin"), {QStringLiteral("1")});
    }
    ~BaxwinProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    BaxwinProcess(const BaxwinProcess&) = delete;
    BaxwinProcess& operator=(const BaxwinProcess&) = delete;
    QProcess& process() { return m_process; }
    // QProcess gives 0 here when no process is running.
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

} // namespace

class TestInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondStartBringsTheFirstToTheFront_data() {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("behind another window") << false;
        QTest::newRow("minimised") << true;
    }

    void secondStartBringsTheFirstToTheFront() {
        QFETCH(bool, minimised);
        WindowManagerView wm;
        // Fails when no X display is reachable.
        QVERIFY(wm.isValid());
        const QString source = sourceDialogTitle();
        QVERIFY(!source.isEmpty());

        // Another program has the focus when Baxwin starts; then Baxwin's source dialog takes it.
        QWidget other;
        other.setWindowTitle(QStringLiteral("another program"));
        other.resize(1500, 950);
        other.show();
        const quint32 otherWindow = quint32(other.winId());
        // The window's X id is what _NET_ACTIVE_WINDOW holds; the test waits up to 15 seconds for
        // the window manager to map and focus it.
        QTRY_COMPARE_WITH_TIMEOUT(wm.activeWindow(), otherWindow, 15000);

        BaxwinProcess first;
        QVERIFY(first.process().waitForStarted(5000));
        // Waits for two managed windows with this pid, the editor and the source dialog, then
        // takes their ids once so later checks use the same windows.
        QTRY_COMPARE_WITH_TIMEOUT(wm.windowsOf(first.pid()).size(), 2, 15000);
        const QList<quint32> baxwinWindows = wm.windowsOf(first.pid()); // editor and dialog
        const auto sourceDialogActive = [&] {
            return wm.pidOf(wm.activeWindow()) == first.pid() &&
                   wm.title(wm.activeWindow()).startsWith(source);
        };
        QTRY_VERIFY_WITH_TIMEOUT(sourceDialogActive(), 10000);
        // The window manager may still pass the focus between the editor and its dialog.
        QTest::qWait(700);
        // Asked again after the pause, so the check fails if the focus settled back on the editor.
        QTRY_VERIFY_WITH_TIMEOUT(sourceDialogActive(), 10000);

        // The operator turns to the other program, or minimises Baxwin.
        other.raise();
        // Activation is requested again on each QTRY attempt until the other window holds the
        // focus, for up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (wm.activeWindow() != otherWindow)
                    other.activateWindow();
                return wm.activeWindow() == otherWindow;
            }(),
            10000);
        // Nothing of the first Baxwin's start takes the focus back on its own.
        QTest::qWait(500);
        QCOMPARE(wm.activeWindow(), otherWindow);
        if (minimised) {
            // Both Baxwin windows are minimised; first and last are those two windows, since
            // exactly two were found.
            for (quint32 w : baxwinWindows)
                wm.minimise(w);
            QTRY_VERIFY_WITH_TIMEOUT(wm.isMinimised(baxwinWindows.first()) &&
                                         wm.isMinimised(baxwinWindows.last()),
                                     10000);
        }

        // The second ends by itself, without a word.
        BaxwinProcess second;
        // The second process must exit on its own within 10 seconds with code 0 and write nothing
        // to its standard output.
        QVERIFY(second.process().waitForFinished(10000));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY(second.process().readAll().isEmpty());

        // The source dialog the first waits on is in front again and has the focus.
        QTRY_VERIFY_WITH_TIMEOUT(wm.pidOf(wm.activeWindow()) == first.pid(), 10000);
        QVERIFY2(wm.title(wm.activeWindow()).startsWith(source),
                 qPrintable(wm.title(wm.activeWindow())));
        for (quint32 w : baxwinWindows)
            QVERIFY(!wm.isMinimised(w));
        const QList<quint32> stack = wm.stacking();
        // A higher index in the bottom-to-top stacking list is nearer the top, so the active
        // Baxwin window must lie above the other program.
        QVERIFY(stack.indexOf(wm.activeWindow()) > stack.indexOf(otherWindow));
        // QTRY, because Qt's own active state changes only after the X focus events arrive.
        QTRY_VERIFY(!other.isActiveWindow());
        QCOMPARE(first.process().state(), QProcess::Running);
    }

    // Parameter settings in Korvel while a Baxwin runs: the Baxwin Korvel starts ends at once,
    // Korvel gets its window back, and the running Baxwin stays in front of it.
    void parameterSettingsBringsTheRunningBaxwinToTheFront_data() {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("behind Korvel") << false;
        QTest::newRow("minimised") << true;
    }

    void parameterSettingsBringsTheRunningBaxwinToTheFront() {
        QFETCH(bool, minimised);
        WindowManagerView wm;
        QVERIFY(wm.isValid());
        const QString source = sourceDialogTitle();
        // Same test as sourceDialogActive, but for a given pid.
        const auto activeIsSourceDialogOf = [&](qint64 pid) {
            return wm.pidOf(wm.activeWindow()) == pid &&
                   wm.title(wm.activeWindow()).startsWith(source);
        };

        BaxwinProcess first;
        QVERIFY(first.process().waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(wm.windowsOf(first.pid()).size(), 2, 15000);
        const QList<quint32> baxwinWindows = wm.windowsOf(first.pid());
        QTRY_VERIFY_WITH_TIMEOUT(activeIsSourceDialogOf(first.pid()), 10000);
        QTest::qWait(700);
        QTRY_VERIFY_WITH_TIMEOUT(activeIsSourceDialogOf(first.pid()), 10000);

        // Korvel starts later and covers it.
        RemoteKorvel korvel;
        // RemoteKorvel prints "ready" on its output before the test looks for its window.
        QCOMPARE(korvel.nextLine(), QByteArray("ready"));
        const qint64 korvelPid = korvel.process().processId();
        QTRY_VERIFY_WITH_TIMEOUT(wm.pidOf(wm.activeWindow()) == korvelPid, 10000);
        // Korvel's window is whichever window is active once Korvel's pid owns the focus.
        const quint32 korvelWindow = wm.activeWindow();
        if (minimised) {
            for (quint32 w : baxwinWindows)
                wm.minimise(w);
            QTRY_VERIFY_WITH_TIMEOUT(wm.isMinimised(baxwinWindows.first()) &&
                                         wm.isMinimised(baxwinWindows.last()),
                                     10000);
        }
        QTest::qWait(500);
        QCOMPARE(wm.activeWindow(), korvelWindow);

        // Parameter settings make Korvel start a Baxwin, which must end at once because one
        // already runs; Korvel reports the call's result as a line.
        korvel.send("para");
        QCOMPARE(korvel.nextLine(15000), QByteArray("returned 11"));
        QTRY_VERIFY_WITH_TIMEOUT(!wm.isMinimised(korvelWindow), 10000);
        // The first Baxwin's source dialog, not Korvel, must end up active, even from the
        // minimised state.
        QTRY_VERIFY_WITH_TIMEOUT(activeIsSourceDialogOf(first.pid()), 10000);
        // Korvel has its window back by now, and Baxwin stays above it.
        QTest::qWait(SingleInstance::KeepFrontMs);
        QVERIFY(activeIsSourceDialogOf(first.pid()));
        for (quint32 w : baxwinWindows)
            QVERIFY(!wm.isMinimised(w));
        const QList<quint32> stack = wm.stacking();
        QVERIFY(stack.indexOf(wm.activeWindow()) > stack.indexOf(korvelWindow));

        // "exit" must end RemoteKorvel with code 0, while the first Baxwin keeps running.
        korvel.send("exit");
        QVERIFY(korvel.process().waitForFinished(10000));
        QCOMPARE(korvel.process().exitCode(), 0);
        QCOMPARE(first.process().state(), QProcess::Running);
    }
};

QTEST_MAIN(TestInstance)
#include "test_instance.moc"
