#include "baxwin/mdlfile.h"
#include "baxwin/ui/frmbaxwin.h"
#include "baxwin/ui/frmwait.h"
#include "baxwin/valuemarks.h"
#include "editorplace.h"
#include "shared/inifile.h"
#include "shared/portmap.h"
#include "shared/ui/qtmessagepresenter.h"
#include "simprocess.h"

#include "../support/modalboxes.h"
#include "../support/smallfs.h"
#include "../support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

namespace {

QString msg(const char* key) {
    return langFile().GetINIStr(QStringLiteral("MsgBox"), QLatin1String(key));
}

QString caption(const char* key) {
    return langFile().GetINIStr(QStringLiteral("frmBaxwin"), QLatin1String(key));
}

QStringList firstLines(const QStringList& texts) {
    QStringList first;
    for (const QString& t : texts)
        first << t.section(QStringLiteral("\r\n"), 0, 0);
    return first;
}

} // namespace

// Baxwin at the edges where an operator loses values without seeing it: a full disk, an empty
// or foreign parameter file, edits dropped by Close or a read, a write of values nobody typed,
// axes the controller does not have. Real message boxes, controller-sim on a pseudo-terminal.
class TestEditorEdges : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void failedSaveKeepsFileAndMarks_data();
    void failedSaveKeepsFileAndMarks();
    void changedValuesAreNotDroppedUnasked_data();
    void changedValuesAreNotDroppedUnasked();
    void emptyParameterFileLoadsNothing();
    void foreignValuesAreNamedMarkedAndNeverSent();
    void axesTheControllerLacks();

private:
    void startSim(const QStringList& args);
    void startFromFile(const QByteArray& file = QByteArray());
    void edit(int n, int col, const QString& text);
    QTableWidgetItem* cell(int n, int col);
    int rowOf(int n) const;
    void runWrite();
    QString parFile() const;

    EditorPlace* m_place = nullptr;
    ScratchAppDir* m_app = nullptr;
    QtMessagePresenter* m_presenter = nullptr;
    frmBaxwin* m_w = nullptr;
    SimProcess* m_sim = nullptr;
};

void TestEditorEdges::init() {
    m_place = new EditorPlace(1);
    m_app = &m_place->app();
    m_w = new frmBaxwin(1);
    m_presenter = new QtMessagePresenter(m_w);
    setMessagePresenter(m_presenter);
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
}

void TestEditorEdges::cleanup() {
    setMessagePresenter(nullptr);
    delete m_presenter;
    delete m_w;
    m_sim = nullptr;
    delete m_place;
}

void TestEditorEdges::startSim(const QStringList& args) {
    m_sim = m_place->startSim(args);
    QVERIFY(m_sim != nullptr);
}

QString TestEditorEdges::parFile() const {
    ParDefs defs;
    MdlFile::loadParDefs(m_app->file(QStringLiteral("par1.ini")), defs);
    return defs.parFileName;
}

// The editor's first load from the parameter file in the working directory; without one the
// defaults come (after their notice).
void TestEditorEdges::startFromFile(const QByteArray& file) {
    if (!file.isNull())
        m_app->write(parFile(), file);
    ModalBoxes boxes;
    m_w->setButtonsEnabled(true);
    QVERIFY(m_w->ShowDialog(ParamSource::File));
    QApplication::setActiveWindow(m_w);
}

int TestEditorEdges::rowOf(int n) const {
    QTableWidget* g = m_w->grdGrid();
    for (int r = 0; r < g->rowCount(); ++r) {
        if (g->item(r, 0)->text().toInt() == n)
            return r;
    }
    return -1;
}

QTableWidgetItem* TestEditorEdges::cell(int n, int col) {
    const int kind = m_w->parDefs()[n].kind;
    if (m_w->tabKind() != kind)
        QTest::mouseClick(m_w->tabJiku(), Qt::LeftButton, {},
                          m_w->tabJiku()->tabRect(kind).center());
    return m_w->grdGrid()->item(rowOf(n), col);
}

