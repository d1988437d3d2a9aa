/*
 * Builds and serves the table of the seventeen controller commands and the limits of parameters 0
 * to 99, then checks values against them. buildCommandTable turns each row of kRows into a
 * CommandDef of ten texts, taking names, labels and some units from the language file.
 * buildParameterLimits fills the two limit arrays. Both must run before any accessor or check,
 * since these read g_table, g_paramMin and g_paramMax and otherwise find empty texts. The hint,
 * widest and default builders read value i from range tokens 2i-2 and 2i-1. checkCommandValues
 * drives the single-value checks under dialog or file rules and stops at the first fault.
 */
#include "korvel/model/commandtable.h"

#include "shared/digitparameter.h"
#include "shared/inifile.h"
#include "shared/numbers.h"

#include <QtGlobal>

namespace {

// One command as written in source: its code, language keys, range tokens as min,max pairs per
// value, and flag texts where "1" means set and empty means not; the field order differs from
// CommandDef's and buildCommandTable reorders it.
struct FixedRow {
    const char* code;
    const char* nameKey;
    const char* labelsKey; // empty: no labels
    const char* units;     // fixed text, or a key of section "Tool" when unitsIsKey
    bool unitsIsKey;
    const char* ranges;
    const char* valueCount;
    const char* sentOnce;
    const char* axisLetter;
    const char* allAxes;
    const char* sameInStep;
};

// clang-format off
constexpr FixedRow kRows[Cmd::Count] = {
    {"AGO:", "Mes001", "Mes101", "",                 false, "-99999999,99999999",         "1", "",  "1", "",  "1"},
    {"BGO:", "Mes002", "Mes102", "",                 false, "-99999999,99999999",         "1", "",  "1", "",  "1"},
    {"MGO:", "Mes003", "Mes103", "Mes203",           true,  "-99999999,99999999",         "1", "",  "1", "",  ""},
    {"H:",   "Mes004", "",       "",                 false, "",                           "0", "",  "1", "",  ""},
    {"P:",   "Mes005", "Mes105", "",                 false, "0,99,-99999999,99999999",    "2", "",  "",  "",  ""},
    {"D:",   "Mes006", "Mes106", "[pps],[pps],[ms]", false, "10,600000,10,600000,1,1000", "3", "",  "1", "",  ""},
    {"R:",   "Mes007", "Mes107", "",                 false, "-99999999,99999999",         "1", "",  "1", "",  ""},
    {"C:",   "Mes008", "Mes108", "",                 false, "0,2,0,2,0,2,0,2",            "4", "",  "",  "",  ""},
    {"S:",   "Mes009", "Mes109", "",                 false, "0,15",                       "1", "",  "1", "",  ""},
    {"U00:", "Mes010", "",       "",                 false, "",                           "0", "",  "",  "",  ""},
    {"U01:", "Mes011", "Mes111", "Mes211",           true,  "0,199",                      "1", "1", "",  "1", ""},
    {"U02:", "Mes012", "Mes112", "Mes212",           true,  "A1,A0,0,1,0,199",            "3", "1", "",  "1", ""},
    {"U03:", "Mes013", "Mes113", "Mes213",           true,  "0,199,1,8388607",            "2", "1", "",  "1", ""},
    {"U04:", "Mes014", "",       "",                 false, "",                           "0", "",  "",  "1", ""},
    {"U99:", "Mes015", "",       "",                 false, "",                           "0", "",  "",  "",  ""},
    {"W:",   "Mes016", "Mes116", "[\u00d7100ms]",    false, "1,65535",                    "1", "",  "",  "",  ""},
    {"#:",   "Mes017", "Mes117", "",                 false, "L0,L45",                     "1", "1", "",  "1", ""},
};
// clang-format on

std::array<CommandDef, Cmd::Count> g_table;
// Limits of parameters 0 to 99 as decimal text, indexed by parameter number; empty until
// buildParameterLimits runs.
std::array<QString, 100> g_paramMin;
std::array<QString, 100> g_paramMax;

// An empty key yields empty text without a lookup, which is how rows without labels or a units key
// get empty fields.
QString toolText(const char* key) {
    if (*key == '\0')
        return QString();
    return langFile().GetINIStr(QStringLiteral("Tool"), QString::fromLatin1(key), QString());
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads a signed decimal integer from the start of the text (no blanks, no point): "12-3" is 12,
// "-" is 0. Saturates far beyond the eight-digit range so that huge texts stay out of range.
qint64 leadingInteger(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 v = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        v = v * 10 + (text[i].unicode() - '0');
        if (v > 999999999999LL)
            v = 999999999999LL;
    }
    return negative ? -v : v;
}

// A token may carry a letter prefix: with an "A" the bound is read after it, so "A1" gives 1 and
// "A0" gives 0, while a plain "-99999999" gives -99999999.
qint64 tokenBound(const QString& token) {
    const qsizetype a = token.indexOf(QLatin1Char('A'));
    return leadingInteger(a >= 0 ? token.mid(a + 1).trimmed() : token.trimmed());
}

// Works like tokenBound for any letter; the comment row's "L0" and "L45" give lengths 0 and 45.
qint64 afterLetter(const QString& token, QChar letter) {
    const qsizetype p = token.indexOf(letter);
    return leadingInteger(p >= 0 ? token.mid(p + 1).trimmed() : token.trimmed());
}

// The assertion is active in debug builds only.
void checkCmd(int cmd) {
    Q_ASSERT_X(cmd >= Cmd::First && cmd <= Cmd::Last, "commandDef", "command number");
}

} // namespace

