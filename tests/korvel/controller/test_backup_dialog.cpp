/*
 * Drives the main window's whole-controller backup, compare and restore entries against
 * controller-sim on a pseudo-terminal, the way an operator uses them. Rig writes the port and
 * language files into a scratch application folder, starts the simulator with a JSON controller
 * state and opens the main window on it. runJob triggers a menu entry and answers the job dialog
 * through a modal-window script, recording in Seen what the dialog showed when the job ended.
 * Folder questions are answered from `dialogs.answers`, which must be filled before the entry is
 * triggered. backUp chains these steps to produce a folder that the compare and restore tests then
 * read against a second, different controller.
 */
#include "korvel/backup/backupfolder.h"
#include "korvel/backup/controllerjob.h"
#include "korvel/controller/dlgBackup.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/MDIFormMain.h"
#include "korvel/shell/messages.h"
#include "shared/inifile.h"
#include "shared/seriallink.h"
#include "shared/ui/qtmessagepresenter.h"

#include "modalboxes.h"
#include "recordingpresenter.h"
#include "scripteddialogs.h"
#include "simprocess.h"
#include "testenv.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// The windows of a whole-controller job, driven as an operator drives them through the
// Communication menu, against controller-sim on a pseudo-terminal.
class TestBackupDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entriesFollowTheUploadEntry_data();
    void entriesFollowTheUploadEntry();
    void backupWritesTheFolderAndShowsTheSummary_data();
    void backupWritesTheFolderAndShowsTheSummary();
    void stopInTheMiddleLeavesNoFolder();
    void lineFaultEndsWithItsMessage();
    void refusedFoldersSendNothing_data();
    void refusedFoldersSendNothing();
    void compareShowsEqualThenTheDifferences();
    void restoreAsksThenEndsEqual();
    void restoreDeclinedChangesNothing();
    void restoreQuestionNamesEachChange();
};

namespace {

// ReplyMs is passed to the link as its reply interval and checked again after a job to show the
// main window's settings came back. LongWait bounds any single job: past it, the guard in runJob
// rejects whatever modal dialog is open.
constexpr int ReplyMs = 1000;
constexpr int LongWait = 60000;

// Expected dialog texts come from the dlgBackup section of the language file the rig selected, so
// the same assertions hold for English and Japanese runs.
QString text(const char* key) {
    return langFile().GetINIStr(QStringLiteral("dlgBackup"), QLatin1String(key));
}

// A three-axis controller: programs in channels 1 and 5, parameter 11 set per axis; `other`
// changes step 2 of channel 1 and one parameter value, and adds a program in channel 9.
QByteArray simState(bool other) {
    // Only the second step differs between the two states (B-500 against B-400); the commands of
    // one step are joined with '|'.
    const QString ch1 = other ? QStringLiteral("AGO:A1000|AGO:B-400|AGO:C7")
                              : QStringLiteral("AGO:A1000|AGO:B-500|AGO:C7");
    // The changing text is placed as step 2 of channel 01, which gives channel 01 three steps and
    // channel 05 two; the summaries and verdicts below count on these 3 and 2.
    QString channels = QStringLiteral("\"01\":{\"state\":\"L\",\"steps\":[\"U01:05\",\"%1\","
                                      "\"W:10|H:B|H:C\"]},"
                                      "\"05\":{\"state\":\"L\",\"steps\":[\"W:20|H:B|H:C\","
                                      "\"U01:07\"]}")
                           .arg(ch1);
    // Channel 09 exists only in the `other` state, with a single step; compare therefore reports
    // it as empty in the backup and one step on the controller.
    if (other)
        channels += QStringLiteral(",\"09\":{\"state\":\"L\",\"steps\":[\"U01:03\"]}");
    // Parameter 11 holds one value per axis; only the second value differs (200 against 250),
    // which compare reports as axis 2.
    const QString params = other ? QStringLiteral("\"11\":[\"100\",\"250\",\"300\"]")
                                 : QStringLiteral("\"11\":[\"100\",\"200\",\"300\"]");
    // The JSON becomes the simulator's starting state through the Rig constructor.
    return QStringLiteral("{\"axes\":3,\"channels\":{%1},\"parameters\":{%2}}")
        .arg(channels, params)
        .toUtf8();
}

// Whether a request changes the controller: a program, a parameter write, the flash store.
bool writes(const QString& request) {
    // The lookahead rejects a parameter number directly followed by a final R: "P:11R" does not
    // match and is treated as a read, while "P:11:300" matches.
    static const QRegularExpression parWrite(QStringLiteral("^P:\\d\\d(?!R$)"));
    // Each test that must change nothing runs every request the simulator logged through this
    // check.
    return request.startsWith(QLatin1String("LOAD:")) || request == QLatin1String("F:") ||
           request.startsWith(QLatin1String("PGWRT")) || parWrite.match(request).hasMatch();
}

// Members are destroyed in reverse order, so the window goes before the scripted dialogs it points
// to and before the scratch folder and simulator; the destructor also drops the window explicitly
// first.
struct Rig {
    std::unique_ptr<SimProcess> sim;
    ScratchAppDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<MDIFormMain> w;

