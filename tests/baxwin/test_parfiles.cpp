/*
 * Exercises MdlFile's reading and writing of parameter definition files and parameter value files,
 * together with EditInput's check of the shipped defaults. Each test gets a fresh scratch
 * application directory in language 1 and a RecordingPresenter that catches every message. That
 * directory is also made the working directory, and cleanup restores the old one before deleting
 * the rest. Expected message texts come from the MsgBox section of the language file. Files are
 * written byte for byte, so line endings, byte order marks and number forms are tested exactly as
 * stored.
 */
#include "baxwin/editinput.h"
#include "baxwin/mdlfile.h"

#include "../support/recordingpresenter.h"
#include "../support/testenv.h"
#include "shared/inifile.h"
#include "shared/numbers.h"

#include <QDir>
#include <QTest>

namespace {

QString msg(const char* key) {
    return langFile().GetINIStr(QStringLiteral("MsgBox"), QLatin1String(key));
}
// Two MsgBox texts joined by CR LF, the form expected when one message is made of two keys.
QString msg2(const char* k1, const char* k2) {
    return msg(k1) + QStringLiteral("\r\n") + msg(k2);
}

// Ends every line, the last one included, with CR LF.
QByteArray defLines(const QList<QByteArray>& lines) {
    QByteArray b;
    for (const QByteArray& l : lines)
        b += l + "\r\n";
    return b;
}

} // namespace

class TestParFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void definitionFileByLanguage_data();
    void definitionFileByLanguage();
    void shippedDefinitionFiles_data();
    void shippedDefinitionFiles();
    void loadDefinitions();
    void badDefinitionFiles_data();
    void badDefinitionFiles();
    void byteOrderMark_data();
    void byteOrderMark();
    void saveWritesAllLines();
    void roundTripKeepsEmptyTexts();
    void partialFileKeepsOtherValues();
    void parameterNumberForms_data();
    void parameterNumberForms();
    void badParameterFiles_data();
    void badParameterFiles();
    void missingParameterFile();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void parameterFileInWorkingDirectory();

private:
    ScratchAppDir* m_app = nullptr;
    RecordingPresenter* m_rec = nullptr;
    QString m_oldCwd;
};

void TestParFiles::init() {
    // Raw pointers freed in cleanup, which QTest runs after each test function, even one whose
    // check failed.
    m_app = new ScratchAppDir;
    m_app->useLanguage(1);
    m_rec = new RecordingPresenter;
    m_oldCwd = QDir::currentPath();
    // Parameter value files are found through the working directory, as
    // parameterFileInWorkingDirectory shows, so making it the scratch directory lets m_app->write
    // and parFilePath meet.
    QDir::setCurrent(m_app->path());
}

void TestParFiles::cleanup() {
    QDir::setCurrent(m_oldCwd);
    delete m_rec;
    delete m_app;
}

void TestParFiles::definitionFileByLanguage_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("name");
    // The argument is rounded, so 1.4 gives par1.ini; anything that is not 1 after rounding, text
    // and an empty argument included, gives par0.ini.
    QTest::newRow("1") << "1"
                       << "par1.ini";
    QTest::newRow("1.4 rounds to 1") << "1.4"
                                     << "par1.ini";
    QTest::newRow("0") << "0"
                       << "par0.ini";
    QTest::newRow("2") << "2"
                       << "par0.ini";
    QTest::newRow("abc") << "abc"
                         << "par0.ini";
    QTest::newRow("none") << ""
                          << "par0.ini";
}

void TestParFiles::definitionFileByLanguage() {
    QFETCH(QString, argument);
    QFETCH(QString, name);
    const QString path = MdlFile::definitionFilePath(Numbers::languageNumberFromArgument(argument));
    QCOMPARE(QFileInfo(path).fileName(), name);
    // The definition file lies in the application directory, which here is the scratch directory.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(m_app->path()).absoluteFilePath());
}

void TestParFiles::shippedDefinitionFiles_data() {
    QTest::addColumn<int>("lang");
    QTest::newRow("Japanese") << 0;
    QTest::newRow("English") << 1;
}

