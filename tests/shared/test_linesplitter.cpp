/*
 * Checks how LineSplitter cuts received text into lines. The table test starts a splitter in a
 * given state, feeds it chunks through run(), and compares four results: the lines and timer
 * requests handed on, the line end chosen, the final state, and the text left in the buffer. In
 * these rows, an unarmed splitter ends lines at CR only. An armed one holds its first complete
 * line back and asks for the line-end timer; at the tick it settles on CR, LF or CR LF and
 * releases what it held. Two further tests change the buffer from inside the hand-off callback.
 */
#include "shared/linesplitter.h"

#include <QStringList>
#include <QTest>

// A chunk sequence as the controller delivers it. "@" stands for the tick of the line-end timer,
// which the link answers by setting the state to due and feeding an empty chunk. Events are the
// lines handed on, written as [line], and "arm" for a request to start the line-end timer.
class TestLineSplitter : public QObject {
    Q_OBJECT

    static QStringList run(LineSplitter& s, const QStringList& chunks) {
        QStringList events;
        for (const QString& chunk : chunks) {
            QString data = chunk;
            if (chunk == QLatin1String("@")) {
                // Due is set before the empty feed, so the splitter knows the timer has run out
                // and may release what it holds.
                s.setRxState(LineSplitter::Due);
                data.clear();
            }
            // Lines handed on during this call are recorded before the arm request it returns.
            const bool arm = s.feed(data, [&events](const QString& line) {
                events << QLatin1Char('[') + line + QLatin1Char(']');
            });
            if (arm)
                events << QStringLiteral("arm");
        }
        return events;
    }

    // Gives one chunk per character, so "OK\r\n" becomes "O", "K", "\r", "\n"; a line end then
    // arrives split across reads.
    static QStringList bytes(const QString& text) {
        QStringList out;
        for (QChar c : text)
            out << QString(c);
        return out;
    }

private Q_SLOTS:
    void chunks_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("lineEnd");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<QString>("rest");

        // States go in as ints to fit the int columns; lineEnd in these rows is 0 for CR, 1 for LF
        // and 2 for CR LF.
        const int off = int(LineSplitter::NotArmed);
        const int armed = int(LineSplitter::Armed);
        const int detected = int(LineSplitter::Detected);
        const int waiting = int(LineSplitter::Waiting);
        const QStringList none;

