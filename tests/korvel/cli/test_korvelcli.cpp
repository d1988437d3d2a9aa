/*
 * Tests the korvel-cli executable by running it as a separate process and checking its exit code,
 * standard output and standard error. Each case first writes a program file into one shared
 * temporary directory. Error cases do not hard-code wording: they look up the expected message in
 * the built LANGn.DAT files by exit code. PDF cases read the written file back as text and compare
 * it with the same program loaded in-process through the model code, then check the heading, the
 * date and the page numbering. A last case checks which libraries the binary links against, using
 * ldd.
 */
#include "korvel/model/commandtable.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/messages.h"
#include "pdftext.h"
#include "shared/inifile.h"
#include "testenv.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// If the process times out or does not exit normally, runCli returns before filling this, so
// exitCode stays -1 and both streams stay empty.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Without --lang the messages follow the locale; these cases run in a Japanese one, so that
// language 0 is the default they meet.
QProcessEnvironment japaneseEnvironment() {
    // Starts from the system environment so the child still gets PATH and library paths; LC_ALL,
    // LC_MESSAGES and LANGUAGE are removed because, if set, they could pick the locale instead of
    // LANG.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8"));
    return env;
}

// Runs the built binary and waits up to 30 seconds; a hang or crash yields exitCode -1, so the
// test fails on the exit-code comparison instead of blocking.
Run runCli(const QStringList& args, const QProcessEnvironment& env = japaneseEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QDir(builtAppDir()).filePath(QStringLiteral("korvel-cli")), args);
    Run r;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Reads the MsgBox entry for messageKey(code) from LANG<language>.DAT next to the built app; for
// example, code 18 with language 1 reads LANG1.DAT. An empty result means the file or key is
// absent, and commands() rejects that.
QString messageText(int code, int language) {
    clsIniFile ini;
    ini.setINIFile(QDir(builtAppDir()).filePath(QStringLiteral("LANG%1.DAT").arg(language)));
    return ini.GetINIStr(QStringLiteral("MsgBox"), messageKey(code));
}

} // namespace

class TestKorvelCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void commands_data();
    void commands();
    void usageErrors_data();
    void usageErrors();
    void help();
    void pdf_data();
    void pdf();
    void pdfFailures_data();
    void pdfFailures();
    void noWindowLibraries();

private:
    QString file(const QString& name, const QByteArray& bytes);
    // One directory for the whole test object; every row writes into it, and files with the same
    // name are overwritten.
    QTemporaryDir m_dir;
};

// Fails early if the temporary directory or the binary is missing, so later cases do not report
// misleading failures.
void TestKorvelCli::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(QFile::exists(QDir(builtAppDir()).filePath(QStringLiteral("korvel-cli"))));
}

