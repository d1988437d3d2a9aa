#include "baxwin/mdlfile.h"
#include "baxwin/ui/frmbaxwin.h"
#include "baxwin/ui/frmwait.h"
#include "baxwin/valuemarks.h"
#include "editorplace.h"
#include "shared/inifile.h"
#include "shared/portmap.h"
#include "shared/ui/qtmessagepresenter.h"
#include "simprocess.h"

#include "baxdialogscript.h"
#include "modalboxes.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

namespace {

QString msg(const char* key) {
    return langFile().GetINIStr(QStringLiteral("MsgBox"), QLatin1String(key));
}
QString frm(const char* key) {
    return langFile().GetINIStr(QStringLiteral("frmBaxwin"), QLatin1String(key));
}

// A value cell as the operator sees it: plain, changed, differing from a compared file or from
// the controller, or an axis the controller lacks.
QString markOf(const QTableWidgetItem* item) {
    const bool bold = item->data(Qt::FontRole).isValid() && item->font().bold();
    const bool tinted = item->background().style() != Qt::NoBrush;
    const QColor tint = item->background().color();
    const QColor ink = item->foreground().color();
    if (!tinted && !bold && item->toolTip().isEmpty())
        return QStringLiteral("plain");
    if (tinted && tint == frmBaxwin::changedTint() && bold && item->toolTip().isEmpty())
        return QStringLiteral("changed");
    if (tinted && tint == frmBaxwin::fileDifferTint() && ink == frmBaxwin::fileDifferText() &&
        !item->toolTip().isEmpty())
        return bold ? QStringLiteral("changed+file") : QStringLiteral("file");
    if (tinted && tint == frmBaxwin::differTint() && !item->toolTip().isEmpty())
        return QStringLiteral("differs");
    if (tinted && tint == frmBaxwin::absentTint())
        return QStringLiteral("absent");
    return QStringLiteral("unclear");
}

// A value: the parameter, its column and a text.
struct Cell {
    int n = 0;
    int col = 0;
    const char* text = "";

    QString value() const { return QString::fromLatin1(text); }
};

} // namespace

Q_DECLARE_METATYPE(Cell)

// What an operator expects of a table editor, on Baxwin's real window: undo and redo, copy and
// paste of values, parameter files by name, the compare with a file, the limits beside each
// parameter; the message boxes answered through their buttons, the file dialogs by a script.
class TestEditorTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void undoRedo_data();
    void undoRedo();
    void undoWhileTypingActsOnTheBox();
    void undoOfLoads();
    void undoOfReadFromController();
    void copyRectangle();
    void paste_data();
    void paste();
    void pasteOnMissingAxis();
    void openAndSaveByName();
    void chosenFileThatCannotBeTaken_data();
    void chosenFileThatCannotBeTaken();
    void compareWithFile();
    void menusAndKeys_data();
    void menusAndKeys();

private:
    void startFromFile(const QList<Cell>& fileValues = {});
    void writeFile(const QString& path, const QList<Cell>& values) const;
    void activate();
    int rowOf(int n) const;
    void showTab(int kind);
    QTableWidgetItem* cell(int n, int col);
    void edit(int n, int col, const QString& text);
    void select(int n, int col, int rows, int cols);
    void key(const QKeySequence& k);
    QString changedText(int count) const { return frm("Mes007").arg(count); }

    EditorPlace* m_place = nullptr;
    ScratchAppDir* m_app = nullptr;
    QtMessagePresenter* m_presenter = nullptr;
    frmBaxwin* m_w = nullptr;
    ScriptedBaxDialogs* m_dialogs = nullptr;
    SimProcess* m_sim = nullptr;
    ParDefs m_defs;
    ParValueTable m_defaults;
};

void TestEditorTools::init() {
    m_place = new EditorPlace(1);
    m_app = &m_place->app();
    m_defs = ParDefs();
    QVERIFY(MdlFile::loadParDefs(m_app->file(QStringLiteral("par1.ini")), m_defs));
    for (int n = 1; n <= MaxParNo; ++n)
        for (int a = 1; a <= MaxAxis; ++a)
            m_defaults.at(n, a) = m_defs[n].defaultValue;
    m_w = new frmBaxwin(1);
    m_dialogs = new ScriptedBaxDialogs;
    m_w->setDialogs(m_dialogs);
    m_presenter = new QtMessagePresenter(m_w);
    setMessagePresenter(m_presenter);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
}

void TestEditorTools::cleanup() {
    setMessagePresenter(nullptr);
    delete m_presenter;
    delete m_w;
    delete m_dialogs;
    m_sim = nullptr;
    delete m_place;
}

