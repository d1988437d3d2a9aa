/*
 * Exercises the controller-selection window frmStart: how a command-line argument picks the
 * language file, how the stored typ.cfg preselects one of three options, and what OK, Cancel, the
 * close box, Enter and the arrow keys do. Each test builds its own ScratchAppDir, so typ.cfg and
 * the language files live in a scratch folder. RecordingPresenter captures message boxes instead
 * of showing them, and answerNext scripts the reply to the next one. Confirming and quitting are
 * observed through the setOnConfirmed and setOnQuit callbacks, and RunConfig holds the chosen
 * type, step limit and language afterwards. Windows created on the heap are watched with QPointer
 * because confirming deletes them.
 */
#include "korvel/model/runconfig.h"
#include "korvel/shell/frmStart.h"
#include "shared/inifile.h"

#include "recordingpresenter.h"
#include "testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

// There is no shared init or cleanup: every slot creates its own scratch folder and window, so
// nothing written by one test is seen by the next.
class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void languageFromArgument_data();
    void languageFromArgument();
    void preselectedType_data();
    void preselectedType();
    void okStoresTypeAndOpensMain_data();
    void okStoresTypeAndOpensMain();
    void unwritableTypeFileIsReportedAndRunGoesOn();
    void readOnlyDirectoryKeepsTheTypeInTheUserFolder_data();
    void readOnlyDirectoryKeepsTheTypeInTheUserFolder();
    void cancelAnsweredNoKeepsWindow();
    void cancelAnsweredYesEndsWithoutMain();
    void closeBoxRefused();
    void fixedSizeCentredDialog();
    void enterConfirms_data();
    void enterConfirms();
    void arrowKeysMoveTheChoice();
};

// Only an argument that rounds to 1 selects language 1; everything else, including the empty
// string, gives 0. Worked rows: "01" parses as 1, "1.4" rounds down to 1, and "1.5" rounds up to
// 2, which like "2" itself is not accepted and gives 0.
void TestStartup::languageFromArgument_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("languageNo");
    QTest::newRow("none") << "" << 0;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("01") << "01" << 1;
    QTest::newRow("1.4") << "1.4" << 1;
    QTest::newRow("1.5 rounds to 2") << "1.5" << 0;
    QTest::newRow("abc") << "abc" << 0;
    QTest::newRow("2") << "2" << 0;
}

// The captions are compared with the same LANG file read separately through clsIniFile, so they
// pass for whatever text the file holds; the last check also pins each language's title to a fixed
// string.
void TestStartup::languageFromArgument() {
    QFETCH(QString, argument);
    QFETCH(int, languageNo);
    ScratchAppDir app;
    frmStart w(argument);
    QCOMPARE(RunConfig::languageNo(), languageNo);
    // The loaded file's name carries the number, e.g. LANG1.DAT for the argument "1".
    QVERIFY(langFile().INIFile().endsWith(QStringLiteral("LANG%1.DAT").arg(languageNo)));
    clsIniFile ini;
    ini.setINIFile(app.file(QStringLiteral("LANG%1.DAT").arg(languageNo)));
    const QString section = QStringLiteral("frmStart");
    QCOMPARE(w.windowTitle(), ini.GetINIStr(section, QStringLiteral("Caption000")));
    QCOMPARE(w.cmdOK()->text(), ini.GetINIStr(section, QStringLiteral("Caption001")));
    QCOMPARE(w.cmdCancel()->text(), ini.GetINIStr(section, QStringLiteral("Caption002")));
    // The option captions follow OK and Cancel in the section: option i uses Caption00(i+3), so
    // options 0..2 read Caption003..Caption005.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(w.optType(i)->text(),
                 ini.GetINIStr(section, QStringLiteral("Caption00%1").arg(i + 3)));
    if (languageNo == 1)
        QCOMPARE(w.windowTitle(), QStringLiteral("Controller selection"));
    else
        QCOMPARE(w.windowTitle(), QString::fromUtf8("コントローラ選択"));
}