// The shipped files load, list parameters 1 to 99 and keep the controller's limits.
void TestParFiles::shippedDefinitionFiles() {
    QFETCH(int, lang);
    ParDefs d;
    QVERIFY(MdlFile::loadParDefs(lang, d));
    // Loading the shipped file must show no message at all.
    QVERIFY(m_rec->shown().isEmpty());
    QVERIFY(!d.parFileName.isEmpty());
    QVERIFY(d.axisParCount > 0);
    QVERIFY(d.commonParCount > 0);
    QCOMPARE(d[8].lowerLimit, QStringLiteral("10"));
    QCOMPARE(d[9].upperLimit, QStringLiteral("500000"));
    QCOMPARE(d[22].upperLimit, QStringLiteral("250000"));
    // Parameter 53's default is four characters long, one for each field it is sent as.
    QCOMPARE(d[53].defaultValue.size(), 4);
    for (int n = 1; n <= MaxParNo; ++n) {
        QVERIFY2(!d[n].name.isEmpty(), qPrintable(QString::number(n)));
        // Each used parameter's default must pass EditInput's check against the same definitions,
        // which means an empty refusal key.
        if (d[n].used == 1)
            QVERIFY2(EditInput::refusalKey(n, d[n].defaultValue, d).isEmpty(),
                     qPrintable(QString::number(n)));
    }
    const QByteArray raw = m_app->read(QStringLiteral("par%1.ini").arg(lang));
    // Equal counts mean every LF in the shipped file is preceded by CR.
    QCOMPARE(raw.count("\r\n"), raw.count("\n"));
}

void TestParFiles::loadDefinitions() {
    // The first line is the value file name, kept as written with its trailing blank. Each further
    // line has eight comma fields: number, kind, used, name, lower limit, upper limit, default and
    // a last field that may be empty.
    m_app->write(QStringLiteral("defs.ini"),
                 defLines({"my params.txt ", "1,0,1,Speed,10,500000,1000,x", "53,1,1,IO,0,0,0000,",
                           "30,0,0,Spare,0,0,0,", "40,2,1,Two,0,5,1,", "41,0, 0,Blank,0,5,1,",
                           "12,1,1,Old,0,1,0,", "12,00,1,New,0,9,3,"}));
    ParDefs d;
    QVERIFY(MdlFile::loadParDefs(m_app->file(QStringLiteral("defs.ini")), d));
    QVERIFY(m_rec->shown().isEmpty());
    QCOMPARE(d.parFileName, QStringLiteral("my params.txt "));
    QCOMPARE(d[1].kind, 0);
    QCOMPARE(d[1].name, QStringLiteral("Speed"));
    QCOMPARE(d[1].lowerLimit, QStringLiteral("10"));
    QCOMPARE(d[1].upperLimit, QStringLiteral("500000"));
    QCOMPARE(d[1].defaultValue, QStringLiteral("1000"));
    QCOMPARE(d[30].used, 0);
    QCOMPARE(d[40].kind, 1); // any text other than "0" is common
    QCOMPARE(d[41].used, 1); // " 0" counts as used
    QCOMPARE(d[12].kind, 1); // "00" is not "0"; the later line replaces the earlier
    QCOMPARE(d[12].name, QStringLiteral("New"));
    // A parameter without a line stays unused with an empty name.
    QCOMPARE(d[2].used, 0);
    QVERIFY(d[2].name.isEmpty());
    // Both lines of parameter 12 are counted.
    QCOMPARE(d.axisParCount, 2);   // 1, 41
    QCOMPARE(d.commonParCount, 4); // 53, 40, 12, 12
    QCOMPARE(d.usedOfKind(1), (QList<int>{12, 40, 53}));
    // transferCount gives 5 here, and 1 for a file that holds only the name line.
    QCOMPARE(d.transferCount(), 5);

    m_app->write(QStringLiteral("only.ini"), "file.txt\r\n");
    ParDefs e;
    QVERIFY(MdlFile::loadParDefs(m_app->file(QStringLiteral("only.ini")), e));
    QCOMPARE(e.axisParCount + e.commonParCount, 0);
    QCOMPARE(e.transferCount(), 1);
}

void TestParFiles::badDefinitionFiles_data() {
    QTest::addColumn<QByteArray>("content");
    // A line that is not exactly eight fields, an empty line even between good ones, an empty
    // file, or a number that is not a whole 1 to 99 all refuse the file.
    QTest::newRow("nine fields") << defLines({"p.txt", "1,0,1,a,0,1,0,,x"});
    QTest::newRow("seven fields") << defLines({"p.txt", "1,0,1,a,0,1,0"});
    QTest::newRow("empty line between")
        << defLines({"p.txt", "1,0,1,a,0,1,0,", "", "2,0,1,b,0,1,0,"});
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("number not a number") << defLines({"p.txt", "x,0,1,a,0,1,0,"});
    QTest::newRow("number 0") << defLines({"p.txt", "0,0,1,a,0,1,0,"});
    QTest::newRow("number 100") << defLines({"p.txt", "100,0,1,a,0,1,0,"});
    QTest::newRow("number with fraction") << defLines({"p.txt", "1.5,0,1,a,0,1,0,"});
}

