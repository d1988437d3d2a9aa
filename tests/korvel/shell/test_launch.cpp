// Korvel and Baxwin as two real programs: Korvel driven through korvel_remote, Baxwin the
// build's own executable.
#include "remotekorvel.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString baxwinExecutable() {
    return QFileInfo(builtAppDir() + QStringLiteral("/baxwin")).canonicalFilePath();
}

// Field 4 of /proc/<pid>/stat, after the command name in parentheses; 0 when gone.
pid_t parentOf(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? pid_t(fields.at(1).toInt()) : 0;
}

bool isZombie(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// The running (not ended) processes of this executable started, at any depth, by this test.
QList<pid_t> descendantsRunning(const QString& executable) {
    QList<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (!numeric || pid == ::getpid())
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != executable)
            continue;
        if (isZombie(pid))
            continue;
        for (pid_t up = parentOf(pid); up > 1; up = parentOf(up)) {
            if (up == ::getpid()) {
                found << pid;
                break;
            }
        }
    }
    return found;
}

// This test adopts what its children leave behind: a program started detached by a Korvel that
// has ended becomes the test's child, so it can be found, asked to end and collected.
void collect(pid_t pid) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        if (r == pid ||
            (r < 0 && errno == ECHILD && !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))))
            return;
        QTest::qWait(20);
    }
}

bool running(pid_t pid) {
    if (::kill(pid, 0) != 0 || isZombie(pid)) {
        ::waitpid(pid, nullptr, WNOHANG);
        return false;
    }
    return true;
}

// Every Baxwin the test has started ends with the test, also when a check fails on the way.
class BaxwinSweeper {
public:
    ~BaxwinSweeper() {
        for (pid_t pid : descendantsRunning(baxwinExecutable())) {
            ::kill(pid, SIGKILL);
            collect(pid);
        }
    }
};

QString runtimeFile(const QString& name) {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath(name);
}

// Parameter settings chosen in Korvel; returns Baxwin's process once it holds its lock.
pid_t startBaxwinFrom(RemoteKorvel& korvel) {
    korvel.send("para");
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        const QList<pid_t> pids = descendantsRunning(baxwinExecutable());
        if (pids.size() == 1 && QFileInfo::exists(runtimeFile(QStringLiteral("baxwin.lock"))))
            return pids.first();
        QTest::qWait(50);
    }
    return 0;
}

} // namespace

class TestLaunch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0); }

    // However Korvel is closed while it waits for Baxwin, it ends at once and Baxwin stays
    // with its window.
    void baxwinOutlivesKorvel_data() {
        QTest::addColumn<QByteArray>("closing");
        QTest::newRow("close box") << QByteArray("close");
        QTest::newRow("File > Exit") << QByteArray("exit");
    }

    void baxwinOutlivesKorvel() {
        QFETCH(QByteArray, closing);
        const BaxwinSweeper sweeper;
        RemoteKorvel korvel;
        QCOMPARE(korvel.nextLine(), QByteArray("ready"));
        const pid_t baxwin = startBaxwinFrom(korvel);
        QVERIFY(baxwin > 0);
        korvel.send("state");
        QCOMPARE(korvel.nextLine(), QByteArray("state 001"));

        korvel.send(closing);
        QVERIFY(korvel.process().waitForFinished(10000));
        QCOMPARE(korvel.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(korvel.process().exitCode(), 0);
        QTest::qWait(3000);
        QVERIFY(running(baxwin));
        QCOMPARE(descendantsRunning(baxwinExecutable()), QList<pid_t>{baxwin});

        // It is a program of its own now and ends when asked.
        QCOMPARE(::kill(baxwin, SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!running(baxwin), 5000);
    }

    // Baxwin ending is noticed by its process number: Korvel gets its menus and window back at
    // once and then closes as usual.
    void baxwinEndingGivesKorvelItsMenusBack() {
        const BaxwinSweeper sweeper;
        RemoteKorvel korvel;
        QCOMPARE(korvel.nextLine(), QByteArray("ready"));
        const pid_t baxwin = startBaxwinFrom(korvel);
        QVERIFY(baxwin > 0);
        QTest::qWait(300);
        QCOMPARE(::kill(baxwin, SIGTERM), 0);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(korvel.nextLine(), QByteArray("returned 11"));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        korvel.send("state");
        QCOMPARE(korvel.nextLine(), QByteArray("state 110"));
        korvel.send("exit");
        QVERIFY(korvel.process().waitForFinished(10000));
        QCOMPARE(korvel.process().exitCode(), 0);
    }
};

QTEST_MAIN(TestLaunch)
#include "test_launch.moc"