void TestEditorEdges::edit(int n, int col, const QString& text) {
    QTableWidget* g = m_w->grdGrid();
    QTableWidgetItem* item = cell(n, col);
    QVERIFY(item != nullptr);
    g->scrollToItem(item);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(item).center());
    QVERIFY(m_w->isEditing());
    m_w->txtInput()->selectAll();
    QTest::keyClicks(m_w->txtInput(), text);
    QTest::keyClick(m_w->txtInput(), Qt::Key_Return);
    g->setFocus();
}

// Write to controller, OK, Start; the dialog is closed once the write has ended either way.
void TestEditorEdges::runWrite() {
    bool started = false;
    ModalWindowScript<frmWait> script([&started](frmWait* w) {
        if (!started) {
            QTest::mouseClick(w->cmdDo(), Qt::LeftButton);
            started = true;
            return false;
        }
        const TransferState::Outcome o = w->transfer().state().outcome;
        if (o == TransferState::Outcome::None)
            return false;
        QTest::mouseClick(w->cmdClose(), Qt::LeftButton);
        return true;
    });
    QTest::mouseClick(m_w->cmdCtrl(), Qt::LeftButton);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestEditorEdges::failedSaveKeepsFileAndMarks_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("full disk") << "full";
    QTest::newRow("read-only disk") << "read-only";
}

// Save to file onto a full or read-only disk: the old file stays, the message says that the
// file was not saved with its path and reason, no "saved" message comes, and the changed values
// stay marked.
void TestEditorEdges::failedSaveKeepsFileAndMarks() {
    QFETCH(QString, fault);
    SmallFileSystem fs;
    REQUIRE_SMALL_FS(fs);
    startFromFile();
    edit(8, 1, QStringLiteral("12345"));
    QCOMPARE(m_w->lblChanged()->text(), caption("Mes007").arg(1));
    const QByteArray old("1,1,1,1\r\n");
    fs.write(parFile(), old);
    QDir::setCurrent(fs.path());
    if (fault == QLatin1String("full"))
        fs.fill();
    else
        fs.setReadOnly(true);
    ModalBoxes boxes;
    QTest::mouseClick(m_w->cmdFile(), Qt::LeftButton);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.texts()[0], msg("Mes027"));
    const QStringList lines = boxes.texts()[1].split(QStringLiteral("\r\n"));
    QCOMPARE(lines.value(0), msg("Mes036"));
    QCOMPARE(lines.value(1), QDir::toNativeSeparators(fs.file(parFile())));
    QVERIFY(!lines.value(2).isEmpty());
    QCOMPARE(boxes.icons()[1], QMessageBox::Critical);
    QCOMPARE(fs.read(parFile()), old);
    QCOMPARE(m_w->lblChanged()->text(), caption("Mes007").arg(1));
    QDir::setCurrent(m_app->path());
}

void TestEditorEdges::changedValuesAreNotDroppedUnasked_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<bool>("goesOn"); // the window closes, or the read replaces the values
    QTest::addColumn<bool>("saved");
    const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel;
    for (const char* c : {"Close", "close box", "Read from file", "Read from controller"}) {
        const QString command = QString::fromLatin1(c);
        QTest::addRow("%s, Cancel", c) << command << cancel << false << false << false;
        QTest::addRow("%s, No", c) << command << no << false << true << false;
        QTest::addRow("%s, Yes", c) << command << yes << false << true << true;
        QTest::addRow("%s, Yes onto a full disk", c) << command << yes << true << false << false;
    }
}

