#include "korvel/shell/processwatch.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A short sleep as this process's own child, left uncollected: once it has ended it stays
// visible to the system as a zombie until waitpid.
pid_t spawnUncollectedSleep(const char* seconds) {
    pid_t pid = 0;
    char sleepName[] = "sleep";
    char* argv[] = {sleepName, const_cast<char*>(seconds), nullptr};
    if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0)
        return 0;
    return pid;
}

} // namespace

class TestProcessWatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The end of a program is seen once and soon, whether the program is another's child (a
    // detached start) or an uncollected child of this one, by either way of noticing it.
    void endIsSeenOnce_data() {
        QTest::addColumn<int>("notice");
        QTest::addColumn<bool>("ownChild");
        QTest::newRow("system notice, detached") << int(ProcessWatch::Notice::System) << false;
        QTest::newRow("system notice, own child") << int(ProcessWatch::Notice::System) << true;
        QTest::newRow("polling, detached") << int(ProcessWatch::Notice::Polling) << false;
        QTest::newRow("polling, own child") << int(ProcessWatch::Notice::Polling) << true;
    }

    void endIsSeenOnce() {
        QFETCH(int, notice);
        QFETCH(bool, ownChild);
        qint64 pid = 0;
        QElapsedTimer clock;
        clock.start();
        if (ownChild)
            pid = spawnUncollectedSleep("0.4");
        else
            QVERIFY(QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("0.4")},
                                            QString(), &pid));
        QVERIFY(pid > 0);
        ProcessWatch watch(pid, ProcessWatch::Notice(notice));
        QSignalSpy ended(&watch, &ProcessWatch::ended);
        QVERIFY(!watch.hasEnded());
        QTest::qWait(150);
        QVERIFY(ended.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
        const qint64 seenAfter = clock.elapsed();
        QVERIFY(watch.hasEnded());
        QVERIFY2(seenAfter >= 350 && seenAfter < 1500, qPrintable(QString::number(seenAfter)));
        QTest::qWait(200);
        QCOMPARE(ended.size(), 1);
        if (ownChild)
            QCOMPARE(::waitpid(pid_t(pid), nullptr, 0), pid_t(pid));
    }

    // A process that is already gone, or no process at all, is ended from the start.
    void goneProcessHasEnded_data() {
        QTest::addColumn<int>("notice");
        QTest::newRow("system notice") << int(ProcessWatch::Notice::System);
        QTest::newRow("polling") << int(ProcessWatch::Notice::Polling);
    }

    void goneProcessHasEnded() {
        QFETCH(int, notice);
        const pid_t pid = spawnUncollectedSleep("0");
        QVERIFY(pid > 0);
        QCOMPARE(::waitpid(pid, nullptr, 0), pid);
        ProcessWatch gone(pid, ProcessWatch::Notice(notice));
        QVERIFY(gone.hasEnded());
        ProcessWatch none(0, ProcessWatch::Notice(notice));
        QVERIFY(none.hasEnded());
    }
};

QTEST_MAIN(TestProcessWatch)
#include "test_processwatch.moc"
