/*
 * Drives the main window end to end against a simulated controller process that is reached through
 * a serial device. Each test builds a Rig, which starts the simulator, writes the port and
 * language settings into a scratch application directory and opens the main window with short link
 * intervals. The communication dialogs are modal and are opened by triggering a menu entry, which
 * returns only when the dialog closes. ModalScript therefore polls for the active modal widget and
 * runs its script from inside that dialog's event loop. Messages stands in for the global message
 * presenter for as long as the Rig lives: it records every box and answers from a queue. The
 * assertions compare the simulator's recorded requests, the dialogs' traffic logs and the message
 * texts.
 */
#include "korvel/controller/commcommands.h"
#include "korvel/controller/dlgDown.h"
#include "korvel/controller/dlgExe.h"
#include "korvel/controller/dlgUP.h"
#include "korvel/controller/trafficlogview.h"
#include "korvel/model/FrmProg.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/MDIFormMain.h"
#include "korvel/shell/dlgInit.h"
#include "korvel/shell/messages.h"
#include "shared/inifile.h"
#include "shared/portmap.h"
#include "shared/seriallink.h"
#include "shared/ui/qtmessagepresenter.h"

#include "modalboxes.h"
#include "scripteddialogs.h"
#include "simprocess.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Passed as the first link interval in every Rig. downloadStop raises this slot to 5000 so that
// its 1500 ms delayed reply stays inside it.
constexpr int ReplyMs = 700;
// Upper bound for each QTRY wait on a dialog state; the polling returns as soon as the condition
// holds.
constexpr int LongWait = 15000;

// Records every message box and what the dialogs showed at that moment; answers from `answers`
// while it holds any, else with the box's default button.
class Messages : public MessagePresenter {
public:
    // Saves the presenter in place and installs this one; the destructor puts the saved one back,
    // so instances must be destroyed in reverse order of creation.
    Messages() : m_previous(messagePresenter()) { setMessagePresenter(this); }
    ~Messages() override { setMessagePresenter(m_previous); }
    // Both the text and the full request are stored before onShow runs, so the hook sees the
    // dialog exactly as it was when the box was raised. Answers are used first in, first out.
    MsgResult present(const MessageRequest& request) override {
        texts << request.text;
        requests << request;
        if (onShow)
            onShow();
        return answers.isEmpty() ? request.defaultButton : answers.takeFirst();
    }
    // Leaves answers and onShow alone, so an answer queued after a clear (as replaceAsks does)
    // survives it.
    void clear() {
        texts.clear();
        requests.clear();
    }
    QStringList texts;
    QList<MessageRequest> requests;
    // One answer is used per box; when the queue is empty each box gets its defaultButton, e.g. No
    // for the replace question.
    QList<MsgResult> answers;
    std::function<void()> onShow;

private:
    // Restored by the destructor.
    MessagePresenter* m_previous;
};

// Message text as the program itself builds it for a numbered message, so the comparisons follow
// the current wording.
QString codeText(int code) {
    return messageRequest(code).text;
}

// Looks the key, e.g. "Mes021", up in the MsgBox section of the loaded language file.
QString infoText(const char* key) {
    return langFile().GetINIStr(QStringLiteral("MsgBox"), QLatin1String(key));
}

// A program cell: command number and values.
struct Cell {
    // Written into slot 0 of the value array; the strings in v fill slots 1 onward.
    int cmd;
    QStringList v;
};
using Step = QList<Cell>;

// Every command, in the forms each axis count takes. Commands that fill their whole step stand
// in axis 1 alone.
QList<Step> programFor(int axes) {
    // Thirteen steps. Cells stand in axis order from axis 1, and fillProgram stops at the
    // document's axis count, so a two-axis program drops the third cell of each step.
    QList<Step> steps{
        {{1, {"1000"}}, {1, {"-500"}}, {1, {"7"}}},
        {{2, {"250"}}, {2, {"-3"}}, {2, {"0"}}},
        {{3, {"-25"}}, {4, {}}, {7, {"12345"}}},
        {{5, {"11", "1000"}}, {5, {"53", "1021"}}, {9, {"15"}}},
        {{6, {"10", "600000", "100"}}, {8, {"0", "1", "2", "0"}}, {10, {}}},
        {{11, {"5"}}},
        {{12, {"A", "1", "5"}}},
        {{13, {"3", "100"}}},
        {{14, {}}},
        {{15, {}}, {4, {}}, {16, {"10"}}},
        {{16, {"65535"}}, {7, {"-99999999"}}, {3, {"99999999"}}},
        {{17, {"hello world"}}},
        {{4, {}}, {15, {}}, {5, {"90", "5"}}},
    };
    if (axes == 1)
        steps.removeAt(1); // BGO needs a second axis
    // Twelve steps for one axis, thirteen otherwise; roundTrip's counts depend on this.
    return steps;
}

// Steps and axes are both counted from 1. Value slots that a cell does not name keep what
// defaultValues gives for its command.
void fillProgram(ProgramDoc& doc, const QList<Step>& steps) {
    for (int s = 1; s <= steps.size(); ++s) {
        const Step& step = steps[s - 1];
        // Stops at whichever is smaller: the document's axes or the cells given for this step.
        for (int a = 1; a <= doc.getAxis() && a <= step.size(); ++a) {
            const Cell& c = step[a - 1];
            ValueArray v = defaultValues(c.cmd);
            v[0] = QString::number(c.cmd);
            for (int i = 0; i < c.v.size(); ++i)
                v[i + 1] = c.v[i];
            doc.applyCellEdit(a, s, c.cmd, v);
        }
        // Called once per step, after all of that step's cells are applied.
        doc.fillSteps(s);
    }
}

// The step texts of a program as the simulator keeps them, for a --state file.
QByteArray stateFor(int axes, int channel, const QStringList& stepTexts) {
    QStringList quoted;
    for (const QString& s : stepTexts)
        quoted << QLatin1Char('"') + s + QLatin1Char('"');
    return QStringLiteral("{\"axes\":%1,\"channels\":{\"%2\":{\"state\":\"L\",\"steps\":[%3]}}}")
        .arg(axes)
        .arg(channel, 2, 10, QLatin1Char('0'))
        .arg(quoted.join(QLatin1Char(',')))
        .toUtf8();
}

// Runs a script on a modal dialog of type D as soon as it is the active modal window. Whatever
// modal window is left afterwards (a failed script) is closed so the test cannot hang.
template <typename D> class ModalScript {
public:
    // Polls every 5 ms and acts only once a visible dialog of type D is the active modal widget.
    explicit ModalScript(std::function<void(D*)> script) : m_script(std::move(script)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            if (d == nullptr || !d->isVisible())
                return;
            // Stopped before the script runs, because the script spins the event loop through QTRY
            // and qWait; a later tick must not start it a second time on the same dialog.
            m_timer.stop();
            m_ran = true;
            m_script(d);
            // A script that failed or returned early can leave its dialog open; rejecting it lets
            // the blocking trigger call return.
            closeLeftovers();
        });
        m_timer.start();
    }
    // Stops the timer so that no tick reaches a destroyed script or captured locals.
    ~ModalScript() { m_timer.stop(); }
    bool ran() const { return m_ran; }

    // Rejects the active modal dialog up to five times, waiting 5 ms after each. It stops at the
    // first round in which the active modal widget is not a QDialog.
    static void closeLeftovers() {
        for (int i = 0; i < 5; ++i) {
            auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (m == nullptr)
                return;
            m->done(QDialog::Rejected);
            QTest::qWait(5);
        }
    }