    // A non-empty `device` starts no simulator and leaves `sim` null, so such a rig must not read
    // `sim->requests()`; the entry test uses this with a path that does not exist.
    explicit Rig(const QByteArray& state, const QStringList& simArgs = {}, int language = 1,
                 const QString& device = QString()) {
        if (device.isEmpty()) {
            // "--axes 3" is always appended after the caller's arguments, matching controller type
            // 3 set below.
            sim = std::make_unique<SimProcess>(
                simArgs + QStringList{QStringLiteral("--axes"), QStringLiteral("3")},
                SimProcess::KeepLog, state);
        }
        const QString path = device.isEmpty() ? sim->device() : device;
        // The port file maps COM1 to the pseudo-terminal path, written before the window is
        // created.
        dir.write(QStringLiteral("ports.cfg"), "COM1=" + path.toLocal8Bit() + "\n");
        dir.write(QStringLiteral("com.cfg"), "12121\r\n");
        // The language is set both in the folder and in RunConfig; the destructor resets RunConfig
        // to 1 so the next test starts in English.
        dir.useLanguage(language);
        RunConfig::setLanguageNo(language);
        RunConfig::setControllerType(3);
        w = std::make_unique<MDIFormMain>();
        w->ShowMainDialog();
        // From here the window asks `dialogs` for folders: answers are taken in queue order and
        // each question is recorded in `folderCalls`.
        w->setFileDialogs(&dialogs);
        // The first interval is the reply interval later read back through `replyInterval()`.
        w->link().setIntervals(ReplyMs, 40, 20);
    }
    ~Rig() {
        w.reset();
        RunConfig::setLanguageNo(1);
    }
};

// What the dialog showed when its job had ended.
struct Seen {
    // `opened` stays false when the entry is refused before the job dialog appears; `bar` stays -1
    // when the job never reached its end.
    bool opened = false;
    QString title;
    QString folder;
    QStringList log;
    JobReport report;
    int bar = -1;
    int barMax = 0;
};

// Triggers a menu entry and plays the operator in the job's dialog: `whileRunning` once it is
// up, then, when the job has ended and Close is free, Close.
Seen runJob(Rig& r, const char* entry, const std::function<void(dlgBackup*)>& whileRunning = {}) {
    // The script is called for the open dlgBackup and keeps being called while it returns false;
    // returning true ends it.
    Seen seen;
    ModalWindowScript<dlgBackup> script([&](dlgBackup* d) {
        // Title and folder label are taken at the first call, before the job can change them.
        if (!seen.opened) {
            seen.opened = true;
            seen.title = d->windowTitle();
            seen.folder = d->lblFolder()->text();
        }
        // While the job runs, `whileRunning` gets each call and the script keeps waiting; once the
        // job has finished it no longer gets them.
        if (whileRunning && !d->finished()) {
            whileRunning(d);
            return false;
        }
        // The dialog is read only when the job has finished and Close is enabled, so the log,
        // report and bar reflect the end state.
        if (!d->finished() || !d->cmdClose()->isEnabled())
            return false;
        seen.log = d->logLines();
        seen.report = d->report();
        seen.bar = d->progressBar()->value();
        seen.barMax = d->progressBar()->maximum();
        QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
        return true;
    });
    // The single-shot guard rejects whatever modal dialog is active after LongWait, so a job that
    // never finishes ends the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->done(QDialog::Rejected);
    });
    guard.start(LongWait);
    // `seen` is returned directly after the trigger, so the test counts on the entry running its
    // dialog modally and returning only once the script has clicked Close; a refused entry returns
    // with `opened` still false.
    r.w->menuEntry(QLatin1String(entry))->trigger();
    return seen;
}