// Close, the close box, Read from file and Read from controller ask first while values are
// changed: Yes saves them (and stops when the save fails), No drops them, Cancel keeps them.
void TestEditorEdges::changedValuesAreNotDroppedUnasked() {
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, fullDisk);
    QFETCH(bool, goesOn);
    QFETCH(bool, saved);
    SmallFileSystem fs;
    if (fullDisk)
        REQUIRE_SMALL_FS(fs);
    startSim({});
    startFromFile();
    edit(8, 1, QStringLiteral("12345"));
    edit(9, 2, QStringLiteral("700"));
    const ParValueTable edited = m_w->values();
    if (fullDisk) {
        QDir::setCurrent(fs.path());
        fs.fill();
    }
    QFile::remove(parFile());

    ModalBoxes boxes;
    const bool read = command.startsWith(QLatin1String("Read"));
    if (read)
        boxes.answer(QMessageBox::Ok); // the command's own question
    boxes.answer(QMessageBox::StandardButton(answer));
    bool transferred = false;
    ModalWindowScript<frmWait> transfer([&transferred](frmWait* w) {
        if (!transferred) {
            QTest::mouseClick(w->cmdDo(), Qt::LeftButton);
            transferred = true;
        }
        return true;
    });
    bool closed = false;
    if (command == QLatin1String("Close"))
        QTest::mouseClick(m_w->cmdEnd(), Qt::LeftButton);
    else if (command == QLatin1String("close box"))
        closed = m_w->close();
    else if (command == QLatin1String("Read from file"))
        m_w->mnuParaFile()->trigger();
    else
        m_w->mnuParaCtrl()->trigger();
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

    const int question = read ? 1 : 0;
    QCOMPARE(boxes.texts().value(question), msg("Mes048").arg(2));
    QCOMPARE(QFile::exists(parFile()), saved);
    if (saved) {
        ParValueTable file;
        QVERIFY(MdlFile::readParFile(parFile(), file));
        QCOMPARE(file.at(8, 1), QStringLiteral("12345"));
    }
    if (fullDisk)
        QCOMPARE(firstLines(boxes.texts()).value(question + 1), msg("Mes036"));
    if (!read) {
        QCOMPARE(m_w->isVisible(), !goesOn);
        if (command == QLatin1String("close box"))
            QCOMPARE(closed, goesOn);
    } else {
        QCOMPARE(transferred, goesOn && command == QLatin1String("Read from controller"));
        // Read from file after Yes reads back what was just saved.
        QCOMPARE(m_w->values() == edited,
                 !goesOn || (saved && command.endsWith(QLatin1String("file"))));
    }
    if (!goesOn)
        QCOMPARE(m_w->lblChanged()->text(), caption("Mes007").arg(2));
    QDir::setCurrent(m_app->path());
}

// A parameter file without a single line (what a failed save used to leave) loads nothing: the
// values and their marks stay, and a message says so. At start the defaults follow.
void TestEditorEdges::emptyParameterFileLoadsNothing() {
    startFromFile("");
    ParDefs defs;
    QVERIFY(MdlFile::loadParDefs(m_app->file(QStringLiteral("par1.ini")), defs));
    QCOMPARE(m_w->values().at(8, 1), defs[8].defaultValue);
    edit(8, 1, QStringLiteral("12345"));
    const ParValueTable edited = m_w->values();

    ModalBoxes boxes;
    boxes.answer(QMessageBox::Ok); // read from the file
    boxes.answer(QMessageBox::No); // and drop the change
    m_w->mnuParaFile()->trigger();
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(boxes.texts().last(), msg("Mes037"));
    QVERIFY(m_w->values() == edited);
    QCOMPARE(m_w->lblChanged()->text(), caption("Mes007").arg(1));
    QCOMPARE(cell(8, 1)->text(), QStringLiteral("12345"));
}