private:
    std::function<void(D*)> m_script;
    QTimer m_timer;
    bool m_ran = false;
};

// Members are destroyed in reverse order, after the explicit reset of w. So the window goes first,
// then Messages restores the previous presenter, then the scratch directory and finally the
// simulator process.
struct Rig {
    std::unique_ptr<SimProcess> sim;
    ScratchAppDir dir;
    Messages messages;
    std::unique_ptr<MDIFormMain> w;

    // COM1 is mapped to the simulator's device, and the controller type is set to the axis count
    // before the main window is constructed, so the window starts with these settings in place.
    Rig(int axes, QStringList simArgs, const QByteArray& state = QByteArray()) {
        simArgs << QStringLiteral("--axes") << QString::number(axes);
        sim = std::make_unique<SimProcess>(simArgs, SimProcess::KeepLog, state);
        dir.write(QStringLiteral("ports.cfg"), "COM1=" + sim->device().toLocal8Bit() + "\n");
        dir.write(QStringLiteral("com.cfg"), "12121\r\n");
        dir.useLanguage(1);
        RunConfig::setControllerType(axes);
        w = std::make_unique<MDIFormMain>();
        w->ShowMainDialog();
        // Short link intervals keep time-out cases quick; downloadStop changes them again for its
        // own run.
        w->link().setIntervals(ReplyMs, 40, 20);
        // Shortens the initial dialog's display; the destructor restores DisplayTimeMs for the
        // tests that follow.
        dlgInit::setDisplayTime(5);
    }
    ~Rig() {
        w.reset();
        dlgInit::setDisplayTime(dlgInit::DisplayTimeMs);
    }

    // The menus are refreshed after the program is filled, so that mnuComTx is enabled and the
    // download dialog can be opened (roundTrip checks this).
    FrmProg* programWindow(const QList<Step>& steps) {
        FrmProg* form = w->makeNewForm(RunConfig::controllerType());
        fillProgram(form->doc(), steps);
        w->setMenuEnabled();
        return form;
    }
};

// Besides the button states, a bar at 0 and an empty progress label show that the progress was
// reset after the last run.
bool downIdle(const dlgDown* d) {
    return d->cmdTx()->isEnabled() && d->cmdClose()->isEnabled() && !d->cmdStop()->isEnabled() &&
           d->comboCh()->isEnabled() && d->progressBar()->value() == 0 &&
           d->lblProgress()->text().isEmpty();
}

// The download dialog's texts in English.
QString stepsHeld(int steps) {
    return QStringLiteral("LOAD  %1 steps").arg(steps);
}
// The channel comes as two-digit text, e.g. "05".
QString replaceQuestion(const char* channel, int steps) {
    return QStringLiteral("Channel %1 holds a program of %2 step(s). Replace it with this program?")
        .arg(QLatin1String(channel))
        .arg(steps);
}

// Opens the download dialog, waits for the query of channel 1, picks the channel, and starts.
// `then` runs once the dialog is idle again.
void runDownload(Rig& r, int channel, const std::function<void(dlgDown*)>& then) {
    ModalScript<dlgDown> script([&](dlgDown* d) {
        QTRY_VERIFY_WITH_TIMEOUT(!d->lblStatus()->text().isEmpty() && downIdle(d), LongWait);
        d->comboCh()->setCurrentIndex(channel - 1);
        QTRY_VERIFY_WITH_TIMEOUT(!d->lblStatus()->text().isEmpty() && downIdle(d), LongWait);
        QTest::mouseClick(d->cmdTx(), Qt::LeftButton);
        // Start is disabled at once after the click, which shows the run began within the click
        // itself.
        QVERIFY(!d->cmdTx()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(downIdle(d), LongWait);
        then(d);
        // On failure the dialog is left open, and ModalScript's closeLeftovers rejects it.
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
        QVERIFY(!d->isVisible());
    });
    r.w->menuEntry(QStringLiteral("mnuComTx"))->trigger();
    // Fails when the menu entry did not open a download dialog at all.
    QVERIFY(script.ran());
}

// Unlike downIdle, this does not look at the progress bar or the label.
bool upIdle(const dlgUP* d) {
    return d->cmdUpLoad()->isEnabled() && d->cmdClose()->isEnabled() &&
           !d->cmdStop()->isEnabled() && d->cboCH()->isEnabled();
}

// Opens the upload dialog, picks the channel and starts; `then` runs when the dialog has closed
// or is idle again.
void runUpload(Rig& r, int channel, const std::function<void(dlgUP*)>& then) {
    ModalScript<dlgUP> script([&](dlgUP* d) {
        QTRY_VERIFY_WITH_TIMEOUT(upIdle(d) && !d->lblStatus()->text().isEmpty(), LongWait);
        d->cboCH()->setCurrentIndex(channel - 1);
        QTRY_VERIFY_WITH_TIMEOUT(upIdle(d) && !d->lblStatus()->text().isEmpty(), LongWait);
        QTest::mouseClick(d->cmdUpLoad(), Qt::LeftButton);
        // The channel box stays locked while lines come in.
        QVERIFY(!d->cboCH()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible() || upIdle(d), LongWait);
        then(d);
        // Closed only when it is still open, i.e. after a failure.
        if (d->isVisible())
            QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
    });
    r.w->menuEntry(QStringLiteral("mnuComUL"))->trigger();
    QVERIFY(script.ran());
}

// Step texts in the form they are sent, steps 1 to getStep().
QStringList sendSteps(const ProgramDoc& doc) {
    QStringList out;
    for (int s = 1; s <= doc.getStep(); ++s)
        out << doc.getSendStep(s);
    return out;
}

} // namespace

class TestControllerE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void downloadFailures_data();
    void downloadFailures();
    void downloadStop();
    void uploadFailures_data();
    void uploadFailures();
    void uploadEmptyChannel();
    void uploadWithLateLineFeed();
    void connectionCheck_data();
    void connectionCheck();
    void startAndStop_data();
    void startAndStop();
    void controlRefusesCloseWhileBusy();
    void verifyAfterDownload_data();
    void verifyAfterDownload();
    void saveLog();
    void boundedLog();
    void replaceAsks_data();
    void replaceAsks();
    void replaceUnaskedForTheRun();
    void replaceAsksInARealBox();
};

// Removes the port-map override variable from the environment, so that each Rig's ports.cfg sets
// where COM1 leads.
void TestControllerE2E::initTestCase() {
    qunsetenv(PortMap::OverrideVariable);
}

// The axis counts 1 to 3, and the line end the simulator puts on its replies.
void TestControllerE2E::roundTrip_data() {
    QTest::addColumn<int>("axes");
    QTest::addColumn<QString>("lineEnd");
    QTest::newRow("one axis") << 1 << "crlf";
    QTest::newRow("two axes") << 2 << "crlf";
    QTest::newRow("three axes") << 3 << "crlf";
    QTest::newRow("three axes, CR") << 3 << "cr";
    QTest::newRow("two axes, LF") << 2 << "lf";
}

