/*
 * Simulates a controller that answers text requests. handle routes each request to a handler and
 * returns a Response: a line, an ack or an error digit. The controller keeps step programs for
 * channels 1..kChannelCount, a table of parameters 1..99 with three axis values each, and a flash
 * copy of that table. F: writes the flash copy, and saveState stores it. Transfers are stateful:
 * LOAD: starts receiving, step texts are appended, PGWRT: commits them and any other request
 * abandons the transfer. UPLOAD: followed by empty requests reads a channel back one line at a
 * time.
 */
#include "sim/controller.h"

#include "shared/numbers.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace Sim {

namespace {

// Two decimal digits, 01..15; 0 when the text is anything else.
int channelNumber(const QString& text) {
    // Exactly two digits are needed: "7" and "007" are refused, "07" gives 7, and "00" gives 0
    // just like a bad text.
    if (text.size() != 2 || !text[0].isDigit() || !text[1].isDigit())
        return 0;
    const int ch = text.toInt();
    return ch >= 1 && ch <= kChannelCount ? ch : 0;
}

// Example: 7 gives "07", the form that channelNumber accepts back.
QString channelKey(int ch) {
    return QStringLiteral("%1").arg(ch, 2, 10, QLatin1Char('0'));
}

// A definition missing either limit accepts any value; otherwise both bounds are inclusive and
// compared as numbers.
bool withinLimits(const ParamDef& d, const QString& plain) {
    if (d.lowerLimit.isEmpty() || d.upperLimit.isEmpty())
        return true;
    const double v = Numbers::numericValue(plain);
    return v >= Numbers::numericValue(d.lowerLimit) && v <= Numbers::numericValue(d.upperLimit);
}

} // namespace

// The axis count is clamped to 1..3: 0 gives 1 and 5 gives 3. Each parameter row starts with its
// definition's default on all three axes, and the flash copy starts out equal to it.
Controller::Controller(int axisCount, const ParamDefs& defs)
    : m_axisCount(qBound(1, axisCount, 3)), m_defs(defs) {
    for (int n = 1; n <= 99; ++n)
        for (QString& v : m_params[size_t(n)])
            v = m_defs.def(n).defaultValue;
    m_flash = m_params;
}

const Channel& Controller::channel(int ch) const {
    // Numbers out of range map to slot 0, which neither the handlers nor loadState ever assign, so
    // it reads as an empty channel.
    return m_channels[size_t(ch >= 1 && ch <= kChannelCount ? ch : 0)];
}

// Returns empty for numbers outside 1..99 or axes outside 1..3; axis 3 can be read even on a
// 1-axis controller.
QString Controller::parameterValue(int paramNo, int axis) const {
    if (paramNo < 1 || paramNo > 99 || axis < 1 || axis > 3)
        return {};
    return m_params[size_t(paramNo)][size_t(axis - 1)];
}

Response Controller::ack() const {
    Response r;
    r.line = m_ack;
    return r;
}

// The line is "!" followed by the error digit; the reason goes only into the note.
Response Controller::error(char digit, const QString& why) {
    Response r;
    r.line = QByteArray("!") + digit;
    r.note = why;
    return r;
}

// The text up to and including its first colon must be a code that commandForCode knows; a leading
// colon or no colon at all fails.
bool Controller::isStepText(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return colon > 0 && commandForCode(text.left(colon + 1)) != 0;
}

// Order matters here. An empty request continues an upload, and a step text while receiving is a
// step. Only after that does leaveTransferFor end any transfer, before the route table is
// consulted.
Response Controller::handle(const QByteArray& request) {
    const QString text = QString::fromLatin1(request);
    if (text.isEmpty())
        return handleUploadNext();
    if (m_mode == Mode::Receiving && isStepText(text))
        return handleStep(text);
    leaveTransferFor(text);

    using Handler = Response (Controller::*)(const QString& argument);
    struct Route {
        const char* request;
        bool prefix; // false: the whole request
        Handler handler;
    };
    // An exact route must match the whole text. A prefix route hands the rest to its handler:
    // "CHINF:07" calls handleChinf with "07". The first route that matches wins.
    static const Route routes[] = {
        {"?:", false, &Controller::handleAck},    {"REMOTE:", false, &Controller::handleAck},
        {"X:1", false, &Controller::handleAck},   {"NG:", false, &Controller::handleAck},
        {"U07:", false, &Controller::handleAck},  {"CHINF:", true, &Controller::handleChinf},
        {"LOAD:", true, &Controller::handleLoad}, {"PGWRT:", false, &Controller::handlePgwrt},
        {"Z:", true, &Controller::handleStart},   {"UPLOAD:", true, &Controller::handleUpload},
        {"F:", false, &Controller::handleFlash},  {"P:", true, &Controller::handleParam},
    };
    for (const Route& route : routes) {
        const QLatin1String name(route.request);
        if (route.prefix ? text.startsWith(name) : text == name)
            return (this->*route.handler)(text.mid(name.size()));
    }
    // A step text outside a transfer counts as out of sequence rather than unknown.
    if (isStepText(text))
        return error(Err::OutOfSequence, QStringLiteral("step text without LOAD:"));
    return error(Err::NotUnderstood, QStringLiteral("unknown request"));
}