void TestEditorTools::writeFile(const QString& path, const QList<Cell>& values) const {
    ParValueTable file = m_defaults;
    for (const Cell& c : values)
        file.at(c.n, c.col) = c.value();
    QVERIFY(MdlFile::writeParFile(path, file, false));
}

// The values of a parameter file that holds every default but `fileValues`.
void TestEditorTools::startFromFile(const QList<Cell>& fileValues) {
    writeFile(MdlFile::parFilePath(m_defs.parFileName), fileValues);
    m_w->setButtonsEnabled(true);
    QVERIFY(m_w->ShowDialog(ParamSource::File));
    activate();
    QCOMPARE(m_w->lblChanged()->text(), changedText(0));
    QVERIFY(!m_w->history().canUndo());
    QVERIFY(!m_w->mnuEditUndo()->isEnabled());
}

// The editor active again after a dialog, as the window manager makes it.
void TestEditorTools::activate() {
    QApplication::setActiveWindow(m_w);
    QTRY_VERIFY(m_w->isActiveWindow());
}

int TestEditorTools::rowOf(int n) const {
    return static_cast<int>(m_w->parDefs().usedOfKind(m_w->parDefs()[n].kind).indexOf(n));
}

void TestEditorTools::showTab(int kind) {
    if (m_w->tabKind() != kind)
        QTest::mouseClick(m_w->tabJiku(), Qt::LeftButton, {},
                          m_w->tabJiku()->tabRect(kind).center());
    QCOMPARE(m_w->tabKind(), kind);
}

QTableWidgetItem* TestEditorTools::cell(int n, int col) {
    showTab(m_w->parDefs()[n].kind);
    return m_w->grdGrid()->item(rowOf(n), col);
}

// A value typed into the input box and confirmed with Enter.
void TestEditorTools::edit(int n, int col, const QString& text) {
    activate();
    QTableWidget* g = m_w->grdGrid();
    QTableWidgetItem* item = cell(n, col);
    QVERIFY(item != nullptr);
    g->scrollToItem(item);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(item).center());
    QVERIFY(m_w->isEditing());
    m_w->txtInput()->selectAll();
    QTest::keyClick(m_w->txtInput(), Qt::Key_Backspace);
    QTest::keyClicks(m_w->txtInput(), text);
    QTest::keyClick(m_w->txtInput(), Qt::Key_Return);
    g->setFocus(); // closes the box that Enter opened on the next row
    QVERIFY(!m_w->isEditing());
}

// A rectangle selected as the keyboard selects it: the first cell, then Shift and the arrows.
void TestEditorTools::select(int n, int col, int rows, int cols) {
    activate();
    QTableWidget* g = m_w->grdGrid();
    showTab(m_w->parDefs()[n].kind);
    g->setFocus();
    g->setCurrentCell(rowOf(n), col);
    for (int i = 1; i < cols; ++i)
        QTest::keyClick(g, Qt::Key_Right, Qt::ShiftModifier);
    for (int i = 1; i < rows; ++i)
        QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
    QVERIFY(!m_w->isEditing());
}

// A short-cut pressed where the focus is.
void TestEditorTools::key(const QKeySequence& k) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : m_w;
    QTest::keySequence(target, k);
}

void TestEditorTools::undoRedo_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+Z, Ctrl+Y") << "Ctrl+Y";
    QTest::newRow("Ctrl+Z, Ctrl+Shift+Z") << "Ctrl+Shift+Z";
    QTest::newRow("Edit menu") << "menu";
}

