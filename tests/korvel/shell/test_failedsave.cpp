#include "korvel/model/FrmProg.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/MDIFormMain.h"
#include "korvel/shell/filedialogs.h"
#include "korvel/shell/messages.h"
#include "shared/inifile.h"
#include "shared/ui/qtmessagepresenter.h"
#include "shared/ui/windowrules.h"

#include "modalboxes.h"
#include "smallfs.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <memory>

namespace {

const QByteArray OldProgram("AXIS=1\r\nH:\r\n");

// Korvel's main window with its real message boxes and file dialogs.
struct Korvel {
    ScratchAppDir dir;
    std::unique_ptr<MDIFormMain> w;
    std::unique_ptr<QtMessagePresenter> presenter;

    Korvel() {
        dir.write(QStringLiteral("com.cfg"), "02121\r\n");
        dir.useLanguage(1);
        RunConfig::setLanguageNo(1);
        RunConfig::setControllerType(1);
        w = std::make_unique<MDIFormMain>();
        presenter = std::make_unique<QtMessagePresenter>(w.get());
        setMessagePresenter(presenter.get());
        w->ShowMainDialog();
    }
    ~Korvel() {
        setMessagePresenter(nullptr);
        w.reset();
    }
    QAction* entry(const char* name) const { return w->menuEntry(QLatin1String(name)); }

    // A program window whose program came from `path` and has been changed since.
    FrmProg* changedProgram(const QString& path) {
        FrmProg* f = w->makeNewForm(1);
        ValueArray v = defaultValues(Cmd::AbsoluteGo);
        v[0] = QString::number(Cmd::AbsoluteGo);
        v[1] = QStringLiteral("1000");
        f->applyCellEdit(1, 1, Cmd::AbsoluteGo, v);
        f->fillSteps(1);
        f->setFileName(QDir::toNativeSeparators(path));
        return f;
    }
};

// Types the name into the real save dialog and presses Enter; the dialog then asks whether to
// replace the existing file, which ModalBoxes answers.
void typeIntoSaveDialog(QFileDialog* d, const QString& name) {
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit != nullptr);
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class TestFailedSave : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failedSaveKeepsFileAndProgram_data();
    void failedSaveKeepsFileAndProgram();
    void cancelledSaveKeepsWindowOnExit();
};

void TestFailedSave::failedSaveKeepsFileAndProgram_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("fault");
    for (const char* fault : {"full", "read-only"}) {
        for (const char* how : {"Save", "Save As, replace", "close prompt", "File > Exit"})
            QTest::addRow("%s, %s", how, fault)
                << QString::fromLatin1(how) << QString::fromLatin1(fault);
    }
}

// A save onto a full or read-only disk: the old file stays byte for byte, a message says that
// the program was not saved with the file and the system's reason, and the window keeps its
// program, its name and its "*" — also when the save came from the close prompt or from Exit.
void TestFailedSave::failedSaveKeepsFileAndProgram() {
    QFETCH(QString, how);
    QFETCH(QString, fault);
    SmallFileSystem fs;
    REQUIRE_SMALL_FS(fs);
    fs.write(QStringLiteral("base1.txt"), OldProgram);
    const QString path = fs.file(QStringLiteral("base1.txt"));
    Korvel k;
    FrmProg* f = k.changedProgram(path);
    QVERIFY(f->getDirty());
    const QString title = WindowRules::shownTitle(f);
    if (fault == QLatin1String("full"))
        fs.fill();
    else
        fs.setReadOnly(true);

    ModalBoxes boxes;
    ModalWindowScript<QFileDialog> saveAs([](QFileDialog* d) {
        typeIntoSaveDialog(d, QStringLiteral("base1.txt"));
        return true;
    });
    if (how == QLatin1String("Save")) {
        k.entry("mnuFileSave")->trigger();
    } else if (how == QLatin1String("Save As, replace")) {
        boxes.answer(QMessageBox::Yes); // replace the existing file
        boxes.answer(QMessageBox::Ok);  // the failure
        k.entry("mnuFileSaveAs")->trigger();
    } else if (how == QLatin1String("close prompt")) {
        boxes.answer(QMessageBox::Yes); // save the changes
        QVERIFY(!f->parentWidget()->close());
    } else {
        boxes.answer(QMessageBox::Yes);
        k.entry("mnuFileEnd")->trigger();
    }
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

    QCOMPARE(fs.read(QStringLiteral("base1.txt")), OldProgram);
    const QString notSaved = langFile().GetINIStr(QStringLiteral("MsgBox"), MsgKey::NotSaved);
    QVERIFY(!notSaved.isEmpty());
    const QString failure = boxes.texts().last();
    QVERIFY2(failure.startsWith(notSaved), qPrintable(failure));
    const QStringList lines = failure.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(1), QDir::toNativeSeparators(path));
    QVERIFY2(!lines.value(2).trimmed().isEmpty(), qPrintable(failure)); // the system's reason
    QCOMPARE(boxes.icons().last(), QMessageBox::Critical);

    // The program stays, modified, under its name; the main window too.
    QCOMPARE(k.w->programWindows(), QList<FrmProg*>{f});
    QVERIFY(f->getDirty());
    QCOMPARE(WindowRules::shownTitle(f), title);
    QCOMPARE(f->getFileName(true), QDir::toNativeSeparators(path));
    QVERIFY(k.w->isVisible());
}

// Yes at the close prompt of a program never saved, then Cancel in the save dialog: the program
// the operator chose to keep stays, and Exit stops there.
void TestFailedSave::cancelledSaveKeepsWindowOnExit() {
    Korvel k;
    FrmProg* f = k.w->makeNewForm(1);
    ValueArray v = defaultValues(Cmd::AbsoluteGo);
    v[0] = QString::number(Cmd::AbsoluteGo);
    v[1] = QStringLiteral("5");
    f->applyCellEdit(1, 1, Cmd::AbsoluteGo, v);
    f->fillSteps(1);
    ModalBoxes boxes;
    boxes.answer(QMessageBox::Yes);
    ModalWindowScript<QFileDialog> cancel([](QFileDialog* d) {
        d->reject();
        return true;
    });
    k.entry("mnuFileEnd")->trigger();
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(k.w->programWindows(), QList<FrmProg*>{f});
    QVERIFY(f->getDirty());
    QVERIFY(k.w->isVisible());
}

QTEST_MAIN(TestFailedSave)
#include "test_failedsave.moc"
