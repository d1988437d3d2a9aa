#include "korvel/model/runconfig.h"
#include "korvel/shell/MDIFormMain.h"
#include "korvel/shell/dlgInit.h"
#include "korvel/shell/messages.h"
#include "shared/inifile.h"
#include "shared/portmap.h"
#include "shared/serial/qtserialport.h"
#include "shared/seriallink.h"
#include "shared/ui/qtmessagepresenter.h"

#include "../../shared/ptypair.h"
#include "../../shared/unopenable.h"
#include "modalboxes.h"
#include "testenv.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using Unopenable::Unopened;

namespace {

struct CliResult {
    int code = -1;
    QString err;
};

CliResult runKorvelCli(const QStringList& args, bool asNobody, const QString& home) {
    QString program = builtAppDir() + QStringLiteral("/korvel-cli");
    QStringList all = args;
    if (asNobody) {
        all = Unopenable::asNobody(program, args);
        program = all.takeFirst();
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QLatin1String(PortMap::OverrideVariable));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    p.setProcessEnvironment(env);
    p.start(program, all);
    CliResult r;
    // A reply time-out far longer than this wait: the tool must not wait for it.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

// A port that cannot be opened, as Korvel's operator meets it: the missing reply's message with
// the reason after it, in the real message box; and korvel-cli, which says it at once.
class TestUnopenedPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void windowSaysWhy_data();
    void windowSaysWhy();
    void toolSaysWhyAtOnce_data();
    void toolSaysWhyAtOnce();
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

void TestUnopenedPort::toolSaysWhyAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing device") << "missing";
    QTest::newRow("held by another program") << "held";
    QTest::newRow("only root may use it") << "owner";
}

// korvel-cli does not wait out the reply time-out on a port it cannot open: its first line says
// why, then comes the missing reply's message and its status, 4, as the window shows them.
void TestUnopenedPort::toolSaysWhyAtOnce() {
    QFETCH(QString, kind);
    if (kind == QLatin1String("owner") && !Unopenable::whyNotAsNobody().isEmpty())
        QSKIP(qPrintable(Unopenable::whyNotAsNobody()));
    if (kind == QLatin1String("owner") && Unopenable::asNobody(QStringLiteral("x"), {}).isEmpty())
        QSKIP("setpriv is needed to run korvel-cli as the user nobody");
    ScratchAppDir dir;
    dir.useLanguage(1);
    Unopened port;
    const QString expected = port.prepare(kind);
    QVERIFY(!expected.isEmpty());
    QTemporaryDir home;
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther | QFileDevice::ExeOther);
    for (const QString& command : {QStringLiteral("check-connection"), QStringLiteral("chinf")}) {
        const CliResult r = runKorvelCli(
            {command, QStringLiteral("--channel"), QStringLiteral("1"), QStringLiteral("--port"),
             port.device, QStringLiteral("--lang"), QStringLiteral("1"),
             QStringLiteral("--reply-timeout"), QStringLiteral("120000")},
            port.asNobody, home.path());
        QCOMPARE(r.code, 4);
        const QStringList lines = r.err.split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 3, qPrintable(r.err));
        // The holder is this test, named by the lock it keeps, as another program would be.
        QCOMPARE(lines[0], QStringLiteral("korvel-cli: ") + expected);
        QCOMPARE(lines[1], messageRequest(Msg::NoReply).text);
        QVERIFY2(lines[2].startsWith(QStringLiteral("korvel-cli: ") + port.device),
                 qPrintable(lines[2]));
    }
}

QTEST_MAIN(TestUnopenedPort)
#include "test_unopenedport.moc"