// Each confirmed value is one step; an undo puts the value back, moves the grid to it (on its
// tab) and takes its mark and count with it; a redo brings it again.
void TestEditorTools::undoRedo() {
    QFETCH(QString, how);
    startFromFile();
    const QList<Cell> edits{{8, 2, "20000"}, {60, 1, "1"}, {9, 1, "600"}};
    for (const Cell& e : edits)
        edit(e.n, e.col, e.value());
    // The same value again is no step.
    edit(10, 1, m_defaults.at(10, 1));
    QCOMPARE(m_w->lblChanged()->text(), changedText(3));
    QVERIFY(m_w->mnuEditUndo()->isEnabled());
    QVERIFY(!m_w->mnuEditRedo()->isEnabled());
    const ParValueTable edited = m_w->values();

    auto step = [&](bool undo) {
        activate();
        m_w->grdGrid()->setFocus();
        if (how == QLatin1String("menu"))
            (undo ? m_w->mnuEditUndo() : m_w->mnuEditRedo())->trigger();
        else
            key(undo ? QKeySequence(QStringLiteral("Ctrl+Z")) : QKeySequence(how));
    };
    for (int i = static_cast<int>(edits.size()) - 1; i >= 0; --i) {
        const Cell& e = edits[i];
        step(true);
        QCOMPARE(m_w->values().at(e.n, e.col), m_defaults.at(e.n, e.col));
        QCOMPARE(m_w->lblChanged()->text(), changedText(i));
        // The grid shows the value that came back.
        QCOMPARE(m_w->tabKind(), m_defs[e.n].kind);
        QCOMPARE(m_w->grdGrid()->currentRow(), rowOf(e.n));
        QCOMPARE(m_w->grdGrid()->currentColumn(), e.col);
        QCOMPARE(m_w->grdGrid()->currentItem()->text(), m_defaults.at(e.n, e.col));
        QCOMPARE(markOf(m_w->grdGrid()->currentItem()), QStringLiteral("plain"));
    }
    QVERIFY(m_w->values() == m_defaults);
    QVERIFY(!m_w->mnuEditUndo()->isEnabled());
    QVERIFY(m_w->mnuEditRedo()->isEnabled());
    step(true); // nothing left: nothing happens
    QVERIFY(m_w->values() == m_defaults);

    for (int i = 0; i < edits.size(); ++i) {
        const Cell& e = edits[i];
        step(false);
        QCOMPARE(m_w->values().at(e.n, e.col), e.value());
        QCOMPARE(m_w->lblChanged()->text(), changedText(i + 1));
        QCOMPARE(m_w->grdGrid()->currentRow(), rowOf(e.n));
        QCOMPARE(markOf(m_w->grdGrid()->currentItem()), QStringLiteral("changed"));
    }
    QVERIFY(m_w->values() == edited);
    QVERIFY(!m_w->mnuEditRedo()->isEnabled());

    // A new value after an undo forgets what was undone.
    step(true);
    edit(12, 3, QStringLiteral("5"));
    QVERIFY(!m_w->mnuEditRedo()->isEnabled());
    QCOMPARE(m_w->lblChanged()->text(), changedText(3));
}

