/*
 * Drives Baxwin's main window through Qt Test to check the printed parameter list, then reads the
 * written PDF back as text lines with BaxPdfText and compares them with strings built from the
 * language file and the loaded definitions. init makes a scratch place and scripted dialogs, then
 * restart builds a fresh window in a language together with that language's ParDefs. startFromFile
 * writes and opens a parameter file, and edit types values through the grid's in-place editor.
 * expectedRow and checkRows rebuild each row from the window's current values and m_defs, so
 * m_defs must come from the same language as the window.
 */
#include "baxwin/mdlfile.h"
#include "baxwin/print/paramprint.h"
#include "baxwin/ui/frmbaxwin.h"
#include "baxwin/ui/frmwait.h"
#include "editorplace.h"
#include "shared/inifile.h"
#include "shared/portmap.h"
#include "shared/ui/qtmessagepresenter.h"
#include "simprocess.h"

#include "baxdialogscript.h"
#include "baxpdftext.h"
#include "modalboxes.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

namespace {

// Looks up `key` in the language file's MsgBox section, so expected texts follow the language file
// rather than fixed wording.
QString msg(const char* key) {
    return langFile().GetINIStr(QStringLiteral("MsgBox"), QLatin1String(key));
}
// Same lookup in the frmBaxwin section, which holds the headings, captions and marks the printed
// list uses.
QString frm(const char* key) {
    return langFile().GetINIStr(QStringLiteral("frmBaxwin"), QLatin1String(key));
}

} // namespace

// The parameter list on paper through Baxwin's real window: Export PDF, Print to a printer that
// writes a PDF, Print preview; the PDF read back as text with pdftotext.
class TestEditorPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void exportPdf_data();
    void exportPdf();
    void printAndPreview();
    void axesOfTheController();
    void pdfThatCannotBeWritten();

private:
    void restart(int language);
    void startFromFile(const QList<QPair<ParCell, const char*>>& fileValues = {});
    void activate();
    void edit(int n, int col, const QString& text);
    // The line a parameter's row must print: number, values of `axes` axes, limits, name, marks.
    QString expectedRow(int n, int axes, const QString& marks) const;
    // Every used parameter's row as expectedRow, marks from `marks` (empty for the others).
    void checkRows(const BaxPdfText::Text& text, int axes, const QMap<int, QString>& marks) const;

    EditorPlace* m_place = nullptr;
    // Points into m_place, so it is never deleted on its own.
    ScratchAppDir* m_app = nullptr;
    QtMessagePresenter* m_presenter = nullptr;
    frmBaxwin* m_w = nullptr;
    ScriptedBaxDialogs* m_dialogs = nullptr;
    // Only set by axesOfTheController; cleanup clears it without deleting it and then deletes
    // m_place.
    SimProcess* m_sim = nullptr;
    // Definitions for the window's current language, reloaded by each restart; edit, expectedRow
    // and checkRows read kinds, limits, names and defaults from it.
    ParDefs m_defs;
};

void TestEditorPrint::init() {
    m_place = new EditorPlace(-1);
    m_app = &m_place->app();
    m_dialogs = new ScriptedBaxDialogs;
    // Every test starts in language 1; exportPdf restarts with its own language.
    restart(1);
}

void TestEditorPrint::restart(int language) {
    // The global presenter is cleared before the old one is deleted, so no message is routed to a
    // freed presenter while the window is rebuilt.
    setMessagePresenter(nullptr);
    delete m_presenter;
    delete m_w;
    m_app->useLanguage(language);
    // Reset first so nothing from the previous language's definitions is left behind; for language
    // 0 the file read is par0.ini.
    m_defs = ParDefs();
    QVERIFY(MdlFile::loadParDefs(m_app->file(QStringLiteral("par%1.ini").arg(language)), m_defs));
    m_w = new frmBaxwin(language);
    // The same ScriptedBaxDialogs survives restarts, so queued answers and recorded calls carry
    // over.
    m_w->setDialogs(m_dialogs);
    m_presenter = new QtMessagePresenter(m_w);
    setMessagePresenter(m_presenter);
    m_w->show();
    // Waits until the window is exposed, so later mouse clicks land on real geometry.
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
}

