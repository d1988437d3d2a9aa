/*
 * Reads and writes program text files: a header "AXIS=n", then one line per step with one
 * comma-separated piece per axis. Each piece is a command code followed by colon-separated values,
 * except a comment, whose whole rest is its value. Loading reads lines through LineReader, checks
 * the header against the controller type, only then asks the caller's makeDoc for a document, and
 * fills its cells through bPutProgCell. It stops at the first fault and reports it in ProgramLoad
 * with line and piece. Saving renders the same format as Latin-1 with CRLF ends and replaces the
 * file through SaveFile; saveProgram, openProgram and openProgramFile tie these to dialogs,
 * messages and the window maker.
 */
#include "korvel/model/programfile.h"

#include "korvel/model/commandtable.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/messages.h"
#include "shared/inifile.h"
#include "shared/linereader.h"
#include "shared/numbers.h"
#include "shared/savefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

namespace {

// An empty line counts as blank; only spaces and tabs may appear.
bool isBlankLine(const QString& line) {
    for (QChar c : line) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

// The first field of a line as a list-input read gives it: leading blanks skipped, up to the
// first "," or the line end, a quoted field taken without its quotes.
QString firstField(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t')))
        ++i;
    if (i < line.size() && line[i] == QLatin1Char('"')) {
        // An unclosed quote takes the rest of the line; a closed one returns its content
        // untrimmed.
        const qsizetype end = line.indexOf(QLatin1Char('"'), i + 1);
        return end < 0 ? line.mid(i + 1) : line.mid(i + 1, end - i - 1);
    }
    const qsizetype comma = line.indexOf(QLatin1Char(','), i);
    // An unquoted field loses trailing blanks: "  AXIS=2 ,x" gives "AXIS=2".
    QString field = comma < 0 ? line.mid(i) : line.mid(i, comma - i);
    while (!field.isEmpty() &&
           (field.back() == QLatin1Char(' ') || field.back() == QLatin1Char('\t')))
        field.chop(1);
    return field;
}

QString quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The command of a piece: the highest-numbered command whose code occurs in it.
int commandOfPiece(const QString& piece) {
    for (int cmd = Cmd::Last; cmd >= Cmd::First; --cmd) {
        // The match ignores case and may fall anywhere in the piece, values included; scanning
        // downward makes the highest number win when several codes occur.
        if (piece.contains(cmdCode(cmd), Qt::CaseInsensitive))
            return cmd;
    }
    return 0;
}

// Checks the values of a piece as read; an empty result means they pass, otherwise it says why.
QString checkPieceValues(int cmd, const QStringList& vals) {
    const CommandValuesCheck c = checkCommandValues(cmd, vals, ValueSource::ProgramFile);
    const QStringList tokens = cmdRangeTokens(cmd);
    // The index is 1-based: value i is vals[i - 1].
    const int i = c.index;
    using Fault = CommandValuesCheck::Fault;
    switch (c.fault) {
    case Fault::None:
        return QString();
    case Fault::Missing:
        // An index beyond the values read means the piece has too few values altogether; otherwise
        // one value within it is reported missing.
        if (i > vals.size())
            return QStringLiteral("%1 takes %2 value(s), the piece has %3")
                .arg(cmdCode(cmd))
                .arg(cmdValueCount(cmd))
                .arg(vals.size());
        return QStringLiteral("value %1 is missing").arg(i);
    case Fault::TextTooLong:
        return QStringLiteral("comment longer than %1 characters or with a character beyond "
                              "code 255")
            .arg(tokens.value(1).mid(1));
    case Fault::OutOfRange:
        return QStringLiteral("value %1 %2 is not within %3 to %4")
            .arg(i)
            .arg(quoted(vals[i - 1]), tokens.value(2 * i - 2), tokens.value(2 * i - 1));
    case Fault::ParameterValue:
        return QStringLiteral("value %1 is not allowed for parameter %2")
            .arg(quoted(vals[1]), vals[0].trimmed());
    case Fault::SpeedOrder:
        return QStringLiteral("start speed %1 is above top speed %2")
            .arg(vals[0].trimmed(), vals[1].trimmed());
    case Fault::CommentComma:
    case Fault::NotSettable:
        break;
    }
    // The remaining faults, a comma in a comment and a value that cannot be set, share one general
    // reason.
    return QStringLiteral("not allowed in a program file");
}

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

} // namespace

ProgramHeader parseProgramHeader(const QString& firstLine) {
    ProgramHeader h;
    const QString field = firstField(firstLine);
    // "axis" is looked for anywhere in the first field in any case, then "=" anywhere after it;
    // "AXIS=2" gives 2.
    const qsizetype axis = field.indexOf(QLatin1String("axis"), 0, Qt::CaseInsensitive);
    if (axis < 0) {
        h.detail = QStringLiteral("header %1 has no \"AXIS\"").arg(quoted(field));
        return h;
    }
    const QString rest = field.mid(axis + 4);
    const qsizetype eq = rest.indexOf(QLatin1Char('='));
    if (eq < 0) {
        h.detail = QStringLiteral("header %1 has no \"=\" after \"AXIS\"").arg(quoted(field));
        return h;
    }
    const QString number = rest.mid(eq + 1);
    const double v = Numbers::numericValue(number);
    // Only exactly 1, 2 or 3 passes; "2.5" is refused.
    if (v != 1.0 && v != 2.0 && v != 3.0) {
        h.detail = QStringLiteral("axis count %1 is not 1, 2 or 3").arg(quoted(number.trimmed()));
        return h;
    }
    h.valid = true;
    h.axes = static_cast<int>(v);
    return h;
}

QStringList programFileLines(const QByteArray& bytes) {
    const QString text = QString::fromLatin1(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            // CRLF ends one line and a lone CR or LF each end one, so "A\n\nB" gives "A", "", "B".
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // A last line without an end is kept; text ending in a line end adds no empty line.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

int ProgramLoad::messageCode() const {
    // Only a bad step line has its own message; unreadable, header and axis-count faults share the
    // header message.
    switch (status) {
    case Ok:
        return 0;
    case StepInvalid:
        return Msg::FileStepInvalid;
    case Unreadable:
    case HeaderInvalid:
    case AxisMismatch:
        break;
    }
    return Msg::FileHeaderInvalid;
}

QString ProgramLoad::where() const {
    QString s = QStringLiteral("line %1").arg(line);
    if (piece > 0)
        s += QStringLiteral(", piece %1").arg(piece);
    return s + QStringLiteral(": ") + detail;
}

namespace {

// The loader over any line source: reads no further than the steps the controller type holds.
ProgramLoad loadProgramLines(LineReader& reader, int controllerType, int maxSteps,
                             const std::function<ProgramDoc*(int axes)>& makeDoc) {
    ProgramLoad r;
    r.line = 1;
    QByteArray bytes;
    if (!reader.next(&bytes)) {
        // An empty source is a header fault unless the read itself failed.
        r.status = reader.failed() ? ProgramLoad::Unreadable : ProgramLoad::HeaderInvalid;
        r.detail = QStringLiteral("the file is empty");
        return r;
    }
    const ProgramHeader header = parseProgramHeader(QString::fromLatin1(bytes));
    if (!header.valid) {
        r.status = ProgramLoad::HeaderInvalid;
        r.detail = header.detail;
        return r;
    }
    r.axes = header.axes;
    // Checked before makeDoc, so no document is created for a file of another axis count.
    if (header.axes != controllerType) {
        r.status = ProgramLoad::AxisMismatch;
        r.detail = QStringLiteral("the file has %1 axes, the controller type is %2")
                       .arg(header.axes)
                       .arg(controllerType);
        return r;
    }
    ProgramDoc* doc = makeDoc(header.axes);
    Q_ASSERT(doc);
    doc->setGridTact(false);
    int s = 0;
    // Lines beyond maxSteps steps are not read, and their presence is no error.
    while (s < maxSteps && reader.next(&bytes)) {
        const QString line = QString::fromLatin1(bytes);
        // Blank lines are skipped and not counted as steps, unless the reader cut the line and the
        // cut part held more than blanks.
        if (isBlankLine(line) && (!reader.lineCut() || reader.cutOnlyBlanks()))
            continue;
        ++s;
        r.line = static_cast<int>(reader.lineNumber());
        r.piece = 0;
        if (reader.lineCut()) {
            // No step of any command comes near this length.
            r.status = ProgramLoad::StepInvalid;
            r.detail = QStringLiteral("the line is longer than %1 characters")
                           .arg(LineReader::DefaultMaxLength);
            break;
        }
        // A step needs exactly one piece per axis.
        const QStringList pieces = line.split(QLatin1Char(','));
        if (pieces.size() != header.axes) {
            r.status = ProgramLoad::StepInvalid;
            r.detail =
                QStringLiteral("%1 piece(s) for %2 axes").arg(pieces.size()).arg(header.axes);
            break;
        }
        for (int axis = 1; axis <= header.axes; ++axis) {
            const QString& piece = pieces[axis - 1];
            r.piece = axis;
            const int cmd = commandOfPiece(piece);
            if (cmd == 0) {
                r.status = ProgramLoad::StepInvalid;
                r.detail = QStringLiteral("%1 holds no known command code").arg(quoted(piece));
                break;
            }
            QStringList vals;
            if (cmd == Cmd::Comment) {
                // A comment's value is all text after its code, colons included; other commands
                // drop the part before the first colon and split the rest at colons.
                const qsizetype at = piece.indexOf(cmdCode(cmd));
                vals.append(piece.mid(at + cmdCode(cmd).size()));
            } else {
                vals = piece.split(QLatin1Char(':')).mid(1);
            }
            const QString why = checkPieceValues(cmd, vals);
            if (!why.isEmpty()) {
                r.status = ProgramLoad::StepInvalid;
                r.detail = quoted(piece) + QStringLiteral(": ") + why;
                break;
            }
            // Slot 0 gets the command number, as bPutProgCell's ValueArray expects.
            vals.prepend(QString::number(cmd));
            if (!doc->bPutProgCell(axis, s, cmd, vals)) {
                r.status = ProgramLoad::StepInvalid;
                r.detail = QStringLiteral("%1 cannot be stored").arg(quoted(piece));
                break;
            }
        }
        // A fault in any piece ends the whole load; cells written so far stay in the document for
        // the caller to discard.
        if (r.status != ProgramLoad::Ok)
            break;
    }
    // Re-enabled on every path once the document exists.
    doc->setGridTact(true);
    if (r.status == ProgramLoad::Ok && reader.failed()) {
        r.status = ProgramLoad::Unreadable;
        r.detail = QStringLiteral("the file could not be read to its end");
    }
    if (r.status == ProgramLoad::Ok) {
        // Success clears line and piece so only faults carry a position.
        r.steps = s;
        r.line = 0;
        r.piece = 0;
    }
    return r;
}

} // namespace

ProgramLoad loadProgramText(const QByteArray& bytes, int controllerType, int maxSteps,
                            const std::function<ProgramDoc*(int axes)>& makeDoc) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The same loader runs over bytes held in memory.
    LineReader reader(&buffer, LineReader::Ends::AnyOf);
    return loadProgramLines(reader, controllerType, maxSteps, makeDoc);
}

ProgramLoad loadProgramFile(const QString& path, int controllerType, int maxSteps,
                            const std::function<ProgramDoc*(int axes)>& makeDoc) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ProgramLoad r;
        r.status = ProgramLoad::Unreadable;
        r.detail = QStringLiteral("%1: %2").arg(path, f.errorString());
        return r;
    }
    LineReader reader(&f, LineReader::Ends::AnyOf);
    ProgramLoad r = loadProgramLines(reader, controllerType, maxSteps, makeDoc);
    // An unreadable result has its detail replaced by the path and the file's error text.
    if (r.status == ProgramLoad::Unreadable)
        r.detail = QStringLiteral("%1: %2").arg(path, f.errorString());
    return r;
}

