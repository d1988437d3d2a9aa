/*
 * Drives a real frmBaxwin window through its Help menu. The desktop opener is replaced by a
 * recorder, and a RecordingPresenter catches every message the window shows. init builds a scratch
 * application directory, installs the opener and starts the window in language 1. cleanup tears
 * these down in the reverse order. Expected texts come from the language file's Help section, so
 * the checks follow whatever that file says. The About test calls start again for each language,
 * which replaces the window init built.
 */
#include "baxwin/ui/frmbaxwin.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/ui/helpmenu.h"
#include "shared/version.h"

#include "../support/recordingpresenter.h"
#include "../support/testenv.h"

#include <QAction>
#include <QFileInfo>
#include <QMenuBar>
#include <QTest>

#include <memory>

namespace {
// Reads a key from the Help section of langFile(), so the tests compare against the language file
// rather than against fixed strings.
QString helpText(const char* key) {
    return langFile().GetINIStr(QStringLiteral("Help"), QLatin1String(key));
}
} // namespace

// Baxwin's Help menu: F1 opens the manual of this copy through the desktop, About names the
// version.
class TestBaxwinHelpMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void f1OpensTheBuiltManual();
    void missingManualIsNamed();
    void aboutNamesTheVersion_data();
    void aboutNamesTheVersion();

private:
    void start(int language);

    std::unique_ptr<ScratchAppDir> m_app;
    std::unique_ptr<RecordingPresenter> m_presenter;
    std::unique_ptr<frmBaxwin> m_w;
    QList<QUrl> m_opened;
};

void TestBaxwinHelpMenu::init() {
    m_app = std::make_unique<ScratchAppDir>();
    // Written before start, so the window built below finds a com.cfg in its scratch directory.
    m_app->write(QStringLiteral("com.cfg"), "02121\r\n");
    m_presenter = std::make_unique<RecordingPresenter>();
    m_opened.clear();
    // The opener records each URL and reports success, so nothing is launched and the tests can
    // count what F1 or the manual item asked to open.
    HelpMenu::setOpener([this](const QUrl& url) {
        m_opened << url;
        return true;
    });
    start(1);
}

void TestBaxwinHelpMenu::cleanup() {
    // Reverse of init: the window goes first, then the opener, the presenter and the scratch
    // directory.
    m_w.reset();
    HelpMenu::setOpener({});
    m_presenter.reset();
    m_app.reset();
}

void TestBaxwinHelpMenu::start(int language) {
    // Destroys any earlier window before the language changes, so at most one frmBaxwin exists at
    // a time.
    m_w.reset();
    m_app->useLanguage(language);
    m_w = std::make_unique<frmBaxwin>(language);
    m_w->show();
    m_w->activateWindow();
    // Key clicks such as F1 reach the active window, so the test stops here if the window never
    // becomes active.
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
}

void TestBaxwinHelpMenu::f1OpensTheBuiltManual() {
    // Points the application directory at the built tree, which is where doc/manual.html is
    // expected.
    AppPaths::setApplicationDirOverride(builtAppDir());
    QTest::keyClick(m_w.get(), Qt::Key_F1);
    QCOMPARE(m_opened.size(), 1);
    // Canonical paths are compared, so links or ".." in the built directory do not make the same
    // file look different.
    QCOMPARE(QFileInfo(m_opened.first().toLocalFile()).canonicalFilePath(),
             QFileInfo(builtAppDir() + QStringLiteral("/doc/manual.html")).canonicalFilePath());
    QVERIFY(m_presenter->shown().isEmpty());
    // The Help menu must be the last entry of the menu bar.
    QCOMPARE(m_w->menuBar()->actions().last()->menu()->objectName(), QStringLiteral("mnuHelp"));
}

void TestBaxwinHelpMenu::missingManualIsNamed() {
    // The test expects no doc/manual.html under the scratch directory, so the item must name the
    // path it looked at instead of opening a URL.
    m_w->mnuHelpManual()->trigger();
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_presenter->shown().size(), 1);
    const QString text = m_presenter->shown().first().text;
    QVERIFY2(text.contains(helpText("Mes005")), qPrintable(text));
    QVERIFY2(text.contains(m_app->file(QStringLiteral("doc/manual.html"))), qPrintable(text));
}

void TestBaxwinHelpMenu::aboutNamesTheVersion_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("Japanese") << 0;
    QTest::newRow("English") << 1;
}

void TestBaxwinHelpMenu::aboutNamesTheVersion() {
    QFETCH(int, language);
    // Replaces the window init built, so the About box and the menu caption come from this row's
    // language.
    start(language);
    m_w->mnuHelpAbout()->trigger();
    QCOMPARE(m_presenter->shown().size(), 1);
    const MessageRequest about = m_presenter->shown().first();
    QCOMPARE(about.title, helpText("Mes001").arg(QStringLiteral("Baxwin")));
    QVERIFY2(about.text.startsWith(QStringLiteral("Baxwin ") +
                                   helpText("Mes002").arg(QStringLiteral(KORVEL_VERSION))),
             qPrintable(about.text));
    // Checked non-empty first, because contains() with an empty text would pass for any About
    // text.
    QVERIFY(!helpText("Mes004").isEmpty());
    QVERIFY2(about.text.contains(helpText("Mes004")), qPrintable(about.text));
    // The menu's captions come from the run's language.
    QCOMPARE(m_w->mnuHelpAbout()->text(),
             langFile().GetINIStr(QStringLiteral("frmBaxwin"), QStringLiteral("Cap019")));
}

QTEST_MAIN(TestBaxwinHelpMenu)
#include "test_helpmenu.moc"