// Example: with 2 steps, UPLOAD: has already sent step 0. The next empty request sends step 1, and
// the one after that gets an empty line and returns to idle.
Response Controller::handleUploadNext() {
    if (m_mode != Mode::Uploading)
        return error(Err::OutOfSequence, QStringLiteral("empty request outside an upload"));
    const Channel& c = channel(m_uploadChannel);
    Response r;
    if (m_uploadNext < c.steps.size())
        r.line = renderUploadLine(c.steps[m_uploadNext++]).toLatin1();
    else
        m_mode = Mode::Idle; // the empty line ends the program
    return r;
}

void Controller::leaveTransferFor(const QString& text) {
    if (m_mode == Mode::Receiving) {
        // PGWRT: must leave Receiving in place so that handlePgwrt can still commit.
        if (text != QLatin1String("PGWRT:")) {
            m_mode = Mode::Idle; // the transfer was abandoned
            m_received.clear();
        }
    } else if (m_mode == Mode::Uploading) {
        m_mode = Mode::Idle;
    }
}

Response Controller::handleAck(const QString&) {
    return ack();
}

// Answers "N" for an empty channel; otherwise the state letter followed by the step count, for
// example "L12".
Response Controller::handleChinf(const QString& argument) {
    const int ch = channelNumber(argument);
    if (ch == 0)
        return error(Err::BadChannel, QStringLiteral("bad channel"));
    const Channel& c = channel(ch);
    Response r;
    r.line = c.steps.isEmpty() ? QByteArray("N")
                               : QByteArray(1, c.state) + QByteArray::number(c.steps.size());
    return r;
}

Response Controller::handleLoad(const QString& argument) {
    if (argument == QLatin1String("99"))
        return ack(); // run control
    const int ch = channelNumber(argument);
    if (ch == 0)
        return error(Err::BadChannel, QStringLiteral("bad channel"));
    // Any partial program received earlier is dropped.
    m_mode = Mode::Receiving;
    m_loadChannel = ch;
    m_received.clear();
    return ack();
}

// Even an empty transfer is committed and marks the channel 'N'. stateChanged tells the caller
// that stored state has changed.
Response Controller::handlePgwrt(const QString&) {
    if (m_mode != Mode::Receiving)
        return error(Err::OutOfSequence, QStringLiteral("PGWRT: without LOAD:"));
    Channel c;
    c.steps = m_received;
    c.state = c.steps.isEmpty() ? 'N' : 'L';
    m_channels[size_t(m_loadChannel)] = c;
    m_received.clear();
    m_mode = Mode::Idle;
    Response r = ack();
    r.stateChanged = true;
    return r;
}

Response Controller::handleStart(const QString& argument) {
    const int ch = channelNumber(argument);
    if (ch == 0)
        return error(Err::BadChannel, QStringLiteral("bad channel"));
    // This only validates: nothing runs, and the channel's state is unchanged.
    if (channel(ch).steps.isEmpty())
        return error(Err::EmptyChannel, QStringLiteral("channel holds no program"));
    return ack();
}

// An empty channel answers an empty line and stays idle. Otherwise the first step goes out now and
// m_uploadNext points at the second.
Response Controller::handleUpload(const QString& argument) {
    const int ch = channelNumber(argument);
    if (ch == 0)
        return error(Err::BadChannel, QStringLiteral("bad channel"));
    Response r;
    const Channel& c = channel(ch);
    if (!c.steps.isEmpty()) {
        m_mode = Mode::Uploading;
        m_uploadChannel = ch;
        m_uploadNext = 1;
        r.line = renderUploadLine(c.steps.front()).toLatin1();
    }
    return r;
}

// Copies the working table into flash; the "OK" answer comes with the configured extra delay.
Response Controller::handleFlash(const QString&) {
    m_flash = m_params;
    Response r;
    r.line = "OK";
    r.extraDelayMs = m_flashDelayMs;
    r.stateChanged = true;
    return r;
}

Response Controller::handleParam(const QString& argument) {
    // A read is two or more digits followed by R, for example "05R". More than three digits become
    // number 0, which handleParamRead refuses.
    static const QRegularExpression read(QStringLiteral("^(\\d{2,})R$"));
    const QRegularExpressionMatch m = read.match(argument);
    if (m.hasMatch()) {
        const int n = m.captured(1).size() > 3 ? 0 : m.captured(1).toInt();
        return handleParamRead(n);
    }
    // Anything else is a write. The prefix is put back because handleParamWrite parses the full
    // text.
    return handleParamWrite(QStringLiteral("P:") + argument);
}