QByteArray programFileText(const ProgramDoc& doc) {
    QString text = QStringLiteral("AXIS=%1\r\n").arg(doc.getAxis());
    for (int s = 1; s <= doc.getStep(); ++s) {
        QStringList cells;
        for (int axis = 1; axis <= doc.getAxis(); ++axis) {
            const ValueArray v = doc.getProgCell(axis, s);
            const int cmd = static_cast<int>(Numbers::numericValue(v[0]));
            // Empty cells become empty pieces, so an empty axis leaves nothing between two commas.
            if (cmd < Cmd::First) {
                cells.append(QString());
                continue;
            }
            QString c = cmdCode(cmd);
            // Values are trimmed and joined by colons; a command without values is written as its
            // bare code.
            for (int i = 1; i < v.size(); ++i) {
                if (i > 1)
                    c += QLatin1Char(':');
                c += v[i].trimmed();
            }
            cells.append(c);
        }
        text += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // QString::toLatin1 replaces characters outside Latin-1 with "?".
    return text.toLatin1();
}

bool writeProgramFile(const ProgramDoc& doc, const QString& path, QString* errorText) {
    return SaveFile::replace(path, programFileText(doc), errorText);
}

QString openFileFilter() {
    // Description and pattern are separated by "|", the form qtFileFilter converts.
    return langFile().GetINIStr(QStringLiteral("Tool"), QStringLiteral("Mes000")) +
           QStringLiteral("|*.txt");
}

QString saveFileFilter() {
    return QStringLiteral("ﾃｷｽﾄ(*.txt)|*.txt");
}

QString qtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in description and pattern pairs, a trailing unpaired part dropped:
    // "Text|*.txt" gives "Text (*.txt)", and a description already ending in "(*.txt)" is kept as
    // is.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        const QString suffix = QLatin1Char('(') + pattern + QLatin1Char(')');
        out.append(desc.endsWith(suffix) ? desc : desc + QLatin1Char(' ') + suffix);
    }
    return out.join(QStringLiteral(";;"));
}