// Backs up the simulator of the rig into a new folder below parent.
QString backUp(Rig& r, const QString& parent, Seen* seen = nullptr) {
    // The folder answer is queued before the entry is triggered, and the folder is returned only
    // for a Done report, so callers check for an empty string.
    const QString folder = parent + QStringLiteral("/backup");
    r.dialogs.answers << folder;
    const Seen s = runJob(r, "mnuComBackup");
    if (seen != nullptr)
        *seen = s;
    return s.report.status == JobReport::Status::Done ? folder : QString();
}

} // namespace

void TestBackupDialog::entriesFollowTheUploadEntry_data() {
    QTest::addColumn<bool>("usable");
    QTest::newRow("configured port usable") << true;
    QTest::newRow("configured port missing") << false;
}

// The three entries are there exactly when an upload is: on the configured port.
void TestBackupDialog::entriesFollowTheUploadEntry() {
    QFETCH(bool, usable);
    // The unusable case points COM1 at a path that does not exist, so no simulator is started.
    Rig r(simState(false), {}, 1, usable ? QString() : QStringLiteral("/nonexistent/tty"));
    QCOMPARE(r.w->menuEntry(QStringLiteral("mnuComUL"))->isEnabled(), usable);
    for (const char* name : {"mnuComBackup", "mnuComRestore", "mnuComCompare"}) {
        QAction* a = r.w->menuEntry(QLatin1String(name));
        QVERIFY2(a != nullptr, name);
        QCOMPARE(a->isEnabled(), usable);
        QVERIFY(!a->statusTip().isEmpty());
        // A short-cut cannot reach a disabled entry either.
        if (!usable) {
            // QAction::trigger does nothing on a disabled action, so no folder question may have
            // been asked.
            a->trigger();
            QVERIFY(r.dialogs.folderCalls.isEmpty());
        }
    }
}

void TestBackupDialog::backupWritesTheFolderAndShowsTheSummary_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 1;
    // Language 0 selects the Japanese texts, 1 the English ones.
    QTest::newRow("Japanese") << 0;
}

