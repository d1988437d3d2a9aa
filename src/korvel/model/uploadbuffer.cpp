/*
 * Converts program lines read back from a controller into a fixed grid of 200 steps by 3 axes,
 * then into a new program window. Each line splits at "|" into axis elements. convertUploadElement
 * looks up the code before ":" in kRules, parses the values by the rule's form and checks the
 * element's total length. beginUpload comes first and resets the commands and the step counter.
 * storeUploadLine then fills one step per accepted line, and finishUpload copies the received
 * steps into a document from the window maker.
 */
#include "korvel/model/uploadbuffer.h"

#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "shared/digitparameter.h"
#include "shared/numbers.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Blanks aside, a decimal number with an optional sign and an optional decimal point.
bool isNumeric(const QString& text, QString* plain) {
    // Blanks are removed before matching, so " 1 2" is read as 12; "+12.5", "-.5" and "7." match,
    // while "", "." and "1e3" do not.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    if (!number.match(compact).hasMatch())
        return false;
    if (plain)
        *plain = Numbers::plainForm(compact);
    return true;
}

enum class Form {
    AxisValue, // axis letter, then one number: AGO, BGO, MGO, R, S
    None,      // no values: H, U00, U04, U99
    Parameter,
    Speed,
    Counter,
    WholeNumber, // the whole text after ":" one number: U01, W
    U02,
    U03,
    Comment,
};

// length counts the whole element, code and colon included: AGO:A+00001000 is 3 + 1 + 1 + 9 = 14
// characters.
struct ElementRule {
    const char* code;
    int command;
    int length; // 0: any length
    Form form;
};

// In the order the codes are compared.
const ElementRule kRules[] = {
    {"AGO", 1, 14, Form::AxisValue},   {"BGO", 2, 14, Form::AxisValue},
    {"MGO", 3, 14, Form::AxisValue},   {"H", 4, 3, Form::None},
    {"P", 5, 14, Form::Parameter},     {"D", 6, 27, Form::Speed},
    {"R", 7, 12, Form::AxisValue},     {"C", 8, 6, Form::Counter},
    {"S", 9, 5, Form::AxisValue},      {"U00", 10, 4, Form::None},
    {"U01", 11, 8, Form::WholeNumber}, {"U02", 12, 0, Form::U02},
    {"U03", 13, 18, Form::U03},        {"U04", 14, 4, Form::None},
    {"U99", 15, 4, Form::None},        {"W", 16, 11, Form::WholeNumber},
    {"#", 17, 0, Form::Comment},
};

// Fields of a comma list, each numeric; false unless there are exactly `count`.
bool numericFields(const QString& text, int count, QStringList* values) {
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != count)
        return false;
    for (const QString& f : fields) {
        QString plain;
        if (!isNumeric(f, &plain))
            return false;
        values->append(plain);
    }
    return true;
}

const ElementRule* ruleFor(const QString& code) {
    for (const ElementRule& r : kRules) {
        if (code == QLatin1String(r.code))
            return &r;
    }
    return nullptr;
}

// "P:nn,v": the parameter number, then its value; parameter 53's four digit fields become
// one value of four digits, and the element is longer.
bool parameterValues(const QString& after, QStringList* v, int* length) {
    // The parameter number is the first two characters and the value starts at index 3: "05,123"
    // gives "05" and "123".
    QString plain;
    if (!isNumeric(after.left(2), &plain))
        return false;
    *v << plain;
    if (!DigitParameter::is(plain.toInt())) {
        if (!isNumeric(after.mid(3), &plain))
            return false;
        *v << plain;
        return true;
    }
    *length = 12;
    const QStringList fields = after.split(QLatin1Char(','));
    if (fields.size() != 5)
        return false;
    QString joined;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        if (!isNumeric(fields.at(i), nullptr))
            return false;
        joined += fields.at(i);
    }
    *v << joined;
    return true;
}

bool counterValues(const QString& after, QStringList* v) {
    // Each character becomes one value; the numeric check runs on the whole rest of the text from
    // that character, so "1234" gives 1, 2, 3 and 4.
    for (int i = 0; i < 4; ++i) {
        if (!isNumeric(after.mid(i), nullptr))
            return false;
        *v << after.mid(i, 1);
    }
    return true;
}

bool u02Values(const QString& after, QStringList* v) {
    const QStringList fields = after.split(QLatin1Char(','));
    // The letter must be one the program file holds, or the program would not reopen.
    if (fields.size() != 3 || !fileHoldsLetterValue(fields.at(0)))
        return false;
    *v << fields.at(0);
    QString plain;
    for (int i = 1; i < 3; ++i) {
        if (!isNumeric(fields.at(i), &plain))
            return false;
        *v << plain;
    }
    return true;
}

bool singleNumber(const QString& text, QStringList* v) {
    QString plain;
    if (!isNumeric(text, &plain))
        return false;
    *v << plain;
    return true;
}