void buildCommandTable() {
    for (int i = 0; i < Cmd::Count; ++i) {
        const FixedRow& r = kRows[i];
        // A unitsIsKey row names a "Tool" text such as Mes203; other rows carry their units
        // literally, like D's "[pps],[pps],[ms]".
        const QString units = r.unitsIsKey ? toolText(r.units) : QString::fromUtf8(r.units);
        // A row is composed with "|" between its ten fields and split again, so a language text
        // holding "|" would shift the fields, as it always has.
        const QStringList parts = {toolText(r.nameKey),
                                   QString::fromLatin1(r.code),
                                   QString::fromLatin1(r.sentOnce),
                                   QString::fromLatin1(r.axisLetter),
                                   toolText(r.labelsKey),
                                   units,
                                   QString::fromLatin1(r.ranges),
                                   QString::fromLatin1(r.valueCount),
                                   QString::fromLatin1(r.allAxes),
                                   QString::fromLatin1(r.sameInStep)};
        QStringList f = parts.join(QLatin1Char('|')).split(QLatin1Char('|'));
        while (f.size() < 10)
            f.append(QString());
        for (QString& s : f)
            s = s.trimmed();
        // f follows CommandDef's member order (name, code, sentOnce, axisLetter, labels, units,
        // ranges, valueCount, allAxes, sameInStep), which the parts list above was built to match.
        g_table[static_cast<size_t>(i)] = {f[0], f[1], f[2], f[3], f[4],
                                           f[5], f[6], f[7], f[8], f[9]};
    }
}

