/*
 * Checks the text search over a program's cells, the check for jump targets past the last step in
 * use, and the messages that report such targets. Programs are built from file text by the program
 * helper, which goes through loadProgramText just as opening a file does. init reselects English
 * and rebuilds the command table before each case, so a case that switches to Japanese does not
 * leave its names behind. Search hits and findings are compared as step and axis numbers.
 */
#include "korvel/model/commandtable.h"
#include "korvel/model/jumpcheck.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/programfind.h"
#include "korvel/model/runconfig.h"
#include "testenv.h"

#include <QTest>

#include <memory>

namespace {

// A program from the lines of its file (the header is added), read as File Open reads it.
std::unique_ptr<ProgramDoc> program(int axes, const QStringList& lines) {
    // The controller type is set before RunConfig::maxSteps() is read, both for the load and for
    // the document.
    RunConfig::setControllerType(axes);
    std::unique_ptr<ProgramDoc> doc;
    const QByteArray text =
        (QStringLiteral("AXIS=%1\r\n").arg(axes) + lines.join(QStringLiteral("\r\n"))).toUtf8();
    // The loader calls the lambda with the axis count from the header. The lambda creates the
    // document, which the helper owns through doc, and returns a raw pointer for the loader to
    // fill.
    const ProgramLoad r = loadProgramText(text, axes, RunConfig::maxSteps(), [&](int a) {
        doc = std::make_unique<ProgramDoc>(RunConfig::maxSteps());
        doc->setAxis(a);
        return doc.get();
    });
    if (r.status != ProgramLoad::Ok)
        return nullptr;
    // The helper sets the step count itself from the load result; a failed load returns null,
    // which callers check with QVERIFY.
    doc->setStep(r.steps);
    return doc;
}

// Names in English: Absolute move, Relative move, Speed, No operation, Comment, Jump, Timer...
const QStringList kThreeAxes{
    "AGO:1000,AGO:2000,U00:",                       // 1
    "D:10:600000:100,R:-50,U00:",                   // 2
    "#:First Corner,#:First Corner,#:First Corner", // 3
    "U01:1,U01:1,U01:1",                            // 4
    "W:20,H:,S:5",                                  // 5
};

using Finding = JumpCheck::Finding;

} // namespace

class TestFindCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void find_data();
    void find();
    void findInJapanese();
    void jumpTargets_data();
    void jumpTargets();
    void findingTexts();
    void downloadWarning();

private:
    std::unique_ptr<ScratchAppDir> m_app;
};

void TestFindCheck::initTestCase() {
    m_app = std::make_unique<ScratchAppDir>();
    buildParameterLimits();
}

// Every case starts in English; a case may switch to Japanese.
void TestFindCheck::init() {
    m_app->useLanguage(1);
    buildCommandTable();
}

void TestFindCheck::find_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fromStep");
    QTest::addColumn<int>("fromAxis");
    QTest::addColumn<bool>("includeStart");
    QTest::addColumn<int>("step"); // 0: not found
    QTest::addColumn<int>("axis");

    QTest::newRow("name, start cell first") << "absolute" << 1 << 1 << true << 1 << 1;
    // The search runs across the axes of a step before moving to the next step. With the start
    // cell excluded, "absolute" searched from step 1, axis 1 is next found at step 1, axis 2.
    QTest::newRow("name, start cell last") << "absolute" << 1 << 1 << false << 1 << 2;
    // From step 1, axis 2, the search runs off the end of the program and comes back round to step
    // 1, axis 1.
    QTest::newRow("wraps to step 1") << "absolute" << 1 << 2 << false << 1 << 1;
    // When nothing else matches, the excluded start cell is still returned after going round.
    QTest::newRow("only match is the start cell") << "relative" << 2 << 2 << false << 2 << 2;
    QTest::newRow("case does not count") << "ABSOLUTE MOVE" << 3 << 1 << false << 1 << 1;
    QTest::newRow("a value") << "600000" << 1 << 1 << true << 2 << 1;
    QTest::newRow("values as the grid joins them") << "10,600000" << 1 << 1 << true << 2 << 1;
    QTest::newRow("a signed value") << "-50" << 1 << 1 << true << 2 << 2;
    QTest::newRow("part of a value") << "20" << 1 << 1 << true << 1 << 2;
    // Step 1, axis 2 holds 2000, which contains "20" but is the excluded start, so the next hit is
    // the timer value 20 at step 5, axis 1.
    QTest::newRow("later part of a value") << "20" << 1 << 2 << false << 5 << 1;
    QTest::newRow("comment text") << "first corner" << 1 << 1 << true << 3 << 1;
    // A command that fills its step counts once: the next match is not the same step again.
    QTest::newRow("whole step once") << "corner" << 3 << 1 << false << 3 << 1;
    QTest::newRow("whole step once, name") << "jump" << 4 << 1 << false << 4 << 1;
    QTest::newRow("filler by its name") << "no operation" << 1 << 3 << false << 2 << 3;
    QTest::newRow("blanks around the text") << "  timer " << 1 << 1 << true << 5 << 1;
    // The name and the values are matched separately, so text spanning both never matches.
    QTest::newRow("not across name and values") << "move1000" << 1 << 1 << true << 0 << 0;
    QTest::newRow("not across name and values, line break")
        << "move\n1000" << 1 << 1 << true << 0 << 0;
    QTest::newRow("nothing matches") << "zzz" << 1 << 1 << true << 0 << 0;
    QTest::newRow("blank text matches nothing") << "   " << 1 << 1 << true << 0 << 0;
    // A start past the used steps goes round to the first match from step 1.
    QTest::newRow("start below the used steps") << "absolute" << 9 << 1 << false << 1 << 1;
    QTest::newRow("start on an axis the program lacks") << "speed" << 2 << 4 << false << 2 << 1;
}