// The first item of typ.cfg's first line, rounded, is a 1-based type: 1..3 check options 0..2, and
// anything else or nothing checks option 0. A half rounds to even: "2.5" gives 2 (option 1), "2.6"
// gives 3 (option 2), and "3.6" gives 4, out of range, so option 0.
void TestStartup::preselectedType_data() {
    QTest::addColumn<QByteArray>("content"); // "-" means no file
    QTest::addColumn<int>("selected");
    QTest::newRow("missing") << QByteArray("-") << 0;
    QTest::newRow("3") << QByteArray("3\r\n") << 2;
    QTest::newRow("2 without line end") << QByteArray("2") << 1;
    QTest::newRow("0") << QByteArray("0\r\n") << 0;
    QTest::newRow("-1") << QByteArray("-1\r\n") << 0;
    QTest::newRow("4") << QByteArray("4\r\n") << 0;
    QTest::newRow("abc") << QByteArray("abc\r\n") << 0;
    QTest::newRow("empty line") << QByteArray("\r\n") << 0;
    QTest::newRow("empty file") << QByteArray("") << 0;
    QTest::newRow("2.6 rounds to 3") << QByteArray("2.6\r\n") << 2;
    QTest::newRow("2.5 rounds to even 2") << QByteArray("2.5\r\n") << 1;
    QTest::newRow("3.6 rounds out of range") << QByteArray("3.6\r\n") << 0;
    QTest::newRow("0.4 rounds to 0") << QByteArray("0.4\r\n") << 0;
    QTest::newRow("first item only") << QByteArray("2,3\r\n") << 1;
    QTest::newRow("first line only") << QByteArray("3\r\n1\r\n") << 2;
    QTest::newRow("quoted item") << QByteArray("\"2\"\r\n") << 1;
}

// The file is written only when the row asks for one; then exactly one option, the expected one,
// must be checked.
void TestStartup::preselectedType() {
    QFETCH(QByteArray, content);
    QFETCH(int, selected);
    ScratchAppDir app;
    if (content != "-")
        app.write(QStringLiteral("typ.cfg"), content);
    frmStart w{QString()};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(w.optType(i)->isChecked(), i == selected);
}

// Type n is option n-1; the one-axis type allows 100 steps, the two- and three-axis types 200.
void TestStartup::okStoresTypeAndOpensMain_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("maxSteps");
    QTest::newRow("1-axis") << 0 << 100;
    QTest::newRow("2-axis") << 1 << 200;
    QTest::newRow("3-axis") << 2 << 200;
}

// typ.cfg starts with extra items and lines, so the final comparison shows that OK rewrites the
// whole file as the chosen number and CR LF alone.
void TestStartup::okStoresTypeAndOpensMain() {
    QFETCH(int, option);
    QFETCH(int, maxSteps);
    ScratchAppDir app;
    app.write(QStringLiteral("typ.cfg"), "2,extra,stuff\r\nmore lines\r\n");
    RecordingPresenter rec;
    // Confirming deletes the window, so it lives on the heap and the QPointer turns null once that
    // has happened, which the last check waits for.
    auto* w = new frmStart(QString());
    QPointer<frmStart> guard(w);
    bool opened = false;
    // The callback runs with the window already hidden, as the check inside it asserts.
    w->setOnConfirmed([&] {
        opened = true;
        QVERIFY(!w->isVisible());
    });
    w->show();
    w->optType(option)->setChecked(true);
    QTest::mouseClick(w->cmdOK(), Qt::LeftButton);
    QVERIFY(opened);
    QCOMPARE(RunConfig::controllerType(), option + 1);
    QCOMPARE(RunConfig::maxSteps(), maxSteps);
    QCOMPARE(app.read(QStringLiteral("typ.cfg")), QByteArray::number(option + 1) + "\r\n");
    // A successful write shows no message.
    QVERIFY(rec.shown().isEmpty());
    QTRY_VERIFY(guard.isNull());
}

// When typ.cfg cannot be written, the chosen type still takes effect and the main window is still
// opened; the only sign is one exclamation message naming the file.
void TestStartup::unwritableTypeFileIsReportedAndRunGoesOn() {
    ScratchAppDir app;
    // A directory in the file's place cannot be replaced by a file.
    QVERIFY(QDir(app.path()).mkdir(QStringLiteral("typ.cfg")));
    RecordingPresenter rec;
    auto* w = new frmStart(QStringLiteral("1"));
    bool opened = false;
    w->setOnConfirmed([&] { opened = true; });
    w->optType(2)->setChecked(true);
    w->cmdOK_Click();
    QVERIFY(opened);
    QCOMPARE(RunConfig::controllerType(), 3);
    QCOMPARE(rec.shown().size(), 1);
    QVERIFY(rec.shown().first().text.contains(QStringLiteral("typ.cfg")));
    QCOMPARE(rec.shown().first().icon, MsgIcon::Exclamation);
}

