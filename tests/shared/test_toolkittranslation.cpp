#include "shared/ui/qtmessagepresenter.h"
#include "shared/ui/toolkittranslation.h"

#include "modalboxes.h"

#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

Q_DECLARE_METATYPE(MsgButtons)

namespace {

// What Qt's Japanese catalogue says for a text, read from the file the system installed.
QString japanese(const char* context, const char* text) {
    static QTranslator* catalogue = [] {
        auto* t = new QTranslator(qApp);
        if (!t->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            qWarning("qtbase_ja.qm is not installed (Debian: qt6-translations-l10n)");
        return t;
    }();
    return catalogue->translate(context, text);
}

// The toolkit's text: Japanese from the catalogue, English as the toolkit has it.
QString expected(int language, const char* context, const char* text) {
    return language == 0 ? japanese(context, text) : QString::fromLatin1(text);
}

} // namespace

// The toolkit's own texts in the language the operator chose: the buttons of the message boxes
// that both programs show through their presenter, and the file dialog.
class TestToolkitTranslation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void fileDialog_data();
    void fileDialog();
};

void TestToolkitTranslation::cleanup() {
    ToolkitTranslation::install(1);
}

void TestToolkitTranslation::messageBoxButtons_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<MsgButtons>("buttons");
    // Japanese first: the English rows then show that a language chosen later replaces it.
    for (int language : {0, 1}) {
        QTest::addRow("LANG%d Yes/No/Cancel", language) << language << MsgButtons::YesNoCancel;
        QTest::addRow("LANG%d OK/Cancel", language) << language << MsgButtons::OkCancel;
        QTest::addRow("LANG%d Yes/No", language) << language << MsgButtons::YesNo;
        QTest::addRow("LANG%d OK", language) << language << MsgButtons::Ok;
    }
}

void TestToolkitTranslation::messageBoxButtons() {
    QFETCH(int, language);
    QFETCH(MsgButtons, buttons);
    QCOMPARE(ToolkitTranslation::install(language), language == 0);

    QtMessagePresenter presenter;
    setMessagePresenter(&presenter);
    QMap<QMessageBox::StandardButton, QString> shown;
    ModalBoxes boxes;
    boxes.answer([&](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            shown.insert(box->standardButton(b), b->text());
        QTest::keyClick(box, Qt::Key_Escape);
    });
    MessageRequest r;
    r.text = QStringLiteral("?");
    r.buttons = buttons;
    presentMessage(r);
    setMessagePresenter(nullptr);
    QCOMPARE(boxes.count(), 1);

    QMap<QMessageBox::StandardButton, QString> want;
    const bool yesNo = buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel;
    if (yesNo) {
        want.insert(QMessageBox::Yes, expected(language, "QPlatformTheme", "&Yes"));
        want.insert(QMessageBox::No, expected(language, "QPlatformTheme", "&No"));
    } else {
        want.insert(QMessageBox::Ok, expected(language, "QPlatformTheme", "OK"));
    }
    if (buttons == MsgButtons::OkCancel || buttons == MsgButtons::YesNoCancel)
        want.insert(QMessageBox::Cancel, expected(language, "QPlatformTheme", "Cancel"));
    QCOMPARE(shown, want);
    if (language == 0 && yesNo) {
        // Not the English text under another name: the catalogue was there and spoke.
        QCOMPARE(shown.value(QMessageBox::Yes), QStringLiteral("はい(&Y)"));
        QCOMPARE(shown.value(QMessageBox::No), QStringLiteral("いいえ(&N)"));
    }
    if (language == 0 && want.contains(QMessageBox::Cancel))
        QCOMPARE(shown.value(QMessageBox::Cancel), QStringLiteral("キャンセル"));
}

void TestToolkitTranslation::fileDialog_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("save");
    QTest::newRow("LANG0 save") << 0 << true;
    QTest::newRow("LANG0 open") << 0 << false;
    QTest::newRow("LANG1 save") << 1 << true;
    QTest::newRow("LANG1 open") << 1 << false;
}

// The toolkit's own file dialog, as Korvel opens and saves programs with it.
void TestToolkitTranslation::fileDialog() {
    QFETCH(int, language);
    QFETCH(bool, save);
    ToolkitTranslation::install(language);
    QFileDialog dlg;
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* lookIn = dlg.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    auto* fileName = dlg.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    QVERIFY(lookIn != nullptr && fileName != nullptr);
    QCOMPARE(lookIn->text(), expected(language, "QFileDialog", "Look in:"));
    QCOMPARE(fileName->text(), expected(language, "QFileDialog", "File &name:"));
    QCOMPARE(dlg.windowTitle(), expected(language, "QFileDialog", save ? "Save As" : "Open"));
    if (language == 0) {
        QCOMPARE(fileName->text(), QStringLiteral("ファイル名(&N):"));
        QCOMPARE(dlg.windowTitle(),
                 save ? QStringLiteral("名前を付けて保存") : QStringLiteral("開く"));
    }
}

QTEST_MAIN(TestToolkitTranslation)
#include "test_toolkittranslation.moc"
