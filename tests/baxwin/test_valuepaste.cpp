/*
 * Tests copy and paste of parameter values as text. parse splits clipboard text into rows of
 * fields, join writes rows back, and plan maps the parsed rows onto the cells of a parameter tab
 * from a start cell, checking every field before it returns any change. Each plan row builds a
 * Target from the definitions loaded once in initTestCase and runs parse, then plan. It then
 * compares either the planned cells and texts, or the first failing line, field, cell and refusal
 * key. message is checked against text rebuilt from language-file keys, so the language file must
 * be set before any frm or msg call.
 */
#include "baxwin/mdlfile.h"
#include "baxwin/valuepaste.h"
#include "shared/inifile.h"

#include "testenv.h"

#include <QTest>

namespace {

using Problem = ValuePaste::Outcome::Problem;

// Reads a text from the frmBaxwin section of the language file set in initTestCase; msg below
// reads the MsgBox section the same way.
QString frm(const char* key) {
    return langFile().GetINIStr(QStringLiteral("frmBaxwin"), QLatin1String(key));
}
QString msg(const char* key) {
    return langFile().GetINIStr(QStringLiteral("MsgBox"), QLatin1String(key));
}

// "8/1=1000 8/2=2000": the cells and texts a paste gives.
QString changesText(const ValuePaste::Outcome& o) {
    QStringList out;
    // cells and texts are read as parallel lists: the i-th text is the one planned for the i-th
    // cell, so 8/1=1000 means parameter 8, axis 1, text 1000.
    for (qsizetype i = 0; i < o.cells.size(); ++i)
        out << QStringLiteral("%1/%2=%3")
                   .arg(o.cells[i].parNo)
                   .arg(o.cells[i].axis)
                   .arg(o.texts[i]);
    return out.join(QLatin1Char(' '));
}

} // namespace

// QTest data columns and QFETCH need the type registered as a metatype, so Problem can be the
// seventh column of plan_data.
Q_DECLARE_METATYPE(Problem)

// Copy and paste of values as text: the rows and fields of a pasted text, and the check of all
// of them before any is taken.
class TestValuePaste : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void parse_data();
    void parse();
    void copiedTextPastesBack();
    void plan_data();
    void plan();

private:
    // Parameter definitions loaded from par1.ini in initTestCase and shared by every plan row;
    // plan and message both read them.
    ParDefs m_defs;
};

void TestValuePaste::initTestCase() {
    // The language file is set first, because frm, msg and ValuePaste::message all read from it;
    // the Mes017 check then fails once here if the file is missing, rather than in every plan row.
    langFile().setINIFile(builtAppDir() + QStringLiteral("/LANG1.DAT"));
    QVERIFY(MdlFile::loadParDefs(builtAppDir() + QStringLiteral("/par1.ini"), m_defs));
    QVERIFY(!frm("Mes017").isEmpty());
}

// The rows show the rules: a line holding a tab splits on tabs only, otherwise on commas; LF, CR
// LF and CR alone each end a line; a final line end adds no row; fields are trimmed; text of only
// line ends or blanks gives no rows.
void TestValuePaste::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rows"); // rows joined by "|", fields by "/"
    QTest::newRow("one value") << "5"
                               << "5";
    QTest::newRow("tabs and LF, last line end") << "1\t2\t3\n4\t5\t6\n"
                                                << "1/2/3|4/5/6";
    QTest::newRow("commas and CR LF") << "1,2,3\r\n4,5,6"
                                      << "1/2/3|4/5/6";
    QTest::newRow("CR alone") << "1\r2"
                              << "1|2";
    QTest::newRow("a line with a tab keeps its commas") << "1\t2,5"
                                                        << "1/2,5";
    QTest::newRow("blanks around fields") << " 7 \t 8 "
                                          << "7/8";
    QTest::newRow("an empty field is a field") << "1\t\t3"
                                               << "1//3";
    QTest::newRow("an empty line inside is a row") << "1\n\n2"
                                                   << "1||2";
    QTest::newRow("only line ends") << "\n\n"
                                    << "";
    QTest::newRow("only blanks") << " \t "
                                 << "";
    QTest::newRow("nothing") << ""
                             << "";
}

void TestValuePaste::parse() {
    QFETCH(QString, text);
    QFETCH(QString, rows);
    QStringList joined;
    for (const QStringList& r : ValuePaste::parse(text))
        joined << r.join(QLatin1Char('/'));
    // Rows join with | and fields with /, so "1\t\t3" compares as "1//3" and an empty line inside
    // gives "1||2".
    QCOMPARE(joined.join(QLatin1Char('|')), rows);
}