// Truncates any earlier file of the same name, so rows can reuse p.txt with their own content; if
// opening fails, the path is still returned and the failure shows up at the CLI.
QString TestKorvelCli::file(const QString& name, const QByteArray& bytes) {
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

// The language column selects the LANG file used for the expected message: 0 unless the row passes
// --lang. The where column only matters for non-zero exit codes, and an empty string always
// matches.
void TestKorvelCli::commands_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("where"); // expected in the error output besides the message

    // A two-axis program with four step lines after the header; each comma-separated piece belongs
    // to one axis.
    const QByteArray example = "AXIS=2\r\nAGO:1000,AGO:2000\r\nD:10:600000:100,U00:\r\n"
                               "#:first corner,#:first corner\r\nP:11:-500,U00:\r\n";
    // 120 one-axis steps, more than the 100 that check reports for one axis.
    QByteArray long1 = "AXIS=1\r\n";
    for (int i = 1; i <= 120; ++i)
        long1 += "W:" + QByteArray::number(i) + "\r\n";

    // check prints only the step count and leaves stderr empty.
    QTest::newRow("check counts steps")
        << QStringList{"check", "--type", "2"} << example << 0 << "4\n"
        << 0 << "";
    // Jump targets after the last step in use are listed, one line each, and do not fail.
    QTest::newRow("check lists jump targets after the last step")
        << QStringList{"check", "--type", "2", "--lang", "1"}
        << QByteArray("AXIS=2\r\nU01:5,U01:5\r\nU03:1:3,U03:1:3\r\nU02:A:1:0002,U02:A:1:0002\r\n"
                      "AGO:5,U01:4\r\n")
        << 0
        << "4\nStep 000: Jump to step 005, after the last step in use (003)\n"
           "Step 003: Jump to step 004, after the last step in use (003)\n"
        << 1 << "";
    // Pieces are joined by '|' and rewritten, e.g. AGO:1000 on the first axis becomes AGO:A1000,
    // the second axis gets B, and P:11:-500 becomes P:11A-00000500; the duplicated comment prints
    // once.
    QTest::newRow("steps prints step texts")
        << QStringList{"steps", "--type", "2"} << example << 0
        << "AGO:A1000|AGO:B2000\nD:A10,600000,100|U00:\n#:first corner\nP:11A-00000500|U00:\n"
        << 0 << "";
    // Accepts a lower-case header, skips the blank line, and takes --lang before --type.
    QTest::newRow("options in any order")
        << QStringList{"steps", "--lang", "1", "--type", "1"}
        << QByteArray("axis=1\r\n\r\nU02:d:1:5\r\nP:53:0101\r\nS:5\r\n") << 0
        << "U02:d,1,05\nP:53,0,1,0,1\nS:A05\n"
        << 1 << "";
    QTest::newRow("one axis stops at 100 steps")
        << QStringList{"check", "--type", "1"} << long1 << 0 << "100\n"
        << 0 << "";
    // The --type=3 form is accepted; a file with only a header gives empty output and exit 0.
    QTest::newRow("three axes empty program")
        << QStringList{"steps", "--type=3"} << QByteArray("AXIS=3\r\n") << 0 << "" << 0 << "";
    // 250 three-axis steps against the 200 reported for three axes.
    QByteArray long3 = "AXIS=3\r\n";
    for (int i = 1; i <= 250; ++i)
        long3 += "AGO:" + QByteArray::number(i) + ",BGO:1,U00:\r\n";
    QTest::newRow("three axes stop at 200 steps")
        << QStringList{"check", "--type", "3"} << long3 << 0 << "200\n"
        << 0 << "";
    // The header may be quoted, padded with blanks and followed by another field; lower-case codes
    // print upper-case.
    QTest::newRow("quoted header with blanks, lower-case codes")
        << QStringList{"steps", "--type", "1"}
        << QByteArray("  \"axis = 1\"  ,x\r\nago:5\r\nmgo:-7\r\nbgo:1\r\nd:10:20:5\r\n"
                      "p:11:-500\r\nu02:e:1:5\r\nc:0:1:2:0\r\ns:5\r\nw:9\r\nh:\r\nr:3\r\n"
                      "u03:3:100\r\nu04:\r\nu99:\r\nu00:\r\n")
        << 0
        << "AGO:A5\nMGO:A-7\nBGO:A1\nD:A10,20,5\nP:11A-00000500\nU02:e,1,05\nC:0120\nS:A05\n"
           "W:9\nH:A\nR:A3\nU03:03,100\nU04:\nU99:\nU00:\n"
        << 0 << "";
    // Colons inside comment text are kept, and the same comment in both pieces prints as a single
    // line.
    QTest::newRow("comment keeps colons and fills the step")
        << QStringList{"steps", "--type", "2"} << QByteArray("AXIS=2\r\n#:a:b,#:a:b\r\n") << 0
        << "#:a:b\n"
        << 0 << "";
    QTest::newRow("comment with a comma splits the line")
        << QStringList{"check", "--type", "2"} << QByteArray("AXIS=2\r\nH:,H:\r\n#: a:b, c\r\n")
        << 18 << "" << 0 << "line 3, piece 2";
    // AXIS=4 is outside the accepted range, so the header line fails with 20, reported in language
    // 1.
    QTest::newRow("header invalid")
        << QStringList{"check", "--type", "2", "--lang", "1"} << QByteArray("AXIS=4\r\nH:,H:\r\n")
        << 20 << "" << 1 << "line 1";
    // The file declares two axes but --type asks for three, which fails at the header with 20.
    QTest::newRow("axis count differs")
        << QStringList{"steps", "--type", "3"} << example << 20 << "" << 0 << "line 1";
    QTest::newRow("step line invalid") << QStringList{"check", "--type", "2", "--lang", "1"}
                                       << QByteArray("AXIS=2\r\nH:,H:\r\n\r\nAGO:5,AGO:\r\n") << 18
                                       << "" << 1 << "line 4, piece 2";
    // A rejected step line means steps prints nothing at all on stdout, not the lines before it.
    QTest::newRow("steps with an invalid line prints nothing")
        << QStringList{"steps", "--type", "1"} << QByteArray("AXIS=1\r\nH:\r\nD:20:10:1\r\n") << 18
        << "" << 0 << "line 3, piece 1";
    // --lang 01 selects language 1, as the expected message shows.
    QTest::newRow("lang read like the program argument")
        << QStringList{"check", "--lang", "01", "--type", "1"} << QByteArray("AXIS=1\r\nX\r\n")
        << 18 << "" << 1 << "line 2, piece 1";
}

