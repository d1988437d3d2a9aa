/*
 * Checks a value typed into the editor against rules in a fixed order and returns the message key
 * of the first rule it breaks. checkInput shows that message, and isSendable also requires a value
 * that ParCoding writes exactly.
 */
#include "baxwin/editinput.h"

#include "baxwin/baxmessages.h"
#include "baxwin/parcoding.h"
#include "shared/digitparameter.h"
#include "shared/numbers.h"

namespace EditInput {

QString refusalKey(int n, const QString& text, const ParDefs& defs) {
    const QString refused = QStringLiteral("Mes011");
    static const QString allowed = QStringLiteral("-+0.123456789");
    // Any other character is refused before any number is parsed, for example "1e3" or a space.
    for (QChar c : text) {
        if (!allowed.contains(c))
            return refused;
    }
    // Digit parameters are judged only by their digit rule and skip the limit checks.
    if (DigitParameter::is(n))
        return DigitParameter::validDigits(text, DigitParameter::NonDigits::Refused) ? QString()
                                                                                     : refused;
    const double v = Numbers::numericValue(text);
    // Limits are compared as numbers, so "010" against an upper limit of "10" passes.
    if (isParNo(n)) {
        if (v < Numbers::numericValue(defs[n].lowerLimit) ||
            v > Numbers::numericValue(defs[n].upperLimit))
            return refused;
    }
    // For parameter 22, a value strictly between 0 and 100 gives Mes028: 50 is refused, while 0
    // and 100 pass.
    if (n == 22 && v > 0 && v < 100)
        return QStringLiteral("Mes028");
    return QString();
}

bool checkInput(int n, const QString& text, const ParDefs& defs) {
    const QString key = refusalKey(n, text, defs);
    if (key.isEmpty())
        return true;
    BaxMsg::show(key, MsgIcon::Exclamation);
    return false;
}

bool isSendable(int n, const QString& text, const ParDefs& defs) {
    if (!refusalKey(n, text, defs).isEmpty())
        return false;
    return DigitParameter::is(n) ||
           (Numbers::isNumberText(text) && ParCoding::codesExactly(n, text));
}

QString committedText(int n, const QString& text) {
    return DigitParameter::is(n) ? text : Numbers::plainForm(text);
}

} // namespace EditInput
