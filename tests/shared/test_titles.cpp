#include "shared/ui/appidentity.h"
#include "shared/ui/windowrules.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>

// What the window system shows of a title: the toolkit adds " — Korvel" unless the title ends
// with it. The fitted window is wide enough for that text in a bold face and the frame's icon
// and buttons; a window that is already wide enough keeps its size.
class TestTitles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fittedWhenShown_data();
    void fittedWhenShown();
    void fittedWhenTheTitleChanges();
    void wideWindowsKeepTheirSize();

private:
    static int textWidth(const QWidget& w, const QString& shown) {
        QFont bold = w.font();
        bold.setBold(true);
        return QFontMetrics(bold).horizontalAdvance(shown);
    }
};

void TestTitles::initTestCase() {
    AppIdentity::apply(*qApp, AppIdentity::Program::Korvel);
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Korvel"));
}

void TestTitles::fittedWhenShown_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("fixed");
    QTest::newRow("English, fixed size") << QStringLiteral("Communication settings") << true;
    QTest::newRow("English, resizable") << QStringLiteral("Source of the parameters") << false;
    QTest::newRow("Japanese") << QStringLiteral("読み込みパラメータの選択") << true;
}

void TestTitles::fittedWhenShown() {
    QFETCH(QString, title);
    QFETCH(bool, fixed);
    QDialog d;
    d.setWindowTitle(title);
    if (fixed)
        d.setFixedSize(60, 40);
    else
        d.resize(60, 40);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY(d.width() > textWidth(d, title + QStringLiteral(" \u2014 Korvel")));
    QCOMPARE(d.height(), 40);
    if (fixed)
        QCOMPARE(d.minimumWidth(), d.maximumWidth());
}

void TestTitles::fittedWhenTheTitleChanges() {
    QDialog d;
    d.setWindowTitle(QStringLiteral("A"));
    d.resize(60, 40);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const int before = d.width();
    const QString longer = QStringLiteral("Writing the parameters to the controller");
    d.setWindowTitle(longer);
    QVERIFY(d.width() > before);
    QVERIFY(d.width() > textWidth(d, longer + QStringLiteral(" \u2014 Korvel")));
}

void TestTitles::wideWindowsKeepTheirSize() {
    QDialog d;
    d.setWindowTitle(QStringLiteral("Korvel")); // nothing is added to the program's own name
    d.resize(900, 300);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.size(), QSize(900, 300));
    QVERIFY(WindowRules::titleWidth(&d) < textWidth(d, QStringLiteral("Korvel \u2014 Korvel")) +
                                              8 * QFontMetrics(d.font()).height());
}

QTEST_MAIN(TestTitles)
#include "test_titles.moc"