void TestBackupDialog::backupWritesTheFolderAndShowsTheSummary() {
    QFETCH(int, language);
    // The recording presenter collects message boxes instead of showing them; a clean backup must
    // produce none, and the failure message names the first one.
    RecordingPresenter messages;
    Rig r(simState(false), {}, language);
    QTemporaryDir parent;
    Seen seen;
    const QString folder = backUp(r, parent.path(), &seen);
    QVERIFY(seen.opened);
    QVERIFY2(messages.shown().isEmpty(),
             qPrintable(messages.shown().isEmpty() ? QString() : messages.shown().front().text));

    // The folder question proposed a new folder named by the time.
    QCOMPARE(r.dialogs.folderCalls.size(), 1);
    // Element 0 of a folder call is the question text and element 2 the proposed name, for example
    // "backup-20240101-0930" matches the pattern.
    QCOMPARE(r.dialogs.folderCalls[0][0], text("Mes001"));
    QVERIFY2(QRegularExpression(QStringLiteral("^backup-\\d{8}-\\d{4}$"))
                 .match(r.dialogs.folderCalls[0][2])
                 .hasMatch(),
             qPrintable(r.dialogs.folderCalls[0][2]));

    QCOMPARE(seen.title, text("Title001"));
    QCOMPARE(seen.folder, QDir::toNativeSeparators(parent.path() + QStringLiteral("/backup")));
    QVERIFY2(seen.report.status == JobReport::Status::Done, qPrintable(seen.report.message));
    QCOMPARE(folder, parent.path() + QStringLiteral("/backup"));
    // A finished backup leaves the bar at its maximum.
    QCOMPARE(seen.bar, seen.barMax);
    // Only channels that hold a program get a file: 01 and 05 here, not 02.
    for (const QString& name : {QStringLiteral("channel-01.txt"), QStringLiteral("channel-05.txt"),
                                BackupFolder::manifestName(), BackupFolder::parameterFileName()})
        QVERIFY2(QFile::exists(folder + QLatin1Char('/') + name), qPrintable(name));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/channel-02.txt")));
    BackupContent content;
    QString why;
    // Reading the folder back checks that what was written forms a complete backup.
    QVERIFY2(BackupFolder::read(folder, &content, &why), qPrintable(why));

    // The summary closes the log, in the run's language.
    const QStringList summary{
        text("Mes011").arg(QStringLiteral("01"), text("Mes007").arg(3)),
        text("Mes011").arg(QStringLiteral("05"), text("Mes007").arg(2)),
        text("Mes010").arg(QStringLiteral("2"), QStringLiteral("5")),
        text("Mes012").arg(seen.report.parameterCount),
        text("Mes013").arg(QDir::toNativeSeparators(folder)),
        text("Mes014"),
    };
    QVERIFY(seen.report.parameterCount > 0);
    // The summary must be the final lines of the log, compared by taking as many lines from the
    // end as it has.
    QCOMPARE(seen.log.mid(seen.log.size() - summary.size()), summary);
    // The traffic is in the log as the download dialog shows it.
    QVERIFY(seen.log.contains(QStringLiteral(">CHINF:01[CR][LF]")));
    // For the Japanese run each summary line must contain hiragana or katakana (U+3040 to U+30FF),
    // which shows the translated texts were used.
    if (language == 0) {
        for (const QString& line : summary)
            QVERIFY2(line.contains(QRegularExpression(QStringLiteral("[\\x{3040}-\\x{30ff}]"))),
                     qPrintable(line));
    }

    // The link is the main window's again: its own check answers as before.
    QCOMPARE(r.w->link().replyInterval(), ReplyMs);
    messages.clear();
    r.w->menuEntry(QStringLiteral("mnuCommChk"))->trigger();
    QCOMPARE(messages.shown().size(), 1);
    QCOMPARE(messages.shown().front().text,
             langFile().GetINIStr(QStringLiteral("MsgBox"), QStringLiteral("Mes000")));
}