void TestParFiles::badDefinitionFiles() {
    QFETCH(QByteArray, content);
    m_app->write(QStringLiteral("bad.ini"), content);
    ParDefs d;
    QVERIFY(!MdlFile::loadParDefs(m_app->file(QStringLiteral("bad.ini")), d));
    // A refused file gives one critical message, Mes030 then Mes031, with an empty title.
    QCOMPARE(m_rec->shown().size(), 1);
    QCOMPARE(m_rec->shown()[0].text, msg2("Mes030", "Mes031"));
    QCOMPARE(m_rec->shown()[0].icon, MsgIcon::Critical);
    QVERIFY(m_rec->shown()[0].title.isEmpty());

    m_rec->clear();
    // A file that does not exist gives Mes029 with Mes031 instead.
    QVERIFY(!MdlFile::loadParDefs(m_app->file(QStringLiteral("none.ini")), d));
    QCOMPARE(m_rec->shown().size(), 1);
    QCOMPARE(m_rec->shown()[0].text, msg2("Mes029", "Mes031"));
}

void TestParFiles::byteOrderMark_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QString>("parFileName");
    QTest::addColumn<bool>("parFileReads");
    // The UTF-8 byte order mark.
    const QByteArray mark("\xEF\xBB\xBF");
    QTest::newRow("none") << QByteArray() << QStringLiteral("p.txt") << true;
    QTest::newRow("one mark is skipped") << mark << QStringLiteral("p.txt") << true;
    // Only the first mark is dropped, and further ones stay in the name as U+FEFF. In a value file
    // they spoil the first line's number, so the read fails.
    QTest::newRow("a second mark is text") << mark + mark << QStringLiteral("\uFEFFp.txt") << false;
    QTest::newRow("every further mark is text")
        << mark + mark + mark + mark << QStringLiteral("\uFEFF\uFEFF\uFEFFp.txt") << false;
}

// A byte order mark before the first line is the encoding's, not the file's text.
void TestParFiles::byteOrderMark() {
    QFETCH(QByteArray, start);
    QFETCH(QString, parFileName);
    QFETCH(bool, parFileReads);
    m_app->write(QStringLiteral("defs.ini"), start + defLines({"p.txt", "1,0,1,a,0,1,0,"}));
    ParDefs d;
    QVERIFY(MdlFile::loadParDefs(m_app->file(QStringLiteral("defs.ini")), d));
    QCOMPARE(d.parFileName, parFileName);
    QCOMPARE(d[1].name, QStringLiteral("a"));

    m_app->write(QStringLiteral("p.txt"), start + "12,1,2,3\r\n");
    ParValueTable t;
    QCOMPARE(MdlFile::readParFile(MdlFile::parFilePath(QStringLiteral("p.txt")), t), parFileReads);
    // After a failed read the cell keeps its default empty text.
    QCOMPARE(t.at(12, 3), parFileReads ? QStringLiteral("3") : QString());
}

void TestParFiles::saveWritesAllLines() {
    ParValueTable t;
    t.at(12, 1) = QStringLiteral("100");
    t.at(12, 2) = QStringLiteral("100");
    t.at(12, 3) = QStringLiteral("0");
    const QString path = MdlFile::parFilePath(QStringLiteral("p.txt"));
    QVERIFY(MdlFile::writeParFile(path, t));
    const QByteArray b = m_app->read(QStringLiteral("p.txt"));
    const QList<QByteArray> lines = b.split('\n');
    // Splitting on LF leaves each CR on its line and one empty piece after the last LF, so 99
    // lines give 100 pieces.
    QCOMPARE(lines.size(), 100); // 99 lines and nothing after the last CR LF
    QCOMPARE(lines[0], QByteArray("1,,,\r"));
    QCOMPARE(lines[11], QByteArray("12,100,100,0\r"));
    QCOMPARE(lines[98], QByteArray("99,,,\r"));
    QVERIFY(lines[99].isEmpty());
    // A successful save also shows one information message, Mes035.
    QCOMPARE(m_rec->shown().size(), 1);
    QCOMPARE(m_rec->shown()[0].text, msg("Mes035"));
    QCOMPARE(m_rec->shown()[0].icon, MsgIcon::Information);
}