// The program path always goes last. On success stderr must be empty; on failure stderr must
// contain both the language file's message for that exit code and the position text.
void TestKorvelCli::commands() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, content);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(int, language);
    QFETCH(QString, where);
    const QString path = file(QStringLiteral("p.txt"), content);
    const Run r = runCli(options + QStringList{path});
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out, out);
    if (exitCode == 0) {
        QCOMPARE(r.err, QString());
        return;
    }
    const QString text = messageText(exitCode, language);
    QVERIFY(!text.isEmpty());
    QVERIFY2(r.err.contains(text), qPrintable(r.err));
    QVERIFY2(r.err.contains(where), qPrintable(r.err));
}

// @FILE and @DIR are placeholders, replaced at run time because the temporary path is only known
// then; every row expects exit 2.
void TestKorvelCli::usageErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no arguments") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"load", "--type", "1", "@FILE"};
    QTest::newRow("missing type") << QStringList{"check", "@FILE"};
    QTest::newRow("type out of range") << QStringList{"check", "--type", "4", "@FILE"};
    QTest::newRow("type without value") << QStringList{"check", "@FILE", "--type"};
    QTest::newRow("unknown option") << QStringList{"check", "--type", "1", "--fast", "@FILE"};
    QTest::newRow("no file") << QStringList{"steps", "--type", "1"};
    QTest::newRow("two files") << QStringList{"steps", "--type", "1", "@FILE", "@FILE"};
    QTest::newRow("missing file") << QStringList{"check", "--type", "1", "@DIR/none.txt"};
    QTest::newRow("folder instead of file") << QStringList{"check", "--type", "1", "@DIR"};
    QTest::newRow("pdf without its output") << QStringList{"pdf", "@FILE"};
    QTest::newRow("pdf with a third file") << QStringList{"pdf", "@FILE", "@DIR/a.pdf", "@FILE"};
    QTest::newRow("pdf of a missing file") << QStringList{"pdf", "@DIR/none.txt", "@DIR/a.pdf"};
}

void TestKorvelCli::usageErrors() {
    QFETCH(QStringList, args);
    // The file content is valid, so exit 2 can only come from the arguments.
    const QString path = file(QStringLiteral("ok.txt"), "AXIS=1\r\nH:\r\n");
    for (QString& a : args) {
        a.replace(QStringLiteral("@FILE"), path);
        a.replace(QStringLiteral("@DIR"), m_dir.path());
    }
    const Run r = runCli(args);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QString());
    QVERIFY(!r.err.trimmed().isEmpty());
}

// Both global help and command help must exit 0 and name every command, both options and the exit
// codes 18 and 20.
void TestKorvelCli::help() {
    for (const QStringList& args : {QStringList{"--help"}, QStringList{"check", "--help"}}) {
        const Run r = runCli(args);
        QCOMPARE(r.exitCode, 0);
        for (const char* word : {"check", "steps", "pdf", "--type", "--lang", "18", "20"})
            QVERIFY2(r.out.contains(QLatin1String(word)), word);
    }
}