void buildParameterLimits() {
    // Each call overwrites parameters from to to inclusive, so the first call gives all 100
    // parameters 0 to 0 and later calls change only the numbers they name; a parameter not named
    // again, such as 30, keeps 0 to 0.
    auto set = [](int from, int to, qint64 lo, qint64 hi) {
        for (int n = from; n <= to; ++n) {
            g_paramMin[static_cast<size_t>(n)] = QString::number(lo);
            g_paramMax[static_cast<size_t>(n)] = QString::number(hi);
        }
    };
    set(0, 99, 0, 0);
    set(1, 2, 0, 2);
    set(3, 3, 0, 9);
    set(4, 4, 0, 99);
    set(5, 6, 0, 3);
    set(7, 7, 0, 1);
    set(8, 9, 10, 500000);
    set(10, 10, 1, 1000);
    set(11, 11, -99999999, 99999999);
    set(12, 13, 0, 99999999);
    set(14, 15, -99999999, 99999999);
    set(16, 16, 0, 999);
    set(17, 18, 0, 1);
    set(19, 19, 0, 7);
    set(20, 20, 1, 1000000);
    set(21, 21, 0, 65535);
    set(22, 22, 0, 250000);
    set(23, 23, 0, 1);
    set(24, 24, 0, 2);
    set(25, 25, -1, 99999999);
    set(26, 26, -99999999, 99999999);
    set(27, 27, 0, 2);
    set(51, 51, 0, 3);
    set(52, 52, 0, 15);
    set(54, 56, 0, 1);
    set(57, 57, 0, 2);
    set(58, 58, 0, 1);
    set(60, 60, 0, 1);
    set(70, 70, 0, 4);
    set(71, 71, 0, 2);
    set(72, 72, 0, 3);
    set(73, 73, -2, 99999999);
    set(74, 74, 0, 2);
    set(75, 75, 1, 1000000);
    set(76, 76, 0, 1);
    set(77, 77, 0, 10000);
    set(78, 78, 0, 1000);
    set(80, 80, 0, 2);
    set(81, 81, 0, 1);
    set(90, 90, 0, 60);
    set(91, 91, 0, 2);
}

const CommandDef& commandDef(int cmd) {
    checkCmd(cmd);
    // Commands are numbered from 1 while g_table starts at 0, so command 1 (AGO:) sits at index 0.
    return g_table[static_cast<size_t>(cmd - 1)];
}

QString commandField(int cmd, CommandField field) {
    const CommandDef& d = commandDef(cmd);
    switch (field) {
    case CommandField::Name:
        return d.name;
    case CommandField::Code:
        return d.code;
    case CommandField::SentOnce:
        return d.sentOnce;
    case CommandField::AxisLetter:
        return d.axisLetter;
    case CommandField::Labels:
        return d.labels;
    case CommandField::Units:
        return d.units;
    case CommandField::Ranges:
        return d.ranges;
    case CommandField::ValueCount:
        return d.valueCount;
    case CommandField::AllAxes:
        return d.allAxes;
    case CommandField::SameInStep:
        return d.sameInStep;
    }
    // Reached only for a field value outside the named enumerators.
    return QString();
}

QString cmdName(int cmd) {
    return commandDef(cmd).name;
}
QString cmdCode(int cmd) {
    return commandDef(cmd).code;
}
int cmdValueCount(int cmd) {
    // The count is kept as text ("0" to "4" in kRows) and read as a number here.
    return static_cast<int>(Numbers::numericValue(commandDef(cmd).valueCount));
}
// Flag fields are set only when they hold exactly "1"; any other text, empty included, reads as
// false.
bool cmdSentOnce(int cmd) {
    return commandDef(cmd).sentOnce == QLatin1String("1");
}
bool cmdAxisLetter(int cmd) {
    return commandDef(cmd).axisLetter == QLatin1String("1");
}
bool cmdAllAxes(int cmd) {
    return commandDef(cmd).allAxes == QLatin1String("1");
}
bool cmdSameInStep(int cmd) {
    return commandDef(cmd).sameInStep == QLatin1String("1");
}

QStringList cmdRangeTokens(int cmd) {
    // Tokens are not trimmed here, so callers trim each one; D gives six tokens, two per value.
    return commandDef(cmd).ranges.split(QLatin1Char(','));
}

QString getParamMin(int n) {
    Q_ASSERT(n >= 0 && n <= 99);
    return g_paramMin[static_cast<size_t>(n)];
}

QString getParamMax(int n) {
    Q_ASSERT(n >= 0 && n <= 99);
    return g_paramMax[static_cast<size_t>(n)];
}

