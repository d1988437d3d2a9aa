#include "baxwin/ui/frmbaxwin.h"
#include "baxwin/ui/frmwait.h"
#include "shared/inifile.h"
#include "shared/portmap.h"
#include "shared/ui/qtmessagepresenter.h"

#include "../shared/unopenable.h"
#include "modalboxes.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <optional>

using Unopenable::Unopened;

namespace {

QString msg(const char* key) {
    return langFile().GetINIStr(QStringLiteral("MsgBox"), QLatin1String(key));
}

} // namespace

// A port that cannot be opened, as Baxwin's operator meets it: the missing reply's message with
// the reason after it, in the real message box.
class TestUnopenedPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowSaysWhy_data();
    void windowSaysWhy();
};

void TestUnopenedPort::windowSaysWhy_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing device") << "missing";
    QTest::newRow("held by another opener") << "held";
    QTest::newRow("only root may use it") << "owner";
}

// Reading from the controller on a port that cannot be opened: after the reply time-out, the
// missing reply's message and, as a paragraph of its own, why.
void TestUnopenedPort::windowSaysWhy() {
    QFETCH(QString, kind);
    if (kind == QLatin1String("owner") && !Unopenable::whyNotAsNobody().isEmpty())
        QSKIP(qPrintable(Unopenable::whyNotAsNobody()));
    ScratchAppDir app;
    app.useLanguage(1);
    Unopenable::letOthersRead(app.path());
    Unopened port;
    const QString expected = port.prepare(kind);
    QVERIFY(!expected.isEmpty());
    app.write(QStringLiteral("ports.cfg"), "COM1=" + port.device.toLocal8Bit() + "\n");
    app.write(QStringLiteral("com.cfg"), "12121\r\n");
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(app.path());
    {
        frmBaxwin w(1);
        QtMessagePresenter presenter(&w);
        setMessagePresenter(&presenter);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        {
            ModalBoxes notices; // the missing parameter file's
            w.setButtonsEnabled(true);
            QVERIFY(w.ShowDialog(1));
        }
        w.link().setIntervals(300, 300);
        ModalBoxes boxes;
        bool started = false;
        ModalWindowScript<frmWait> transfer([&](frmWait* t) {
            if (!started) {
                started = true;
                QTest::mouseClick(t->cmdDo(), Qt::LeftButton);
                return false;
            }
            if (boxes.count() < 2 || boxes.current() != nullptr || !t->cmdDo()->isEnabled())
                return false;
            QTest::mouseClick(t->cmdClose(), Qt::LeftButton);
            return true;
        });
        {
            std::optional<Unopenable::AsNobody> nobody;
            if (port.asNobody) {
                nobody.emplace();
                QVERIFY(nobody->ok());
            }
            w.mnuParaCtrl()->trigger();
        }
        QVERIFY(transfer.done());
        // The question before the read, then the failure.
        QCOMPARE(boxes.texts(),
                 (QStringList{msg("Mes025"), msg("Mes006") + QStringLiteral("\n\n") + expected}));
        setMessagePresenter(nullptr);
    }
    QDir::setCurrent(oldCwd);
}

QTEST_MAIN(TestUnopenedPort)
#include "test_unopenedport.moc"