void TestParFiles::roundTripKeepsEmptyTexts() {
    ParValueTable t;
    // Every third parameter stays empty, so the round trip must keep empty texts; 53 gets a
    // leading zero that must come back as written.
    for (int n = 1; n <= MaxParNo; ++n) {
        if (n % 3 != 0)
            for (int a = 1; a <= 3; ++a)
                t.at(n, a) = QStringLiteral("%1.%2").arg(n).arg(a);
    }
    t.at(53, 1) = QStringLiteral("0101");
    const QString path = MdlFile::parFilePath(QStringLiteral("p.txt"));
    QVERIFY(MdlFile::writeParFile(path, t));
    ParValueTable back;
    // Filled with "old", so equality proves every cell was overwritten, the empty ones too.
    back.fill(QStringLiteral("old"));
    QVERIFY(MdlFile::readParFile(path, back));
    QVERIFY(back == t);
}

void TestParFiles::partialFileKeepsOtherValues() {
    QByteArray b;
    // Lines run backwards and cover only parameters 1 to 50, so order does not matter, and
    // parameters without a line keep their earlier values.
    for (int n = 50; n >= 1; --n)
        b += QByteArray::number(n) + ",a,b,c\r\n";
    m_app->write(QStringLiteral("p.txt"), b);
    ParValueTable t;
    t.fill(QStringLiteral("old"));
    ParDefs d;
    QCOMPARE(
        MdlFile::loadParFileOrDefaults(MdlFile::parFilePath(QStringLiteral("p.txt")), d, t, false),
        MdlFile::ParFileResult::Read);
    QVERIFY(m_rec->shown().isEmpty());
    QCOMPARE(t.at(1, 1), QStringLiteral("a"));
    QCOMPARE(t.at(50, 3), QStringLiteral("c"));
    QCOMPARE(t.at(51, 1), QStringLiteral("old"));
    QCOMPARE(t.at(99, 3), QStringLiteral("old"));
}

void TestParFiles::parameterNumberForms_data() {
    QTest::addColumn<QByteArray>("number");
    QTest::newRow("plain") << QByteArray("7");
    QTest::newRow("two digits") << QByteArray("07");
    QTest::newRow("blanks around") << QByteArray(" 7 ");
    QTest::newRow("four digits") << QByteArray("0007");
    QTest::newRow("many leading zeros") << QByteArray("0000000007");
    QTest::newRow("plus sign") << QByteArray("+7");
    // "7.0", "7." and "7.000" count as 7, while "7.5" in badParameterFiles is refused.
    QTest::newRow("decimal zero") << QByteArray("7.0");
    QTest::newRow("point without fraction") << QByteArray("7.");
    QTest::newRow("decimal zeros") << QByteArray("7.000");
}

// Any whole number 1 to 99 names its parameter, however it is written.
void TestParFiles::parameterNumberForms() {
    QFETCH(QByteArray, number);
    m_app->write(QStringLiteral("p.txt"), number + ",a,b,c\r\n");
    ParValueTable t;
    t.fill(QStringLiteral("old"));
    QVERIFY(MdlFile::readParFile(MdlFile::parFilePath(QStringLiteral("p.txt")), t));
    QVERIFY(m_rec->shown().isEmpty());
    QCOMPARE(t.at(7, 1), QStringLiteral("a"));
    QCOMPARE(t.at(7, 3), QStringLiteral("c"));

    // The same forms must be accepted as the number field of a definition line, where kind 1 makes
    // the parameter common.
    m_app->write(QStringLiteral("defs.ini"), defLines({"p.txt", number + ",1,1,n,0,1,0,"}));
    ParDefs d;
    QVERIFY(MdlFile::loadParDefs(m_app->file(QStringLiteral("defs.ini")), d));
    QCOMPARE(d[7].used, 1);
    QCOMPARE(d.commonParCount, 1);
}

void TestParFiles::badParameterFiles_data() {
    QTest::addColumn<QByteArray>("badLine");
    // Value lines need exactly four fields and a whole number from 1 to 99; each row breaks one of
    // these rules.
    QTest::newRow("three fields") << QByteArray("40,1,2");
    QTest::newRow("five fields") << QByteArray("40,1,2,3,4");
    QTest::newRow("empty line") << QByteArray("");
    QTest::newRow("number not a number") << QByteArray("abc,1,2,3");
    QTest::newRow("number 0") << QByteArray("0,1,2,3");
    QTest::newRow("number 100") << QByteArray("100,1,2,3");
    QTest::newRow("number negative") << QByteArray("-1,1,2,3");
    QTest::newRow("number huge") << QByteArray("70000,1,2,3");
    QTest::newRow("number with fraction") << QByteArray("7.5,1,2,3");
    QTest::newRow("number with text after it") << QByteArray("5x,1,2,3");
    QTest::newRow("lone sign") << QByteArray("+,1,2,3");
}