// Downloads the full program to channel 5, checks the traffic log and requests, then uploads the
// same channel and compares the new window with the original.
void TestControllerE2E::roundTrip() {
    QFETCH(int, axes);
    QFETCH(QString, lineEnd);
    Rig r(axes, {QStringLiteral("--line-end"), lineEnd});
    QVERIFY(!r.sim->device().isEmpty());
    const QList<Step> program = programFor(axes);
    FrmProg* original = r.programWindow(program);
    QCOMPARE(original->getStep(), program.size());
    QVERIFY(r.w->menuEntry(QStringLiteral("mnuComTx"))->isEnabled());

    // Records the progress that the download dialog showed at the moment a message box appeared.
    int progressAtMessage = -1;
    QString progressTextAtMessage;
    r.messages.onShow = [&] {
        if (auto* d = qobject_cast<dlgDown*>(QApplication::activeModalWidget())) {
            progressAtMessage = d->progressBar()->value();
            progressTextAtMessage = d->lblProgress()->text();
        }
    };
    runDownload(r, 5, [&](dlgDown* d) {
        QCOMPARE(r.messages.texts, QStringList{codeText(Msg::DownloadDone)});
        // The bar already stands at the step count when "done" is shown, e.g. 13 for two axes.
        QCOMPARE(progressAtMessage, int(program.size()));
        QCOMPARE(progressTextAtMessage,
                 QStringLiteral("Step %1 of %1").arg(QString::number(program.size())));
        // The channel was asked again once the download completed: it holds the program now.
        QCOMPARE(d->lblStatus()->text(), stepsHeld(int(program.size())));
        const QStringList log = d->logLines();
        // Replies are logged with the simulator's line end, while requests always end in CR LF.
        const QString end = lineEnd == QLatin1String("cr")   ? QStringLiteral("[CR]")
                            : lineEnd == QLatin1String("lf") ? QStringLiteral("[LF]")
                                                             : QStringLiteral("[CR][LF]");
        QVERIFY(log.size() >= 6);
        // The dialog's first query of channel 1, then the query of channel 5 after the pick; each
        // exchange is a request, a reply and a blank line.
        QCOMPARE(log.mid(0, 6),
                 (QStringList{QStringLiteral(">CHINF:01[CR][LF]"), QStringLiteral("<N") + end,
                              QString(), QStringLiteral(">CHINF:05[CR][LF]"),
                              QStringLiteral("<N") + end, QString()}));
        QCOMPARE(log.at(6), QStringLiteral(">LOAD:05[CR][LF]"));
        QCOMPARE(log.at(9),
                 QStringLiteral(">") + original->getSendStep(1) + QStringLiteral("[CR][LF]"));
        // The log ends with the reply to the final query, with no blank line after it.
        QCOMPARE(log.mid(log.size() - 5),
                 (QStringList{QStringLiteral(">REMOTE:[CR][LF]"), QStringLiteral("<OK") + end,
                              QString(), QStringLiteral(">CHINF:05[CR][LF]"),
                              QStringLiteral("<L%1").arg(program.size()) + end}));
        // Request, reply and a blank line for every exchange.
        QCOMPARE(log.size(), 3 * (2 + program.size() + 4) - 1);
    });
    if (QTest::currentTestFailed())
        return;

    // The simulator received "?:" before the dialog's log started, so it appears here but not in
    // the log lines above.
    QStringList expectedRequests{QStringLiteral("?:"), QStringLiteral("CHINF:01"),
                                 QStringLiteral("CHINF:05"), QStringLiteral("LOAD:05")};
    expectedRequests << sendSteps(original->doc()) << QStringLiteral("PGWRT:")
                     << QStringLiteral("REMOTE:") << QStringLiteral("CHINF:05");
    QCOMPARE(r.sim->requests(), expectedRequests);

    r.messages.texts.clear();
    int windowsBefore = r.w->programWindows().size();
    // Messages from the download are dropped first, so only the upload's message is compared.
    runUpload(r, 5, [&](dlgUP* d) {
        QVERIFY(!d->isVisible());
        QCOMPARE(d->expectedLines(), int(program.size()));
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(r.messages.texts, QStringList{infoText("Mes021")});
    QCOMPARE(r.w->programWindows().size(), windowsBefore + 1);
    // The upload opens a new window and makes it the active form.
    FrmProg* uploaded = r.w->activeForm();
    QVERIFY(uploaded != original);
    QCOMPARE(uploaded->getAxis(), axes);
    QCOMPARE(uploaded->getStep(), program.size());
    // A freshly uploaded program is not marked as changed.
    QVERIFY(!uploaded->getDirty());
    QCOMPARE(sendSteps(uploaded->doc()), sendSteps(original->doc()));
    QCOMPARE(programFileText(uploaded->doc()), programFileText(original->doc()));
    // One request after the download's list is skipped without a check; the three after it are the
    // two channel queries and UPLOAD:05.
    QCOMPARE(r.sim->requests().mid(expectedRequests.size() + 1, 3),
             (QStringList{QStringLiteral("CHINF:01"), QStringLiteral("CHINF:05"),
                          QStringLiteral("UPLOAD:05")}));
    // The upload adds the skipped request, two queries and UPLOAD (four in all), plus one request
    // per step, e.g. 4 + 13 for two axes.
    QCOMPARE(r.sim->requests().size(), expectedRequests.size() + 4 + program.size());
}

void TestControllerE2E::downloadFailures_data() {
    // A three-step program to channel 5: requests 1 "?:", 2 "CHINF:01", 3 "CHINF:05", 4 "LOAD:05",
    // 5 to 7 the steps, 8 "PGWRT:", 9 "REMOTE:", and once it has completed 10 "CHINF:05".
    QTest::addColumn<QString>("fault");
    // The message code expected in the one box shown.
    QTest::addColumn<int>("code");
    // The number of requests the simulator has received when the run is over.
    QTest::addColumn<int>("lastRequest");
    QTest::newRow("error to LOAD") << "error=3@4" << 10 << 4;
    QTest::newRow("error to a middle step") << "error=1@6" << 8 << 6;
    QTest::newRow("error to the last step") << "error=2@7" << 9 << 7;
    QTest::newRow("error to PGWRT") << "error=4@8" << 11 << 8;
    QTest::newRow("error to REMOTE") << "error=8@9" << 15 << 9;
    QTest::newRow("no reply to LOAD") << "noreply@4" << 4 << 4;
    QTest::newRow("no reply to a middle step") << "noreply@6" << 4 << 6;
    QTest::newRow("no reply to REMOTE") << "noreply@9" << 4 << 9;
    // Runs through all ten requests, like a completed download.
    QTest::newRow("reply in single bytes") << "split=1,5@6" << 6 << 10;
}

// Two axes, and the first three steps of the program.
void TestControllerE2E::downloadFailures() {
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(int, lastRequest);
    Rig r(2, {QStringLiteral("--fault"), fault});
    r.programWindow(programFor(2).mid(0, 3));
    // Bar value and progress label at each message box, collected so the test can check there was
    // exactly one.
    QList<int> progressShown;
    QStringList progressTextShown;
    r.messages.onShow = [&] {
        if (auto* d = qobject_cast<dlgDown*>(QApplication::activeModalWidget())) {
            progressShown << d->progressBar()->value();
            progressTextShown << d->lblProgress()->text();
        }
    };
    runDownload(r, 5, [&](dlgDown* d) {
        QCOMPARE(r.messages.texts, QStringList{codeText(code)});
        QVERIFY(downIdle(d));
    });
    if (QTest::currentTestFailed())
        return;
    // The message comes while the bar still shows the steps accepted so far.
    const int accepted = qBound(0, lastRequest - 5, 3);
    QCOMPARE(progressShown, QList<int>{accepted});
    QCOMPARE(progressTextShown,
             QStringList{accepted > 0 ? QStringLiteral("Step %1 of 3").arg(accepted) : QString()});
    const QStringList requests = r.sim->requests();
    QCOMPARE(requests.size(), lastRequest);
    // Only a completed download asks for the channel's state again.
    QCOMPARE(requests.last() == QLatin1String("CHINF:05"), code == Msg::DownloadDone);
}

// No channel is picked here, so channel 1 is used: request 1 is "?:", 2 is CHINF:01, 3 is LOAD:01,
// and 4 and 5 are the first two steps. The delay therefore falls on the second step.
void TestControllerE2E::downloadStop() {
    // The controller answers the second step late; the stop comes first.
    Rig r(3, {QStringLiteral("--fault"), QStringLiteral("delay=1500@5")});
    // The first interval is raised above the 1500 ms delay, so that Stop, and not a time-out, ends
    // the run.
    r.w->link().setIntervals(5000, 40, 20);
    r.programWindow(programFor(3).mid(0, 4));
    ModalScript<dlgDown> script([&](dlgDown* d) {
        QTRY_VERIFY_WITH_TIMEOUT(!d->lblStatus()->text().isEmpty() && downIdle(d), LongWait);
        QTest::mouseClick(d->cmdTx(), Qt::LeftButton);
        // At 1 the first step has been accepted while the second is still waiting for its late
        // reply.
        QTRY_COMPARE_WITH_TIMEOUT(d->progressBar()->value(), 1, LongWait);
        QCOMPARE(d->lblProgress()->text(), QStringLiteral("Step 1 of 4"));
        QVERIFY(d->cmdStop()->isEnabled());
        // Busy: the close box is refused.
        d->close();
        QVERIFY(d->isVisible());
        // The stop message appears within the click and the dialog is idle straight away.
        QTest::mouseClick(d->cmdStop(), Qt::LeftButton);
        QCOMPARE(r.messages.texts, QStringList{codeText(Msg::DownloadStopped)});
        QVERIFY(downIdle(d));
        // Waits past the late reply to show that it raises no second message.
        QTest::qWait(1800);
        QCOMPARE(r.messages.texts.size(), 1);
        d->close();
        QVERIFY(!d->isVisible());
    });
    r.w->menuEntry(QStringLiteral("mnuComTx"))->trigger();
    QVERIFY(script.ran());
    if (QTest::currentTestFailed())
        return;
    const QStringList requests = r.sim->requests();
    // "?:", "CHINF:01", "LOAD:01" and the first two steps.
    QCOMPARE(requests.size(), 5);
    QVERIFY(!requests.contains(QStringLiteral("PGWRT:")));
    // With the dialog closed, the link no longer holds a traffic log.
    QVERIFY(r.w->link().trafficLog() == nullptr);
}

void TestControllerE2E::uploadFailures_data() {
    // Channel 5 holds three steps: requests 1 "?:", 2 "CHINF:01", 3 "CHINF:05", 4 "UPLOAD:05",
    // 5 and 6 the next lines, 7 the end.
    QTest::addColumn<QString>("fault");
    // The expected message for each row is looked up from this column in uploadFailures.
    QTest::addColumn<QString>("message"); // "" none, "4" no reply, or a MsgBox key
    // The number of requests the simulator has received when the upload ends.
    QTest::addColumn<int>("lastRequest");
    QTest::newRow("error to UPLOAD") << "error=0@4"
                                     << "" << 4;
    QTest::newRow("error to a middle request") << "error=4@5"
                                               << "" << 5;
    QTest::newRow("error to the last request") << "error=4@7"
                                               << "" << 7;
    QTest::newRow("no reply to UPLOAD") << "noreply@4"
                                        << "4" << 4;
    QTest::newRow("no reply to a middle request") << "noreply@6"
                                                  << "4" << 6;
    QTest::newRow("no reply to the last request") << "noreply@7"
                                                  << "4" << 7;
    QTest::newRow("lower-case code") << "reply=ago:A+00001000@5"
                                     << "" << 5;
    // A line that cannot be converted is refused with NG: as request 6.
    QTest::newRow("wrong length refused") << "reply=AGO:A+1000@5"
                                          << "Mes001" << 6;
    QTest::newRow("four elements refused") << "reply=H:A|H:B|H:C|H:A@6"
                                           << "Mes001" << 7;
}

// Channel 5 is seeded with three steps on three axes. Each row must leave the dialog open and
// idle, with the bar at 0, no new program window and the upload closed on the link.
void TestControllerE2E::uploadFailures() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(int, lastRequest);
    const QStringList steps{QStringLiteral("AGO:A1000|AGO:B-500|AGO:C7"), QStringLiteral("U01:05"),
                            QStringLiteral("W:10|H:B|H:C")};
    Rig r(3, {QStringLiteral("--fault"), fault}, stateFor(3, 5, steps));
    const int windowsBefore = r.w->programWindows().size();
    runUpload(r, 5, [&](dlgUP* d) {
        QVERIFY(d->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(upIdle(d), LongWait);
        QCOMPARE(d->progressBar()->value(), 0);
    });
    if (QTest::currentTestFailed())
        return;
    // Builds the expected messages from the message column: none for "", the no-reply message for
    // "4", otherwise the MsgBox text of that key.
    QStringList expected;
    if (message == QLatin1String("4"))
        expected << codeText(Msg::NoReply);
    else if (!message.isEmpty())
        expected << infoText(message.toLatin1().constData());
    QCOMPARE(r.messages.texts, expected);
    QCOMPARE(r.w->programWindows().size(), windowsBefore);
    const QStringList requests = r.sim->requests();
    QCOMPARE(requests.size(), lastRequest);
    // For a line that cannot be converted, the last request is the refusal itself.
    if (message == QLatin1String("Mes001"))
        QCOMPARE(requests.last(), QStringLiteral("NG:"));
    QVERIFY(!r.w->link().upOpen());
}

// Channel 9 holds nothing. The upload still opens a window, with zero steps and the Rig's two
// axes.
void TestControllerE2E::uploadEmptyChannel() {
    Rig r(2, {});
    runUpload(r, 9, [&](dlgUP* d) {
        QVERIFY(!d->isVisible());
        QCOMPARE(d->expectedLines(), 0);
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(r.messages.texts, QStringList{infoText("Mes021")});
    QCOMPARE(r.w->programWindows().size(), 1);
    FrmProg* form = r.w->activeForm();
    QCOMPARE(form->getStep(), 0);
    QCOMPARE(form->getAxis(), 2);
    // mid(2) skips "?:" and the dialog's first query of channel 1.
    QCOMPARE(r.sim->requests().mid(2),
             (QStringList{QStringLiteral("CHINF:09"), QStringLiteral("UPLOAD:09")}));
}

void TestControllerE2E::uploadWithLateLineFeed() {
    // No download dialog opened before, and the LF of a line comes well after its CR: the
    // upload must not take the late LF for the start of the next line.
    const QStringList steps{QStringLiteral("AGO:A1000|AGO:B-500"), QStringLiteral("U01:05"),
                            QStringLiteral("W:10|H:B")};
    // Channel 5 is seeded with three steps on two axes.
    Rig r(2, {QStringLiteral("--fault"), QStringLiteral("split=16,60@6")}, stateFor(2, 5, steps));
    runUpload(r, 5, [&](dlgUP* d) { QVERIFY(!d->isVisible()); });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(r.messages.texts, QStringList{infoText("Mes021")});
    // The uploaded steps must be exactly the texts that were seeded, with no line cut or joined by
    // the late LF.
    QCOMPARE(sendSteps(r.w->activeForm()->doc()), steps);
}

void TestControllerE2E::connectionCheck_data() {
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("requests");
    // message: a MsgBox key or a message code
    QTest::newRow("answered") << QStringList() << "Mes000" << QStringList{"?:", "CHINF:01"};
    // Replies ended by LF alone get the same message as no reply; the comment in connectionCheck
    // gives the reason.
    QTest::newRow("answered, LF") << QStringList{"--line-end", "lf"} << "4" << QStringList{"?:"};
    QTest::newRow("error to ?:") << QStringList{"--fault", "error=0@1"} << "7" << QStringList{"?:"};
    QTest::newRow("error to CHINF")
        << QStringList{"--fault", "error=5@2"} << "12" << QStringList{"?:", "CHINF:01"};
    QTest::newRow("no reply") << QStringList{"--fault", "noreply@1"} << "4" << QStringList{"?:"};
    QTest::newRow("no reply to CHINF")
        << QStringList{"--fault", "noreply@2"} << "4" << QStringList{"?:", "CHINF:01"};
}

// The check runs without a dialog of its own, so trigger returns only once its message has been
// shown.
void TestControllerE2E::connectionCheck() {
    QFETCH(QStringList, simArgs);
    QFETCH(QString, message);
    QFETCH(QStringList, requests);
    Rig r(1, simArgs);
    r.w->menuEntry(QStringLiteral("mnuCommChk"))->trigger();
    // Lines ended by LF alone and line ends never detected: the reply is never complete, and the
    // check ends by the time-out.
    const QString text = message.startsWith(QLatin1String("Mes"))
                             ? infoText(message.toLatin1().constData())
                             : codeText(message.toInt());
    QCOMPARE(r.messages.texts, QStringList{text});
    // No modal window is left open after the check.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(r.sim->requests(), requests);
    // The port is closed again once the check ends.
    QVERIFY(!r.w->link().port()->isOpen());
}

void TestControllerE2E::startAndStop_data() {
    QTest::addColumn<bool>("start");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("requests"); // after the channel queries
    QTest::addColumn<int>("code");             // message shown, 0 for none
    // The requests column lists only what follows the three channel queries.
    QTest::newRow("start channel 12") << true << 12 << "" << QStringList{"LOAD:99", "Z:12"} << 0;
    QTest::newRow("start of an empty channel, error reported late")
        << true << 3 << "" << QStringList{"LOAD:99", "Z:03"} << 13;
    QTest::newRow("stop") << false << 12 << "" << QStringList{"LOAD:99", "U07:"} << 0;
    QTest::newRow("start: error to LOAD")
        << true << 12 << "error=2@4" << QStringList{"LOAD:99"} << 9;
    QTest::newRow("stop: no reply to LOAD")
        << false << 12 << "noreply@4" << QStringList{"LOAD:99"} << 4;
}

// Two axes; channel 12 is seeded with one step.
void TestControllerE2E::startAndStop() {
    QFETCH(bool, start);
    QFETCH(int, channel);
    QFETCH(QString, fault);
    QFETCH(QStringList, requests);
    QFETCH(int, code);
    QStringList args;
    if (!fault.isEmpty())
        args << QStringLiteral("--fault") << fault;
    Rig r(2, args, stateFor(2, 12, {QStringLiteral("W:10|U00:")}));
    ModalScript<dlgExe> script([&](dlgExe* d) {
        // Idle here means every button is enabled, Start and Stop together, as well as the channel
        // box.
        auto idle = [d] {
            return d->cmdStart()->isEnabled() && d->cmdStop()->isEnabled() &&
                   d->cmdClose()->isEnabled() && d->comboCh()->isEnabled();
        };
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !d->lblStatus()->text().isEmpty(), LongWait);
        d->comboCh()->setCurrentIndex(channel - 1);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !d->lblStatus()->text().isEmpty(), LongWait);
        // The seeded one-step program shows as "LOAD  1 …" on channel 12.
        if (channel == 12)
            QVERIFY(d->lblStatus()->text().startsWith(QLatin1String("LOAD  1")));
        QTest::mouseClick(start ? d->cmdStart() : d->cmdStop(), Qt::LeftButton);
        QVERIFY(!idle());
        // The modes are set by the click itself, before any reply comes in.
        QCOMPARE(d->GetStartMode(), start);
        QCOMPARE(d->GetStopMode(), !start);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), LongWait);
        // A late error may arrive after the dialog is idle, so the messages are polled rather than
        // read once.
        if (code != 0)
            QTRY_COMPARE_WITH_TIMEOUT(r.messages.texts, QStringList{codeText(code)}, LongWait);
        else
            QTest::qWait(100);
        QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
    });
    r.w->menuEntry(QStringLiteral("mnuComExe"))->trigger();
    QVERIFY(script.ran());
    if (QTest::currentTestFailed())
        return;
    if (code == 0)
        QVERIFY(r.messages.texts.isEmpty());
    // E.g. channel 3 gives "CHINF:03".
    const QString chText = QStringLiteral("CHINF:%1").arg(channel, 2, 10, QLatin1Char('0'));
    QCOMPARE(r.sim->requests(),
             QStringList({QStringLiteral("?:"), QStringLiteral("CHINF:01"), chText}) + requests);
    // The modes outlive the dialog, for the dispatcher.
    QCOMPARE(r.w->comm().protocol().GetStartMode(), start);
}