QString commandHint(int cmd) {
    const QString section = QStringLiteral("FrmCmd");
    QStringList lines{cmdCode(cmd) + QStringLiteral("  ") + cmdName(cmd)};
    const int n = cmdValueCount(cmd);
    // A command without values gets this one extra line instead of per-value lines, as the loop
    // below then does not run.
    if (n == 0)
        lines << langFile().GetINIStr(section, QStringLiteral("Mes003"));
    const QStringList labels = commandField(cmd, CommandField::Labels).split(QLatin1Char(','));
    const QStringList units = commandField(cmd, CommandField::Units).split(QLatin1Char(','));
    const QStringList tokens = cmdRangeTokens(cmd);
    const QString span = langFile().GetINIStr(section, QStringLiteral("Mes001"));
    // For D (command 6), value 3 reads tokens 4 and 5, "1" and "1000", with unit "[ms]".
    for (int i = 1; i <= n; ++i) {
        const QString low = tokens.value(2 * i - 2).trimmed();
        const QString high = tokens.value(2 * i - 1).trimmed();
        QString range;
        // For the comment, high is "L45" and mid(1) drops the L, so the text receives "45"; a
        // letter pair shows A to C, the dialog's letter range.
        if (cmd == Cmd::Comment)
            range = langFile().GetINIStr(section, QStringLiteral("Mes002")).arg(high.mid(1));
        else if (isLetterToken(low, high))
            range = span.arg(QStringLiteral("A"), QStringLiteral("C"));
        else
            range = span.arg(low, high);
        // value() gives empty text when there are fewer labels than values, and the line then
        // starts with ": ".
        QString line = labels.value(i - 1).trimmed() + QStringLiteral(": ") + range;
        const QString unit = units.value(i - 1).trimmed();
        if (!unit.isEmpty())
            line += QLatin1Char(' ') + unit;
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList widestValues(int cmd) {
    const QStringList tokens = cmdRangeTokens(cmd);
    QStringList values;
    for (int i = 1; i <= cmdValueCount(cmd); ++i) {
        if (cmd == Cmd::Comment) {
            values.append(QString());
            continue;
        }
        const QString low = tokens.value(2 * i - 2).trimmed();
        const QString high = tokens.value(2 * i - 1).trimmed();
        // Ties keep low; for AGO, "-99999999" (9 characters) wins over "99999999" (8).
        values.append(high.size() > low.size() ? high : low);
    }
    return values;
}

ValueArray defaultValues(int cmd) {
    const int n = cmdValueCount(cmd);
    ValueArray values;
    // Element 0 is the command number slot of a ValueArray and is left empty here.
    values.append(QString());
    const QStringList tokens = cmdRangeTokens(cmd);
    for (int i = 1; i <= n; ++i) {
        if (cmd == Cmd::Comment) {
            values.append(QString());
            continue;
        }
        const QString minToken = tokens.value(2 * i - 2).trimmed();
        // The letter-ranged first value of U02 defaults to the letter A.
        if (minToken.startsWith(QLatin1Char('A'))) {
            values.append(QStringLiteral("A"));
            continue;
        }
        const double v = Numbers::numericValue(minToken);
        // A positive minimum becomes the default, truncated; a zero or negative minimum gives "0",
        // so D defaults to 10, 10, 1 and AGO to 0.
        values.append(v > 0 ? QString::number(static_cast<qint64>(v)) : QStringLiteral("0"));
    }
    return values;
}

int findCommandByName(const QString& text) {
    for (int cmd = Cmd::First; cmd <= Cmd::Last; ++cmd) {
        if (cmdName(cmd) == text)
            return cmd;
    }
    return 0;
}

ValueCheck checkValue(const QString& rawText, const QString& minToken, const QString& maxToken,
                      QChar lastLetter, bool ignoreCase) {
    const QString text = rawText.trimmed();
    // The text is compared as a whole string between "A" and lastLetter, so with C "B5" passes but
    // "C5" sorts after "C" and falls through to the numeric test, where its letter refuses it.
    if (isLetterToken(minToken, maxToken)) {
        const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (text.compare(QStringLiteral("A"), cs) >= 0 &&
            text.compare(QString(lastLetter), cs) <= 0)
            return {true, text};
    }
    // Only minus and digits pass, so "+5" and "1.5" are refused, while "1-2" passes here and
    // leadingInteger reads it as 1.
    static const QString allowed = QStringLiteral("-0123456789");
    for (QChar c : text) {
        if (!allowed.contains(c))
            return {};
    }
    // Empty text passes the character loop vacuously, so it is refused here.
    if (text.isEmpty())
        return {};
    const qint64 lo = tokenBound(minToken);
    const qint64 hi = tokenBound(maxToken);
    const qint64 v = leadingInteger(text);
    // Besides the token bounds every number must lie within ±99999999; a letter pair's bounds of 1
    // and 0 refuse every number.
    if (v < -99999999 || v > 99999999 || v < lo || v > hi)
        return {};
    // The kept text is the number rewritten: "007" becomes "7", and a lone "-" becomes "0".
    return {true, QString::number(v)};
}

bool isLetterValue(const QString& text) {
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    // Only ASCII letters may lead; a lone letter such as "B" passes since the digit loop then has
    // nothing to test.
    if (!((first >= QLatin1Char('A') && first <= QLatin1Char('Z')) ||
          (first >= QLatin1Char('a') && first <= QLatin1Char('z'))))
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool fileHoldsLetterValue(const QString& text) {
    // Tokens A1 and A0 send checkValue down the letter path and refuse every number; with F and
    // ignoreCase, "e3" and "F" pass but "F1" sorts after "F" and fails.
    return isLetterValue(text) &&
           checkValue(text, QStringLiteral("A1"), QStringLiteral("A0"), QLatin1Char('F'), true)
               .accepted;
}

bool isLetterToken(const QString& minToken, const QString& maxToken) {
    // In kRows only U02's first pair, "A1,A0", holds an "A".
    return minToken.contains(QLatin1Char('A')) || maxToken.contains(QLatin1Char('A'));
}

bool checkTextValue(const QString& text, const QString& minToken, const QString& maxToken) {
    const qint64 lo = afterLetter(minToken, QLatin1Char('L'));
    const qint64 hi = afterLetter(maxToken, QLatin1Char('L'));
    // Length counts UTF-16 units of the text as given, untrimmed, so surrounding blanks count
    // toward the limit.
    const qint64 len = text.size();
    if (len < lo || len > hi)
        return false;
    for (QChar c : text) {
        if (c.unicode() > 255)
            return false;
    }
    return true;
}

bool checkParameterValue(const QString& paramNo, const QString& valueText) {
    const double p = Numbers::numericValue(paramNo);
    // Parameter numbers outside 0 to 99 fail; a fraction such as 5.7 is truncated to 5.
    if (p < 0 || p > 99)
        return false;
    const int n = static_cast<int>(p);
    // Digit parameters are judged by DigitParameter rather than by the limit table.
    if (DigitParameter::is(n))
        return DigitParameter::validDigits(valueText.trimmed(),
                                           DigitParameter::NonDigits::ReadAsZero);
    const double v = Numbers::numericValue(valueText);
    // Limits are parsed back from their text and are inclusive: parameter 8 takes 10 through
    // 500000.
    return v >= Numbers::numericValue(getParamMin(n)) && v <= Numbers::numericValue(getParamMax(n));
}

bool checkSpeedOrder(const QString& first, const QString& second) {
    return Numbers::numericValue(first) <= Numbers::numericValue(second);
}

CommandValuesCheck checkCommandValues(int cmd, const QStringList& values, ValueSource source) {
    using Fault = CommandValuesCheck::Fault;
    const bool dialog = source == ValueSource::DataDialog;
    CommandValuesCheck r;
    // Each failure records the fault and its 1-based index, empties the values gathered so far and
    // returns a copy of r.
    auto fail = [&r](Fault fault, int index) {
        r.fault = fault;
        r.index = index;
        r.values.clear();
        return r;
    };
    const int n = cmdValueCount(cmd);
    // A command without values passes at once with an empty value list.
    if (n == 0)
        return r;
    // The dialog may pass fewer values; a missing one reads as empty through value() and then
    // fails its range check as OutOfRange.
    if (!dialog && values.size() < n)
        return fail(Fault::Missing, static_cast<int>(values.size()) + 1);
    const QStringList tokens = cmdRangeTokens(cmd);
    // A first token starting with L marks the comment's length range; only its first value is
    // checked and then kept, trimmed.
    if (tokens.value(0).trimmed().startsWith(QLatin1Char('L'))) {
        const QString t = values.value(0);
        if (!checkTextValue(t, tokens.value(0), tokens.value(1)))
            return fail(Fault::TextTooLong, 1);
        // The file format and the cell text cut a comment at its first ",".
        if (dialog && t.contains(QLatin1Char(',')))
            return fail(Fault::CommentComma, 1);
        r.values << t.trimmed();
        return r;
    }
    for (int i = 1; i <= n; ++i) {
        const QString minToken = tokens.value(2 * i - 2);
        const QString maxToken = tokens.value(2 * i - 1);
        const QString text = values.value(i - 1);
        if (!dialog && text.trimmed().isEmpty())
            return fail(Fault::Missing, i);
        // The dialog takes letters up to C as written; a file takes letters up to F in either
        // case.
        const ValueCheck c =
            checkValue(text, minToken, maxToken, QLatin1Char(dialog ? 'C' : 'F'), !dialog);
        // A letter value is one letter and digits: B# or Bw would be saved as another command.
        // (A number never sorts among the letters, so an accepted text from A on is a letter.)
        const bool badLetter = dialog && c.accepted && isLetterToken(minToken, maxToken) &&
                               c.normalised.front() >= QLatin1Char('A') &&
                               !isLetterValue(c.normalised);
        if (!c.accepted || badLetter)
            return fail(Fault::OutOfRange, i);
        r.values << c.normalised;
    }
    if (cmd == Cmd::Parameter) {
        // The values without the blanks the reader drops, as they are kept and written: a
        // file read back must pass the same check.
        const QString paramNo = values.value(0).trimmed();
        const QString value = values.value(1).trimmed();
        if (dialog && !isParamSettable(paramNo))
            return fail(Fault::NotSettable, 1);
        const double v = Numbers::numericValue(value);
        // Parameter 22 set to 50 is refused from the dialog even though its limits are 0 to
        // 250000, while 0 and 100 pass.
        const bool param22Gap =
            dialog && static_cast<int>(Numbers::numericValue(paramNo)) == 22 && v > 0 && v < 100;
        if (!checkParameterValue(paramNo, value) || param22Gap)
            return fail(Fault::ParameterValue, 2);
    }
    // This compares the normalised values, so D with 600 and 500 fails at index 1.
    if (cmd == Cmd::Speed && !checkSpeedOrder(r.values.value(0), r.values.value(1)))
        return fail(Fault::SpeedOrder, 1);
    return r;
}

bool isParamSettable(const QString& text) {
    // Rounding is half to even, so "4.5" counts as 4 and is not settable, while "5.5" counts as 6.
    const double n = Numbers::roundHalfEven(Numbers::numericValue(text));
    if (n == 4 || n == 19 || n == 51 || n == 52 || n == 53 || n == 56 || n == 60)
        return false;
    // 70 through 78 are refused as a block; any other number, including one beyond 99, counts as
    // settable here.
    return !(n >= 70 && n <= 78);
}