// Stop ends the job at once; while it runs, the window cannot be closed.
void TestBackupDialog::stopInTheMiddleLeavesNoFolder() {
    RecordingPresenter messages;
    QStringList steps;
    // Two channels of 60 steps each, together with a 15 latency, keep the job running long enough
    // to be stopped midway.
    for (int i = 0; i < 60; ++i)
        steps << QStringLiteral("\"W:%1|H:B|H:C\"").arg(i + 1);
    const QByteArray state =
        QStringLiteral("{\"axes\":3,\"channels\":{\"02\":{\"state\":\"L\",\"steps\":[%1]},"
                       "\"03\":{\"state\":\"L\",\"steps\":[%1]}}}")
            .arg(steps.join(QLatin1Char(',')))
            .toUtf8();
    Rig r(state, {QStringLiteral("--latency"), QStringLiteral("15")});
    QTemporaryDir parent;
    r.dialogs.answers << parent.path() + QStringLiteral("/backup");
    bool refusedClose = false;
    const Seen seen = runJob(r, "mnuComBackup", [&](dlgBackup* d) {
        // The operator acts once, after the bar has moved: `refusedClose` keeps the checks and the
        // Stop click from repeating on later calls.
        if (d->progressBar()->value() <= 0 || refusedClose)
            return;
        QVERIFY(d->running());
        QVERIFY(!d->cmdClose()->isEnabled());
        QVERIFY(d->cmdStop()->isEnabled());
        // Neither close() nor Escape may close the dialog while the job runs.
        d->close();
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(d->isVisible());
        refusedClose = true;
        QTest::mouseClick(d->cmdStop(), Qt::LeftButton);
    });
    QVERIFY(refusedClose);
    QVERIFY2(seen.report.status == JobReport::Status::Stopped, qPrintable(seen.report.message));
    // The bar stops short of its maximum.
    QVERIFY(seen.bar < seen.barMax);
    QCOMPARE(seen.log.last(), text("Mes043"));
    // Hidden entries are listed too, so no trace of the stopped backup may remain in the parent
    // folder.
    QVERIFY(messages.shown().isEmpty());
    // Nothing of the backup is left, not even a hidden folder beside it.
    QCOMPARE(QDir(parent.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size(),
             0);
}

// A fault on the line ends the job with its message, in a box and in the log.
void TestBackupDialog::lineFaultEndsWithItsMessage() {
    RecordingPresenter messages;
    // The fault makes the simulator leave its sixth request unanswered, so the backup fails
    // partway.
    Rig r(simState(false), {QStringLiteral("--fault"), QStringLiteral("noreply@6")});
    QTemporaryDir parent;
    r.dialogs.answers << parent.path() + QStringLiteral("/backup");
    const Seen seen = runJob(r, "mnuComBackup");
    QVERIFY2(seen.report.status == JobReport::Status::Failed, qPrintable(seen.report.message));
    QVERIFY(!seen.report.message.isEmpty());
    QCOMPARE(messages.shown().size(), 1);
    QCOMPARE(messages.shown().front().text, seen.report.message);
    // The log line uses the message collapsed onto one line by simplified().
    QVERIFY(seen.log.contains(text("Mes040").arg(seen.report.message.simplified())));
    QCOMPARE(seen.log.last(), text("Mes043"));
    QVERIFY(!QFile::exists(parent.path() + QStringLiteral("/backup")));
}

// Backup refuses a folder that already holds a file (Mes003); compare and restore refuse a folder
// that is no backup (Mes004).
void TestBackupDialog::refusedFoldersSendNothing_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    QTest::newRow("backup into a folder that holds a file") << "mnuComBackup"
                                                            << "Mes003";
    QTest::newRow("compare with a folder that is no backup") << "mnuComCompare"
                                                             << "Mes004";
    QTest::newRow("restore from a folder that is no backup") << "mnuComRestore"
                                                             << "Mes004";
}

// A folder that does not do is refused with the reason before anything is sent.
void TestBackupDialog::refusedFoldersSendNothing() {
    QFETCH(QString, entry);
    QFETCH(QString, message);
    RecordingPresenter messages;
    Rig r(simState(false));
    QTemporaryDir parent;
    // A single stray file makes the folder both non-empty and no backup, so it serves all three
    // rows.
    QFile stray(parent.path() + QStringLiteral("/notes.txt"));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.write("kept\n");
    stray.close();
    r.dialogs.answers << parent.path();
    const Seen seen = runJob(r, entry.toLatin1().constData());
    // The job dialog must never appear.
    QVERIFY(!seen.opened);
    QCOMPARE(messages.shown().size(), 1);
    const QString shown = messages.shown().front().text;
    const QString head = langFile()
                             .GetINIStr(QStringLiteral("dlgBackup"), message)
                             .arg(QDir::toNativeSeparators(parent.path()));
    // The box starts with the keyed message naming the folder, followed by a newline and a reason
    // that must not be empty.
    QVERIFY2(shown.startsWith(head + QLatin1Char('\n')) && shown.size() > head.size() + 1,
             qPrintable(shown));
    // The simulator logged no request at all, and the folder still holds only the stray file.
    QVERIFY(r.sim->requests().isEmpty());
    QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("notes.txt")});
}

