#include "korvel/controller/dlgDown.h"
#include "korvel/model/FrmProg.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/jumpcheck.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/MDIFormMain.h"
#include "korvel/shell/dlgFind.h"
#include "korvel/shell/dlgInit.h"
#include "korvel/shell/printdialogs.h"
#include "shared/inifile.h"
#include "shared/portmap.h"

#include "modalboxes.h"
#include "pdftext.h"
#include "recordingpresenter.h"
#include "scripteddialogs.h"
#include "simprocess.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

constexpr int LongWait = 15000;

QString text(const char* section, const char* key) {
    return langFile().GetINIStr(QLatin1String(section), QLatin1String(key));
}

// Prints into a PDF file instead of a printer, or cancels; records every question.
class PdfPrinting : public PrintDialogs {
public:
    bool choosePrinter(QPrinter& printer) override {
        ++asked;
        docName = printer.docName();
        if (output.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        return true;
    }
    void preview(QPrinter&, const std::function<void(QPrinter*)>&) override {}
    QString output; // empty: the operator cancels
    QString docName;
    int asked = 0;
};

// A program of `steps` steps in three axes: a comment every tenth step, the others a move in
// axis 1 whose target is the step number times 10, Relative move and Timer beside it.
QByteArray longProgram(int steps) {
    QByteArray p = "AXIS=3\r\n";
    for (int s = 1; s <= steps; ++s) {
        if (s % 10 == 0)
            p += "#:corner " + QByteArray::number(s) + ",#:corner " + QByteArray::number(s) +
                 ",#:corner " + QByteArray::number(s) + "\r\n";
        else
            p += "AGO:" + QByteArray::number(s * 10) + ",R:-" + QByteArray::number(s) +
                 ",W:" + QByteArray::number(s) + "\r\n";
    }
    return p;
}

// Starts the download to channel 1 once the dialog is idle, and closes it when it is idle again.
void downloadAndClose(dlgDown* d) {
    QTRY_VERIFY_WITH_TIMEOUT(d->cmdTx()->isEnabled(), LongWait);
    QTest::mouseClick(d->cmdTx(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(d->cmdTx()->isEnabled() && d->cmdClose()->isEnabled(), LongWait);
    QTest::mouseClick(d->cmdClose(), Qt::LeftButton);
}

} // namespace

class TestFindPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void menuEntries();
    void findByKeys();
    void findNextFirstAsksAndCancelChangesNothing();
    void findTextHoldsAcrossWindows();
    void downloadWarnsOfJumpTargets_data();
    void downloadWarnsOfJumpTargets();
    void printToPrinter();
    void printCancelled();
    void previewShowsThePages();
    void exportPdf_data();
    void exportPdf();
    void exportPdfFailure();

private:
    void start(int language = 1, const QString& port = QString());
    FrmProg* open(const QByteArray& program, const QString& name = QStringLiteral("prog.txt"));
    ProgGrid* grid() const { return m_main->activeForm()->grdProg(); }
    QPair<int, int> cell() const {
        FrmProg* f = m_main->activeForm();
        return {f->currentRow(), f->getSelectedAxis()};
    }
    // Where the operator's keys go: the focus (the active grid should it be lost, so that the
    // test fails on its comparisons instead of crashing).
    QWidget* keyTarget() const {
        QWidget* w = QApplication::focusWidget();
        return w != nullptr ? w : grid();
    }
    bool cellInView() const {
        const ProgGrid* g = grid();
        return g->viewport()->rect().contains(g->visualRect(g->currentIndex()));
    }
    // Ctrl+F on the grid, the text typed into the dialog and Enter pressed.
    void findByKeys(const QString& findText);
    void backToMain();

    std::unique_ptr<ScratchAppDir> m_app;
    std::unique_ptr<RecordingPresenter> m_messages;
    ScriptedDialogs m_files;
    PdfPrinting m_printing;
    std::unique_ptr<MDIFormMain> m_main;
};

void TestFindPrint::init() {
    qunsetenv(PortMap::OverrideVariable);
    m_app = std::make_unique<ScratchAppDir>();
    m_messages = std::make_unique<RecordingPresenter>();
    m_files = ScriptedDialogs();
    m_printing = PdfPrinting();
}

void TestFindPrint::cleanup() {
    if (m_main) {
        for (FrmProg* f : m_main->programWindows())
            f->setDirty(false);
    }
    m_main.reset();
    m_messages.reset();
    m_app.reset();
    dlgInit::setDisplayTime(dlgInit::DisplayTimeMs);
}

void TestFindPrint::start(int language, const QString& port) {
    if (!port.isEmpty()) {
        m_app->write(QStringLiteral("ports.cfg"), "COM1=" + port.toLocal8Bit() + "\n");
        m_app->write(QStringLiteral("com.cfg"), "12121\r\n");
    }
    m_app->useLanguage(language);
    RunConfig::setLanguageNo(language);
    RunConfig::setControllerType(3);
    m_main = std::make_unique<MDIFormMain>();
    m_main->ShowMainDialog();
    m_main->setFileDialogs(&m_files);
    m_main->setPrintDialogs(&m_printing);
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
}

FrmProg* TestFindPrint::open(const QByteArray& program, const QString& name) {
    m_app->write(name, program);
    m_files.answers << m_app->file(name);
    QTest::keyClick(m_main.get(), Qt::Key_O, Qt::ControlModifier);
    FrmProg* f = m_main->activeForm();
    if (f == nullptr || f->getFileName(true) != m_app->file(name))
        return nullptr;
    f->grdProg()->setFocus();
    return f;
}

void TestFindPrint::findByKeys(const QString& findText) {
    ModalWindowScript<dlgFind> typing([&](dlgFind* d) {
        // Typed, or for a Japanese text put in as an input method would.
        if (findText.toLatin1() == findText.toUtf8())
            QTest::keyClicks(d->txtFind(), findText);
        else
            d->txtFind()->insert(findText);
        QTest::keyClick(d->txtFind(), Qt::Key_Return);
        return true;
    });
    QTest::keyClick(keyTarget(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(typing.done());
    backToMain();
}

// A window manager gives the activation back to the main window when a dialog closes; the
// offscreen platform leaves no window active, so the test does it.
void TestFindPrint::backToMain() {
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
}

// The entries stand in their menus with their short-cuts, and need a step to work on.
void TestFindPrint::menuEntries() {
    start();
    struct Entry {
        const char* name;
        const char* menu;
        QKeySequence keys;
    };
    const QList<Entry> entries{{"mnuFilePrint", "mnuFile", QKeySequence(Qt::CTRL | Qt::Key_P)},
                               {"mnuFilePreview", "mnuFile", {}},
                               {"mnuFilePdf", "mnuFile", {}},
                               {"mnuFind", "mnuEdit", QKeySequence(Qt::CTRL | Qt::Key_F)},
                               {"mnuFindNext", "mnuEdit", QKeySequence(Qt::Key_F3)}};
    for (const Entry& e : entries) {
        QAction* a = m_main->menuEntry(QLatin1String(e.name));
        QVERIFY2(a != nullptr, e.name);
        QVERIFY(m_main->menu(QLatin1String(e.menu))->actions().contains(a));
        QCOMPARE(a->shortcut(), e.keys);
        QVERIFY2(!a->isEnabled(), e.name);
    }
    QCOMPARE(m_main->menuEntry(QStringLiteral("mnuFilePrint"))->text(),
             QStringLiteral("P&rint..."));
    FrmProg* empty = m_main->makeNewForm(3);
    QCOMPARE(empty->getStep(), 0);
    for (const Entry& e : entries)
        QVERIFY2(!m_main->menuEntry(QLatin1String(e.name))->isEnabled(), e.name);
    // Ctrl+F in an empty program opens nothing.
    empty->grdProg()->setFocus();
    QTest::keyClick(empty->grdProg(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(open(longProgram(3)) != nullptr);
    for (const Entry& e : entries)
        QVERIFY2(m_main->menuEntry(QLatin1String(e.name))->isEnabled(), e.name);
}

// Ctrl+F finds from the current cell on; F3 goes on to the next and wraps round; the grid shows
// each cell found; a text that is nowhere says so and leaves the selection.
void TestFindPrint::findByKeys() {
    start();
    FrmProg* f = open(longProgram(120));
    QVERIFY(f);
    QCOMPARE(f->getStep(), 120);
    QCOMPARE(cell(), qMakePair(1, 1));

    findByKeys(QStringLiteral("CORNER 1"));
    QCOMPARE(m_main->findText(), QStringLiteral("CORNER 1"));
    QCOMPARE(cell(), qMakePair(10, 1)); // "corner 10"
    QVERIFY(cellInView());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f->grdProg()));
    // "corner 100", "corner 110", "corner 120", then round to "corner 10" again.
    const QList<QPair<int, int>> next{{100, 1}, {110, 1}, {120, 1}, {10, 1}};
    for (const auto& expected : next) {
        QTest::keyClick(keyTarget(), Qt::Key_F3);
        QCOMPARE(cell(), expected);
        QVERIFY(cellInView());
    }
    QVERIFY(m_messages->shown().isEmpty());

    // A value in axis 2: "-117" is step 117's Relative move.
    findByKeys(QStringLiteral("-117"));
    QCOMPARE(cell(), qMakePair(117, 2));
    QVERIFY(cellInView());

    findByKeys(QStringLiteral("zzz"));
    QCOMPARE(cell(), qMakePair(117, 2));
    QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(m_messages->shown().front().text, text("dlgFind", "Mes001").arg("zzz"));
    QVERIFY(m_messages->shown().front().text.contains(QLatin1String("\"zzz\"")));
    QCOMPARE(m_messages->shown().front().icon, MsgIcon::Information);
    QTest::keyClick(keyTarget(), Qt::Key_F3);
    QCOMPARE(m_messages->shown().size(), 2);
    QCOMPARE(cell(), qMakePair(117, 2));
}

void TestFindPrint::findNextFirstAsksAndCancelChangesNothing() {
    start(0);
    FrmProg* f = open(longProgram(30));
    QVERIFY(f);
    // F3 before any Find asks for the text, in the run's language; Cancel leaves all as it was.
    QString title;
    QString field;
    ModalWindowScript<dlgFind> cancel([&](dlgFind* d) {
        title = d->windowTitle();
        field = d->txtFind()->text();
        // A blank text cannot be looked for.
        QTest::keyClicks(d->txtFind(), QStringLiteral("  "));
        if (d->cmdFind()->isEnabled())
            return true;
        QTest::keyClick(d, Qt::Key_Escape);
        return true;
    });
    QTest::keyClick(keyTarget(), Qt::Key_F3);
    QVERIFY(cancel.done());
    backToMain();
    QCOMPARE(title, text("dlgFind", "Title001"));
    QVERIFY(title.at(0).unicode() > 0x3000);
    QCOMPARE(field, QString());
    QCOMPARE(m_main->findText(), QString());
    QCOMPARE(cell(), qMakePair(1, 1));
    QVERIFY(m_messages->shown().isEmpty());

    findByKeys(QStringLiteral("corner 2"));
    QCOMPARE(cell(), qMakePair(20, 1));
    // The dialog offers the last text, selected: typing replaces it.
    QString offered;
    bool selected = false;
    ModalWindowScript<dlgFind> again([&](dlgFind* d) {
        offered = d->txtFind()->text();
        selected = d->txtFind()->selectedText() == offered;
        QTest::keyClicks(d->txtFind(), QStringLiteral("-21"));
        QTest::keyClick(d->txtFind(), Qt::Key_Return);
        return true;
    });
    QTest::keyClick(keyTarget(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(again.done());
    backToMain();
    QCOMPARE(offered, QStringLiteral("corner 2"));
    QVERIFY(selected);
    QCOMPARE(cell(), qMakePair(21, 2));
    // A Japanese run finds the Japanese names.
    findByKeys(cmdName(16));
    QCOMPARE(cell(), qMakePair(21, 3));
    QVERIFY(m_messages->shown().isEmpty());
}

void TestFindPrint::findTextHoldsAcrossWindows() {
    start();
    FrmProg* first = open(longProgram(30), QStringLiteral("a.txt"));
    QVERIFY(first);
    findByKeys(QStringLiteral("corner"));
    QCOMPARE(cell(), qMakePair(10, 1));
    FrmProg* second = open(longProgram(25), QStringLiteral("b.txt"));
    QVERIFY(second);
    QVERIFY(second != first);
    second->setCurrentCell(12, 1);
    second->selectAxisCells();
    // F3 in the other window looks for the same text there, from its own current cell.
    QTest::keyClick(keyTarget(), Qt::Key_F3);
    QCOMPARE(m_main->activeForm(), second);
    QCOMPARE(cell(), qMakePair(20, 1));
    QCOMPARE(first->currentRow(), 10);
}

void TestFindPrint::downloadWarnsOfJumpTargets_data() {
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<int>("answer"); // MsgResult of the warning; -1: no warning expected
    QTest::addColumn<bool>("downloads");

    const QByteArray beyond = "AXIS=3\r\nAGO:5,AGO:6,U00:\r\nU01:7,U01:7,U01:7\r\n"
                              "U03:0:3,U03:0:3,U03:0:3\r\nU02:A:1:9,U02:A:1:9,U02:A:1:9\r\n";
    const QByteArray within = "AXIS=3\r\nAGO:5,AGO:6,U00:\r\nU01:3,U01:3,U01:3\r\n"
                              "U03:0:3,U03:0:3,U03:0:3\r\nU99:,U99:,U99:\r\n";
    QTest::newRow("targets beyond, No stops") << beyond << int(MsgResult::No) << false;
    QTest::newRow("targets beyond, Yes goes on") << beyond << int(MsgResult::Yes) << true;
    QTest::newRow("targets within, no warning") << within << -1 << true;
}

// Before the download dialog opens, jump targets after the last step in use are listed step by
// step; No keeps the line quiet, Yes downloads as before.
void TestFindPrint::downloadWarnsOfJumpTargets() {
    QFETCH(QByteArray, program);
    QFETCH(int, answer);
    QFETCH(bool, downloads);
    SimProcess sim({QStringLiteral("--axes"), QStringLiteral("3")}, SimProcess::KeepLog);
    QVERIFY(!sim.device().isEmpty());
    start(1, sim.device());
    m_main->link().setIntervals(700, 40, 20);
    dlgInit::setDisplayTime(5);
    FrmProg* f = open(program);
    QVERIFY(f);
    QVERIFY(m_main->menuEntry(QStringLiteral("mnuComTx"))->isEnabled());
    if (answer >= 0)
        m_messages->answerNext(static_cast<MsgResult>(answer));

    bool opened = false;
    ModalWindowScript<dlgDown> down([&](dlgDown* d) {
        opened = true;
        downloadAndClose(d);
        if (d->isVisible())
            d->reject();
        return true;
    });
    m_main->menuEntry(QStringLiteral("mnuComTx"))->trigger();
    QCOMPARE(opened, downloads);

    const QList<MessageRequest>& shown = m_messages->shown();
    if (answer >= 0) {
        QVERIFY(!shown.isEmpty());
        const MessageRequest& warning = shown.front();
        QCOMPARE(warning.buttons, MsgButtons::YesNo);
        QCOMPARE(warning.defaultButton, MsgResult::No);
        // Step 001 jumps to 007, step 003 to 009; the loop to 000 is fine.
        const QStringList lines =
            JumpCheck::findingTexts({{2, 1, 11, 7}, {4, 1, 12, 9}}, f->getStep());
        QCOMPARE(warning.text, JumpCheck::downloadWarning({{2, 1, 11, 7}, {4, 1, 12, 9}}, 4).text);
        for (const QString& line : lines)
            QVERIFY2(warning.text.contains(line), qPrintable(warning.text));
        QVERIFY(warning.text.contains(QLatin1String("Step 001: Jump to step 007")));
    } else {
        for (const MessageRequest& m : shown)
            QVERIFY2(m.buttons != MsgButtons::YesNo, qPrintable(m.text));
    }
    const QStringList requests = sim.requests();
    QCOMPARE(requests.contains(QStringLiteral("LOAD:01")), downloads);
    if (downloads)
        QVERIFY2(requests.contains(f->getSendStep(4)), qPrintable(requests.join(" ")));
    else
        QVERIFY2(requests.isEmpty(), qPrintable(requests.join(" ")));
}

// Ctrl+P: the printer gets every step's names and values, headed and numbered.
void TestFindPrint::printToPrinter() {
    start();
    FrmProg* f = open(longProgram(70), QStringLiteral("printed.txt"));
    QVERIFY(f);
    m_printing.output = m_app->file(QStringLiteral("printer.pdf"));
    QTest::keyClick(keyTarget(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(m_printing.asked, 1);
    QCOMPARE(m_printing.docName, QStringLiteral("printed.txt"));
    QString why;
    const QString pdf = PdfText::read(m_printing.output, &why);
    QVERIFY2(!pdf.isEmpty(), qPrintable(why));
    const QStringList missing = PdfText::missingFrom(pdf, f->doc());
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    const QString all = PdfText::squeezed(pdf);
    QVERIFY(all.contains(PdfText::squeezed(m_app->file(QStringLiteral("printed.txt")))));
    QVERIFY(all.contains(PdfText::squeezed(text("frmStart", "Caption005"))));
    QVERIFY(all.contains(QDate::currentDate().toString(Qt::ISODate)));
    QVERIFY(all.contains(QLatin1String("Page1of")));
    QVERIFY(!all.contains(QLatin1String("Page1of1")));
    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(f->currentRow(), 1);
    QVERIFY(!f->getDirty());
}

void TestFindPrint::printCancelled() {
    start();
    QVERIFY(open(longProgram(5)));
    m_main->menuEntry(QStringLiteral("mnuFilePrint"))->trigger();
    QCOMPARE(m_printing.asked, 1);
    QVERIFY(m_messages->shown().isEmpty());
}

// The preview is the toolkit's, showing the printed pages of the program.
void TestFindPrint::previewShowsThePages() {
    start();
    QtPrintDialogs real(m_main.get());
    m_main->setPrintDialogs(&real);
    QVERIFY(open(longProgram(120)));
    int pages = 0;
    ModalWindowScript<QPrintPreviewDialog> look([&](QPrintPreviewDialog* d) {
        auto* widget = d->findChild<QPrintPreviewWidget*>();
        if (widget == nullptr || widget->pageCount() == 0)
            return false;
        pages = widget->pageCount();
        d->reject();
        return true;
    });
    m_main->menuEntry(QStringLiteral("mnuFilePreview"))->trigger();
    QVERIFY(look.done());
    backToMain();
    QVERIFY2(pages > 1, qPrintable(QString::number(pages)));
    // The PDF of the same program has as many pages.
    m_files.answers << m_app->file(QStringLiteral("same.pdf"));
    m_main->menuEntry(QStringLiteral("mnuFilePdf"))->trigger();
    const QString all = PdfText::squeezed(PdfText::read(m_app->file(QStringLiteral("same.pdf"))));
    QVERIFY(all.contains(QStringLiteral("Page%1of%1").arg(pages)));
}

void TestFindPrint::exportPdf_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 1;
    QTest::newRow("Japanese") << 0;
}

// Export PDF asks where, beside the program under its name, and writes what the grid shows.
void TestFindPrint::exportPdf() {
    QFETCH(int, language);
    start(language);
    FrmProg* f = open(longProgram(12), QStringLiteral("cut.txt"));
    QVERIFY(f);
    const QString target = m_app->file(QStringLiteral("chosen.pdf"));
    m_files.answers << target;
    m_main->menuEntry(QStringLiteral("mnuFilePdf"))->trigger();
    QCOMPARE(m_files.saveCalls.size(), 1);
    const QStringList asked = m_files.saveCalls.front();
    QCOMPARE(asked.at(0), text("Print", "Mes004") + QStringLiteral("|*.pdf"));
    QCOMPARE(asked.at(1), m_app->path());
    QCOMPARE(asked.at(2), QStringLiteral("cut.pdf"));
    QString why;
    const QString pdf = PdfText::read(target, &why);
    QVERIFY2(!pdf.isEmpty(), qPrintable(why));
    const QStringList missing = PdfText::missingFrom(pdf, f->doc());
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n')) + "\n" + pdf));
    QVERIFY(
        PdfText::squeezed(pdf).contains(PdfText::squeezed(text("Print", "Mes001").arg(1).arg(1))));
    QVERIFY(m_messages->shown().isEmpty());

    // Cancelled: nothing is written.
    QFile::remove(target);
    m_main->menuEntry(QStringLiteral("mnuFilePdf"))->trigger();
    QCOMPARE(m_files.saveCalls.size(), 2);
    QVERIFY(!QFile::exists(target));
}

void TestFindPrint::exportPdfFailure() {
    start();
    QVERIFY(open(longProgram(3)));
    const QString target = m_app->file(QStringLiteral("gone/out.pdf"));
    m_files.answers << target;
    m_main->menuEntry(QStringLiteral("mnuFilePdf"))->trigger();
    QVERIFY(!QFile::exists(target));
    QCOMPARE(m_messages->shown().size(), 1);
    const MessageRequest& m = m_messages->shown().front();
    QCOMPARE(m.icon, MsgIcon::Critical);
    QVERIFY2(
        m.text.startsWith(text("Print", "Mes002").section(QStringLiteral("%1"), 0, 0) + target),
        qPrintable(m.text));
}

QTEST_MAIN(TestFindPrint)
#include "test_findprint.moc"