// The delay on request 2, the dialog's first query, keeps the dialog busy for 400 ms with Close
// disabled.
void TestControllerE2E::controlRefusesCloseWhileBusy() {
    Rig r(1, {QStringLiteral("--fault"), QStringLiteral("delay=400@2")});
    ModalScript<dlgExe> script([&](dlgExe* d) {
        QTRY_VERIFY_WITH_TIMEOUT(!d->cmdClose()->isEnabled(), LongWait);
        // A close while busy is refused; once Close is enabled again, the same call closes the
        // dialog.
        d->close();
        QVERIFY(d->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(d->cmdClose()->isEnabled(), LongWait);
        d->close();
        QVERIFY(!d->isVisible());
    });
    r.w->menuEntry(QStringLiteral("mnuComExe"))->trigger();
    QVERIFY(script.ran());
}

void TestControllerE2E::verifyAfterDownload_data() {
    QTest::addColumn<QString>("fault");
    // One of "verified", "differs" or "fault", matched in verifyAfterDownload to pick the expected
    // messages.
    QTest::addColumn<QString>("outcome");
    // Whether the channel's state is asked for again: only after a read-back that the
    // controller ended as usual.
    QTest::addColumn<bool>("queried");
    QTest::newRow("equal") << ""
                           << "verified" << true;
    QTest::newRow("one step kept altered") << "corrupt@STEP3"
                                           << "differs" << true;
    QTest::newRow("no reply while reading back") << "noreply@UPLOAD:*"
                                                 << "fault" << false;
    QTest::newRow("error while reading back") << "error=5@"
                                              << "fault" << false;
}

// Verify after download: the channel is read back and compared step by step; a fault of the
// read-back is reported as such, never as a difference.
void TestControllerE2E::verifyAfterDownload() {
    QFETCH(QString, fault);
    QFETCH(QString, outcome);
    QFETCH(bool, queried);
    const QList<Step> program = programFor(3);
    QStringList args;
    if (!fault.isEmpty()) // step 3 of the program as it goes out
        args << QStringLiteral("--fault")
             << QString(fault).replace(QStringLiteral("STEP3"), "MGO:A-25|H:B|R:C12345");
    Rig r(3, args);
    FrmProg* form = r.programWindow(program);
    // Makes sure step 3 really has the text that the corrupt fault targets.
    QCOMPARE(form->getSendStep(3), QStringLiteral("MGO:A-25|H:B|R:C12345"));
    bool boxRemembered = false;
    QString status;
    ModalScript<dlgDown> script([&](dlgDown* d) {
        QTRY_VERIFY_WITH_TIMEOUT(!d->lblStatus()->text().isEmpty() && downIdle(d), LongWait);
        // Index 4 is channel 5.
        d->comboCh()->setCurrentIndex(4);
        QTRY_VERIFY_WITH_TIMEOUT(!d->lblStatus()->text().isEmpty() && downIdle(d), LongWait);
        d->chkVerify()->setChecked(true);
        QTest::mouseClick(d->cmdTx(), Qt::LeftButton);
        // Waits for both boxes: the download's "done" and the verify result.
        QTRY_VERIFY_WITH_TIMEOUT(downIdle(d) && r.messages.texts.size() >= 2, LongWait);
        status = d->lblStatus()->text();
        // The verify box can be changed again once the run is over.
        QVERIFY(d->chkVerify()->isEnabled());
        QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
    });
    r.w->menuEntry(QStringLiteral("mnuComTx"))->trigger();
    QVERIFY(script.ran());
    if (QTest::currentTestFailed())
        return;
    QStringList expected{codeText(Msg::DownloadDone)};
    if (outcome == QLatin1String("verified")) {
        expected << infoText("Mes055");
    } else if (outcome == QLatin1String("differs")) {
        const QString sent = form->getSendStep(3);
        QString altered = sent;
        altered.replace(QStringLiteral("MGO:A-25"), QStringLiteral("MGO:A-26"));
        QVERIFY(altered != sent);
        // The expected difference pairs step 3 as sent with the same text after changing A-25 to
        // A-26.
        expected << verificationText({VerifyResult::Kind::Differs, 3, sent, altered});
        QVERIFY(expected.last().contains(QStringLiteral("002")));
    } else {
        // A read-back fault shows the fault's own message, then Mes057.
        expected << codeText(fault.startsWith(QLatin1String("noreply")) ? Msg::NoReply : 12)
                 << infoText("Mes057");
    }
    QCOMPARE(r.messages.texts, expected);
    // The read-back uses the same UPLOAD request as an upload.
    QVERIFY(r.sim->requests().contains(QStringLiteral("UPLOAD:05")));
    QCOMPARE(r.sim->requests().last() == QLatin1String("CHINF:05"), queried);
    // Not asked again, the state is unknown: the status stays empty.
    QCOMPARE(status, queried ? stepsHeld(int(program.size())) : QString());
    QVERIFY(r.w->programWindows().size() == 1); // reading back opens no window

    // The choice holds for the run.
    ModalScript<dlgDown> again([&](dlgDown* d) {
        // Read as soon as the second dialog becomes active, before it queries anything, so this is
        // the state it opened with.
        boxRemembered = d->chkVerify()->isChecked();
        QTRY_VERIFY_WITH_TIMEOUT(downIdle(d), LongWait);
        QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
    });
    r.w->menuEntry(QStringLiteral("mnuComTx"))->trigger();
    QVERIFY(boxRemembered);
}

// Save log: the log as shown, after a first line with the date, the port and the settings;
// a file that cannot be written is reported with its path and the reason.
void TestControllerE2E::saveLog() {
    // Downloads a two-step program to channel 1 with verify off, then saves the log twice: once to
    // a path that can be written and once to a directory that does not exist.
    Rig r(2, {});
    r.programWindow(programFor(2).mid(0, 2));
    ScriptedDialogs files;
    QStringList shown;
    bool enabledIdle = false;
    bool disabledEmpty = false;
    ModalScript<dlgDown> script([&](dlgDown* d) {
        d->setFileDialogs(&files);
        d->chkVerify()->setChecked(false);
        // Holds unless Save log is enabled while the log is still empty.
        disabledEmpty = !d->cmdSaveLog()->isEnabled() || d->logLines().size() > 0;
        QTRY_VERIFY_WITH_TIMEOUT(!d->lblStatus()->text().isEmpty() && downIdle(d), LongWait);
        QTest::mouseClick(d->cmdTx(), Qt::LeftButton);
        QVERIFY(!d->cmdSaveLog()->isEnabled()); // busy
        QTRY_VERIFY_WITH_TIMEOUT(downIdle(d) && !r.messages.texts.isEmpty(), LongWait);
        enabledIdle = d->cmdSaveLog()->isEnabled();
        shown = d->logLines();
        // ScriptedDialogs answers the next save-file dialog with this path.
        files.answers = {r.dir.file(QStringLiteral("traffic.log"))};
        QTest::mouseClick(d->cmdSaveLog(), Qt::LeftButton);
        files.answers = {r.dir.file(QStringLiteral("no/such/dir/traffic.log"))};
        QTest::mouseClick(d->cmdSaveLog(), Qt::LeftButton);
        QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
    });
    r.w->menuEntry(QStringLiteral("mnuComTx"))->trigger();
    QVERIFY(script.ran());
    QVERIFY(disabledEmpty);
    QVERIFY(enabledIdle);
    // The first save dialog was given a filter ending in "|*.log".
    QVERIFY(files.saveCalls.value(0).value(0).endsWith(QStringLiteral("|*.log")));
    QFile f(r.dir.file(QStringLiteral("traffic.log")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file ends with a newline, so the last element of the split is empty.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    QVERIFY(lines.size() >= 3);
    // The header holds the date and time, then two spaces, then COM1 with the simulator's device
    // in parentheses, then the line settings.
    static const QRegularExpression header(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  COM1 \\(.+\\)  9600,N,8,1$"));
    QVERIFY2(header.match(lines[0]).hasMatch(), qPrintable(lines[0]));
    QVERIFY(lines[0].contains(r.sim->device()));
    // Everything between the header and the final empty element must equal the log as shown.
    QCOMPARE(lines.mid(1, lines.size() - 2), shown);
    QVERIFY(lines.last().isEmpty());
    QVERIFY(shown.contains(QStringLiteral(">LOAD:01[CR][LF]")));
    // The failed save: a sentence, the path and the system's reason.
    QCOMPARE(r.messages.texts.size(), 2);
    // The failure message is three lines: the sentence, the path and the system's reason.
    const QStringList failed = r.messages.texts[1].split(QLatin1Char('\n'));
    QCOMPARE(failed.size(), 3);
    QCOMPARE(failed[0], infoText("Mes058"));
    QVERIFY(failed[1].endsWith(QStringLiteral("traffic.log")));
    QVERIFY(!failed[2].isEmpty());
}

// Downloads in one open dialog whose log keeps only its last lines: the view shows what the log
// keeps, and Save log writes it after a header that says how many older lines were dropped.
void TestControllerE2E::boundedLog() {
    // Two axes and a two-step program to channel 1, with the dialog's log limited to five lines.
    Rig r(2, {});
    r.programWindow(programFor(2).mid(0, 2));
    ScriptedDialogs files;
    const QStringList tail{QStringLiteral(">REMOTE:[CR][LF]"), QStringLiteral("<OK[CR][LF]"),
                           QString(), QStringLiteral(">CHINF:01[CR][LF]"),
                           QStringLiteral("<L2[CR][LF]")};
    QList<QStringList> kept;
    QList<qint64> dropped;
    QList<QStringList> shown;
    ModalScript<dlgDown> script([&](dlgDown* d) {
        d->setFileDialogs(&files);
        d->chkVerify()->setChecked(false);
        // The second download goes over the first without a question.
        d->chkNoAsk()->setChecked(true);
        d->setLogLimit(5);
        QTRY_VERIFY_WITH_TIMEOUT(!d->lblStatus()->text().isEmpty() && downIdle(d), LongWait);
        // Both downloads run in the same open dialog, so the second one's count of dropped lines
        // adds to the first's.
        for (int i = 0; i < 2; ++i) {
            r.messages.texts.clear();
            QTest::mouseClick(d->cmdTx(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(downIdle(d) && !r.messages.texts.isEmpty(), LongWait);
            kept << d->logLines();
            dropped << d->droppedLogLines();
            // The view shows only the lines the log keeps.
            shown << d->lstDbg()->visibleLines();
            files.answers = {r.dir.file(QStringLiteral("traffic%1.log").arg(i + 1))};
            QTest::mouseClick(d->cmdSaveLog(), Qt::LeftButton);
        }
        d->chkNoAsk()->setChecked(false);
        QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
    });
    r.w->menuEntry(QStringLiteral("mnuComTx"))->trigger();
    QVERIFY(script.ran());
    // The list is cleared before each Start, so only the second download's message remains.
    QCOMPARE(r.messages.texts, QStringList{codeText(Msg::DownloadDone)});
    // The channel query and the first download with the query after it make 20 lines, the
    // second download and its query 18 more.
    QCOMPARE(kept, (QList<QStringList>{tail, tail}));
    // 20 − 5 = 15 lines dropped after the first download; the second adds 18, so 15 + 18 = 33.
    QCOMPARE(dropped, (QList<qint64>{15, 33}));
    QCOMPARE(shown, (QList<QStringList>{tail, tail}));
    for (int i = 0; i < 2; ++i) {
        QFile f(r.dir.file(QStringLiteral("traffic%1.log").arg(i + 1)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        // Header, the five kept lines and the empty element after the final newline.
        QCOMPARE(lines.size(), 1 + tail.size() + 1);
        static const QRegularExpression header(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  COM1 \\(.+\\)  9600,N,8,1  (.+)$"));
        const QRegularExpressionMatch m = header.match(lines[0]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[0]));
        // The end of the header is the dlgDown Mes004 text with the dropped count filled in, e.g.
        // 15 for the first file.
        QCOMPARE(m.captured(1), langFile()
                                    .GetINIStr(QStringLiteral("dlgDown"), QStringLiteral("Mes004"))
                                    .arg(dropped[i]));
        QCOMPARE(lines.mid(1, tail.size()), tail);
    }
}

void TestControllerE2E::replaceAsks_data() {
    // Each held step is "W:10|U00:" in the seeded state.
    QTest::addColumn<int>("held"); // steps that channel 5 holds at the start, 0 for none
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("noAsk");     // the dialog's box "Don't ask before replacing a program"
    QTest::addColumn<int>("answer");     // to the question: 1 Yes, 0 No, -1 not asked
    QTest::addColumn<QString>("status"); // the channel's state shown before Start
    QTest::newRow("empty channel: not asked") << 0 << "" << false << -1 << "No program";
    QTest::newRow("program held: No keeps it") << 3 << "" << false << 0 << stepsHeld(3);
    QTest::newRow("program held: Yes replaces it") << 3 << "" << false << 1 << stepsHeld(3);
    QTest::newRow("program held, box checked: not asked") << 3 << "" << true << -1 << stepsHeld(3);
    // The query of channel 5 (request 3) goes unanswered: what the channel holds is not known,
    // and an unknown state is not asked about.
    QTest::newRow("state unknown: not asked") << 3 << "noreply@3" << false << -1 << "";
}

// Start over a channel whose last answered state is a program asks first, naming the channel
// and its steps; No sends nothing, Yes downloads as without the question.
void TestControllerE2E::replaceAsks() {
    // Two axes and a two-step program, downloaded to channel 5 with verify off.
    QFETCH(int, held);
    QFETCH(QString, fault);
    QFETCH(bool, noAsk);
    QFETCH(int, answer);
    QFETCH(QString, status);
    QStringList args;
    if (!fault.isEmpty())
        args << QStringLiteral("--fault") << fault;
    Rig r(2, args,
          held > 0 ? stateFor(2, 5, QStringList(held, QStringLiteral("W:10|U00:"))) : QByteArray());
    FrmProg* form = r.programWindow(programFor(2).mid(0, 2));
    QString statusBefore;
    QString statusAfter;
    QStringList before;
    QStringList after;
    ModalScript<dlgDown> script([&](dlgDown* d) {
        d->chkVerify()->setChecked(false);
        d->chkNoAsk()->setChecked(noAsk);
        QTRY_VERIFY_WITH_TIMEOUT(!d->lblStatus()->text().isEmpty() && downIdle(d), LongWait);
        // Index 4 is channel 5.
        d->comboCh()->setCurrentIndex(4);
        QTRY_VERIFY_WITH_TIMEOUT(downIdle(d), LongWait);
        statusBefore = d->lblStatus()->text();
        before = r.sim->requests();
        // Only the messages from Start on are kept; the answer is queued after the clear, which
        // leaves answers alone.
        r.messages.clear();
        if (answer >= 0)
            r.messages.answers << (answer == 1 ? MsgResult::Yes : MsgResult::No);
        QTest::mouseClick(d->cmdTx(), Qt::LeftButton);
        // After No nothing is sent, so Start may already be enabled again; only the other cases
        // check that it is locked.
        if (answer != 0)
            QVERIFY(!d->cmdTx()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(downIdle(d), LongWait);
        // Time for anything that might still go out.
        QTest::qWait(300);
        statusAfter = d->lblStatus()->text();
        after = r.sim->requests().mid(before.size());
        QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
    });
    r.w->menuEntry(QStringLiteral("mnuComTx"))->trigger();
    QVERIFY(script.ran());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(statusBefore, status);
    // Before Start, "?:" and the queries of channels 1 and 5 have gone out.
    QCOMPARE(before.size(), 3);
    // The one queued answer was used, so a question really was shown.
    QVERIFY(r.messages.answers.isEmpty());
    QStringList shown;
    if (answer >= 0) {
        shown << replaceQuestion("05", held);
        const MessageRequest& q = r.messages.requests.value(0);
        QVERIFY(q.buttons == MsgButtons::YesNo);
        QVERIFY(q.icon == MsgIcon::Question);
        // No is the default button, so dismissing the box keeps the program.
        QVERIFY(q.defaultButton == MsgResult::No);
        QCOMPARE(q.title, programTitle());
    }
    // After No: just the question, no request, and the status left as it was.
    if (answer == 0) {
        QCOMPARE(r.messages.texts, shown);
        QCOMPARE(after, QStringList());
        QCOMPARE(statusAfter, statusBefore);
        return;
    }
    QCOMPARE(r.messages.texts, shown << codeText(Msg::DownloadDone));
    QStringList expected{QStringLiteral("LOAD:05")};
    expected << sendSteps(form->doc()) << QStringLiteral("PGWRT:") << QStringLiteral("REMOTE:")
             << QStringLiteral("CHINF:05");
    QCOMPARE(after, expected);
    // The channel now holds the two steps that were downloaded.
    QCOMPARE(statusAfter, stepsHeld(2));
}

// Downloading twice into one channel: the first goes ahead, the second asks with the steps the
// first wrote. The dialog's box stops the question for the rest of the run, in this dialog and
// in the next one; cleared, it asks again.
void TestControllerE2E::replaceUnaskedForTheRun() {
    // A four-step program goes to channel 1, the channel selected when the dialog opens.
    Rig r(2, {});
    r.programWindow(programFor(2).mid(0, 4));
    const QString done = codeText(Msg::DownloadDone);
    QList<QStringList> shown; // the messages of each Start
    // Runs one Start and records the messages it raised.
    auto start = [&](dlgDown* d) {
        r.messages.clear();
        QTest::mouseClick(d->cmdTx(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(downIdle(d), LongWait);
        shown << r.messages.texts;
    };
    ModalScript<dlgDown> first([&](dlgDown* d) {
        d->chkVerify()->setChecked(false);
        d->chkNoAsk()->setChecked(false);
        QTRY_VERIFY_WITH_TIMEOUT(!d->lblStatus()->text().isEmpty() && downIdle(d), LongWait);
        QCOMPARE(d->lblStatus()->text(), QStringLiteral("No program"));
        start(d);
        QCOMPARE(d->lblStatus()->text(), stepsHeld(4));
        // The second Start finds four steps in the channel, so it asks; Yes is queued for that
        // question.
        r.messages.answers << MsgResult::Yes;
        start(d);
        // With the box checked, the third Start asks nothing.
        d->chkNoAsk()->setChecked(true);
        start(d);
        QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
    });
    r.w->menuEntry(QStringLiteral("mnuComTx"))->trigger();
    QVERIFY(first.ran());
    if (QTest::currentTestFailed())
        return;
    bool remembered = false;
    ModalScript<dlgDown> second([&](dlgDown* d) {
        // Read when the second dialog opens: the box is still checked from the first dialog.
        remembered = d->chkNoAsk()->isChecked();
        QTRY_VERIFY_WITH_TIMEOUT(!d->lblStatus()->text().isEmpty() && downIdle(d), LongWait);
        QCOMPARE(d->lblStatus()->text(), stepsHeld(4));
        start(d);
        // Cleared again, the fifth Start asks, and No sends nothing.
        d->chkNoAsk()->setChecked(false);
        r.messages.answers << MsgResult::No;
        start(d);
        QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
    });
    r.w->menuEntry(QStringLiteral("mnuComTx"))->trigger();
    QVERIFY(second.ran());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(remembered);
    const QString question = replaceQuestion("01", 4);
    // Five Starts: done; question then done; done; done; question only.
    QCOMPARE(shown, (QList<QStringList>{{done}, {question, done}, {done}, {done}, {question}}));
    // Four downloads, each followed by the query of channel 1; nothing after the last No.
    const QStringList requests = r.sim->requests();
    QCOMPARE(requests.count(QStringLiteral("LOAD:01")), 4);
    // Each of the two dialogs queries channel 1 once on opening, and each of the four downloads is
    // followed by one more query.
    QCOMPARE(requests.count(QStringLiteral("CHINF:01")), 2 + 4);
    QCOMPARE(requests.last(), QStringLiteral("CHINF:01"));
}

// The question as the operator meets it: a question box with Yes and No, No the default, so
// Enter keeps the program; Yes downloads.
void TestControllerE2E::replaceAsksInARealBox() {
    // Channel 7 is seeded with one step; Messages is replaced by the real presenter, whose boxes
    // ModalBoxes answers.
    Rig r(2, {}, stateFor(2, 7, {QStringLiteral("W:10|U00:")}));
    r.programWindow(programFor(2).mid(0, 2));
    QtMessagePresenter real(r.w.get());
    setMessagePresenter(&real);
    ModalBoxes boxes;
    QString title;
    bool yesNo = false;
    bool noByDefault = false;
    // Records how the first box is built, then presses Return, which takes the default button.
    boxes.answer([&](QMessageBox* box) {
        title = box->windowTitle();
        yesNo = box->button(QMessageBox::Yes) != nullptr &&
                box->button(QMessageBox::No) != nullptr &&
                box->button(QMessageBox::Cancel) == nullptr;
        noByDefault = box->defaultButton() == box->button(QMessageBox::No);
        QTest::keyClick(box, Qt::Key_Return);
    });
    QStringList afterNo;
    ModalScript<dlgDown> script([&](dlgDown* d) {
        d->chkVerify()->setChecked(false);
        d->chkNoAsk()->setChecked(false);
        QTRY_VERIFY_WITH_TIMEOUT(!d->lblStatus()->text().isEmpty() && downIdle(d), LongWait);
        d->comboCh()->setCurrentIndex(6);
        QTRY_VERIFY_WITH_TIMEOUT(downIdle(d), LongWait);
        QCOMPARE(d->lblStatus()->text(), stepsHeld(1));
        QTest::mouseClick(d->cmdTx(), Qt::LeftButton);
        // Return chose No, so the dialog is idle at once and nothing was sent.
        QVERIFY(downIdle(d));
        QTest::qWait(300);
        afterNo = r.sim->requests();
        // The next boxes are answered with Yes.
        boxes.answer(QMessageBox::Yes);
        QTest::mouseClick(d->cmdTx(), Qt::LeftButton);
        // Three boxes: the question after No, the question after Yes, and "done".
        QTRY_VERIFY_WITH_TIMEOUT(downIdle(d) && boxes.count() == 3, LongWait);
        // The download of two steps has replaced the single seeded step.
        QCOMPARE(d->lblStatus()->text(), stepsHeld(2));
        QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
    });
    r.w->menuEntry(QStringLiteral("mnuComTx"))->trigger();
    // Put back right after the dialog closes, before any early return, so the presenter no longer
    // points at real, a local destroyed before the Rig.
    setMessagePresenter(&r.messages);
    QVERIFY(script.ran());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(title, programTitle());
    QVERIFY(yesNo);
    QVERIFY(noByDefault);
    const QString question = replaceQuestion("07", 1);
    QCOMPARE(boxes.texts(), (QStringList{question, question, codeText(Msg::DownloadDone)}));
    QCOMPARE(boxes.icons().value(0), QMessageBox::Question);
    QCOMPARE(afterNo, (QStringList{QStringLiteral("?:"), QStringLiteral("CHINF:01"),
                                   QStringLiteral("CHINF:07")}));
    // The first request after the snapshot taken after No is LOAD:07.
    QCOMPARE(r.sim->requests().mid(afterNo.size(), 1), QStringList{QStringLiteral("LOAD:07")});
    QCOMPARE(r.sim->requests().last(), QStringLiteral("CHINF:07"));
}

// Supplies main with a QApplication and runs every slot of the test class.
QTEST_MAIN(TestControllerE2E)
#include "test_controller_e2e.moc"