bool saveProgram(ProgramDoc& doc, bool bSaveAs, ProgramFileDialogs& dialogs) {
    const QString name = doc.getFileName(true);
    QString path;
    // A stored name with a folder is saved in place unless Save As was asked; otherwise the dialog
    // starts from the stored folder and name.
    if (name.contains(QDir::separator()) && !bSaveAs) {
        path = name;
    } else {
        const qsizetype sep = name.lastIndexOf(QDir::separator());
        const QString dir = sep < 0 ? QString() : name.left(sep);
        const QString file = sep < 0 ? name : name.mid(sep + 1);
        path = dialogs.getSaveFileName(saveFileFilter(), dir, file);
        // An empty path means the dialog was cancelled.
        if (path.isEmpty())
            return false;
        path = nativePath(path);
    }
    QString why;
    // On failure a critical message shows path and reason, and the file name and modified flag
    // stay as they were.
    if (!writeProgramFile(doc, path, &why)) {
        MessageRequest r;
        r.title = programTitle();
        r.text = langFile().GetINIStr(QStringLiteral("MsgBox"), MsgKey::NotSaved) +
                 QStringLiteral("\n") + path + QStringLiteral("\n") + why;
        r.icon = MsgIcon::Critical;
        presentMessage(r);
        return false;
    }
    // Success updates the title and clears the modified flag.
    doc.setFileName(path);
    doc.setDirty(false);
    return true;
}