void TestEditorPrint::cleanup() {
    // Same teardown order as restart, then the dialogs and finally the place.
    setMessagePresenter(nullptr);
    delete m_presenter;
    m_presenter = nullptr;
    delete m_w;
    m_w = nullptr;
    delete m_dialogs;
    m_sim = nullptr;
    delete m_place;
}

// Builds a full MaxParNo by MaxAxis table of default values, overwrites the listed cells (for
// example {{8, 1}, "20000"} sets parameter 8, axis 1), writes it where the window looks for its
// parameter file, then opens it as the source with the buttons enabled.
void TestEditorPrint::startFromFile(const QList<QPair<ParCell, const char*>>& fileValues) {
    ParValueTable file;
    for (int n = 1; n <= MaxParNo; ++n)
        for (int a = 1; a <= MaxAxis; ++a)
            file.at(n, a) = m_defs[n].defaultValue;
    for (const auto& [c, text] : fileValues)
        file.at(c.parNo, c.axis) = QLatin1String(text);
    QVERIFY(MdlFile::writeParFile(MdlFile::parFilePath(m_defs.parFileName), file, false));
    m_w->setButtonsEnabled(true);
    QVERIFY(m_w->ShowDialog(ParamSource::File));
    activate();
}

// Mouse and key input only reach the window while it is active; QTRY_VERIFY polls until the
// activation has taken effect.
void TestEditorPrint::activate() {
    QApplication::setActiveWindow(m_w);
    QTRY_VERIFY(m_w->isActiveWindow());
}

// Switches to the parameter's tab when needed. The row is n's position among the used parameters
// of its kind, and col is the axis column starting at 1. Clicking the cell opens the editor;
// selecting all and typing replaces the text; Return commits the value; focus then goes back to
// the grid.
void TestEditorPrint::edit(int n, int col, const QString& text) {
    activate();
    QTabBar* tabs = m_w->tabJiku();
    const int kind = m_defs[n].kind;
    if (m_w->tabKind() != kind)
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(kind).center());
    QTableWidget* g = m_w->grdGrid();
    QTableWidgetItem* item = g->item(static_cast<int>(m_defs.usedOfKind(kind).indexOf(n)), col);
    g->scrollToItem(item);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(item).center());
    QVERIFY(m_w->isEditing());
    m_w->txtInput()->selectAll();
    QTest::keyClicks(m_w->txtInput(), text);
    QTest::keyClick(m_w->txtInput(), Qt::Key_Return);
    g->setFocus();
}

QString TestEditorPrint::expectedRow(int n, int axes, const QString& marks) const {
    QStringList fields{parNoText(n)};
    // Kind 0 parameters print one value per axis up to `axes`; the others print only column 1. For
    // example, a kind 0 parameter with axes 3 gives "number v1 v2 v3 lower upper name marks"
    // before folding.
    for (int a = 1; a <= (m_defs[n].kind == 0 ? axes : 1); ++a)
        fields << m_w->values().at(n, a);
    fields << m_defs[n].lowerLimit << m_defs[n].upperLimit << m_defs[n].name << marks;
    // Folded the same way as the text read from the PDF, so the comparison does not depend on
    // spacing.
    return BaxPdfText::fold(fields.join(QLatin1Char(' ')));
}

void TestEditorPrint::checkRows(const BaxPdfText::Text& text, int axes,
                                const QMap<int, QString>& marks) const {
    // Both tables are checked. Each row is found by its number and name, so the order of rows on
    // the pages does not matter.
    for (int kind : {0, 1}) {
        for (int n : m_defs.usedOfKind(kind)) {
            const QString expected = expectedRow(n, axes, marks.value(n));
            QCOMPARE(BaxPdfText::rowOf(text, parNoText(n), m_defs[n].name), expected);
        }
    }
}

// Each data row runs exportPdf once in that language.
void TestEditorPrint::exportPdf_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("LANG0") << 0;
    QTest::newRow("LANG1") << 1;
}