// The values of an element's text after its code, by the form of its command.
bool elementValues(Form form, const QString& after, QStringList* v, int* length) {
    switch (form) {
    case Form::AxisValue:
        // mid(1) skips the axis letter; only the number after it becomes a value.
        return singleNumber(after.mid(1), v);
    case Form::None:
        return true;
    case Form::Parameter:
        return parameterValues(after, v, length);
    case Form::Speed:
        // After one leading character, exactly three comma-separated numbers are required.
        return numericFields(after.mid(1), 3, v);
    case Form::Counter:
        return counterValues(after, v);
    case Form::WholeNumber:
        return singleNumber(after, v);
    case Form::U02:
        return u02Values(after, v);
    case Form::U03:
        return numericFields(after, 2, v);
    case Form::Comment:
        *v << after;
        return true;
    }
    return false;
}

} // namespace

bool UploadBuffer::convertUploadElement(const QString& element, int* iCmd, ValueArray* values) {
    const qsizetype colon = element.indexOf(QLatin1Char(':'));
    // A missing colon (-1) or an empty code (0) refuses the element.
    if (colon <= 0)
        return false;
    const ElementRule* rule = ruleFor(element.left(colon));
    if (rule == nullptr)
        return false;
    QStringList v;
    int length = rule->length;
    if (!elementValues(rule->form, element.mid(colon + 1), &v, &length))
        return false;
    // The length is checked only after the values, because parameterValues may have changed it for
    // a digit parameter.
    if (length != 0 && element.size() != length)
        return false;
    *iCmd = rule->command;
    *values = ValueArray{QString::number(rule->command)} + v;
    return true;
}

const UploadRecord& UploadBuffer::record(int iStep, int iAxis) const {
    return m_records[static_cast<size_t>((iStep - 1) * MaxAxes + (iAxis - 1))];
}

UploadRecord& UploadBuffer::recordRef(int iStep, int iAxis) {
    return m_records[static_cast<size_t>((iStep - 1) * MaxAxes + (iAxis - 1))];
}

void UploadBuffer::beginUpload(int iChannel, int axisCount) {
    for (UploadRecord& r : m_records)
        r.command = Cmd::Filler;
    m_nextStep = 1;
    // An axis count outside 1 to MaxAxes falls back to the controller type.
    m_axisCount = axisCount >= 1 && axisCount <= MaxAxes ? axisCount : RunConfig::controllerType();
    m_channel = iChannel;
}

bool UploadBuffer::storeUploadLine(const QString& line) {
    // Once 200 steps are stored, every further line is refused and the step does not advance.
    if (m_nextStep > MaxSteps)
        return false;
    const QStringList elements = line.split(QLatin1Char('|'));
    if (elements.size() > MaxAxes)
        return false;
    // Axes with no element on this line keep the filler command from beginUpload or from an
    // earlier refused line.
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const int axis = static_cast<int>(i) + 1;
        int cmd = 0;
        ValueArray values;
        if (!convertUploadElement(elements.at(i), &cmd, &values)) {
            // A refused line leaves nothing of itself behind for a later line of this step.
            for (int a = 1; a <= MaxAxes; ++a)
                recordRef(m_nextStep, a).command = Cmd::Filler;
            return false;
        }
        UploadRecord& r = recordRef(m_nextStep, axis);
        r.command = cmd;
        // Slots 1 to 4 are overwritten, and those past the element's values are emptied; AGO fills
        // slot 1 and clears slots 2 to 4. Values past slot 4 are dropped.
        for (int k = 1; k < static_cast<int>(r.values.size()); ++k)
            r.values[static_cast<size_t>(k)] = k < values.size() ? values.at(k) : QString();
        // For a whole-step command, the first axis's record is copied to every other axis and the
        // line's remaining elements are not read.
        if (cmdAllAxes(cmd)) {
            for (int a = 2; a <= MaxAxes; ++a)
                recordRef(m_nextStep, a) = recordRef(m_nextStep, 1);
            break;
        }
    }
    ++m_nextStep;
    return true;
}

ProgramDoc* UploadBuffer::finishUpload(ProgramWindowMaker& maker) {
    // A single-axis program keeps at most 100 steps: capping the counter at 101 gives 100 steps
    // below.
    if (m_axisCount == 1 && m_nextStep > 101)
        m_nextStep = 101;
    ProgramDoc* doc = maker.makeNewForm(m_axisCount);
    if (doc == nullptr)
        return nullptr;
    const int steps = m_nextStep - 1;
    doc->setStep(steps);
    doc->setGridTact(false);
    for (int s = 1; s <= doc->getStep(); ++s) {
        for (int a = 1; a <= m_axisCount; ++a) {
            const UploadRecord& r = record(s, a);
            ValueArray data{QString::number(r.command)};
            // Only as many values as cmdValueCount gives for the command reach the document.
            for (int k = 1; k <= cmdValueCount(r.command); ++k)
                data << r.values[static_cast<size_t>(k)];
            doc->bPutProgCell(a, s, r.command, data);
        }
    }
    doc->setGridTact(true);
    // A freshly uploaded program starts unmodified.
    doc->setDirty(false);
    return doc;
}

UploadBuffer& uploadBuffer() {
    // A function-local static: one buffer, created on the first call and shared by every caller.
    static UploadBuffer buffer;
    return buffer;
}