// With the app folder read-only, the type is kept in the user's configuration folder. A user copy
// is always the one read, even when it holds no valid type; the installed copy is read only when
// there is no user copy.
void TestStartup::readOnlyDirectoryKeepsTheTypeInTheUserFolder_data() {
    QTest::addColumn<QByteArray>("appCopy");  // "-" means no file
    QTest::addColumn<QByteArray>("userCopy"); // "-" means no file
    QTest::addColumn<int>("selected");
    QTest::newRow("no copy: 1-axis, the user folder is created")
        << QByteArray("-") << QByteArray("-") << 0;
    QTest::newRow("the installed copy is offered") << QByteArray("3\r\n") << QByteArray("-") << 2;
    QTest::newRow("the user copy wins") << QByteArray("3\r\n") << QByteArray("2\r\n") << 1;
    QTest::newRow("a bad user copy is not passed over")
        << QByteArray("3\r\n") << QByteArray("abc\r\n") << 0;
}

// pretendReadOnly makes the app folder count as unwritable for frmStart, so the choice must go to
// the user folder.
void TestStartup::readOnlyDirectoryKeepsTheTypeInTheUserFolder() {
    QFETCH(QByteArray, appCopy);
    QFETCH(QByteArray, userCopy);
    QFETCH(int, selected);
    ScratchAppDir app;
    ScratchConfigHome home;
    if (appCopy != "-")
        app.write(QStringLiteral("typ.cfg"), appCopy);
    if (userCopy != "-")
        home.write(QStringLiteral("typ.cfg"), userCopy);
    app.pretendReadOnly();
    RecordingPresenter rec;
    auto* w = new frmStart(QString());
    QPointer<frmStart> guard(w);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(w->optType(i)->isChecked(), i == selected);

    w->show();
    // The next option round always differs from the preselected one, e.g. selected 2 gives chosen
    // 0, which is stored as "1\r\n".
    const int chosen = (selected + 1) % 3;
    w->optType(chosen)->setChecked(true);
    QTest::mouseClick(w->cmdOK(), Qt::LeftButton);
    // Writing to the user folder succeeds, so no message appears, and the installed copy stays as
    // it was, or absent.
    QVERIFY(rec.shown().isEmpty());
    QCOMPARE(home.read(QStringLiteral("typ.cfg")), QByteArray::number(chosen + 1) + "\r\n");
    if (appCopy == "-")
        QVERIFY(!QFile::exists(app.file(QStringLiteral("typ.cfg"))));
    else
        QCOMPARE(app.read(QStringLiteral("typ.cfg")), appCopy);
    QTRY_VERIFY(guard.isNull());
}

// Cancel asks a Yes/No question without an icon; answering No leaves the window up and fires
// neither callback.
void TestStartup::cancelAnsweredNoKeepsWindow() {
    ScratchAppDir app;
    app.write(QStringLiteral("typ.cfg"), "2\r\n");
    RecordingPresenter rec;
    frmStart w(QStringLiteral("1"));
    bool quit = false, opened = false;
    w.setOnQuit([&] { quit = true; });
    w.setOnConfirmed([&] { opened = true; });
    w.show();
    // The reply is queued before the click that raises the question.
    rec.answerNext(MsgResult::No);
    QTest::mouseClick(w.cmdCancel(), Qt::LeftButton);
    QCOMPARE(rec.shown().size(), 1);
    const MessageRequest& r = rec.shown().first();
    QCOMPARE(r.buttons, MsgButtons::YesNo);
    QCOMPARE(r.icon, MsgIcon::None);
    QCOMPARE(r.text, QStringLiteral("Do you want to quit Korvel?"));
    QVERIFY(!quit);
    QVERIFY(!opened);
    QVERIFY(w.isVisible());
}