namespace {

// Without a display and without a platform chosen: as on a server.
QProcessEnvironment withoutDisplay() {
    // With no platform chosen and no display variables, the child cannot reach a display server.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    return env;
}

// The program as korvel-cli reads it, in the language of the run.
std::unique_ptr<ProgramDoc> readBack(const QByteArray& bytes, int language) {
    // Loads the bytes in-process the way the CLI does for that language. The language is set
    // before the command table and parameter limits are built. The axis count from the first line
    // sets the controller type, which maxSteps depends on. A failed load returns nullptr, which
    // pdf() rejects.
    ScratchAppDir app;
    app.useLanguage(language);
    RunConfig::setLanguageNo(language);
    buildCommandTable();
    buildParameterLimits();
    // value(0) yields an empty line instead of going out of range when the text has no lines.
    const int axes = parseProgramHeader(programFileLines(bytes).value(0)).axes;
    RunConfig::setControllerType(axes);
    std::unique_ptr<ProgramDoc> doc;
    // The loader calls the factory with the axis count it found, and the document is created there
    // with that axis set.
    const ProgramLoad r = loadProgramText(bytes, axes, RunConfig::maxSteps(), [&](int a) {
        doc = std::make_unique<ProgramDoc>(RunConfig::maxSteps());
        doc->setAxis(a);
        return doc.get();
    });
    if (r.status != ProgramLoad::Ok)
        return nullptr;
    doc->setStep(r.steps);
    return doc;
}

// Same lookup as messageText, but for any section and key.
QString languageText(int language, const char* section, const QString& key) {
    clsIniFile ini;
    ini.setINIFile(QDir(builtAppDir()).filePath(QStringLiteral("LANG%1.DAT").arg(language)));
    return ini.GetINIStr(QLatin1String(section), key);
}

} // namespace

// pages holds the exact expected page count; 0 means only that there must be more than one page.
void TestKorvelCli::pdf_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("pages");

    // Every command, with values at their longest.
    const QByteArray every = "AXIS=3\r\n"
                             "AGO:-99999999,AGO:99999999,U00:\r\n"
                             "BGO:1,BGO:-2,U00:\r\n"
                             "MGO:-25,H:,R:12345\r\n"
                             "P:11:-500,P:53:1021,S:15\r\n"
                             "D:10:600000:1000,C:0:1:2:0,U00:\r\n"
                             "U01:5,U01:5,U01:5\r\n"
                             "U02:A:1:5,U02:A:1:5,U02:A:1:5\r\n"
                             "U03:3:8388607,U03:3:8388607,U03:3:8388607\r\n"
                             "U04:,U04:,U04:\r\n"
                             "#:first corner: slow,#:first corner: slow,#:first corner: slow\r\n"
                             "W:65535,U99:,P:90:5\r\n";
    QTest::newRow("three axes, English") << 1 << every << 1;
    QTest::newRow("three axes, Japanese") << 0 << every << 1;
    // Alternates AGO and W with values i*7; for example, i=3 gives W:21.
    QByteArray full = "AXIS=1\r\n";
    for (int i = 0; i < 100; ++i)
        full += (i % 2 ? "W:" : "AGO:") + QByteArray::number(i * 7) + "\r\n";
    QTest::newRow("one axis, 100 steps on several pages") << 1 << full << 0; // 0: more than 1
}

