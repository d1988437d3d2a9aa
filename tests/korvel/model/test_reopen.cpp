/*
 * Checks that program documents come back unchanged after being saved and loaded again, for one,
 * two and three axes. Each test builds 150 random programs per axis count. One test builds them
 * from cell edits, the way the editor applies them. The other builds them from controller upload
 * lines fed to an UploadBuffer. checkReopens writes each document with programFileText, loads the
 * bytes into a fresh ProgramDoc with loadProgramText, then compares the step count, each step's
 * send text and every cell. initTestCase must run first, because the value checks read the command
 * and parameter tables it builds; a fixed seed per axis count draws the same programs on every
 * run.
 */
#include "docmaker.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "korvel/model/uploadbuffer.h"
#include "testenv.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Drops every 'A' before parsing, so "A100" gives 100; a token that still is not a whole number
// gives 0, as QString::toLongLong returns 0 on failure.
qint64 bound(const QString& token) {
    QString t = token;
    t.remove(QLatin1Char('A'));
    return t.toLongLong();
}

// Values as the data dialog accepts and stores them: candidates drawn at random, kept when the
// dialog's rules take them (the command table's checks with last letter "C", the letter form,
// the parameter and speed rules), in their normalised form.
class EditorValues {
public:
    // Keeps a reference, so the generator must outlive this object.
    explicit EditorValues(QRandomGenerator& rng) : m_rng(rng) {}

    // Each try starts again from the command's defaults with the command number in slot 0, so
    // nothing from a refused try survives; only a set that passed every check in fill is returned.
    ValueArray draw(int cmd) {
        for (;;) {
            ValueArray v = defaultValues(cmd);
            v[0] = QString::number(cmd);
            if (fill(cmd, v))
                return v;
        }
    }

private:
    bool fill(int cmd, ValueArray& v) {
        // Tokens come in low/high pairs per value: value i reads tokens 2i-2 and 2i-1, so value 2
        // uses tokens 2 and 3, and value() gives an empty string past the end.
        const QStringList tokens = cmdRangeTokens(cmd);
        if (cmd == Cmd::Comment) {
            // Comment text is 0 to 45 characters in U+0020..U+00FF, with commas dropped and the
            // ends trimmed; it goes through no checkValue call.
            QString text;
            const int length = m_rng.bounded(46);
            for (int i = 0; i < length; ++i) {
                const char16_t c = char16_t(0x20 + m_rng.bounded(0xE0));
                if (c != u',')
                    text += QChar(c);
            }
            v[1] = text.trimmed();
            return true;
        }
        for (int i = 1; i <= cmdValueCount(cmd); ++i) {
            const QString lo = tokens.value(2 * i - 2);
            const QString hi = tokens.value(2 * i - 1);
            QString candidate;
            // The letter list mixes forms the check takes with forms it refuses, so both outcomes
            // are drawn.
            if (isLetterToken(lo, hi)) {
                static const char* const letters[] = {"A",  "B",  "C",  "B5", "C12",
                                                      "B#", "Bw", "A-", "C,", "W"};
                candidate = QString::fromLatin1(letters[m_rng.bounded(10)]);
            } else {
                // The span is capped at 2,000,000 above the low bound so it fits the 32-bit
                // bounded(); bounds 10 and 600000 draw 10 plus 0..599990, that is 10..600000.
                const qint64 a = bound(lo);
                const qint64 b = qMin<qint64>(bound(hi), a + 2000000);
                candidate = QString::number(a + qint64(m_rng.bounded(quint32(b - a + 1))));
                // About one number in four gets two leading zeros, so only the normalised form can
                // match what is stored.
                if (m_rng.bounded(4) == 0)
                    candidate = QStringLiteral("00") + candidate; // typed with leading zeros
            }
            // A single refused value abandons the whole set, and draw starts over.
            const ValueCheck c = checkValue(candidate, lo, hi, QLatin1Char('C'), false);
            if (!c.accepted)
                return false;
            if (isLetterToken(lo, hi) && !isLetterValue(c.normalised))
                return false;
            v[i] = c.normalised;
        }
        if (cmd == Cmd::Parameter) {
            if (!isParamSettable(v[1]))
                return false;
            // Parameter values drawn from the parameter's own limits.
            const qint64 a = getParamMin(v[1].toInt()).toLongLong();
            const qint64 b = getParamMax(v[1].toInt()).toLongLong();
            v[2] = QString::number(a +
                                   qint64(m_rng.bounded(quint32(qMin<qint64>(b - a, 100000) + 1))));
            const double p22 = v[2].toDouble();
            // Parameter 22 with a value strictly between 0 and 100 is sent back as well, like any
            // value the parameter check refuses.
            if (!checkParameterValue(v[1], v[2]) ||
                (v[1] == QLatin1String("22") && p22 > 0 && p22 < 100))
                return false;
        }
        // Two speed values in an order the check refuses also mean another try.
        if (cmd == Cmd::Speed && !checkSpeedOrder(v[1], v[2]))
            return false;
        return true;
    }

