#include "baxwin/ui/frmbaxwin.h"
#include "baxwin/ui/frmwait.h"
#include "baxwin/valuemarks.h"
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
// the reason after it, in the real message box; and baxwin-cli, which says it at once.
class TestUnopenedPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowSaysWhy_data();
    void windowSaysWhy();
    void toolSaysWhyAtOnce_data();
    void toolSaysWhyAtOnce();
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
            QVERIFY(w.ShowDialog(ParamSource::File));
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
        // The question before the read, then the failure: its text, the reason, the request.
        const QString request = msg("Mes042").arg(ValueMarks::parameterLabel(w.parDefs(), 1));
        QCOMPARE(boxes.texts(),
                 (QStringList{msg("Mes025"), msg("Mes006") + QStringLiteral("\n\n") + expected +
                                                 QStringLiteral("\r\n") + request}));
        setMessagePresenter(nullptr);
    }
    QDir::setCurrent(oldCwd);
}

void TestUnopenedPort::toolSaysWhyAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing device") << "missing";
    QTest::newRow("held by another program") << "held";
    QTest::newRow("only root may use it") << "owner";
}

// baxwin-cli does not wait out the reply time-out on a port it cannot open: its first line says
// why, then comes the missing reply's message; it exits 1 as for every failure.
void TestUnopenedPort::toolSaysWhyAtOnce() {
    QFETCH(QString, kind);
    const bool asNobody = kind == QLatin1String("owner");
    if (asNobody && !Unopenable::whyNotAsNobody().isEmpty())
        QSKIP(qPrintable(Unopenable::whyNotAsNobody()));
    const QString tool = qEnvironmentVariable("KORVEL_APP_DIR") + QStringLiteral("/baxwin-cli");
    if (asNobody && Unopenable::asNobody(tool, {}).isEmpty())
        QSKIP("setpriv is needed to run baxwin-cli as the user nobody");
    ScratchAppDir app;
    app.useLanguage(1);
    Unopened port;
    const QString expected = port.prepare(kind);
    QVERIFY(!expected.isEmpty());
    // nobody's own folders: the output file and the configuration folder.
    QTemporaryDir home;
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QStringList args{QStringLiteral("read"),
                           QStringLiteral("--output"),
                           home.filePath(QStringLiteral("out.txt")),
                           QStringLiteral("--port"),
                           port.device,
                           QStringLiteral("--lang"),
                           QStringLiteral("1"),
                           QStringLiteral("--timeout"),
                           QStringLiteral("120000")};
    QStringList command = asNobody ? Unopenable::asNobody(tool, args) : QStringList{tool} + args;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QLatin1String(PortMap::OverrideVariable));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.path());
    p.start(command.takeFirst(), command);
    // A reply time-out far longer than this wait: the tool must not wait for it.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QStringList lines = QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines[0], QStringLiteral("baxwin-cli: ") + expected);
    QCOMPARE(lines[1], msg("Mes006"));
    QVERIFY2(lines[2].startsWith(QStringLiteral("baxwin-cli: ") + port.device),
             qPrintable(lines[2]));
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("out.txt"))));
}

QTEST_MAIN(TestUnopenedPort)
#include "test_unopenedport.moc"