// Alters the first value of the last received step: a number drops by one (0 becomes 1), a leading
// letter swaps A to B and any other letter to A, and other text gets "~" appended. Elements
// without values are skipped. Returns false outside receiving or before any step has arrived.
bool Controller::corruptLastStep() {
    if (m_mode != Mode::Receiving || m_received.isEmpty())
        return false;
    Step& step = m_received.back();
    for (StepElement& e : step) {
        if (e.values.isEmpty())
            continue;
        QString& v = e.values.front();
        bool number = false;
        const qlonglong n = v.toLongLong(&number);
        if (number)
            v = QString::number(n == 0 ? 1 : n - 1);
        else if (!v.isEmpty() && v.front().isLetter())
            v[0] = v.front() == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        else
            v += QLatin1Char('~');
        return true;
    }
    // Nothing but commands without values: the first becomes another one.
    StepElement& e = step.front();
    // Command 4 becomes 10 and any other becomes 4; an axis of 0 becomes 1.
    e.command = e.command == 4 ? 10 : 4;
    if (e.axis == 0)
        e.axis = 1;
    return true;
}

// The step is parsed before the capacity check, so a malformed step is reported as bad even when
// the program is full.
Response Controller::handleStep(const QString& text) {
    Step step;
    QString why;
    if (!parseStepText(text, m_axisCount, &step, &why))
        return error(Err::BadStep, why);
    if (m_received.size() >= maxSteps())
        return error(Err::ProgramFull,
                     QStringLiteral("the controller holds %1 steps").arg(maxSteps()));
    m_received << step;
    return ack();
}

// An unset value reads as "0" and is formatted according to the parameter number.
QString Controller::readValue(int n, int axis) const {
    const QString& v = m_params[size_t(n)][size_t(axis - 1)];
    return formatParameterValue(n, v.isEmpty() ? QStringLiteral("0") : v);
}

Response Controller::handleParamRead(int n) const {
    if (n < 1 || n > 99)
        return error(Err::BadParameter, QStringLiteral("parameter number outside 1..99"));
    Response r;
    QStringList fields;
    // Parameter 53 answers four single-digit fields taken from axis 1's value and padded with 0:
    // "12" reads as 1,2,0,0.
    if (n == 53) {
        QString digits = m_params[53][0].left(4);
        while (digits.size() < 4)
            digits += QLatin1Char('0');
        for (QChar c : digits)
            fields << QString(c);
    } else if (n == 1 || m_defs.def(n).perAxis) {
        // Parameter 1 always answers per axis: its field count tells the axis count.
        for (int a = 1; a <= m_axisCount; ++a)
            fields << readValue(n, a);
        if (m_axisCount == 3)
            fields << QStringLiteral("0"); // reserved
    } else {
        fields << readValue(n, 1);
    }
    r.line = fields.join(QLatin1Char(',')).toLatin1();
    return r;
}

Response Controller::handleParamWrite(const QString& text) {
    static const QRegularExpression write(QStringLiteral("^P:(\\d{2,3})(.*)$"));
    const QRegularExpressionMatch m = write.match(text);
    // Two or three digits must follow "P:"; anything that does not match gives 0 and is refused.
    const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (n < 1 || n > 99)
        return error(Err::BadParameter, QStringLiteral("parameter number outside 1..99"));
    const QString tail = m.captured(2);
    const ParamDef& d = m_defs.def(n);
    auto& row = m_params[size_t(n)];

    // Parameter 53 stores the same digit string on all three axes.
    if (n == 53) {
        QString digits;
        if (!tail.startsWith(QLatin1Char(',')) ||
            !readParam53(tail.mid(1).split(QLatin1Char(',')), &digits))
            return error(Err::BadParameter, QStringLiteral("parameter 53 needs four digits"));
        row.fill(digits);
        return ack();
    }

    // A common parameter takes "," and a value, checks the limits and stores the value on all
    // three axes.
    if (!d.perAxis) {
        QString plain;
        if (!tail.startsWith(QLatin1Char(',')) || !readParameterValue(n, tail.mid(1), true, &plain))
            return error(Err::BadParameter,
                         QStringLiteral("common parameter needs \",\" and a value"));
        if (!withinLimits(d, plain))
            return error(Err::BadParameter, QStringLiteral("value outside the limits"));
        row.fill(plain);
        return ack();
    }

    // Per-axis values come as axis letters in order, each followed by its value, for example
    // "A100B200" on a 2-axis controller. The letters must start at A, skip none and not go past
    // the axis count. Each value runs up to the next letter.
    std::array<QString, 3> values;
    int count = 0;
    qsizetype pos = 0;
    while (pos < tail.size()) {
        if (count >= m_axisCount || tail[pos] != QChar(QLatin1Char('A').unicode() + count))
            return error(Err::BadParameter, QStringLiteral("axis letters must run A, B, C up to "
                                                           "the axis count"));
        qsizetype next = pos + 1;
        while (next < tail.size() && !tail[next].isLetter())
            ++next;
        QString plain;
        if (!readParameterValue(n, tail.mid(pos + 1, next - pos - 1), true, &plain))
            return error(Err::BadParameter, QStringLiteral("bad value for axis ") + tail[pos]);
        if (!withinLimits(d, plain))
            return error(Err::BadParameter, QStringLiteral("value outside the limits"));
        values[size_t(count++)] = plain;
        pos = next;
    }
    // Nothing is stored until every axis has passed. Only the axes given change: "A5" on a 3-axis
    // controller leaves B and C as they were.
    if (count == 0)
        return error(Err::BadParameter, QStringLiteral("per-axis parameter without values"));
    for (int a = 0; a < count; ++a)
        row[size_t(a)] = values[size_t(a)];
    return ack();
}

