#include "korvel/model/runconfig.h"
#include "korvel/shell/MDIFormMain.h"
#include "korvel/shell/dlgInit.h"
#include "korvel/shell/messages.h"
#include "shared/inifile.h"
#include "shared/portmap.h"
#include "shared/seriallink.h"
#include "shared/ui/qtmessagepresenter.h"
#include "shared/ui/qtserialport.h"

#include "../../shared/ptypair.h"
#include "../../shared/unopenable.h"
#include "modalboxes.h"
#include "testenv.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using Unopenable::Unopened;

// A port that cannot be opened, as Korvel's operator meets it: the missing reply's message with
// the reason after it, in the real message box.
class TestUnopenedPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void windowSaysWhy_data();
    void windowSaysWhy();
};

void TestUnopenedPort::initTestCase() {
    qunsetenv(PortMap::OverrideVariable);
}

void TestUnopenedPort::cleanup() {
    dlgInit::setDisplayTime(dlgInit::DisplayTimeMs);
    setMessagePresenter(nullptr);
}

void TestUnopenedPort::windowSaysWhy_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing device") << "missing";
    QTest::newRow("held by another opener") << "held";
    QTest::newRow("only root may use it") << "owner";
}

// The connection check on a port that cannot be opened: after the reply time-out, the message
// of the missing reply and, as a paragraph of its own, why the port could not be opened.
void TestUnopenedPort::windowSaysWhy() {
    QFETCH(QString, kind);
    if (kind == QLatin1String("owner") && !Unopenable::whyNotAsNobody().isEmpty())
        QSKIP(qPrintable(Unopenable::whyNotAsNobody()));
    ScratchAppDir dir;
    dir.useLanguage(1);
    Unopenable::letOthersRead(dir.path());
    Unopened port;
    const QString expected = port.prepare(kind);
    QVERIFY(!expected.isEmpty());
    dir.write(QStringLiteral("ports.cfg"), "COM1=" + port.device.toLocal8Bit() + "\n");
    dir.write(QStringLiteral("com.cfg"), "12121\r\n");
    RunConfig::setLanguageNo(1);
    RunConfig::setControllerType(3);
    MDIFormMain w;
    QtMessagePresenter presenter(&w);
    setMessagePresenter(&presenter);
    w.ShowMainDialog();
    w.link().setIntervals(300, 40, 20);
    dlgInit::setDisplayTime(5);
    ModalBoxes boxes;
    {
        std::optional<Unopenable::AsNobody> nobody;
        if (port.asNobody) {
            nobody.emplace();
            QVERIFY(nobody->ok());
        }
        w.menuEntry(QStringLiteral("mnuCommChk"))->trigger();
    }
    QCOMPARE(boxes.texts(),
             QStringList{messageRequest(Msg::NoReply).text + QStringLiteral("\n\n") + expected});
    QCOMPARE(boxes.icons(), QList<QMessageBox::Icon>{QMessageBox::Warning});
}

QTEST_MAIN(TestUnopenedPort)
#include "test_unopenedport.moc"