// A bad line 40: message, then every value, lines 1 to 39 too, takes its default.
void TestParFiles::badParameterFiles() {
    QFETCH(QByteArray, badLine);
    QByteArray b;
    for (int n = 1; n <= 39; ++n)
        b += QByteArray::number(n) + ",1,2,3\r\n";
    b += badLine + "\r\n";
    for (int n = 41; n <= 99; ++n)
        b += QByteArray::number(n) + ",1,2,3\r\n";
    m_app->write(QStringLiteral("p.txt"), b);
    ParDefs d;
    // Only parameter 5 has a default, so after a refusal its axes hold "55" and every other cell
    // an empty text, neither the file's values nor "old".
    d[5].defaultValue = QStringLiteral("55");
    ParValueTable t;
    t.fill(QStringLiteral("old"));
    QCOMPARE(
        MdlFile::loadParFileOrDefaults(MdlFile::parFilePath(QStringLiteral("p.txt")), d, t, false),
        MdlFile::ParFileResult::Invalid);
    QCOMPARE(m_rec->shown().size(), 1);
    QCOMPARE(m_rec->shown()[0].text, msg2("Mes033", "Mes034"));
    QCOMPARE(m_rec->shown()[0].icon, MsgIcon::Information);
    QCOMPARE(t.at(5, 1), QStringLiteral("55"));
    QCOMPARE(t.at(5, 3), QStringLiteral("55"));
    QCOMPARE(t.at(1, 1), QString());
    QCOMPARE(t.at(99, 2), QString());
}

void TestParFiles::missingParameterFile() {
    ParDefs d;
    // A value file that cannot be found fills every axis from the defaults, here 10000 for
    // parameter 8, and shows Mes032 with Mes034.
    d[8].defaultValue = QStringLiteral("10000");
    ParValueTable t;
    QCOMPARE(MdlFile::loadParFileOrDefaults(MdlFile::parFilePath(QStringLiteral("none.txt")), d, t,
                                            false),
             MdlFile::ParFileResult::Missing);
    QCOMPARE(m_rec->shown().size(), 1);
    QCOMPARE(m_rec->shown()[0].text, msg2("Mes032", "Mes034"));
    QCOMPARE(t.at(8, 2), QStringLiteral("10000"));
}

void TestParFiles::failedWriteKeepsOldFile_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("missing directory") << "nodir/p.txt";
    QTest::newRow("target is a directory") << "adir";
}

void TestParFiles::failedWriteKeepsOldFile() {
    QFETCH(QString, target);
    // A directory with a file inside, so the test can see that a failed save neither replaced nor
    // removed it.
    QDir(m_app->path()).mkdir(QStringLiteral("adir"));
    m_app->write(QStringLiteral("adir/keep.txt"), "keep");
    ParValueTable t;
    QVERIFY(!MdlFile::writeParFile(MdlFile::parFilePath(target), t));
    QCOMPARE(m_rec->shown().size(), 1);
    const MessageRequest& r = m_rec->shown()[0];
    QCOMPARE(r.icon, MsgIcon::Critical);
    // The message names the target as an absolute path in native separators.
    QVERIFY2(
        r.text.contains(QDir::toNativeSeparators(QDir(m_app->path()).absoluteFilePath(target))),
        qPrintable(r.text));
    const QStringList lines = r.text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.value(0),
             langFile().GetINIStr(QStringLiteral("MsgBox"), QStringLiteral("Mes036")));
    QVERIFY(!lines.value(0).isEmpty());
    // The message's first line is Mes036 and its third line is the system's reason, which must not
    // be empty.
    QVERIFY(lines.value(2).size() > 0); // the system's reason
    QCOMPARE(m_app->read(QStringLiteral("adir/keep.txt")), QByteArray("keep"));
    QVERIFY(QFileInfo(m_app->file(QStringLiteral("adir"))).isDir());
}

void TestParFiles::parameterFileInWorkingDirectory() {
    QTemporaryDir other;
    // With the working directory elsewhere, the p.txt in the application directory is not found,
    // and the read reports Mes032 with Mes034.
    QDir::setCurrent(other.path());
    m_app->write(QStringLiteral("p.txt"), "1,9,9,9\r\n");
    ParValueTable t;
    QVERIFY(!MdlFile::readParFile(MdlFile::parFilePath(QStringLiteral("p.txt")), t));
    QCOMPARE(m_rec->shown()[0].text, msg2("Mes032", "Mes034"));
}

QTEST_GUILESS_MAIN(TestParFiles)
#include "test_parfiles.moc"
