/*
 * Turns parameter requests and values into the text lines sent over the serial link, and turns the
 * controller's replies back into table values. Each request ends in CR LF. A read is P:nn followed
 * by R, and a write is P:nn followed by the values, with fixed-width parameters formatted through
 * the local helpers valueText, paddedDigits and fixedFormat. decodeReadReply and
 * axisCountFromProbe split replies at commas, and errorReplyKey maps an error reply to a message
 * key. No function keeps state; widths, the digit parameter and number parsing come from
 * ParameterWidth, DigitParameter and Numbers.
 */
#include "baxwin/parcoding.h"

#include "shared/digitparameter.h"
#include "shared/numbers.h"
#include "shared/parameterwidth.h"
#include "shared/seriallink.h"

#include <QStringList>

#include <cmath>

namespace ParCoding {

namespace {

// The number goes through parNoText, which pads to two digits: parameter 5 gives P:05, while a
// three-digit number is kept whole.
QString head(int n) {
    return QStringLiteral("P:") + parNoText(n);
}

// Rounded magnitude in decimal with at least minDigits digits.
QString paddedDigits(double magnitude, int minDigits) {
    // The value is rounded before formatting, so the 'f' format with no decimals prints whole
    // digits. Zeros are only ever prepended, never cut: magnitude 7 with three digits gives 007,
    // and 1234 stays 1234.
    QString digits = QString::number(Numbers::roundHalfEven(magnitude), 'f', 0);
    while (digits.size() < minDigits)
        digits.prepend(QLatin1Char('0'));
    return digits;
}

QString fixedFormat(double v, int minDigits) {
    // The sign comes from the rounded value, so a value that rounds to zero gets no minus sign;
    // -12 with four digits gives -0012.
    const double r = Numbers::roundHalfEven(v);
    const QString digits = paddedDigits(std::fabs(r), minDigits);
    return r < 0 ? QLatin1Char('-') + digits : digits;
}

QString valueText(int n, const QString& stored) {
    // A width of zero digits marks a parameter with no fixed format, whose stored text goes out
    // exactly as the operator or the file wrote it.
    const ParameterWidth::Width w = ParameterWidth::of(n);
    if (w.digits == 0)
        return stored;
    const double v = Numbers::numericValue(stored);
    // A signed format always carries a sign, a plus for zero too: 25 with four digits gives +0025,
    // and -25 gives -0025.
    if (w.sign)
        return (v >= 0 ? QLatin1Char('+') : QLatin1Char('-')) +
               paddedDigits(std::fabs(v), w.digits);
    return fixedFormat(v, w.digits);
}

} // namespace

bool hasFixedFormat(int n) {
    return ParameterWidth::isFixed(n);
}

bool codesExactly(int n, const QString& stored) {
    // Only fixed formats round, so any other text is sent as it stands and always codes exactly.
    if (!hasFixedFormat(n))
        return true;
    const double v = Numbers::numericValue(stored);
    // A fixed format takes only finite whole values: 12 passes, while 12.5 fails because the
    // format would round it.
    return std::isfinite(v) && v == std::trunc(v);
}

// Every request and write line ends with this CR LF pair.
QString crlf() {
    return QStringLiteral("\r\n");
}
QString wakeText() {
    return QStringLiteral("?:") + crlf();
}
QString probeText() {
    return QStringLiteral("P:01R") + crlf();
}
QString readText(int n) {
    return head(n) + QLatin1Char('R') + crlf();
}
QString writeStartText() {
    return QStringLiteral("X:1") + crlf();
}
QString flashStoreText() {
    return QStringLiteral("F:") + crlf();
}

QString errorReplyKey(const QString& line) {
    // The error replies are those of the link both programs share; where Korvel's text speaks
    // of program steps, channels or program memory, Baxwin's speaks of parameters.
    const int code = replyErrorCode(line);
    // Code zero means the line is no error reply, so the caller gets an empty key.
    if (code == 0)
        return QString();
    // Offsets 1, 3, 4 and 6 from ErrorReply0 have their own message keys here; every other code
    // takes the key the shared link gives.
    switch (code - LinkCodes::ErrorReply0) {
    case 1:
        return QStringLiteral("Mes061");
    case 3:
        return QStringLiteral("Mes063");
    case 4:
        return QStringLiteral("Mes064");
    case 6:
        return QStringLiteral("Mes066");
    default:
        return linkMessageKey(code);
    }
}

int axisCountFromProbe(const QString& reply, int current) {
    const qsizetype fields = reply.split(QLatin1Char(',')).size();
    // A one-axis controller answers its single axis value alone; a lone word such as OK is no
    // value and tells nothing.
    if (fields == 1)
        return Numbers::scanLeadingNumber(reply).found ? 1 : current;
    // Two fields mean two axes, and four or six both mean three; three, five or more than six
    // fields leave the count as it was.
    if (fields == 2)
        return 2;
    if (fields == 4 || fields == 6)
        return 3;
    return current;
}

bool decodeReadReply(int n, int kind, int axisCount, const QString& reply, ParValueTable& table) {
    // The digit parameter comes back as four single fields that are joined into one text, 1,2,3,4
    // giving 1234. That text is stored for every axis up to both the axis count and MaxAxis.
    if (DigitParameter::is(n)) {
        const QStringList f = reply.split(QLatin1Char(','));
        if (f.size() < 4)
            return false;
        const QString value = f[0] + f[1] + f[2] + f[3];
        for (int a = 1; a <= axisCount && a <= MaxAxis; ++a)
            table.at(n, a) = value;
        return true;
    }
    if (kind == 0) {
        const QStringList f = reply.split(QLatin1Char(','));
        // A one-axis controller's first field is taken alone; split always yields at least one
        // field, so f[0] exists even for an empty reply.
        if (axisCount == 1) {
            table.at(n, 1) = Numbers::plainForm(f[0]);
            return true;
        }
        if (f.size() < 2)
            return false;
        // The axes taken follow the field count, not the axis count: four or more fields fill axes
        // 1 to 3, and two or three fill axes 1 and 2.
        const int taken = f.size() >= 4 ? 3 : 2;
        for (int a = 1; a <= taken; ++a)
            table.at(n, a) = Numbers::plainForm(f[a - 1]);
        return true;
    }
    // Any other kind answers with one value, which is copied into each axis column.
    const QString value = Numbers::plainForm(reply);
    for (int a = 1; a <= axisCount && a <= MaxAxis; ++a)
        table.at(n, a) = value;
    return true;
}

QString encodeWrite(int n, int kind, int axisCount, const ParValueTable& table) {
    QString text = head(n);
    // The digit parameter's stored text is split back into four fields of one character each.
    // Missing characters leave empty fields, so a stored 12 goes out as the head followed by
    // ,1,2,, and CR LF.
    if (DigitParameter::is(n)) {
        const QString stored = table.at(DigitParameter::Number, 1);
        for (int i = 0; i < 4; ++i)
            text += QLatin1Char(',') + (i < stored.size() ? QString(stored[i]) : QString());
        return text + crlf();
    }
    const int axes = qMin(axisCount, MaxAxis);
    // A common parameter sends a comma and the axis 1 value only; when no axis is known, the comma
    // stands alone.
    if (kind == 1) {
        text += QLatin1Char(',');
        if (axes >= 1)
            text += valueText(n, table.at(n, 1));
    } else {
        // Each axis value is prefixed by its letter, A for axis 1 up to C for axis 3. For two axes
        // of a signed four-digit format this gives P:05A+0010B+0020.
        static const char letters[] = "ABC";
        for (int a = 1; a <= axes; ++a)
            text += QLatin1Char(letters[a - 1]) + valueText(n, table.at(n, a));
    }
    return text + crlf();
}

} // namespace ParCoding
