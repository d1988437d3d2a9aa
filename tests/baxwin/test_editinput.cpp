/*
 * Tests the static input checks of EditInput against a small table of parameter definitions that
 * initTestCase builds once. refusalKey gives the MsgBox key a typed text is refused with, or an
 * empty string when the text is accepted. committedText gives the text stored after acceptance,
 * isSendable decides whether a text may go out in a write, and checkInput shows the refusal
 * through the presenter. Each _data function feeds the slot of the same name, so the column names
 * and types must match the QFETCH calls. Every row reads the shared m_defs, so it must be filled
 * before any row runs.
 */
#include "baxwin/editinput.h"

#include "../support/recordingpresenter.h"
#include "../support/testenv.h"
#include "shared/inifile.h"

#include <QTest>

class TestEditInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void refusal_data();
    void refusal();
    void committedText_data();
    void committedText();
    void sendable_data();
    void sendable();
    void warningShown();

private:
    // Parameter definitions indexed by parameter number. Only the numbers set in initTestCase are
    // marked used and given limits, and the limits are held as text.
    ParDefs m_defs;
};

void TestEditInput::initTestCase() {
    // Marks one parameter used and stores its limits exactly as written, so parameter 53 keeps the
    // four characters of "0000" and parameter 16 keeps the fraction of "0.5".
    auto set = [this](int n, const char* lo, const char* hi) {
        m_defs[n].used = 1;
        m_defs[n].lowerLimit = QLatin1String(lo);
        m_defs[n].upperLimit = QLatin1String(hi);
    };
    set(3, "0", "10");
    set(11, "-99999999", "99999999");
    set(22, "0", "250000");
    set(53, "0000", "3121");
    set(10, "1", "1000");
    set(16, "0.5", "9.5");
    set(4, "0", "99");
}

// An empty key column means the text is accepted; otherwise it is the MsgBox key of the refusal.
// The rows show that a leading plus and a trailing sign pass ("5-" reads as 5). Empty text reads
// as 0, so it passes for parameter 3 (limits 0 to 10) but is refused for parameter 10 (1 to 1000).
// A letter, a blank or a comma is refused with Mes011.
void TestEditInput::refusal_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("in range") << 3 << "5"
                              << "";
    QTest::newRow("plus sign") << 3 << "+5"
                               << "";
    QTest::newRow("trailing sign reads 5") << 3 << "5-"
                                           << "";
    QTest::newRow("lower bound inclusive") << 3 << "0"
                                           << "";
    QTest::newRow("upper bound inclusive") << 3 << "10"
                                           << "";
    QTest::newRow("above upper") << 3 << "11"
                                 << "Mes011";
    QTest::newRow("below lower") << 10 << "0"
                                 << "Mes011";
    QTest::newRow("empty reads 0 within limits") << 3 << ""
                                                 << "";
    QTest::newRow("empty reads 0 below limits") << 10 << ""
                                                << "Mes011";
    QTest::newRow("letter e") << 3 << "1e3"
                              << "Mes011";
    QTest::newRow("blank") << 3 << " 5"
                           << "Mes011";
    QTest::newRow("comma") << 3 << "1,5"
                           << "Mes011";
    QTest::newRow("fraction within decimal limits") << 16 << "0.5"
                                                    << "";
    QTest::newRow("fraction below decimal limit") << 16 << "0.49"
                                                  << "Mes011";
    QTest::newRow("signed eight digits") << 11 << "-99999999"
                                         << "";
    QTest::newRow("signed nine digits") << 11 << "-100000000"
                                        << "Mes011";
    // For parameter 22, 50 and 99.9 are refused with their own key, Mes028, while 0, 100 and
    // 250000 pass. The 250001 row gets Mes011 rather than Mes028, so the limit check is applied
    // before this rule.
    QTest::newRow("22 refuses 50") << 22 << "50"
                                   << "Mes028";
    QTest::newRow("22 refuses 99.9") << 22 << "99.9"
                                     << "Mes028";
    QTest::newRow("22 takes 0") << 22 << "0"
                                << "";
    QTest::newRow("22 takes 100") << 22 << "100"
                                  << "";
    QTest::newRow("22 takes 250000") << 22 << "250000"
                                     << "";
    QTest::newRow("22 limit before its own rule") << 22 << "250001"
                                                  << "Mes011";
    // Parameter 53 takes exactly four characters and no sign. Each refused row raises one digit of
    // 3121 by one, so every position is probed on its own.
    QTest::newRow("53 3121") << 53 << "3121"
                             << "";
    QTest::newRow("53 0000") << 53 << "0000"
                             << "";
    QTest::newRow("53 first digit 4") << 53 << "4121"
                                      << "Mes011";
    QTest::newRow("53 second digit 2") << 53 << "3221"
                                       << "Mes011";
    QTest::newRow("53 third digit 3") << 53 << "3131"
                                      << "Mes011";
    QTest::newRow("53 fourth digit 2") << 53 << "3122"
                                       << "Mes011";
    QTest::newRow("53 three characters") << 53 << "312"
                                         << "Mes011";
    QTest::newRow("53 five characters") << 53 << "31210"
                                        << "Mes011";
    QTest::newRow("53 sign") << 53 << "+121"
                             << "Mes011";
}