// Export PDF: a heading with the program, the file and the date; every used parameter's number,
// values, limits, name and marks in a row; pages numbered; the name offered beside the file.
void TestEditorPrint::exportPdf() {
    QFETCH(int, language);
    restart(language);
    // Values 8/1 and 11/3 come from the file and stay unmarked; the edits to 9/2 and 53/1 are what
    // mark those parameters as changed.
    startFromFile({{{8, 1}, "20000"}, {{11, 3}, "-1500"}});
    edit(9, 2, QStringLiteral("600"));
    edit(53, 1, QStringLiteral("3121"));
    const QString other = m_app->file(QStringLiteral("other.txt"));
    {
        // The compared file equals the current values except 60/1 and 9/3, which gives exactly
        // those two differences.
        ParValueTable file = m_w->values();
        file.at(60, 1) = QStringLiteral("1");
        file.at(9, 3) = QStringLiteral("700");
        QVERIFY(MdlFile::writeParFile(other, file, false));
    }
    {
        ModalBoxes boxes;
        // The queued path answers the file chooser that the compare menu opens.
        m_dialogs->answers << other;
        m_w->mnuParaCompareFile()->trigger();
    }
    const QString pdf = m_app->file(QStringLiteral("list.pdf"));
    m_dialogs->answers << pdf;
    ModalBoxes boxes;
    m_w->mnuParaPdf()->trigger();
    // A successful export shows no message box and asks for exactly one save path. The suggested
    // name is the parameter file's folder and complete base name with ".pdf", so a file p.ini
    // would suggest p.pdf beside it; the second part of the call is the Mes032 text.
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(m_dialogs->saveCalls.size(), 1);
    QCOMPARE(m_dialogs->saveTitles, QStringList{language == 0 ? QStringLiteral("PDFに出力")
                                                              : QStringLiteral("Export PDF")});
    const QString param = QFileInfo(m_app->file(m_defs.parFileName)).absoluteFilePath();
    QCOMPARE(m_dialogs->saveCalls.front(),
             (QStringList{QFileInfo(param).dir().filePath(QFileInfo(param).completeBaseName() +
                                                          QStringLiteral(".pdf")),
                          frm("Mes032")}));

    const BaxPdfText::Text text = BaxPdfText::read(pdf);
    // An empty `why` means pdftotext read the file; otherwise it holds the reason and is printed
    // with the failure.
    QVERIFY2(text.why.isEmpty(), qPrintable(text.why));
    QVERIFY(text.pages >= 1);
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(text.lines.value(0), BaxPdfText::fold(frm("Title001") + QLatin1Char(' ') + date));
    QCOMPARE(text.lines.value(1),
             BaxPdfText::fold(frm("Mes028").arg(QDir::toNativeSeparators(param))));
    // Each page carries a footer built from Mes030 with its page number and the page count.
    for (int page = 1; page <= text.pages; ++page) {
        const QString foot =
            BaxPdfText::fold(frm("Mes030").arg(QString::number(page), QString::number(text.pages)));
        QVERIFY2(text.lines.contains(foot), qPrintable(foot));
    }
    // The headings of both tables, every column named.
    for (const char* key : {"Cap009", "Cap010"})
        QVERIFY(text.lines.contains(BaxPdfText::fold(frm(key))));
    // The value-table heading has three axis columns here (Mes002, Mes003, Mes004);
    // axesOfTheController expects the one with Mes004 to be absent for two axes.
    QVERIFY(text.lines.contains(
        BaxPdfText::fold(QStringList{frm("Mes001"), frm("Mes002"), frm("Mes003"), frm("Mes004"),
                                     frm("Cap001"), frm("Cap002"), frm("Mes005"), frm("Mes027")}
                             .join(QLatin1Char(' ')))));
    // The marks as the grid shows them: a value changed (9/2, 53), one that differs from the
    // compared file (9/3, 60).
    const QMap<int, QString> marks{
        {9, frm("Mes023") + QStringLiteral(" 2; ") + frm("Mes025") + QStringLiteral(" 3")},
        {53, frm("Mes023")},
        {60, frm("Mes025")}};
    // Three axis columns because the file supplies values for all three axes.
    checkRows(text, 3, marks);
}

