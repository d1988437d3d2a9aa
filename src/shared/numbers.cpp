/*
 * Reads value texts as numbers by scanning their leading decimal part into a sign, integer digits
 * and fractional digits. From those parts it builds the value, the shortest text or an equality
 * test. The scan never fails: text without digits yields found false and reads as 0.
 */
#include "shared/numbers.h"

#include <cmath>

namespace Numbers {

namespace {
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

LeadingNumber scanLeadingNumber(QStringView text) {
    LeadingNumber n;
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        n.negative = text[i] == QLatin1Char('-');
        ++i;
    }
    while (i < text.size() && isDigit(text[i]))
        n.intDigits += text[i++];
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            n.fracDigits += text[i++];
    }
    n.found = !n.intDigits.isEmpty() || !n.fracDigits.isEmpty();
    // A lone sign reads as no number, so "-abc" gives 0, not minus zero.
    if (!n.found)
        n.negative = false;
    return n;
}

double numericValue(QStringView text) {
    const LeadingNumber n = scanLeadingNumber(text);
    if (!n.found)
        return 0.0;
    QString s = n.intDigits.isEmpty() ? QStringLiteral("0") : n.intDigits;
    if (!n.fracDigits.isEmpty())
        s += QLatin1Char('.') + n.fracDigits;
    const double v = s.toDouble();
    return n.negative ? -v : v;
}

double roundHalfEven(double v) {
    // Uses the current floating-point rounding mode, whose default rounds halves to even.
    return std::nearbyint(v);
}

QString plainForm(QStringView text) {
    const LeadingNumber n = scanLeadingNumber(text);
    QString intPart = n.intDigits;
    while (intPart.size() > 1 && intPart.front() == QLatin1Char('0'))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    QString frac = n.fracDigits;
    while (!frac.isEmpty() && frac.back() == QLatin1Char('0'))
        frac.chop(1);
    QString out = intPart;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    // "-0.00" ends as "0", so no minus sign is added; "+007.50" gives "7.5".
    if (n.negative && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}

bool isNumberText(QStringView text) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    return digits > 0 && i == text.size();
}

bool sameValue(QStringView a, QStringView b) {
    const QStringView ta = a.trimmed();
    const QStringView tb = b.trimmed();
    if (ta == tb)
        return true;
    // Both texts must be whole numbers to be compared by value: " 10" and "010" match, "10 kg" and
    // "10" do not.
    return isNumberText(ta) && isNumberText(tb) && numericValue(ta) == numericValue(tb);
}

int languageNumberFromArgument(const QString& argument) {
    // "1.4" rounds to 1 and gives 1; "1.5" rounds to 2 and "abc" reads as 0, so both give 0.
    return roundHalfEven(numericValue(argument)) == 1.0 ? 1 : 0;
}

} // namespace Numbers