QString openProgram(ProgramFileDialogs& dialogs, ProgramWindowMaker& maker) {
    const QString chosen = dialogs.getOpenFileName(openFileFilter());
    if (chosen.isEmpty())
        return QString();
    const QString path = nativePath(chosen);
    // Empty when the dialog was cancelled or the load failed.
    return openProgramFile(path, maker) ? path : QString();
}

bool openProgramFile(const QString& path, ProgramWindowMaker& maker) {
    // When the maker's showOpenFile accepts the path, nothing is loaded.
    if (maker.showOpenFile(path))
        return true;
    ProgramDoc* doc = nullptr;
    const ProgramLoad r =
        loadProgramFile(path, RunConfig::controllerType(), RunConfig::maxSteps(), [&](int axes) {
            // doc is captured so a document made before a step fault can be discarded; header and
            // axis faults return before makeDoc, leaving it null.
            doc = maker.makeNewForm(axes);
            doc->setFileName(path);
            return doc;
        });
    if (r.status == ProgramLoad::Ok) {
        // The loader only fills cells; the step count and the current cell are set here.
        doc->setStep(r.steps);
        doc->goToCell(1, ProgramDoc::axisColumn(1));
        return true;
    }
    showMessage(r.messageCode());
    if (doc)
        maker.discardForm(doc);
    return false;
}