// Compare changes nothing; it names each channel and each differing value, and ends with a
// verdict.
void TestBackupDialog::compareShowsEqualThenTheDifferences() {
    RecordingPresenter messages;
    QTemporaryDir parent;
    QString folder;
    {
        // The first rig backs up and compares within its own scope, so it is destroyed before the
        // second controller starts.
        Rig r(simState(false));
        folder = backUp(r, parent.path());
        QVERIFY(!folder.isEmpty());
        r.dialogs.answers << folder;
        const Seen seen = runJob(r, "mnuComCompare");
        QCOMPARE(seen.title, text("Title003"));
        QVERIFY2(seen.report.status == JobReport::Status::Done, qPrintable(seen.report.message));
        QVERIFY(seen.log.contains(text("Mes020").arg(QStringLiteral("01"), text("Mes007").arg(3))));
        // An empty channel such as 02 is named with Mes006 instead of a step count.
        QVERIFY(seen.log.contains(text("Mes020").arg(QStringLiteral("02"), text("Mes006"))));
        QVERIFY(seen.log.contains(text("Mes023").arg(seen.report.parameterCount)));
        QCOMPARE(seen.log.last(), text("Mes026"));
        // Compare must not send any request that `writes` counts as a change.
        for (const QString& request : r.sim->requests())
            QVERIFY2(!writes(request), qPrintable(request));
    }
    // Another controller: step 2 of channel 1, one value of parameter 11 and channel 9 differ.
    Rig other(simState(true));
    other.dialogs.answers << folder;
    const Seen seen = runJob(other, "mnuComCompare");
    QVERIFY2(seen.report.status == JobReport::Status::Differs, qPrintable(seen.report.message));
    // Channel 01 has three steps on both sides but differs in content; the line after it, indented
    // by four spaces, gives the first difference.
    const int ch1 = seen.log.indexOf(
        text("Mes021").arg(QStringLiteral("01"), text("Mes007").arg(3), text("Mes007").arg(3)));
    QVERIFY2(ch1 >= 0, qPrintable(seen.log.join(QLatin1Char('\n'))));
    const QString first = seen.log.value(ch1 + 1);
    // Checking only the text before the first placeholder first gives a clearer failure when the
    // detail line is missing altogether.
    QVERIFY2(
        first.startsWith(QStringLiteral("    ") + text("Mes022").section(QLatin1Char('%'), 0, 0)),
        qPrintable(first));
    // Report channel 0 is channel 01, whose first difference is step 2, the step that simState
    // changes.
    const ChannelReport& c1 = seen.report.channels.at(0);
    QCOMPARE(c1.firstDifference, 2);
    QCOMPARE(first, QStringLiteral("    ") +
                        text("Mes022").arg(QStringLiteral("2"), text("Mes009").arg(c1.backupStep),
                                           text("Mes009").arg(c1.controllerStep)));
    QVERIFY(c1.backupStep != c1.controllerStep);
    QVERIFY(seen.log.contains(text("Mes020").arg(QStringLiteral("05"), text("Mes007").arg(2))));
    // Channel 09 is empty in the backup (Mes006) and has one step on the controller (Mes005 with
    // 1).
    QVERIFY(seen.log.contains(
        text("Mes021").arg(QStringLiteral("09"), text("Mes006"), text("Mes005").arg(1))));
    // Exactly one value differs: parameter 11 on axis 2, 200 in the backup against 250 on the
    // controller.
    QCOMPARE(seen.report.parameterDifferences.size(), 1);
    const ParameterDifference& d = seen.report.parameterDifferences.front();
    QCOMPARE(d.parNo, 11);
    QCOMPARE(d.axis, 2);
    QVERIFY(seen.log.contains(
        text("Mes024").arg(QStringLiteral("11"), QStringLiteral("2"), d.backup, d.controller)));
    // The verdict counts two differing channels (01 and 09) and one differing parameter value.
    QCOMPARE(seen.log.last(), text("Mes027").arg(QStringLiteral("2"), QStringLiteral("1")));
    for (const QString& request : other.sim->requests())
        QVERIFY2(!writes(request), qPrintable(request));
}