    QRandomGenerator& m_rng;
};

// A controller's program line for a step, in its fixed-width notation, with values in range
// and letter values of every kind.
QString uploadElement(QRandomGenerator& rng, int cmd, int axis) {
    // Axis 1 gives letter A, axis 2 gives B, axis 3 gives C.
    const QChar letter(QLatin1Char('A').unicode() + axis - 1);
    // Writes a sign then eight zero-padded digits, so -42 becomes "-00000042"; the span above lo
    // is capped at 4,000,000 draws.
    auto signed8 = [&rng](qint64 lo, qint64 hi) {
        const qint64 v = lo + qint64(rng.bounded(quint32(qMin<qint64>(hi - lo, 4000000) + 1)));
        return (v < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
               QStringLiteral("%1").arg(qAbs(v), 8, 10, QLatin1Char('0'));
    };
    // Zero-pads to the given width, so digits(7, 4) is "0007".
    auto digits = [](qint64 v, int width) {
        return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
    };
    switch (cmd) {
    case 1:
        return QStringLiteral("AGO:") + letter + signed8(-99999999, 99999999);
    case 2:
        return QStringLiteral("BGO:") + letter + signed8(-99999999, 99999999);
    case 3:
        return QStringLiteral("MGO:") + letter + signed8(-99999999, 99999999);
    case 4:
        return QStringLiteral("H:") + letter;
    case 6: {
        // a falls in 10..600000 and b in a..600000, so the second value is never below the first;
        // the third value is 1..1000 in six digits.
        const qint64 a = 10 + rng.bounded(600000 - 10 + 1);
        const qint64 b = a + rng.bounded(quint32(600000 - a + 1));
        return QStringLiteral("D:") + letter + digits(a, 8) + QLatin1Char(',') + digits(b, 8) +
               QLatin1Char(',') + digits(1 + rng.bounded(1000), 6);
    }
    case 7:
        return QStringLiteral("R:") + letter + signed8(-99999999, 99999999);
    case 8:
        // Four digits, each 0..2, and no axis letter.
        return QStringLiteral("C:%1%2%3%4")
            .arg(rng.bounded(3))
            .arg(rng.bounded(3))
            .arg(rng.bounded(3))
            .arg(rng.bounded(3));
    case 9:
        return QStringLiteral("S:") + letter + digits(rng.bounded(16), 2);
    case 11:
        return QStringLiteral("U01:") + digits(rng.bounded(200), 4);
    case 12: {
        // The letter list includes lowercase, multi-character and empty entries; storeUploadLine
        // refuses some of them, which the refused count at the end relies on.
        static const char* const letters[] = {"A",  "B",  "C", "d",   "F", "B5", "e12",
                                              "B#", "Bw", "W", "U04", "G", "AB", ""};
        return QStringLiteral("U02:") + QString::fromLatin1(letters[rng.bounded(14)]) +
               QLatin1Char(',') + QString::number(rng.bounded(2)) + QLatin1Char(',') +
               digits(rng.bounded(200), 2);
    }
    case 13:
        return QStringLiteral("U03:") + digits(rng.bounded(200), 4) + QLatin1Char(',') +
               digits(1 + rng.bounded(8388607), 9);
    case 14:
        return QStringLiteral("U04:");
    case 15:
        return QStringLiteral("U99:");
    case 16:
        return QStringLiteral("W:+") + digits(1 + rng.bounded(65535), 8);
    case 17: {
        QString text;
        // 0 to 29 characters from '!' to '~'.
        for (int i = rng.bounded(30); i > 0; --i)
            text += QChar(char16_t(0x21 + rng.bounded(0x5E)));
        return QStringLiteral("#:") + text;
    }
    // Every command number not listed above gives "U00:".
    default: // 5, 10
        return QStringLiteral("U00:");
    }
}

} // namespace

// Every program the editor or an upload can build is saved and opened again as it was: the
// same steps, cells and step texts.
class TestReopen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void editorProgramsReopen_data();
    void editorProgramsReopen();
    void uploadedProgramsReopen_data();
    void uploadedProgramsReopen();

private:
    void checkReopens(const ProgramDoc& doc, int type);
    std::unique_ptr<ScratchAppDir> m_app;
};

void TestReopen::initTestCase() {
    m_app = std::make_unique<ScratchAppDir>();
    m_app->useLanguage(1);
    buildCommandTable();
    buildParameterLimits();
}

