#include "korvel/model/runconfig.h"
#include "korvel/shell/FrmCmd.h"
#include "korvel/shell/MDIFormMain.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/ui/helpmenu.h"
#include "shared/version.h"

#include "recordingpresenter.h"
#include "testenv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {
QString helpText(const char* key) {
    return langFile().GetINIStr(QStringLiteral("Help"), QLatin1String(key));
}
} // namespace

// Korvel's Help menu: F1 opens the manual of this copy through the desktop, About names the
// version; and the manual the build makes holds what it links.
class TestHelpMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void f1OpensTheBuiltManual();
    void f1FromTheCommandPalette();
    void missingManualIsNamed_data();
    void missingManualIsNamed();
    void aboutNamesTheVersion_data();
    void aboutNamesTheVersion();
    void helpIsTheLastMenuAndAlwaysThere();
    void builtManualHoldsWhatItLinks();

private:
    void start(int language);

    std::unique_ptr<ScratchAppDir> m_app;
    std::unique_ptr<RecordingPresenter> m_presenter;
    std::unique_ptr<MDIFormMain> m_main;
    QList<QUrl> m_opened;
    bool m_openerAnswer = true;
};

void TestHelpMenu::init() {
    m_app = std::make_unique<ScratchAppDir>();
    m_presenter = std::make_unique<RecordingPresenter>();
    m_opened.clear();
    m_openerAnswer = true;
    HelpMenu::setOpener([this](const QUrl& url) {
        m_opened << url;
        return m_openerAnswer;
    });
    RunConfig::setControllerType(2);
    start(1);
}

void TestHelpMenu::cleanup() {
    m_main.reset();
    HelpMenu::setOpener({});
    m_presenter.reset();
    m_app.reset();
}

void TestHelpMenu::start(int language) {
    m_main.reset();
    m_app->useLanguage(language);
    m_main = std::make_unique<MDIFormMain>();
    m_main->ShowMainDialog();
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
}

// In the build's layout (the application directory with doc/ beside the programs) F1 hands the
// built manual to the desktop, and nothing else is shown.
void TestHelpMenu::f1OpensTheBuiltManual() {
    AppPaths::setApplicationDirOverride(builtAppDir());
    QTest::keyClick(m_main.get(), Qt::Key_F1);
    QCOMPARE(m_opened.size(), 1);
    const QUrl url = m_opened.first();
    QVERIFY(url.isLocalFile());
    QCOMPARE(QFileInfo(url.toLocalFile()).canonicalFilePath(),
             QFileInfo(builtAppDir() + QStringLiteral("/doc/manual.html")).canonicalFilePath());
    QVERIFY(m_presenter->shown().isEmpty());
}

// The palette is a window of its own; F1 works from there too.
void TestHelpMenu::f1FromTheCommandPalette() {
    AppPaths::setApplicationDirOverride(builtAppDir());
    m_main->mnuFileNew_Click();
    FrmCmd* palette = m_main->commandPalette();
    QVERIFY(palette != nullptr);
    palette->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(palette));
    QTest::keyClick(palette, Qt::Key_F1);
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(QFile::exists(m_opened.first().toLocalFile()));
}

void TestHelpMenu::missingManualIsNamed_data() {
    QTest::addColumn<bool>("present");        // the manual exists
    QTest::addColumn<bool>("desktopTakesIt"); // the opener's answer
    QTest::newRow("no manual in this copy") << false << true;
    QTest::newRow("the desktop cannot open it") << true << false;
}

// When the manual cannot be shown a message says so and names the file looked for.
void TestHelpMenu::missingManualIsNamed() {
    QFETCH(bool, present);
    QFETCH(bool, desktopTakesIt);
    const QString manual = m_app->file(QStringLiteral("doc/manual.html"));
    if (present) {
        QVERIFY(QDir(m_app->path()).mkpath(QStringLiteral("doc")));
        m_app->write(QStringLiteral("doc/manual.html"), "<html></html>");
    }
    m_openerAnswer = desktopTakesIt;
    m_main->menuEntry(QStringLiteral("mnuHelpManual"))->trigger();
    QCOMPARE(m_opened.size(), present ? 1 : 0);
    QCOMPARE(m_presenter->shown().size(), 1);
    const MessageRequest shown = m_presenter->shown().first();
    QVERIFY(!helpText("Mes005").isEmpty());
    QVERIFY2(shown.text.contains(helpText("Mes005")), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(QDir::toNativeSeparators(manual)), qPrintable(shown.text));
    QCOMPARE(shown.icon, MsgIcon::Exclamation);
}

void TestHelpMenu::aboutNamesTheVersion_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("Japanese") << 0;
    QTest::newRow("English") << 1;
}

void TestHelpMenu::aboutNamesTheVersion() {
    QFETCH(int, language);
    start(language);
    m_main->menuEntry(QStringLiteral("mnuHelpAbout"))->trigger();
    QCOMPARE(m_presenter->shown().size(), 1);
    const MessageRequest about = m_presenter->shown().first();
    QCOMPARE(about.title, helpText("Mes001").arg(QStringLiteral("Korvel")));
    QVERIFY2(about.text.startsWith(QStringLiteral("Korvel ") +
                                   helpText("Mes002").arg(QStringLiteral(KORVEL_VERSION))),
             qPrintable(about.text));
    QVERIFY2(about.text.contains(helpText("Mes003")), qPrintable(about.text));
    QVERIFY(!helpText("Mes003").isEmpty());
    QVERIFY2(about.text.contains(QLatin1String(qVersion())), qPrintable(about.text));
    QCOMPARE(about.icon, MsgIcon::Information);
}

// Help comes last in the menu bar and stays usable whatever else is disabled.
void TestHelpMenu::helpIsTheLastMenuAndAlwaysThere() {
    const QList<QAction*> bar = m_main->menuBar()->actions();
    QCOMPARE(bar.last(), m_main->menuEntry(QStringLiteral("mnuHelp")));
    for (const char* name : {"mnuHelp", "mnuHelpManual", "mnuHelpAbout"})
        QVERIFY2(m_main->menuEntry(QLatin1String(name))->isEnabled(), name);
    QCOMPARE(m_main->menuEntry(QStringLiteral("mnuHelpManual"))->shortcut(),
             QKeySequence(Qt::Key_F1));
}

// Every picture and page the manual links is in the build beside it, the manual names this
// version, and every picture of the repository is used.
void TestHelpMenu::builtManualHoldsWhatItLinks() {
    const QDir doc(builtAppDir() + QStringLiteral("/doc"));
    QFile f(doc.filePath(QStringLiteral("manual.html")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    QVERIFY(html.contains(QStringLiteral(KORVEL_VERSION)));
    static const QRegularExpression link(QStringLiteral("(?:src|href)=\"([^\"#:]+)\""));
    QStringList linked;
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QString target = it.next().captured(1);
        QVERIFY2(QFile::exists(doc.filePath(target)), qPrintable(target));
        linked << QFileInfo(target).fileName();
    }
    const QStringList pictures = QDir(sourceDir() + QStringLiteral("/doc/images"))
                                     .entryList({QStringLiteral("*.png")}, QDir::Files);
    QVERIFY(!pictures.isEmpty());
    for (const QString& picture : pictures)
        QVERIFY2(linked.contains(picture), qPrintable(picture));
}

QTEST_MAIN(TestHelpMenu)
#include "test_helpmenu.moc"