// What copy puts on the clipboard reads back as the same rows.
void TestValuePaste::copiedTextPastesBack() {
    const QList<QStringList> rows{
        {QStringLiteral("10000"), QStringLiteral("-5"), QStringLiteral("0")},
        {QStringLiteral("3121"), QStringLiteral("1.5"), QStringLiteral("7")}};
    // join puts a tab between fields and LF between rows, with no line end after the last row; a
    // single cell joins to its text alone.
    const QString text = ValuePaste::join(rows);
    QCOMPARE(text, QStringLiteral("10000\t-5\t0\n3121\t1.5\t7"));
    // parse of join's output must give the same rows back, so copy and paste round-trip through
    // the clipboard text.
    QCOMPARE(ValuePaste::parse(text), rows);
    QCOMPARE(ValuePaste::join({{QStringLiteral("8")}}), QStringLiteral("8"));
}

// Trace of "a block of two rows": start at parameter 8, column 1; the first line fills 8/1 to 8/3
// and the second line moves to the next row's parameter, 9.
void TestValuePaste::plan_data() {
    QTest::addColumn<int>("kind");      // the tab
    QTest::addColumn<int>("axisCount"); // of the controller, 0 not known
    QTest::addColumn<int>("parNo");     // the start cell's parameter
    QTest::addColumn<int>("col");
    QTest::addColumn<QSize>("selection"); // columns x rows
    QTest::addColumn<QString>("text");
    QTest::addColumn<Problem>("problem");
    // Without a problem: the changes. With one: "line/field text parNo/axis key".
    QTest::addColumn<QString>("expected");
    const QSize one(1, 1);
    // A single field fills the whole selection (3 x 2 gives six cells), but a block of more than
    // one field keeps its own size and ignores the selection, as the 3 x 3 row with "1\t2" gives
    // two cells.
    QTest::newRow("one value") << 0 << 0 << 8 << 2 << one << "20000" << Problem::None
                               << "8/2=20000";
    QTest::newRow("a block of two rows")
        << 0 << 0 << 8 << 1 << one << "1000\t2000\t3000\n600\t700\t800" << Problem::None
        << "8/1=1000 8/2=2000 8/3=3000 9/1=600 9/2=700 9/3=800";
    QTest::newRow("stored as a confirmed input stores it")
        << 0 << 0 << 4 << 1 << one << "+5\t007\t1.50" << Problem::None << "4/1=5 4/2=7 4/3=1.5";
    QTest::newRow("comma-separated")
        << 0 << 0 << 1 << 2 << one << "1,2" << Problem::None << "1/2=1 1/3=2";
    QTest::newRow("an empty field as an empty input")
        << 0 << 0 << 11 << 1 << one << "5\t\t-5" << Problem::None << "11/1=5 11/2=0 11/3=-5";
    QTest::newRow("one value fills the selection")
        << 0 << 0 << 8 << 1 << QSize(3, 2) << "700" << Problem::None
        << "8/1=700 8/2=700 8/3=700 9/1=700 9/2=700 9/3=700";
    QTest::newRow("a block goes by its own size")
        << 0 << 0 << 4 << 1 << QSize(3, 3) << "1\t2" << Problem::None << "4/1=1 4/2=2";
    QTest::newRow("common tab") << 1 << 0 << 53 << 1 << one << "3121\n1" << Problem::None
                                << "53/1=3121 54/1=1";
    QTest::newRow("the first in reading order that fails")
        << 0 << 0 << 8 << 1 << one << "1000\t5\n5\t1000" << Problem::Refused << "1/2 5 8/2 Mes011";
    QTest::newRow("parameter 22 between 0 and 100")
        << 0 << 0 << 21 << 1 << one << "1\n50" << Problem::Refused << "2/1 50 22/1 Mes028";
    QTest::newRow("a letter") << 0 << 0 << 8 << 3 << one << "1e3" << Problem::Refused
                              << "1/1 1e3 8/3 Mes011";
    QTest::newRow("parameter 53's digits")
        << 1 << 0 << 53 << 1 << one << "4121" << Problem::Refused << "1/1 4121 53/1 Mes011";
    QTest::newRow("one value into a selection with a refused cell")
        << 0 << 0 << 21 << 1 << QSize(1, 2) << "50" << Problem::Refused << "1/1 50 22/1 Mes028";
    QTest::newRow("beyond the last axis")
        << 0 << 0 << 8 << 2 << one << "100\t200\t300" << Problem::Outside << "1/3 300 0/0 ";
    QTest::newRow("beyond the last row")
        << 0 << 0 << 27 << 1 << one << "1\n2" << Problem::Outside << "2/1 2 0/0 ";
    QTest::newRow("beyond the common tab's value")
        << 1 << 0 << 53 << 1 << one << "0101\t1" << Problem::Outside << "1/2 1 0/0 ";
    QTest::newRow("from a limit column")
        << 0 << 0 << 8 << 4 << one << "5" << Problem::Outside << "1/1 5 0/0 ";
    QTest::newRow("an axis the controller lacks")
        << 0 << 2 << 8 << 2 << one << "100\t200" << Problem::NotEditable << "1/2 200 8/3 ";
    QTest::newRow("a common parameter on a one-axis controller")
        << 1 << 1 << 60 << 1 << one << "1" << Problem::None << "60/1=1";
    QTest::newRow("nothing") << 0 << 0 << 8 << 1 << one << "\n" << Problem::Nothing << "0/0  0/0 ";
}