void TestReopen::checkReopens(const ProgramDoc& doc, int type) {
    // The loader asks for a document through the callback; each call sets the axis count on the
    // same back document and returns it. A failed load prints where it stopped, followed by the
    // whole file text.
    const QByteArray text = programFileText(doc);
    ProgramDoc back(RunConfig::maxStepsForType(type));
    const ProgramLoad r = loadProgramText(text, type, RunConfig::maxStepsForType(type), [&](int a) {
        back.setAxis(a);
        return &back;
    });
    QVERIFY2(r.status == ProgramLoad::Ok,
             qPrintable(r.where() + QLatin1Char('\n') + QString::fromLatin1(text)));
    QCOMPARE(r.steps, doc.getStep());
    // The loaded step count goes into back before its steps are read.
    back.setStep(r.steps);
    for (int s = 1; s <= doc.getStep(); ++s) {
        QCOMPARE(back.getSendStep(s), doc.getSendStep(s));
        for (int a = 1; a <= type; ++a)
            QCOMPARE(back.getProgCell(a, s), doc.getProgCell(a, s));
    }
}

void TestReopen::editorProgramsReopen_data() {
    QTest::addColumn<int>("type");
    QTest::newRow("one axis") << 1;
    QTest::newRow("two axes") << 2;
    QTest::newRow("three axes") << 3;
}

void TestReopen::editorProgramsReopen() {
    QFETCH(int, type);
    RunConfig::setControllerType(type);
    // Seeds 1001 to 1003, one per axis count.
    QRandomGenerator rng(quint32(1000 + type));
    EditorValues values(rng);
    for (int program = 0; program < 150; ++program) {
        ProgramDoc doc(RunConfig::maxSteps());
        doc.setAxis(type);
        // Commands placed as the window places them: a cell edit and the gap steps filled.
        for (int edit = rng.bounded(25); edit > 0; --edit) {
            int cmd = Cmd::First + rng.bounded(Cmd::Count);
            // On one axis, BothGo is replaced by AbsoluteGo.
            if (cmd == Cmd::BothGo && type == 1)
                cmd = Cmd::AbsoluteGo;
            const int axis = 1 + rng.bounded(type);
            // The step may lie up to 3 past the last step, capped at maxSteps, to open gaps; with
            // 2 steps and step 5 drawn, fillSteps(3) fills from the old end on.
            const int step = 1 + rng.bounded(qMin(doc.getStep() + 3, RunConfig::maxSteps()));
            const int before = doc.getStep();
            doc.applyCellEdit(axis, step, cmd, values.draw(cmd));
            doc.fillSteps(before + 1);
            // About one edit in eight also inserts or deletes a step at a random existing row.
            if (rng.bounded(8) == 0 && doc.getStep() > 0) {
                doc.setCurrentCell(1 + rng.bounded(doc.getStep()), ProgramDoc::axisColumn(1));
                if (rng.bounded(2) == 0)
                    doc.insertStep();
                else
                    doc.deleteStep();
            }
        }
        checkReopens(doc, type);
        // Stops at the first failing program, so the printed file is the failing one.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestReopen::uploadedProgramsReopen_data() {
    editorProgramsReopen_data();
}

void TestReopen::uploadedProgramsReopen() {
    QFETCH(int, type);
    RunConfig::setControllerType(type);
    // Seeds 2001 to 2003, separate from the editor test's seeds.
    QRandomGenerator rng(quint32(2000 + type));
    int refused = 0;
    for (int program = 0; program < 150; ++program) {
        UploadBuffer buffer;
        buffer.beginUpload(1);
        for (int line = rng.bounded(20); line > 0; --line) {
            int cmd = Cmd::First + rng.bounded(Cmd::Count);
            if (cmd == Cmd::BothGo && type == 1)
                cmd = Cmd::AbsoluteGo;
            QStringList elements;
            // A sent-once command is one element. Otherwise each axis gets an element: axis 1
            // always gets the command, and every other axis gets it or Filler at random.
            if (cmdSentOnce(cmd)) {
                elements << uploadElement(rng, cmd, 1);
            } else {
                for (int a = 1; a <= type; ++a) {
                    const int c = a == 1 ? cmd : (rng.bounded(2) ? cmd : Cmd::Filler);
                    elements << uploadElement(rng, cmdSentOnce(c) ? Cmd::Filler : c, a);
                }
            }
            // Elements are joined with '|', the same separator the send texts use.
            if (!buffer.storeUploadLine(elements.join(QLatin1Char('|'))))
                ++refused; // answered with "NG:" by the upload; never becomes a program
        }
        DocMaker maker;
        ProgramDoc* doc = buffer.finishUpload(maker);
        QVERIFY(doc);
        checkReopens(*doc, type);
        if (QTest::currentTestFailed())
            return;
    }
    // Counted over all 150 programs.
    QVERIFY(refused > 0); // the letter values a file cannot hold were among them
}

QTEST_GUILESS_MAIN(TestReopen)
#include "test_reopen.moc"