// While a value is typed the keys undo the typing, not the table.
void TestEditorTools::undoWhileTypingActsOnTheBox() {
    startFromFile();
    edit(8, 1, QStringLiteral("20000"));
    QTableWidget* g = m_w->grdGrid();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(cell(9, 1)).center());
    QVERIFY(m_w->isEditing());
    QTest::keyClicks(m_w->txtInput(), QStringLiteral("777"));
    QCOMPARE(m_w->txtInput()->text(), QStringLiteral("777"));
    QTest::keySequence(m_w->txtInput(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(m_w->txtInput()->text(), m_defaults.at(9, 1));
    QVERIFY(m_w->isEditing());
    QCOMPARE(m_w->values().at(8, 1), QStringLiteral("20000"));
    QVERIFY(m_w->history().canUndo());
    // Once the box is closed they act on the table again.
    QTest::keyClick(m_w->txtInput(), Qt::Key_Escape);
    QVERIFY(!m_w->isEditing());
    key(QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(m_w->values().at(8, 1), m_defaults.at(8, 1));
}

// Read from file and Open file are one step each: their undo puts back the values, their marks
// and the file the title names.
void TestEditorTools::undoOfLoads() {
    startFromFile();
    const QString defaultTitle = frm("Title001") + QStringLiteral(" - ") + m_defs.parFileName;
    QCOMPARE(m_w->windowTitle(), defaultTitle);
    edit(8, 1, QStringLiteral("20000"));
    // The file changes meanwhile, and is read again; the changed value is dropped when asked.
    writeFile(MdlFile::parFilePath(m_defs.parFileName), {{9, 2, "900"}});
    {
        ModalBoxes boxes;
        boxes.answer(QMessageBox::Ok);
        boxes.answer(QMessageBox::No);
        m_w->mnuParaFile()->trigger();
        QCOMPARE(boxes.texts(), (QStringList{msg("Mes024"), msg("Mes048").arg(1)}));
    }
    QCOMPARE(m_w->values().at(9, 2), QStringLiteral("900"));
    QCOMPARE(m_w->values().at(8, 1), m_defaults.at(8, 1));
    QCOMPARE(m_w->lblChanged()->text(), changedText(0));

    QDir(m_app->path()).mkdir(QStringLiteral("sets"));
    const QString other = m_app->file(QStringLiteral("sets/other.txt"));
    writeFile(other, {{75, 1, "2000"}});
    m_dialogs->answers << other;
    activate();
    key(QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(m_w->values().at(75, 1), QStringLiteral("2000"));
    QCOMPARE(m_w->windowTitle(), frm("Title001") + QStringLiteral(" - other.txt"));

    activate();
    key(QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(m_w->values().at(75, 1), m_defaults.at(75, 1));
    QCOMPARE(m_w->values().at(9, 2), QStringLiteral("900"));
    QCOMPARE(m_w->windowTitle(), defaultTitle);
    QCOMPARE(m_w->lblChanged()->text(), changedText(0));

    key(QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(m_w->values().at(8, 1), QStringLiteral("20000"));
    QCOMPARE(m_w->values().at(9, 2), m_defaults.at(9, 2));
    // The value is a change again, as it was before the read.
    QCOMPARE(m_w->lblChanged()->text(), changedText(1));
    QCOMPARE(markOf(cell(8, 1)), QStringLiteral("changed"));

    key(QKeySequence(QStringLiteral("Ctrl+Y")));
    key(QKeySequence(QStringLiteral("Ctrl+Y")));
    QCOMPARE(m_w->values().at(75, 1), QStringLiteral("2000"));
    QCOMPARE(m_w->lblChanged()->text(), changedText(0));
    QCOMPARE(m_w->windowTitle(), frm("Title001") + QStringLiteral(" - other.txt"));
}

// A read from the controller is one step; the axes the controller lacks take no pasted value.
void TestEditorTools::undoOfReadFromController() {
    m_sim = m_place->startSim({QStringLiteral("--axes"), QStringLiteral("2")});
    QVERIFY(m_sim != nullptr);
    startFromFile({{8, 1, "20000"}});
    edit(9, 1, QStringLiteral("600"));
    ModalBoxes boxes;
    boxes.answer(QMessageBox::Ok);
    boxes.answer(QMessageBox::No);
    ModalWindowScript<frmWait> script([](frmWait* w) {
        QTest::mouseClick(w->cmdDo(), Qt::LeftButton);
        return true;
    });
    m_w->mnuParaCtrl()->trigger();
    QVERIFY(script.done());
    QCOMPARE(m_w->values().at(8, 1), m_defaults.at(8, 1));
    QCOMPARE(m_w->windowTitle(), frm("Title001") + QStringLiteral(" - ") + frm("Mes022"));
    QCOMPARE(markOf(cell(8, 3)), QStringLiteral("absent"));

    activate();
    m_w->grdGrid()->setFocus();
    key(QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(m_w->values().at(8, 1), QStringLiteral("20000"));
    QCOMPARE(m_w->values().at(9, 1), QStringLiteral("600"));
    QCOMPARE(m_w->lblChanged()->text(), changedText(1));
    QCOMPARE(m_w->windowTitle(), frm("Title001") + QStringLiteral(" - ") + m_defs.parFileName);
    key(QKeySequence(QStringLiteral("Ctrl+Y")));
    QCOMPARE(m_w->values().at(8, 1), m_defaults.at(8, 1));
    QCOMPARE(m_w->lblChanged()->text(), changedText(0));
}

// Ctrl+C puts the selected rectangle on the clipboard as tab-separated rows; a single cell as
// its bare text.
void TestEditorTools::copyRectangle() {
    startFromFile({{8, 2, "20000"}, {9, 3, "700"}});
    select(8, 1, 2, 3);
    key(QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("10000\t20000\t10000\n500\t500\t700"));
    select(9, 3, 1, 1);
    key(QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("700"));
    select(53, 1, 2, 1);
    m_w->mnuEditCopy()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             m_defaults.at(53, 1) + QLatin1Char('\n') + m_defaults.at(54, 1));
    // While a value is typed, copy takes the typed text.
    QTest::mouseClick(m_w->grdGrid()->viewport(), Qt::LeftButton, {},
                      m_w->grdGrid()->visualItemRect(cell(60, 1)).center());
    QTest::keyClicks(m_w->txtInput(), QStringLiteral("1"));
    m_w->txtInput()->selectAll();
    QTest::keySequence(m_w->txtInput(), QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1"));
    QVERIFY(m_w->isEditing());
}

void TestEditorTools::paste_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<Cell>("at");
    QTest::addColumn<QSize>("selection"); // columns x rows
    QTest::addColumn<QList<Cell>>("pasted");
    // Empty when the paste is taken; else the message, and the cell in view while it shows.
    QTest::addColumn<QString>("message");
    QTest::addColumn<Cell>("shown");
    const QSize one(1, 1);
    QTest::newRow("a block copied from the grid")
        << "20000\t20000\t30000\n600\t600\t600" << Cell{12, 1} << one
        << QList<Cell>{{12, 1, "20000"}, {12, 2, "20000"}, {12, 3, "30000"},
                       {13, 1, "600"},   {13, 2, "600"},   {13, 3, "600"}}
        << QString() << Cell{};
    QTest::newRow("comma-separated lines from a text file, in plain form")
        << "+1,2\r\n007,0.50\r\n"
        << Cell{12, 2} << one
        << QList<Cell>{{12, 2, "1"}, {12, 3, "2"}, {13, 2, "7"}, {13, 3, "0.5"}} << QString()
        << Cell{};
    QTest::newRow("one value into the selected rectangle")
        << "250" << Cell{12, 1} << QSize(3, 2)
        << QList<Cell>{{12, 1, "250"}, {12, 2, "250"}, {12, 3, "250"},
                       {13, 1, "250"}, {13, 2, "250"}, {13, 3, "250"}}
        << QString() << Cell{};
    QTest::newRow("one value refused on the rectangle's second row")
        << "250" << Cell{16, 1} << QSize(3, 2) << QList<Cell>{} << "Mes017" << Cell{17, 1};
    QTest::newRow("the common tab")
        << "3121\n1" << Cell{53, 1} << one << QList<Cell>{{53, 1, "3121"}, {54, 1, "1"}}
        << QString() << Cell{};
    QTest::newRow("the first refused value named, nothing taken")
        << "1000\t5\n5\t1000" << Cell{8, 1} << one << QList<Cell>{} << "Mes017" << Cell{8, 2};
    QTest::newRow("parameter 22 between 0 and 100")
        << "0\t100\t50" << Cell{22, 1} << one << QList<Cell>{} << "Mes017" << Cell{22, 3};
    QTest::newRow("beyond the last axis")
        << "100\t200" << Cell{8, 3} << one << QList<Cell>{} << "Mes015" << Cell{8, 3};
    QTest::newRow("an empty clipboard")
        << "" << Cell{8, 1} << one << QList<Cell>{} << "Mes014" << Cell{8, 1};
}

// Ctrl+V takes every pasted value or none: each passes the input box's check, and a refusal
// names the first that fails and shows it. A paste is one undo step.
void TestEditorTools::paste() {
    QFETCH(QString, clipboard);
    QFETCH(Cell, at);
    QFETCH(QSize, selection);
    QFETCH(QList<Cell>, pasted);
    QFETCH(QString, message);
    QFETCH(Cell, shown);
    startFromFile();
    const bool refused = !message.isEmpty();
    select(at.n, at.col, selection.height(), selection.width());
    QGuiApplication::clipboard()->setText(clipboard);
    ModalBoxes boxes;
    QList<int> atMessage;
    boxes.answer([&](QMessageBox* box) {
        atMessage = {m_w->tabKind(), m_w->grdGrid()->currentRow(), m_w->grdGrid()->currentColumn()};
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    key(QKeySequence::Paste);
    if (refused) {
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.texts().front().startsWith(
                     frm(qPrintable(message)).section(QLatin1Char('%'), 0, 0)),
                 qPrintable(boxes.texts().front()));
        if (message == QLatin1String("Mes017")) {
            // Named by number and name, and by axis.
            QVERIFY(boxes.texts().front().contains(ValueMarks::parameterLabel(m_defs, shown.n)));
            QVERIFY(boxes.texts().front().contains(msg("Mes040").arg(shown.col)));
        }
        QCOMPARE(atMessage, (QList<int>{m_defs[shown.n].kind, rowOf(shown.n), shown.col}));
        QVERIFY(m_w->values() == m_defaults);
        QCOMPARE(m_w->lblChanged()->text(), changedText(0));
        QVERIFY(!m_w->history().canUndo());
        return;
    }
    QCOMPARE(boxes.count(), 0);
    ParValueTable expected = m_defaults;
    for (const Cell& c : pasted)
        expected.at(c.n, c.col) = c.value();
    QVERIFY(m_w->values() == expected);
    int changed = 0;
    for (const Cell& c : pasted) {
        QCOMPARE(cell(c.n, c.col)->text(), c.value());
        changed += c.value() != m_defaults.at(c.n, c.col) ? 1 : 0;
    }
    QCOMPARE(m_w->lblChanged()->text(), changedText(changed));
    // What was pasted is selected.
    QCOMPARE(m_w->grdGrid()->selectedItems().size(), pasted.size());
    // One step takes all of it back.
    activate();
    m_w->grdGrid()->setFocus();
    key(QKeySequence(QStringLiteral("Ctrl+Z")));
    QVERIFY(m_w->values() == m_defaults);
    QCOMPARE(m_w->lblChanged()->text(), changedText(0));
    QVERIFY(!m_w->history().canUndo());
    key(QKeySequence(QStringLiteral("Ctrl+Y")));
    QVERIFY(m_w->values() == expected);
}

// After a read from a two-axis controller its third axis takes no value.
void TestEditorTools::pasteOnMissingAxis() {
    m_sim = m_place->startSim({QStringLiteral("--axes"), QStringLiteral("2")});
    QVERIFY(m_sim != nullptr);
    ModalBoxes boxes;
    ModalWindowScript<frmWait> script([](frmWait* w) {
        QTest::mouseClick(w->cmdDo(), Qt::LeftButton);
        return true;
    });
    QVERIFY(m_w->ShowDialog(ParamSource::Controller));
    QCOMPARE(boxes.texts(), QStringList{msg("Mes021")});
    const ParValueTable read = m_w->values();
    select(8, 2, 1, 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("100\t200"));
    key(QKeySequence::Paste);
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.texts().back(),
             frm("Mes016").arg(ValueMarks::parameterLabel(m_defs, 8), msg("Mes040").arg(3)));
    QVERIFY(m_w->values() == read);
}

// Open file and Save to file as choose any file in any folder, starting at the parameter file
// in the working directory; the title names the file; Save and Read from file keep that file.
void TestEditorTools::openAndSaveByName() {
    startFromFile();
    const QString defaultPath = QFileInfo(m_app->file(m_defs.parFileName)).absoluteFilePath();
    QDir(m_app->path()).mkdir(QStringLiteral("sets"));
    const QString a = m_app->file(QStringLiteral("sets/a.txt"));
    const QString b = m_app->file(QStringLiteral("sets/b.txt"));
    writeFile(a, {{8, 1, "30000"}, {60, 1, "1"}});

    // Cancelled: nothing changes.
    m_w->mnuParaOpen()->trigger();
    QCOMPARE(m_dialogs->openStarts, QStringList{defaultPath});
    QVERIFY(m_w->values() == m_defaults);

    m_dialogs->answers << a;
    m_w->mnuParaOpen()->trigger();
    QCOMPARE(m_dialogs->openStarts.back(), defaultPath);
    QCOMPARE(m_w->values().at(8, 1), QStringLiteral("30000"));
    QCOMPARE(m_w->values().at(60, 1), QStringLiteral("1"));
    QCOMPARE(m_w->windowTitle(), frm("Title001") + QStringLiteral(" - a.txt"));
    QCOMPARE(m_w->sourceFile(), QFileInfo(a).absoluteFilePath());
    QCOMPARE(m_w->lblChanged()->text(), changedText(0));
    QCOMPARE(m_w->tabKind(), 0);

    edit(9, 2, QStringLiteral("800"));
    ModalBoxes boxes;
    m_dialogs->answers << b;
    activate();
    key(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    QCOMPARE(m_dialogs->saveCalls.size(), 1);
    QCOMPARE(m_dialogs->saveCalls.back().front(), defaultPath);
    // Each dialog is titled as its command, without access key and dots.
    QCOMPARE(m_dialogs->openTitles,
             (QStringList{QStringLiteral("Open file"), QStringLiteral("Open file")}));
    QCOMPARE(m_dialogs->saveTitles, QStringList{QStringLiteral("Save to file as")});
    QCOMPARE(boxes.texts(), QStringList{msg("Mes035")});
    ParValueTable saved;
    QVERIFY(MdlFile::readParFile(b, saved));
    QVERIFY(saved == m_w->values());
    QCOMPARE(m_w->windowTitle(), frm("Title001") + QStringLiteral(" - b.txt"));
    QCOMPARE(m_w->lblChanged()->text(), changedText(0));
    QCOMPARE(markOf(cell(9, 2)), QStringLiteral("plain"));
    // a.txt is as it was.
    ParValueTable first;
    QVERIFY(MdlFile::readParFile(a, first));
    QCOMPARE(first.at(9, 2), m_defaults.at(9, 2));

    // The save button writes the parameter file of the working directory, as ever.
    boxes.clear();
    edit(9, 3, QStringLiteral("900"));
    boxes.answer(QMessageBox::Ok);
    QTest::mouseClick(m_w->cmdFile(), Qt::LeftButton);
    QCOMPARE(boxes.texts(), (QStringList{msg("Mes027"), msg("Mes035")}));
    ParValueTable inWorkDir;
    QVERIFY(MdlFile::readParFile(defaultPath, inWorkDir));
    QCOMPARE(inWorkDir.at(9, 3), QStringLiteral("900"));
    QCOMPARE(inWorkDir.at(8, 1), QStringLiteral("30000"));
    QCOMPARE(m_w->windowTitle(), frm("Title001") + QStringLiteral(" - ") + m_defs.parFileName);
    QVERIFY(MdlFile::readParFile(b, saved));
    QCOMPARE(saved.at(9, 3), m_defaults.at(9, 3));
}

void TestEditorTools::chosenFileThatCannotBeTaken_data() {
    QTest::addColumn<QByteArray>("bytes"); // empty: no such file
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("messageKey");
    QTest::newRow("missing") << QByteArray() << false << "Mes032";
    QTest::newRow("a line of three fields")
        << QByteArray("1,0,0,0\r\n8,1,2\r\n") << true << "Mes033";
    QTest::newRow("empty") << QByteArray() << true << "Mes037";
}

// A chosen file that cannot be read changes nothing (no defaults, as Read from file gives):
// the message names the file.
void TestEditorTools::chosenFileThatCannotBeTaken() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QFETCH(QString, messageKey);
    startFromFile();
    edit(8, 1, QStringLiteral("20000"));
    const ParValueTable before = m_w->values();
    const QString title = m_w->windowTitle();
    const QString path = m_app->file(QStringLiteral("chosen.txt"));
    if (exists)
        m_app->write(QStringLiteral("chosen.txt"), bytes);
    for (QAction* command : {m_w->mnuParaOpen(), m_w->mnuParaCompareFile()}) {
        ModalBoxes boxes;
        m_dialogs->answers << path;
        command->trigger();
        QCOMPARE(boxes.texts(),
                 QStringList{msg(qPrintable(messageKey)) + QStringLiteral("\r\n") +
                             QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())});
        QVERIFY(m_w->values() == before);
        QCOMPARE(m_w->windowTitle(), title);
        QCOMPARE(m_w->lblChanged()->text(), changedText(1));
        QVERIFY(!m_w->lblFileDiffer()->isVisible());
    }
    QCOMPARE(m_w->history().canRedo(), false);
    activate();
    m_w->grdGrid()->setFocus();
    key(QKeySequence(QStringLiteral("Ctrl+Z")));
    QVERIFY(!m_w->history().canUndo()); // the edit was the only step
}

// Compare with file marks what differs from the chosen file in its own colour, with the file's
// value as tool tip and a count, goes to the first, and says how many; later edits move the
// marks; a load ends the compare.
void TestEditorTools::compareWithFile() {
    startFromFile();
    showTab(1);
    m_w->grdGrid()->setCurrentCell(0, 1);
    const QString other = m_app->file(QStringLiteral("other.txt"));
    writeFile(other, {{8, 2, "20000"}, {9, 1, "0500"}, {60, 1, "1"}, {14, 3, "5"}});
    m_dialogs->answers << other;
    ModalBoxes boxes;
    QList<int> atMessage;
    boxes.answer([&](QMessageBox* box) {
        atMessage = {m_w->tabKind(), m_w->grdGrid()->currentRow(), m_w->grdGrid()->currentColumn()};
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    m_w->mnuParaCompareFile()->trigger();
    QCOMPARE(m_dialogs->openTitles, QStringList{QStringLiteral("Compare with file")});
    QCOMPARE(boxes.texts(),
             QStringList{frm("Mes020").arg(QStringLiteral("other.txt"), QStringLiteral("3"))});
    QCOMPARE(atMessage, (QList<int>{0, rowOf(8), 2}));
    QVERIFY(m_w->lblFileDiffer()->isVisible());
    QCOMPARE(m_w->lblFileDiffer()->text(),
             frm("Mes018").arg(QStringLiteral("other.txt"), QStringLiteral("3")));
    QVERIFY(m_w->values() == m_defaults);
    const QList<Cell> differ{{8, 2, "20000"}, {14, 3, "5"}, {60, 1, "1"}};
    for (int kind : {0, 1}) {
        showTab(kind);
        for (int n : m_defs.usedOfKind(kind)) {
            for (int col = 1; col <= (kind == 0 ? 3 : 1); ++col) {
                QString theirs;
                for (const Cell& d : differ) {
                    if (d.n == n && d.col == col)
                        theirs = d.value();
                }
                QTableWidgetItem* item = m_w->grdGrid()->item(rowOf(n), col);
                const QString where = QStringLiteral(" %1/%2").arg(n).arg(col);
                QCOMPARE(markOf(item) + where,
                         (theirs.isEmpty() ? QStringLiteral("plain") : QStringLiteral("file")) +
                             where);
                QCOMPARE(item->toolTip(),
                         theirs.isEmpty() ? QString()
                                          : frm("Mes019").arg(QStringLiteral("other.txt"), theirs));
            }
        }
    }
    // Taking the file's value ends the difference; another value is a change and a difference.
    edit(8, 2, QStringLiteral("20000"));
    edit(9, 1, QStringLiteral("600"));
    QCOMPARE(m_w->lblFileDiffer()->text(),
             frm("Mes018").arg(QStringLiteral("other.txt"), QStringLiteral("3")));
    QCOMPARE(markOf(cell(8, 2)), QStringLiteral("changed"));
    QCOMPARE(markOf(cell(9, 1)), QStringLiteral("changed+file"));

    // A file equal to the values: none differs.
    boxes.clear();
    writeFile(other, {});
    m_dialogs->answers << other;
    while (m_w->history().canUndo()) {
        activate();
        m_w->grdGrid()->setFocus();
        key(QKeySequence(QStringLiteral("Ctrl+Z")));
    }
    m_w->mnuParaCompareFile()->trigger();
    QCOMPARE(boxes.texts(), QStringList{frm("Mes021").arg(QStringLiteral("other.txt"))});
    QCOMPARE(m_w->lblFileDiffer()->text(),
             frm("Mes018").arg(QStringLiteral("other.txt"), QStringLiteral("0")));

    // A load ends it.
    boxes.clear();
    boxes.answer(QMessageBox::Ok);
    m_w->mnuParaFile()->trigger();
    QVERIFY(!m_w->lblFileDiffer()->isVisible());
}

void TestEditorTools::menusAndKeys_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("LANG0") << 0;
    QTest::newRow("LANG1") << 1;
}

// Every menu and menu entry carries one access key, taken by nothing else in its menu (or on the
// menu bar and the window's buttons); the new entries show their texts and short-cuts.
void TestEditorTools::menusAndKeys() {
    QFETCH(int, language);
    setMessagePresenter(nullptr);
    delete m_presenter;
    delete m_w;
    m_app->useLanguage(language);
    m_w = new frmBaxwin(language);
    m_w->setDialogs(m_dialogs);
    m_presenter = new QtMessagePresenter(m_w);
    setMessagePresenter(m_presenter);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
    startFromFile();

    QStringList barKeys;
    for (QPushButton* b : m_w->findChildren<QPushButton*>())
        barKeys << QKeySequence::mnemonic(b->text()).toString();
    QList<QKeySequence> shortcuts;
    for (QAction* menuAction : m_w->menuBar()->actions()) {
        QMenu* menu = menuAction->menu();
        QVERIFY(menu != nullptr);
        const QString k = QKeySequence::mnemonic(menu->title()).toString();
        QVERIFY2(!k.isEmpty() && !barKeys.contains(k), qPrintable(menu->title()));
        barKeys << k;
        QStringList keys;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            const QString entry = menu->title() + QStringLiteral(" > ") + a->text();
            QVERIFY2(a->text().count(QLatin1Char('&')) == 1, qPrintable(entry));
            const QString ek = QKeySequence::mnemonic(a->text()).toString();
            QVERIFY2(!ek.isEmpty() && !keys.contains(ek), qPrintable(entry));
            keys << ek;
            for (const QKeySequence& s : a->shortcuts()) {
                QVERIFY2(!shortcuts.contains(s),
                         qPrintable(entry + QLatin1Char(' ') + s.toString()));
                shortcuts << s;
            }
        }
    }
    QCOMPARE(m_w->menuBar()->actions().at(1)->menu()->title(), frm("Cap020"));
    const QList<QPair<QAction*, const char*>> entries{
        {m_w->mnuEditUndo(), "Cap021"},        {m_w->mnuEditRedo(), "Cap022"},
        {m_w->mnuEditCopy(), "Cap023"},        {m_w->mnuEditPaste(), "Cap024"},
        {m_w->mnuParaOpen(), "Cap025"},        {m_w->mnuParaSaveAs(), "Cap026"},
        {m_w->mnuParaCompareFile(), "Cap027"}, {m_w->mnuParaPrint(), "Cap028"},
        {m_w->mnuParaPreview(), "Cap029"},     {m_w->mnuParaPdf(), "Cap030"}};
    for (const auto& [action, captionKey] : entries)
        QCOMPARE(action->text(), frm(captionKey));
    for (const char* k : {"Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z", "Ctrl+C", "Ctrl+V", "Ctrl+O",
                          "Ctrl+Shift+S", "Ctrl+P"})
        QVERIFY2(shortcuts.contains(QKeySequence(QLatin1String(k))), k);
    // The new texts exist in this language, with their places.
    for (const char* k : {"Mes014", "Mes015", "Mes016", "Mes017", "Mes018", "Mes019", "Mes020",
                          "Mes021", "Mes022", "Mes023", "Mes024", "Mes025", "Mes026", "Mes027",
                          "Mes028", "Mes029", "Mes030", "Mes031", "Mes032"})
        QVERIFY2(!frm(k).isEmpty(), k);
    QVERIFY(frm("Mes015").contains(QStringLiteral("%3")));
    QVERIFY(frm("Mes017").contains(QStringLiteral("%3")));
    QVERIFY(frm("Mes020").contains(QStringLiteral("%2")));
    QVERIFY(frm("Mes030").contains(QStringLiteral("%2")));
    QVERIFY(frm("Mes032").contains(QStringLiteral("*.pdf")));
}

QTEST_MAIN(TestEditorTools)
#include "test_editor_tools.moc"