// All or nothing: every field is checked as the input box checks it; the changes come only when
// all pass, else the first that fails, with the message that names it.
void TestValuePaste::plan() {
    QFETCH(int, kind);
    QFETCH(int, axisCount);
    QFETCH(int, parNo);
    QFETCH(int, col);
    QFETCH(QSize, selection);
    QFETCH(QString, text);
    QFETCH(Problem, problem);
    QFETCH(QString, expected);
    ValuePaste::Target t;
    // rowParNo lists the parameter numbers shown as rows on the tab of this kind, and row is the
    // start parameter's index in it; a parNo not on that tab fails the check below rather than
    // reaching plan.
    t.rowParNo = m_defs.usedOfKind(kind);
    // Kind 0 rows have three value columns (axes 1 to 3), the other kinds one, matching the axis
    // numbers in the expected changes.
    t.valueColumns = kind == 0 ? 3 : 1;
    t.axisCount = axisCount;
    t.row = static_cast<int>(t.rowParNo.indexOf(parNo));
    QVERIFY(t.row >= 0);
    t.col = col;
    t.cols = selection.width();
    t.rows = selection.height();
    const ValuePaste::Outcome o = ValuePaste::plan(m_defs, t, ValuePaste::parse(text));
    QCOMPARE(o.problem, problem);
    if (problem == Problem::None) {
        QCOMPARE(changesText(o), expected);
        QVERIFY(ValuePaste::message(m_defs, o).isEmpty());
        return;
    }
    // All or nothing: whenever a problem is reported, no cell is planned.
    QVERIFY(o.cells.isEmpty());
    QCOMPARE(QStringLiteral("%1/%2 %3 %4/%5 %6")
                 .arg(o.line)
                 .arg(o.field)
                 .arg(o.text)
                 .arg(o.cell.parNo)
                 .arg(o.cell.axis)
                 .arg(o.refusalKey),
             expected);
    // The expected message is rebuilt per problem from language keys. For Refused the second
    // argument names the axis (Mes040) only for parameters of kind 0, else Mes041, and the message
    // under the refusal key follows after CR LF.
    const QString label = ValueMarks::parameterLabel(m_defs, o.cell.parNo);
    QString said;
    switch (problem) {
    case Problem::Nothing:
        said = frm("Mes014");
        break;
    case Problem::Outside:
        said = frm("Mes015").arg(o.text, QString::number(o.line), QString::number(o.field));
        break;
    case Problem::NotEditable:
        said = frm("Mes016").arg(label, msg("Mes040").arg(o.cell.axis));
        break;
    case Problem::Refused:
        said = frm("Mes017").arg(label,
                                 m_defs[o.cell.parNo].kind == 0 ? msg("Mes040").arg(o.cell.axis)
                                                                : msg("Mes041"),
                                 o.text) +
               QStringLiteral("\r\n") + msg(qPrintable(o.refusalKey));
        break;
    case Problem::None:
        break;
    }
    QCOMPARE(ValuePaste::message(m_defs, o), said);
    // The message names the parameter by its number and name.
    if (o.cell.parNo != 0)
        QVERIFY(said.contains(m_defs[o.cell.parNo].name));
}

QTEST_GUILESS_MAIN(TestValuePaste)
#include "test_valuepaste.moc"