// Yes fires only the quit callback and hides the window. typ.cfg keeps "2" although option 2 (type
// 3) was checked, so Cancel does not store the choice.
void TestStartup::cancelAnsweredYesEndsWithoutMain() {
    ScratchAppDir app;
    app.write(QStringLiteral("typ.cfg"), "2\r\n");
    RecordingPresenter rec;
    frmStart w{QString()};
    bool quit = false, opened = false;
    w.setOnQuit([&] { quit = true; });
    w.setOnConfirmed([&] { opened = true; });
    w.show();
    w.optType(2)->setChecked(true);
    rec.answerNext(MsgResult::Yes);
    w.cmdCancel_Click();
    QVERIFY(quit);
    QVERIFY(!opened);
    QVERIFY(!w.isVisible());
    QCOMPARE(app.read(QStringLiteral("typ.cfg")), QByteArray("2\r\n"));
}

// close() returns false because the window refuses the close request, and it stays visible.
void TestStartup::closeBoxRefused() {
    ScratchAppDir app;
    frmStart w{QString()};
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
}

// A dialog window without minimise or maximise buttons, of fixed size (minimum equals maximum),
// centred on the primary screen to within one pixel, which allows for the halving of odd widths.
void TestStartup::fixedSizeCentredDialog() {
    ScratchAppDir app;
    frmStart w{QString()};
    w.show();
    QCOMPARE(w.windowType(), Qt::Dialog);
    QVERIFY(w.windowFlags().testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY(qAbs(w.x() - (screen.width() - w.width()) / 2) <= 1);
    QVERIFY(qAbs(w.y() - (screen.height() - w.height()) / 2) <= 1);
    // A window manager that offers to minimise it anyway: the window comes back.
    w.setWindowState(Qt::WindowMinimized);
    // The window restores itself after the state change, so the check polls until it has.
    QTRY_VERIFY(!w.isMinimized());
    QVERIFY(w.isVisible());
}

// Both Return and keypad Enter confirm, whether the focus is on an option or on OK.
void TestStartup::enterConfirms_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Enter on an option") << int(Qt::Key_Return) << "option";
    QTest::newRow("keypad Enter on an option") << int(Qt::Key_Enter) << "option";
    QTest::newRow("Enter on OK") << int(Qt::Key_Return) << "OK";
}

// OK is drawn as the default button, and Enter presses it.
void TestStartup::enterConfirms() {
    QFETCH(int, key);
    QFETCH(QString, focus);
    ScratchAppDir app;
    bool confirmed = false;
    QPointer<frmStart> w = new frmStart(QString());
    w->setOnConfirmed([&confirmed] { confirmed = true; });
    w->show();
    // The window must be active before key clicks reach the focused widget and the default button
    // reacts to Enter.
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(w->cmdOK()->isDefault());
    // Option 1 is type 2, so the stored file must read "2\r\n" afterwards.
    w->optType(1)->setChecked(true);
    QWidget* target = focus == QLatin1String("OK") ? static_cast<QWidget*>(w->cmdOK())
                                                   : static_cast<QWidget*>(w->optType(1));
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(confirmed);
    QCOMPARE(RunConfig::controllerType(), 2);
    QCOMPARE(app.read(QStringLiteral("typ.cfg")), QByteArray("2\r\n"));
    QTRY_VERIFY(w.isNull());
}

// As in any group of option buttons, the focus and the choice move together from the
// preselected option, and Enter confirms what is shown chosen.
void TestStartup::arrowKeysMoveTheChoice() {
    ScratchAppDir app;
    // Type 3 preselects option 2, and the focus starts on that option.
    app.write(QStringLiteral("typ.cfg"), "3\r\n");
    bool confirmed = false;
    QPointer<frmStart> w = new frmStart(QString());
    w->setOnConfirmed([&confirmed] { confirmed = true; });
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(QApplication::focusWidget(), w->optType(2));
    struct Step {
        Qt::Key key;
        int chosen;
    };
    // Up twice from option 2 reaches option 0 and Down goes back to option 1, so the Return that
    // follows confirms type 2.
    for (const Step& s : {Step{Qt::Key_Up, 1}, Step{Qt::Key_Up, 0}, Step{Qt::Key_Down, 1}}) {
        QTest::keyClick(QApplication::focusWidget(), s.key);
        QCOMPARE(QApplication::focusWidget(), w->optType(s.chosen));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w->optType(i)->isChecked(), i == s.chosen);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(confirmed);
    QCOMPARE(RunConfig::controllerType(), 2);
    QTRY_VERIFY(w.isNull());
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