// A static call with only the definitions, so no window or presenter takes part.
void TestEditInput::refusal() {
    QFETCH(int, n);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QCOMPARE(EditInput::refusalKey(n, text, m_defs), key);
}

// The stored form drops a plus sign, leading zeros and trailing fraction zeros, and puts 0 before
// a leading point. Reading stops at a second point ("1.2.3" becomes "1.2") and ignores a trailing
// sign. Empty text becomes "0". Parameter 53 is kept as typed, leading zero included.
void TestEditInput::committedText_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("+5") << 3 << "+5"
                        << "5";
    QTest::newRow("007") << 3 << "007"
                         << "7";
    QTest::newRow("1.50") << 16 << "1.50"
                          << "1.5";
    QTest::newRow("-0") << 3 << "-0"
                        << "0";
    QTest::newRow(".5") << 16 << ".5"
                        << "0.5";
    QTest::newRow("1.2.3") << 16 << "1.2.3"
                           << "1.2";
    QTest::newRow("5-") << 3 << "5-"
                        << "5";
    QTest::newRow("empty") << 3 << ""
                           << "0";
    QTest::newRow("53 unchanged") << 53 << "0101"
                                  << "0101";
}

// What a write may send: the input check, then a whole text that is a number its coding writes
// exactly. Everything refused here would otherwise go out as a value nobody typed.
void TestEditInput::sendable_data() {
    // Sendable is stricter than refusal: empty text and "5-" pass refusalKey but are not sendable
    // here. Parameter 4 (limits 0 to 99) takes 7 and 7.0 but not 7.6, and parameter 11 refuses
    // -20.5, while parameter 16 takes 1.5. Parameter 53 must stay four digits, so "0" is not
    // sendable for it.
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sendable");
    QTest::newRow("whole number") << 3 << "5" << true;
    QTest::newRow("signed") << 11 << "-20" << true;
    QTest::newRow("decimal where the format is free") << 16 << "1.5" << true;
    QTest::newRow("leading point") << 16 << ".5" << true;
    QTest::newRow("blank reads 0 but is no value") << 3 << "" << false;
    QTest::newRow("placeholder of an unread value") << 3 << "*" << false;
    QTest::newRow("foreign text") << 3 << "x" << false;
    QTest::newRow("sign alone") << 3 << "+" << false;
    QTest::newRow("trailing sign") << 3 << "5-" << false;
    QTest::newRow("two points") << 16 << "1.2.3" << false;
    QTest::newRow("out of limits") << 3 << "11" << false;
    QTest::newRow("22 between 0 and 100") << 22 << "50" << false;
    QTest::newRow("fixed format takes whole numbers") << 4 << "7" << true;
    QTest::newRow("fixed format would round 7.6 to 8") << 4 << "7.6" << false;
    QTest::newRow("fixed format, whole with a point") << 4 << "7.0" << true;
    QTest::newRow("signed fixed format would round") << 11 << "-20.5" << false;
    QTest::newRow("53 four digits") << 53 << "3121" << true;
    QTest::newRow("53 as a number") << 53 << "0" << false;
}

void TestEditInput::sendable() {
    QFETCH(int, n);
    QFETCH(QString, text);
    QFETCH(bool, sendable);
    QCOMPARE(EditInput::isSendable(n, text, m_defs), sendable);
}

// committedText takes no definitions, so its result depends only on the parameter number and the
// text.
void TestEditInput::committedText() {
    QFETCH(int, n);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QCOMPARE(EditInput::committedText(n, text), stored);
}

// ScratchAppDir installs language 1 so langFile resolves Mes028, and RecordingPresenter records
// message boxes instead of showing them. Only the refused call adds a box, so exactly one is
// recorded. It has the exclamation icon and an empty title.
void TestEditInput::warningShown() {
    ScratchAppDir dir;
    dir.useLanguage(1);
    RecordingPresenter rec;
    QVERIFY(!EditInput::checkInput(22, QStringLiteral("50"), m_defs));
    QVERIFY(EditInput::checkInput(22, QStringLiteral("100"), m_defs));
    QCOMPARE(rec.shown().size(), 1);
    QCOMPARE(rec.shown()[0].icon, MsgIcon::Exclamation);
    QVERIFY(rec.shown()[0].title.isEmpty());
    QCOMPARE(rec.shown()[0].text,
             langFile().GetINIStr(QStringLiteral("MsgBox"), QStringLiteral("Mes028")));
    // Rules out the case where both sides of the comparison above are empty because the key was
    // not found.
    QVERIFY(!rec.shown()[0].text.isEmpty());
}

// Runs without a GUI application, since checkInput reaches only the recording presenter and no
// widget is created.
QTEST_GUILESS_MAIN(TestEditInput)
#include "test_editinput.moc"