// Writes only channels that hold steps, each as its state letter and its step texts. Parameters
// come from the flash table, so writes that were not flashed are not saved.
QJsonObject Controller::saveState() const {
    QJsonObject channels;
    for (int ch = 1; ch <= kChannelCount; ++ch) {
        const Channel& c = channel(ch);
        if (c.steps.isEmpty())
            continue;
        QJsonArray steps;
        for (const Step& s : c.steps)
            steps.append(renderStepText(s));
        channels.insert(channelKey(ch),
                        QJsonObject{{QStringLiteral("state"), QString(QLatin1Char(c.state))},
                                    {QStringLiteral("steps"), steps}});
    }
    QJsonObject params;
    for (int n = 1; n <= 99; ++n) {
        const auto& row = m_flash[size_t(n)];
        params.insert(QString::number(n), QJsonArray{row[0], row[1], row[2]});
    }
    return QJsonObject{{QStringLiteral("axes"), m_axisCount},
                       {QStringLiteral("channels"), channels},
                       {QStringLiteral("parameters"), params}};
}

// Programs load only when the stored axis count matches; parameters load regardless. Each channel
// is all or nothing: a bad key, too many steps or one unparsable step skips it with a warning.
// Channels absent from state keep what they hold. warnings must not be null whenever a warning can
// arise.
void Controller::loadState(const QJsonObject& state, QStringList* warnings) {
    const int axes = state.value(QStringLiteral("axes")).toInt();
    const QJsonObject channels = state.value(QStringLiteral("channels")).toObject();
    // An empty channels object never warns, even when the axis count differs.
    if (axes != m_axisCount && !channels.isEmpty()) {
        *warnings
            << QStringLiteral("programs were stored by a %1-axis controller; not loaded").arg(axes);
    } else {
        for (auto it = channels.begin(); it != channels.end(); ++it) {
            const int ch = channelNumber(it.key());
            const QJsonObject o = it.value().toObject();
            const QJsonArray steps = o.value(QStringLiteral("steps")).toArray();
            Channel c;
            const QString st = o.value(QStringLiteral("state")).toString();
            // Any stored state other than E or T becomes L, and it becomes N below when the
            // channel holds no steps.
            c.state =
                (st == QLatin1String("E") || st == QLatin1String("T")) ? st[0].toLatin1() : 'L';
            QString why;
            bool ok = ch != 0 && steps.size() <= maxSteps();
            for (int i = 0; ok && i < steps.size(); ++i) {
                Step s;
                ok = parseStepText(steps[i].toString(), m_axisCount, &s, &why);
                c.steps << s;
            }
            if (!ok) {
                *warnings << QStringLiteral("channel %1 not loaded %2").arg(it.key(), why);
                continue;
            }
            if (c.steps.isEmpty())
                c.state = 'N';
            m_channels[size_t(ch)] = c;
        }
    }
    const QJsonObject params = state.value(QStringLiteral("parameters")).toObject();
    for (auto it = params.begin(); it != params.end(); ++it) {
        // A key that is not a number gives 0 and is skipped with a warning, as is a row without
        // exactly three values.
        const int n = it.key().toInt();
        const QJsonArray row = it.value().toArray();
        if (n < 1 || n > 99 || row.size() != 3) {
            *warnings << QStringLiteral("parameter entry %1 ignored").arg(it.key());
            continue;
        }
        for (int a = 0; a < 3; ++a)
            m_params[size_t(n)][size_t(a)] = row[a].toString();
    }
    // Loaded parameters become both the working table and the flash table.
    m_flash = m_params;
}

} // namespace Sim