        QTest::newRow("unarmed: one line at CR")
            << off << QStringList{QStringLiteral("OK\r")} << QStringList{QStringLiteral("[OK]")}
            << 0 << off << QString();
        // The LF stays in the buffer as rest, since unarmed only CR ends a line.
        QTest::newRow("unarmed: error reply in three pieces dispatched once")
            << off << QStringList{QStringLiteral("!"), QStringLiteral("3"), QStringLiteral("\r\n")}
            << QStringList{QStringLiteral("[!3]")} << 0 << off << QStringLiteral("\n");
        QTest::newRow("unarmed: two lines in one chunk in arrival order")
            << off << QStringList{QStringLiteral("A1\rB2\rC")}
            << QStringList{QStringLiteral("[A1]"), QStringLiteral("[B2]")} << 0 << off
            << QStringLiteral("C");
        // The text is split at both CRs: "L 3", then "\nN" with the first LF in front, and the
        // second LF left over.
        QTest::newRow("unarmed: CR LF controller leaves the LF in front")
            << off << QStringList{QStringLiteral("L 3\r\nN\r\n")}
            << QStringList{QStringLiteral("[L 3]"), QStringLiteral("[\nN]")} << 0 << off
            << QStringLiteral("\n");
        QTest::newRow("unarmed: LF alone is no line end")
            << off << QStringList{QStringLiteral("OK\n")} << none << 0 << off
            << QStringLiteral("OK\n");
        QTest::newRow("unarmed: empty line")
            << off << QStringList{QStringLiteral("\r")} << QStringList{QStringLiteral("[]")} << 0
            << off << QString();
        QTest::newRow("armed: chunk without line end waits")
            << armed << QStringList{QStringLiteral("L 12")} << none << 0 << armed
            << QStringLiteral("L 12");
        // The LF arrives before the tick, so the tick settles on CR LF (2) and the state becomes
        // Detected.
        QTest::newRow("armed: CR held back until the tick, LF in time gives CR LF")
            << armed
            << QStringList{QStringLiteral("L 12\r"), QStringLiteral("\n"), QStringLiteral("@")}
            << QStringList{QStringLiteral("arm"), QStringLiteral("[L 12]")} << 2 << detected
            << QString();
        QTest::newRow("armed: only CR ever arrives")
            << armed << QStringList{QStringLiteral("E 4\r"), QStringLiteral("@")}
            << QStringList{QStringLiteral("arm"), QStringLiteral("[E 4]")} << 0 << detected
            << QString();
        QTest::newRow("armed: LF controller")
            << armed << QStringList{QStringLiteral("T 7\n"), QStringLiteral("@")}
            << QStringList{QStringLiteral("arm"), QStringLiteral("[T 7]")} << 1 << detected
            << QString();
        // With CR LF present it wins, so the lone CR and LF stay inside the single line handed on.
        QTest::newRow("armed: CR LF beats LF and CR")
            << armed << QStringList{QStringLiteral("A\rB\nC\r\n"), QStringLiteral("@")}
            << QStringList{QStringLiteral("arm"), QStringLiteral("[A\rB\nC]")} << 2 << detected
            << QString();
        // Without a tick the state stays Waiting, and both replies stay whole in the buffer, even
        // the second complete one.
        QTest::newRow("armed: waiting holds further lines back")
            << armed << QStringList{QStringLiteral("N\r\n"), QStringLiteral("L 1\r\n")}
            << QStringList{QStringLiteral("arm")} << 0 << waiting << QStringLiteral("N\r\nL 1\r\n");
        QTest::newRow("armed: all complete lines follow the tick in order")
            << armed
            << QStringList{QStringLiteral("N\r\n"), QStringLiteral("L 1\r\nE"), QStringLiteral("@")}
            << QStringList{QStringLiteral("arm"), QStringLiteral("[N]"), QStringLiteral("[L 1]")}
            << 2 << detected << QStringLiteral("E");
        // After detection, the second reply is handed on without any tick and with no second arm
        // request.
        QTest::newRow("detected CR LF: later replies in single bytes")
            << armed
            << (bytes(QStringLiteral("!\r\n"))
                << QStringLiteral("@") << bytes(QStringLiteral("OK\r\n")))
            << QStringList{QStringLiteral("arm"), QStringLiteral("[!]"), QStringLiteral("[OK]")}
            << 2 << detected << QString();
        QTest::newRow("armed CR LF: reply in single bytes")
            << armed << (bytes(QStringLiteral("L 15\r\n")) << QStringLiteral("@"))
            << QStringList{QStringLiteral("arm"), QStringLiteral("[L 15]")} << 2 << detected
            << QString();
        QTest::newRow("armed LF: reply in single bytes")
            << armed << (bytes(QStringLiteral("L 15\n")) << QStringLiteral("@"))
            << QStringList{QStringLiteral("arm"), QStringLiteral("[L 15]")} << 1 << detected
            << QString();
        // Once CR is settled, later lines without LF are cut at each CR, again with no timer.
        QTest::newRow("armed CR: reply in single bytes, later LF-free lines split at CR")
            << armed
            << (bytes(QStringLiteral("L 15\r"))
                << QStringLiteral("@") << bytes(QStringLiteral("N\r")))
            << QStringList{QStringLiteral("arm"), QStringLiteral("[L 15]"), QStringLiteral("[N]")}
            << 0 << detected << QString();
    }

    void chunks() {
        QFETCH(int, state);
        QFETCH(QStringList, chunks);
        QFETCH(QStringList, events);
        QFETCH(int, lineEnd);
        QFETCH(int, stateAfter);
        QFETCH(QString, rest);
        LineSplitter s;
        s.setRxState(static_cast<LineSplitter::RxState>(state));
        QCOMPARE(run(s, chunks), events);
        QCOMPARE(int(s.lineEnd()), lineEnd);
        QCOMPARE(int(s.rxState()), stateAfter);
        QCOMPARE(s.rxBuffer(), rest);
    }

    // A receiver that sends the next request empties the buffer; lines after the one it handled
    // belong to the old exchange and must not reach it.
    void clearingTheBufferInsideTheHandOffStopsTheLoop() {
        LineSplitter s;
        QStringList lines;
        // The callback empties the buffer after "A", so the loop must stop rather than hand on "B"
        // and "C" from the cleared text.
        s.feed(QStringLiteral("A\rB\rC\r"), [&](const QString& line) {
            lines << line;
            s.clearBuffer();
        });
        QCOMPARE(lines, QStringList{QStringLiteral("A")});
        QVERIFY(s.rxBuffer().isEmpty());
    }

    // Text that arrives while a line is being handled (a message box lets events run) is kept.
    void textArrivingDuringTheHandOffIsKept() {
        LineSplitter s;
        QStringList lines;
        bool first = true;
        // The flag makes the append happen only in the first hand-off; without it, the "B"
        // hand-off would append again.
        s.feed(QStringLiteral("A\r"), [&](const QString& line) {
            lines << line;
            if (first) {
                first = false;
                s.append(QStringLiteral("B\rC"));
            }
        });
        // The appended "B\rC" yields "B" in the same feed loop, while "C" has no CR and stays in
        // the buffer.
        QCOMPARE(lines, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(s.rxBuffer(), QStringLiteral("C"));
    }
};

QTEST_GUILESS_MAIN(TestLineSplitter)
#include "test_linesplitter.moc"