void TestFindCheck::find() {
    QFETCH(QString, text);
    QFETCH(int, fromStep);
    QFETCH(int, fromAxis);
    QFETCH(bool, includeStart);
    QFETCH(int, step);
    QFETCH(int, axis);
    const auto doc = program(3, kThreeAxes);
    QVERIFY(doc);
    const ProgramFind::Hit hit = ProgramFind::find(*doc, text, fromStep, fromAxis, includeStart);
    QCOMPARE(hit.step, step);
    QCOMPARE(hit.axis, axis);
    QCOMPARE(hit.found(), step > 0);
    // The hit must also satisfy cellMatches, so the two entry points agree.
    if (hit.found())
        QVERIFY(ProgramFind::cellMatches(*doc, hit.axis, hit.step, text));
}

// The names are the language's: a Japanese run finds the Japanese name.
void TestFindCheck::findInJapanese() {
    m_app->useLanguage(0);
    buildCommandTable();
    const auto doc = program(2, {"AGO:5,U00:", "W:3,U00:"});
    QVERIFY(doc);
    const QString timer = cmdName(16);
    // The first character lies above U+3000, which confirms the name came from the Japanese table
    // and not the English one.
    QVERIFY(timer.at(0).unicode() > 0x3000);
    const ProgramFind::Hit hit = ProgramFind::find(*doc, timer, 1, 1, true);
    QCOMPARE(hit.step, 2);
    QCOMPARE(hit.axis, 1);
    // Only the current language's names are searched, so the English word no longer matches.
    QVERIFY(!ProgramFind::find(*doc, QStringLiteral("timer"), 1, 1, true).found());
}

