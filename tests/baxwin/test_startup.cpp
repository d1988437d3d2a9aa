/*
 * Checks Baxwin's start: the source dialog's return codes and texts, the language of the toolkit's
 * own button texts chosen by the start argument, and the guard that lets only one copy run, both
 * against a live copy and after a killed one. The dialog tests act on modal windows only once
 * their event loop runs, through a zero-delay timer or a window script, and read results after the
 * modal call returns. The process tests launch the built baxwin executable and judge only its
 * exit, its output and whether the first copy is still running.
 */
#include "baxwin/ui/frmcorf.h"
#include "baxwin/ui/mdlmain.h"
#include "baxwin/ui/singleinstance.h"
#include "shared/inifile.h"
#include "shared/messagebox.h"
#include "shared/ui/toolkittranslation.h"

#include "../support/modalboxes.h"
#include "../support/testenv.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sourceDialog_data();
    void sourceDialog();
    void toolkitSpeaksTheChosenLanguage_data();
    void toolkitSpeaksTheChosenLanguage();
    void secondInstanceEndsSilently();
    void crashedBaxwinLeavesNothingInTheWay();
};

void TestStartup::sourceDialog_data() {
    QTest::addColumn<int>("choice"); // -1: closed through the frame
    QTest::addColumn<int>("code");
    QTest::newRow("controller") << 0 << 0;
    QTest::newRow("file") << 1 << 1;
    QTest::newRow("closed without a choice") << -1 << -1;
}

void TestStartup::sourceDialog() {
    QFETCH(int, choice);
    QFETCH(int, code);
    ScratchAppDir app;
    app.useLanguage(1);
    frmCorF dlg;
    bool controllerPreselected = false;
    // A zero-delay timer fires only after ShowDialog has entered its modal loop, so the lambda
    // sees the shown dialog; called directly, ShowDialog would block before any choice could be
    // made. Using &dlg as context ties the timer to the dialog's lifetime.
    QTimer::singleShot(0, &dlg, [&] {
        // Read before the lambda checks another option, so the check further down sees the state
        // the dialog opened with.
        controllerPreselected = dlg.optPar(0)->isChecked();
        if (choice < 0) {
            dlg.close();
            return;
        }
        dlg.optPar(choice)->setChecked(true);
        QTest::mouseClick(dlg.cmdEnter(), Qt::LeftButton);
    });
    // Row "file" checks optPar(1) and clicks cmdEnter, so ShowDialog returns 1; a close without a
    // choice returns -1.
    QCOMPARE(dlg.ShowDialog(), code);
    QVERIFY(controllerPreselected);
    QCOMPARE(dlg.windowTitle(),
             langFile().GetINIStr(QStringLiteral("frmCorF"), QStringLiteral("Title001")));
    QCOMPARE(dlg.optPar(1)->text(),
             langFile().GetINIStr(QStringLiteral("frmCorF"), QStringLiteral("Cap003")));
}

void TestStartup::toolkitSpeaksTheChosenLanguage_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("japanese");
    QTest::newRow("0: Japanese") << "0" << true;
    QTest::newRow("1: English") << "1" << false;
    QTest::newRow("none: Japanese") << "" << true;
}