// The PDF holds every step's command names and values, under a heading with the file, the
// controller type and the date, and numbered pages; no display is needed.
void TestKorvelCli::pdf() {
    QFETCH(int, language);
    QFETCH(QByteArray, content);
    QFETCH(int, pages);
    const QString program = file(QStringLiteral("print me.txt"), content);
    const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
    // Removes the previous row's PDF so a stale file cannot pass the read.
    QFile::remove(pdf);
    const Run r = runCli(
        {QStringLiteral("pdf"), QStringLiteral("--lang"), QString::number(language), program, pdf},
        withoutDisplay());
    // stderr is compared first so any message from the tool appears in the failure report.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QString());
    QString why;
    const QString text = PdfText::read(pdf, &why);
    QVERIFY2(!text.isEmpty(), qPrintable(why));

    // missingFrom lists what the loaded document holds but the PDF text lacks; on failure both the
    // list and the full text are printed.
    const auto doc = readBack(content, language);
    QVERIFY(doc);
    const QStringList missing = PdfText::missingFrom(text, *doc);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n')) + "\n" + text));

    const QString squeezed = PdfText::squeezed(text);
    // All text checks compare PdfText::squeezed forms on both sides, including the absolute
    // program path with its blank.
    QVERIFY2(squeezed.contains(PdfText::squeezed(QFileInfo(program).absoluteFilePath())),
             qPrintable(text));
    // The controller caption key is 2 plus the axis count, zero-padded to three digits, e.g. three
    // axes give Caption005 and one axis gives Caption003.
    const QString type =
        languageText(language, "frmStart",
                     QStringLiteral("Caption%1").arg(2 + doc->getAxis(), 3, 10, QLatin1Char('0')));
    QVERIFY(!type.isEmpty());
    QVERIFY2(squeezed.contains(PdfText::squeezed(type)), qPrintable(text));
    QVERIFY(squeezed.contains(QDate::currentDate().toString(Qt::ISODate)));
    // Numbered "n of N" on every page.
    const QString page = languageText(language, "Print", QStringLiteral("Mes001"));
    int total = 0;
    for (int n = 1; n <= 50 && total == 0; ++n) {
        if (squeezed.contains(PdfText::squeezed(page.arg(1).arg(n))))
            total = n;
    }
    if (pages > 0)
        QCOMPARE(total, pages);
    else
        QVERIFY2(total > 1, qPrintable(text));
    for (int n = 1; n <= total; ++n)
        QVERIFY(squeezed.contains(PdfText::squeezed(page.arg(n).arg(total))));
}

// output is relative to the temporary directory; none/ does not exist, so writing fails with exit
// 2 and the message names the path. An empty said matches any error output.
void TestKorvelCli::pdfFailures_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // expected in the error output

    QTest::newRow("header invalid") << QByteArray("AXIS=4\r\nH:\r\n") << "out.pdf" << 20 << "";
    QTest::newRow("step line invalid")
        << QByteArray("AXIS=1\r\nH:\r\nAGO:\r\n") << "out.pdf" << 18 << "line 3";
    QTest::newRow("output folder missing")
        << QByteArray("AXIS=1\r\nH:\r\n") << "none/out.pdf" << 2 << "none/out.pdf";
}

// Runs without --lang; every failure must leave stdout empty and no PDF behind.
void TestKorvelCli::pdfFailures() {
    QFETCH(QByteArray, content);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    const QString program = file(QStringLiteral("p.txt"), content);
    const QString pdf = m_dir.filePath(output);
    QFile::remove(pdf);
    const Run r = runCli({QStringLiteral("pdf"), program, pdf}, withoutDisplay());
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY(!QFile::exists(pdf));
}

// korvel-cli runs where no window library is installed: it draws with the GUI library alone.
void TestKorvelCli::noWindowLibraries() {
    // ldd lists the shared libraries the binary loads; Qt6 Gui must be among them, while Widgets
    // and PrintSupport must not be.
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QDir(builtAppDir()).filePath(QStringLiteral("korvel-cli"))});
    QVERIFY(ldd.waitForFinished(30000));
    const QString libs = QString::fromUtf8(ldd.readAllStandardOutput());
    QVERIFY2(libs.contains(QLatin1String("libQt6Gui")), qPrintable(libs));
    QVERIFY2(!libs.contains(QLatin1String("libQt6Widgets")), qPrintable(libs));
    QVERIFY2(!libs.contains(QLatin1String("libQt6PrintSupport")), qPrintable(libs));
}

// The test runner itself starts without a GUI application object.
QTEST_GUILESS_MAIN(TestKorvelCli)
#include "test_korvelcli.moc"