// A file line "4,7.6,*,x" loads as Read from file always did, but the values that could not be
// written are counted and named, marked in the grid, and a write refuses them before anything
// but the probe goes out.
void TestEditorEdges::foreignValuesAreNamedMarkedAndNeverSent() {
    const QString log = m_app->file(QStringLiteral("sim.log"));
    startSim({QStringLiteral("--log"), log});
    // Every default, then the foreign line, which the reader merges over them.
    ParDefs all;
    QVERIFY(MdlFile::loadParDefs(m_app->file(QStringLiteral("par1.ini")), all));
    QByteArray file;
    for (int n = 1; n <= MaxParNo; ++n) {
        const QByteArray v = all[n].defaultValue.toUtf8();
        file += QByteArray::number(n) + "," + v + "," + v + "," + v + "\r\n";
    }
    ModalBoxes boxes;
    startFromFile(file + "4,7.6,*,x\r\n");
    const ParDefs& defs = m_w->parDefs();
    QVERIFY(defs[4].used == 1 && defs[4].kind == 0);
    QCOMPARE(boxes.texts().value(0),
             msg("Mes038").arg(3).arg(ValueMarks::parameterLabel(defs, 4), msg("Mes040").arg(1),
                                      QStringLiteral("7.6")));
    QCOMPARE(m_w->values().at(4, 2), QStringLiteral("*"));
    for (int col = 1; col <= 3; ++col) {
        QTableWidgetItem* item = cell(4, col);
        QCOMPARE(item->background().color(), frmBaxwin::invalidTint());
        QCOMPARE(item->toolTip(), caption("Mes010"));
    }
    QCOMPARE(cell(8, 1)->background().style(), Qt::NoBrush);
    QVERIFY(m_w->lblInvalid()->isVisible());
    QCOMPARE(m_w->lblInvalid()->text(), caption("Mes011").arg(3));

    boxes.clear();
    runWrite();
    QCOMPARE(boxes.texts().value(0), msg("Mes026"));
    QCOMPARE(boxes.texts().value(1),
             msg("Mes039").arg(3).arg(ValueMarks::parameterLabel(defs, 4), msg("Mes040").arg(1),
                                      QStringLiteral("7.6")));
    m_sim->stop();
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList requests;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype at = line.indexOf("> ");
        if (at >= 0)
            requests << QString::fromLatin1(line.mid(at + 2)).trimmed();
    }
    QCOMPARE(requests, (QStringList{QStringLiteral("?:"), QStringLiteral("P:01R")}));

    // Corrected values are no longer marked.
    edit(4, 1, QStringLiteral("8"));
    edit(4, 2, QStringLiteral("8"));
    edit(4, 3, QStringLiteral("8"));
    QVERIFY(!m_w->lblInvalid()->isVisible());
    QCOMPARE(cell(4, 1)->background().color(), frmBaxwin::changedTint());
}

// On a two-axis controller the third axis column cannot be edited; a completed write never
// clears the mark of a value it did not send.
void TestEditorEdges::axesTheControllerLacks() {
    startSim({QStringLiteral("--axes"), QStringLiteral("2")});
    startFromFile();
    // Before any transfer the count is not known: every axis column is open.
    edit(8, 3, QStringLiteral("777"));
    edit(8, 1, QStringLiteral("888"));
    QCOMPARE(m_w->lblChanged()->text(), caption("Mes007").arg(2));
    ModalBoxes boxes;
    runWrite();
    QCOMPARE(firstLines(boxes.texts()).value(1), msg("Mes008"));
    QCOMPARE(m_w->link().axisCount(), 2);
    // 8/1 went out and is the controller's now; 8/3 did not.
    QCOMPARE(m_w->lblChanged()->text(), caption("Mes007").arg(1));
    QVERIFY(m_w->marks().isChanged(m_w->values(), 8, 3));
    QTableWidgetItem* third = cell(8, 3);
    QCOMPARE(third->background().color(), frmBaxwin::absentTint());
    QVERIFY(!third->flags().testFlag(Qt::ItemIsEnabled));
    QVERIFY(!m_w->isEditableCell(rowOf(8), 3));
    QVERIFY(m_w->isEditableCell(rowOf(8), 2));
    QTableWidget* g = m_w->grdGrid();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(third).center());
    QVERIFY(!m_w->isEditing());
    g->setCurrentCell(rowOf(8), 2);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Right);
    QTest::keyClick(g, Qt::Key_Return);
    QVERIFY(!m_w->isEditing());
}

QTEST_MAIN(TestEditorEdges)
#include "test_editor_edges.moc"