// Baxwin's start as the program runs it: while the source dialog waits, a question with Yes, No
// and Cancel through the program's own presenter shows the toolkit's buttons in the language of
// the argument, like the language file's texts around them.
void TestStartup::toolkitSpeaksTheChosenLanguage() {
    QFETCH(QString, argument);
    QFETCH(bool, japanese);
    ScratchAppDir app;
    QTranslator catalogue;
    // The catalogue is loaded here on its own only to compute the expected texts; without it the
    // test cannot judge the Japanese rows and fails with the install hint.
    QVERIFY2(catalogue.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"),
                            QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)),
             "qtbase_ja.qm is not installed (Debian: qt6-translations-l10n)");
    // Expected text for a button: the catalogue's translation in the QPlatformTheme context on
    // Japanese rows, the untranslated text otherwise.
    auto want = [&](const char* text) {
        return japanese ? catalogue.translate("QPlatformTheme", text) : QString::fromLatin1(text);
    };

    QStringList shown;
    QString sourceTitle;
    ModalBoxes boxes;
    // Records the three button texts in order, then clicks Cancel so presentMessage returns
    // MsgResult::Cancel and asked becomes true.
    boxes.answer([&](QMessageBox* box) {
        for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            shown << box->button(b)->text();
        QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    });
    bool asked = false;
    ModalWindowScript<frmCorF> source([&](frmCorF* dlg) {
        sourceTitle = dlg->windowTitle();
        MessageRequest r;
        r.text = QStringLiteral("?");
        r.icon = MsgIcon::Question;
        r.buttons = MsgButtons::YesNoCancel;
        asked = presentMessage(r) == MsgResult::Cancel;
        dlg->close(); // no choice: the start ends here
        return true;
    });
    // The row with an empty argument passes no arguments at all, and the data expects that to give
    // Japanese; closing the dialog without a choice must still let run return 0.
    QCOMPARE(MdlMain::run(argument.isEmpty() ? QStringList() : QStringList{argument}), 0);
    QVERIFY(asked);
    QCOMPARE(sourceTitle,
             langFile().GetINIStr(QStringLiteral("frmCorF"), QStringLiteral("Title001")));
    QCOMPARE(shown, (QStringList{want("&Yes"), want("&No"), want("Cancel")}));
    if (japanese)
        QCOMPARE(shown, (QStringList{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"),
                                     QStringLiteral("キャンセル")}));
    // Sets the toolkit to language 1 again, so later rows and tests do not start with the language
    // this row's start chose.
    ToolkitTranslation::install(1);
}

// The first Baxwin waits in its source dialog; a second one ends at once without a word.
void TestStartup::secondInstanceEndsSilently() {
    const QString exe = builtAppDir() + QStringLiteral("/baxwin");
    QProcess first;
    first.start(exe, {QStringLiteral("1")});
    QVERIFY(first.waitForStarted(5000));
    // Gives the first copy time to reach its dialog and take the lock; the check after it shows it
    // has not exited early.
    QTest::qWait(1500);
    QCOMPARE(first.state(), QProcess::Running);
    QProcess second;
    second.start(exe, {QStringLiteral("1")});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // "Without a word" is checked as empty standard output.
    QVERIFY(second.readAllStandardOutput().isEmpty());
    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    QVERIFY(first.waitForFinished(5000));
}

namespace {
// Whether a Baxwin listens beside the lock and answers a call to come to the front.
bool answersCalls() {
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::serverName());
    if (!socket.waitForConnected(1000))
        return false;
    socket.write("front\n");
    // Waits until a whole line has arrived or two seconds pass with no data; a partial or empty
    // buffer then never equals "ok\n".
    while (!socket.canReadLine() && socket.waitForReadyRead(2000)) {
    }
    return socket.readLine() == "ok\n";
}
} // namespace

// A Baxwin that was killed leaves its lock and its socket behind; the next one starts all the
// same, answers later starts, and those end at once.
void TestStartup::crashedBaxwinLeavesNothingInTheWay() {
    const QString exe = builtAppDir() + QStringLiteral("/baxwin");
    QProcess crashed;
    crashed.start(exe, {QStringLiteral("1")});
    QVERIFY(crashed.waitForStarted(5000));
    // Retries until the copy answers, so it is fully up, lock and server included, before it is
    // killed.
    QTRY_VERIFY_WITH_TIMEOUT(answersCalls(), 15000);
    // kill ends the process with no chance to clean up, which is why the lock file and socket path
    // still exist below while nothing answers.
    crashed.kill();
    QVERIFY(crashed.waitForFinished(5000));
    QVERIFY(QFileInfo::exists(SingleInstance::lockPath()));
    QVERIFY(QFileInfo::exists(SingleInstance::serverName()));
    QVERIFY(!answersCalls());

    QProcess next;
    next.start(exe, {QStringLiteral("1")});
    QVERIFY(next.waitForStarted(5000));
    // The new copy must take over despite the stale lock and socket, shown by its answering calls.
    QTRY_VERIFY_WITH_TIMEOUT(answersCalls(), 15000);
    QProcess later;
    later.start(exe, {QStringLiteral("1")});
    QVERIFY(later.waitForFinished(10000));
    QCOMPARE(later.exitCode(), 0);
    QCOMPARE(next.state(), QProcess::Running);
    next.terminate();
    QVERIFY(next.waitForFinished(5000));
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