// Restore shows its plan in the real question; with the empty channels to be cleared too, the
// controller equals the backup afterwards.
void TestBackupDialog::restoreAsksThenEndsEqual() {
    QTemporaryDir parent;
    QString folder;
    {
        RecordingPresenter quiet;
        Rig r(simState(false));
        folder = backUp(r, parent.path());
        QVERIFY(!folder.isEmpty());
    }
    // A real QtMessagePresenter is installed so that the restore question appears as a QMessageBox
    // that ModalBoxes can answer.
    Rig other(simState(true));
    QtMessagePresenter presenter(other.w.get());
    setMessagePresenter(&presenter);
    ModalBoxes boxes;
    QString question;
    bool boxOffered = false;
    // The question text is captured before the check box is ticked; the box must arrive unticked
    // with No as default, then it is ticked and Yes is clicked.
    boxes.answer([&](QMessageBox* box) {
        question = box->text();
        QCheckBox* check = box->checkBox();
        QVERIFY(check != nullptr);
        boxOffered = !check->isChecked();
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        QTest::mouseClick(check, Qt::LeftButton);
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    other.dialogs.answers << folder;
    const Seen seen = runJob(other, "mnuComRestore");
    // The presenter is removed before `presenter` leaves scope.
    setMessagePresenter(nullptr);
    QVERIFY(boxOffered);
    QCOMPARE(seen.title, text("Title002"));
    const QStringList asked = question.split(QLatin1Char('\n'));
    // The question starts with the folder, lists channel 01 to be replaced and channel 09 with its
    // one step, and closes with Mes054; channel 05 is equal and not named.
    QCOMPARE(asked.first(), text("Mes050").arg(QDir::toNativeSeparators(folder)));
    QVERIFY2(asked.contains(text("Mes051").arg(QStringLiteral("01"), text("Mes007").arg(3),
                                               text("Mes007").arg(3))),
             qPrintable(question));
    QVERIFY2(asked.contains(text("Mes053").arg(QStringLiteral("09"), text("Mes005").arg(1))),
             qPrintable(question));
    QCOMPARE(asked.last(), text("Mes054").arg(1));
    // Channel 5 is equal already: the plan does not name it.
    QVERIFY(!question.contains(
        text("Mes051").arg(QStringLiteral("05"), text("Mes007").arg(2), text("Mes007").arg(2))));

    QVERIFY2(seen.report.status == JobReport::Status::Done, qPrintable(seen.report.message));
    QVERIFY2(seen.log.contains(text("Mes030").arg(QStringLiteral("01"), text("Mes007").arg(3))),
             qPrintable(seen.log.join(QLatin1Char('\n'))));
    // With the box ticked, channel 09 is cleared (Mes032), and the restore ends with the flash
    // store and Mes037.
    QVERIFY(seen.log.contains(text("Mes032").arg(QStringLiteral("09"))));
    QVERIFY(seen.report.flashStored);
    QVERIFY(seen.log.contains(text("Mes036")));
    QCOMPARE(seen.log.last(), text("Mes037"));

    // Read again from the start: the controller now equals the backup.
    RecordingPresenter quiet;
    other.dialogs.answers << folder;
    const Seen again = runJob(other, "mnuComCompare");
    QVERIFY2(again.report.status == JobReport::Status::Done, qPrintable(again.report.message));
    QCOMPARE(again.log.last(), text("Mes026"));
}

// No (the default answer) sends nothing that changes the controller.
void TestBackupDialog::restoreDeclinedChangesNothing() {
    QTemporaryDir parent;
    QString folder;
    {
        RecordingPresenter quiet;
        Rig r(simState(false));
        folder = backUp(r, parent.path());
        QVERIFY(!folder.isEmpty());
    }
    RecordingPresenter messages;
    Rig other(simState(true));
    other.dialogs.answers << folder;
    const Seen seen = runJob(other, "mnuComRestore");
    // The question is recorded rather than shown, and must offer Yes or No with No as default and
    // Mes056 as the check box text.
    QCOMPARE(messages.shown().size(), 1);
    const MessageRequest& asked = messages.shown().front();
    QCOMPARE(asked.buttons, MsgButtons::YesNo);
    QCOMPARE(asked.defaultButton, MsgResult::No);
    QCOMPARE(asked.checkBox, text("Mes056"));
    QVERIFY(seen.report.status == JobReport::Status::Stopped);
    // The job ends Stopped, without Mes044.
    QVERIFY(!seen.log.contains(text("Mes044")));
    // The controller was read before the question, so requests exist, yet none of them writes.
    QVERIFY(!other.sim->requests().isEmpty());
    for (const QString& request : other.sim->requests())
        QVERIFY2(!writes(request), qPrintable(request));
}

// What the question says of each channel: a program replaced, an empty channel written, a
// channel cleared, one left alone; equal channels are not named.
void TestBackupDialog::restoreQuestionNamesEachChange() {
    // The plan is built by hand and passed straight to restoreQuestion; no controller or dialog is
    // involved.
    JobReport plan;
    plan.folder = QStringLiteral("/b");
    // A channel's state is "L" when it has steps and "N" when it has none, on both the backup and
    // the controller side.
    auto channel = [&](int ch, ChannelReport::Action action, int backupSteps, int steps) {
        ChannelReport c;
        c.channel = ch;
        c.action = action;
        c.backupState = backupSteps > 0 ? QStringLiteral("L") : QStringLiteral("N");
        c.backupSteps = backupSteps;
        c.state = steps > 0 ? QStringLiteral("L") : QStringLiteral("N");
        c.steps = steps;
        plan.channels << c;
    };
    channel(1, ChannelReport::Action::Replace, 3, 2);
    channel(2, ChannelReport::Action::Replace, 1, 0);
    channel(3, ChannelReport::Action::Clear, 0, 4);
    channel(4, ChannelReport::Action::LeaveEmpty, 0, 1);
    channel(5, ChannelReport::Action::None, 2, 2);
    // The lines after the first two must name channels 01 to 04 in order; channel 05 has no action
    // and is left out.
    const QStringList lines = dlgBackup::restoreQuestion(plan).split(QLatin1Char('\n'));
    QCOMPARE(lines.mid(2),
             (QStringList{text("Mes051").arg(QStringLiteral("01"), text("Mes007").arg(3),
                                             text("Mes007").arg(2)),
                          text("Mes057").arg(QStringLiteral("02"), text("Mes005").arg(1)),
                          text("Mes052").arg(QStringLiteral("03"), text("Mes007").arg(4)),
                          text("Mes053").arg(QStringLiteral("04"), text("Mes005").arg(1)),
                          text("Mes054").arg(0)}));
}

// QTEST_MAIN creates the QApplication the windows and dialogs need.
QTEST_MAIN(TestBackupDialog)
#include "test_backup_dialog.moc"