void TestFindCheck::jumpTargets_data() {
    QTest::addColumn<int>("axes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<Finding>>("expected");

    // Targets are step numbers as the grid shows them: with 4 steps, 003 is the last one.
    QTest::newRow("all within") << 2
                                << QStringList{"U01:3,U01:3", "U02:A:1:0,U02:A:1:0",
                                               "U03:2:5,U03:2:5", "H:,H:"}
                                << QList<Finding>{};
    // Each Finding is step, axis, command and target. With four steps the last is shown as 003, so
    // a target of 4 is reported once, from axis 1 only.
    QTest::newRow("one past the last step")
        << 2 << QStringList{"U01:4,U01:4", "H:,H:", "H:,H:", "U99:,U99:"}
        << QList<Finding>{{1, 1, 11, 4}};
    QTest::newRow("each command's target value")
        << 2 << QStringList{"U01:9,U01:9", "U02:A:1:9,U02:A:1:9", "U03:9:5,U03:9:5"}
        << QList<Finding>{{1, 1, 11, 9}, {2, 1, 12, 9}, {3, 1, 13, 9}};
    // Conditional jump's first two values and Loop's count are no targets.
    QTest::newRow("only the target values count")
        << 1 << QStringList{"U02:B:1:2", "U03:0:150", "W:150"} << QList<Finding>{};
    QTest::newRow("leading zeros")
        << 1 << QStringList{"U01:0002", "U01:0001", "H:"} << QList<Finding>{};
    // Targets are compared as numbers, so "0003" counts as 3, which is past 002, the last shown
    // step of a three-step program.
    QTest::newRow("leading zeros beyond")
        << 1 << QStringList{"U01:0003", "U01:0001", "H:"} << QList<Finding>{{1, 1, 11, 3}};
    // A step led by an axis command sends every axis: a jump in axis 2 goes to the controller.
    QTest::newRow("jump in a later axis")
        << 3 << QStringList{"AGO:5,U01:7,U00:", "H:,H:,H:"} << QList<Finding>{{1, 2, 11, 7}};
    // A whole-step command in axis 1 is sent alone: the other axes are not looked at.
    QTest::newRow("axis 1 sent alone")
        << 2 << QStringList{"U01:0,U01:9", "H:,H:"} << QList<Finding>{};
    QTest::newRow("empty program") << 3 << QStringList{} << QList<Finding>{};
}

void TestFindCheck::jumpTargets() {
    QFETCH(int, axes);
    QFETCH(QStringList, lines);
    QFETCH(QList<Finding>, expected);
    const auto doc = program(axes, lines);
    QVERIFY(doc);
    // The step count is checked first so the findings are judged against the program the lines
    // describe.
    QCOMPARE(doc->getStep(), lines.size());
    const QList<Finding> found = JumpCheck::targetsBeyondLastStep(*doc);
    QCOMPARE(found.size(), expected.size());
    // The findings must match field by field and in the same order.
    for (qsizetype i = 0; i < found.size(); ++i) {
        QCOMPARE(found[i].step, expected[i].step);
        QCOMPARE(found[i].axis, expected[i].axis);
        QCOMPARE(found[i].cmd, expected[i].cmd);
        QCOMPARE(found[i].target, expected[i].target);
    }
}

void TestFindCheck::findingTexts() {
    // Steps are printed one lower, as the grid numbers them, but targets are printed as given.
    // Step 2 prints as 001, target 9 as 009, the 3 passed in as 002, and step 11 as 010.
    const QList<Finding> findings{{2, 1, 12, 9}, {11, 1, 13, 150}};
    QCOMPARE(
        JumpCheck::findingTexts(findings, 3),
        (QStringList{"Step 001: Conditional jump to step 009, after the last step in use (002)",
                     "Step 010: Loop to step 150, after the last step in use (002)"}));
    // Changing the language needs the command table rebuilt so that cmdName returns the Japanese
    // names.
    m_app->useLanguage(0);
    buildCommandTable();
    const QString japanese = JumpCheck::findingText(findings[0], 3);
    QVERIFY(japanese.contains(cmdName(12)));
    // The same numbers, in the other language's words.
    QVERIFY(japanese.contains(QLatin1String("001")));
    QVERIFY(japanese.contains(QLatin1String("009")));
    QVERIFY(japanese.contains(QLatin1String("002")));
    QVERIFY(japanese.contains(QChar(0x30b9))); // ス
}

void TestFindCheck::downloadWarning() {
    QList<Finding> findings;
    // Making 23 findings takes the list past the 20 that are written out in full.
    for (int i = 1; i <= 23; ++i)
        findings.append({i, 1, 11, 199});
    // The warning asks yes or no with No as the default, so the download goes ahead only on an
    // explicit yes.
    const MessageRequest few = JumpCheck::downloadWarning(findings.mid(0, 2), 30);
    QCOMPARE(few.buttons, MsgButtons::YesNo);
    QCOMPARE(few.defaultButton, MsgResult::No);
    QCOMPARE(few.icon, MsgIcon::Exclamation);
    QVERIFY(few.text.contains(JumpCheck::findingText(findings[0], 30)));
    QVERIFY(few.text.contains(JumpCheck::findingText(findings[1], 30)));
    QVERIFY(few.text.endsWith(QLatin1String("Download the program all the same?")));

    // The first 20 are listed, the rest counted.
    const MessageRequest many = JumpCheck::downloadWarning(findings, 30);
    QVERIFY(many.text.contains(JumpCheck::findingText(findings[19], 30)));
    QVERIFY(!many.text.contains(JumpCheck::findingText(findings[20], 30)));
    // The 3 is the 23 findings less the 20 listed.
    QVERIFY(many.text.contains(QLatin1String("... and 3 more")));
}

QTEST_GUILESS_MAIN(TestFindCheck)
#include "test_findcheck.moc"