// Print goes to the printer the operator sets up (here one that writes a PDF) and prints the
// pages Export PDF writes; Print preview shows as many; a cancelled printer prints nothing.
void TestEditorPrint::printAndPreview() {
    startFromFile({{{8, 2}, "30000"}});
    const QString printed = m_app->file(QStringLiteral("printed.pdf"));
    // The default printer script declines, so this call is counted and nothing is written.
    m_w->mnuParaPrint()->trigger(); // cancelled
    QCOMPARE(m_dialogs->printerCalls, 1);
    QVERIFY(!QFile::exists(printed));

    // From now on the printer dialog is accepted with PDF output to `printed`, so the print job
    // can be read back like an export.
    m_dialogs->printer_ = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    };
    // The Ctrl+P shortcut only fires while the main window is active.
    activate();
    QTest::keySequence(m_w, QKeySequence(QStringLiteral("Ctrl+P")));
    QCOMPARE(m_dialogs->printerCalls, 2);
    const BaxPdfText::Text text = BaxPdfText::read(printed);
    QVERIFY2(text.why.isEmpty(), qPrintable(text.why));
    checkRows(text, 3, {});
    QVERIFY(text.pages >= 2);

    int previewPages = -1;
    // Returning false keeps the script polling until the preview widget has laid out its pages;
    // then it records the count and rejects the dialog so the menu call returns.
    ModalWindowScript<QPrintPreviewDialog> preview([&](QPrintPreviewDialog* dlg) {
        auto* widget = dlg->findChild<QPrintPreviewWidget*>();
        if (widget == nullptr || widget->pageCount() == 0)
            return false;
        previewPages = widget->pageCount();
        dlg->reject();
        return true;
    });
    m_w->mnuParaPreview()->trigger();
    QVERIFY(preview.done());
    QCOMPARE(previewPages, text.pages);
}

// The values of a two-axis controller: two axis columns, and the heading says where they are from.
void TestEditorPrint::axesOfTheController() {
    // Starts the simulator with two axes, so the list must show two axis columns.
    m_sim = m_place->startSim({QStringLiteral("--axes"), QStringLiteral("2")});
    QVERIFY(m_sim != nullptr);
    {
        ModalBoxes boxes;
        // Clicks the transfer dialog's start button, so the read runs to completion and reports
        // Mes021.
        ModalWindowScript<frmWait> script([](frmWait* w) {
            QTest::mouseClick(w->cmdDo(), Qt::LeftButton);
            return true;
        });
        QVERIFY(m_w->ShowDialog(ParamSource::Controller));
        QCOMPARE(boxes.texts(), QStringList{msg("Mes021")});
    }
    const QString pdf = m_app->file(QStringLiteral("two.pdf"));
    m_dialogs->answers << pdf;
    m_w->mnuParaPdf()->trigger();
    const BaxPdfText::Text text = BaxPdfText::read(pdf);
    QVERIFY2(text.why.isEmpty(), qPrintable(text.why));
    QCOMPARE(text.lines.value(1), BaxPdfText::fold(frm("Mes029")));
    QVERIFY(text.lines.contains(
        BaxPdfText::fold(QStringList{frm("Mes001"), frm("Mes002"), frm("Mes003"), frm("Cap001"),
                                     frm("Cap002"), frm("Mes005"), frm("Mes027")}
                             .join(QLatin1Char(' ')))));
    // No line may contain Mes004, which excludes the third axis column from every page.
    for (const QString& l : text.lines)
        QVERIFY2(!l.contains(BaxPdfText::fold(frm("Mes004"))), qPrintable(l));
    checkRows(text, 2, {});
}

// A PDF that cannot be written says so with the file and the reason, and leaves nothing.
void TestEditorPrint::pdfThatCannotBeWritten() {
    // Defaults only; the content does not matter here, only the failed write.
    startFromFile();
    // The folder does not exist, so the PDF cannot be created.
    const QString pdf = m_app->file(QStringLiteral("no-such-folder/list.pdf"));
    m_dialogs->answers << pdf;
    ModalBoxes boxes;
    m_w->mnuParaPdf()->trigger();
    QCOMPARE(boxes.count(), 1);
    // One critical box whose three CRLF-separated lines give the Mes031 message, the absolute
    // native path and a non-empty reason; afterwards the file must not exist.
    const QStringList lines = boxes.texts().front().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], frm("Mes031"));
    QCOMPARE(lines[1], QDir::toNativeSeparators(QFileInfo(pdf).absoluteFilePath()));
    QVERIFY(!lines[2].isEmpty());
    QCOMPARE(boxes.icons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
    QVERIFY(!QFile::exists(pdf));
}

QTEST_MAIN(TestEditorPrint)
#include "test_editor_print.moc"
