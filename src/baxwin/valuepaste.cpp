/*
 * Turns clipboard text into rows of fields and back, and plans a paste into one tab of the
 * editor's grid. parse splits the text into lines and fields. plan maps each field onto a grid
 * cell and checks it as the input box would, stopping at the first field that fails; in that case
 * it keeps no cells. message turns the problem an Outcome holds into words from the language file.
 */
#include "baxwin/valuepaste.h"

#include "baxwin/baxmessages.h"
#include "baxwin/editinput.h"
#include "shared/inifile.h"

#include <QRegularExpression>

namespace ValuePaste {

QList<QStringList> parse(const QString& text) {
    // CR LF is listed first so that it counts as one line end, not as a CR followed by a LF.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineEnd);
    // Only one trailing empty piece goes: "a\nb\n" gives rows a and b, while "a\n\n" keeps an
    // empty second row.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    QList<QStringList> rows;
    for (const QString& line : lines) {
        // Each line picks its own separator. A line with any tab splits only at tabs, so commas
        // inside such a line stay in the field.
        QStringList fields =
            line.split(line.contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(','));
        for (QString& f : fields)
            f = f.trimmed();
        rows.append(fields);
    }
    // Nothing but blanks is nothing to paste.
    bool any = false;
    for (const QStringList& r : rows) {
        for (const QString& f : r)
            any = any || !f.isEmpty();
    }
    // A text such as " , " gives only empty fields and therefore no rows, which plan reports as
    // Nothing.
    return any ? rows : QList<QStringList>{};
}

QString join(const QList<QStringList>& rows) {
    QStringList lines;
    for (const QStringList& r : rows)
        lines << r.join(QLatin1Char('\t'));
    return lines.join(QLatin1Char('\n'));
}

Outcome plan(const ParDefs& defs, const Target& target, const QList<QStringList>& rows) {
    Outcome o;
    if (rows.isEmpty()) {
        o.problem = Outcome::Problem::Nothing;
        return o;
    }
    // One value fills the selected rectangle; a block lands from the start cell on.
    const bool fill = rows.size() == 1 && rows.front().size() == 1;
    QList<QStringList> block = rows;
    if (fill) {
        // The single value is repeated over target.rows by target.cols cells, at least 1 by 1.
        block = QList<QStringList>(qMax(1, target.rows),
                                   QStringList(qMax(1, target.cols), rows.front().front()));
    }
    const int axes =
        target.axisCount >= 1 && target.axisCount <= MaxAxis ? target.axisCount : MaxAxis;
    for (int r = 0; r < block.size(); ++r) {
        for (int f = 0; f < block[r].size(); ++f) {
            const int row = target.row + r;
            const int col = target.col + f;
            o.line = fill ? 1 : r + 1;
            o.field = fill ? 1 : f + 1;
            o.text = block[r][f];
            o.cell = {};
            // row counts grid rows from 0 and col counts value columns from 1. For example, two
            // fields pasted at column 3 of 3 put the second field in column 4, which is Outside.
            if (row < 0 || row >= target.rowParNo.size() || col < 1 || col > target.valueColumns) {
                o.problem = Outcome::Problem::Outside;
                // Each failure empties what was collected so far, so the cells come all or
                // nothing.
                o.cells.clear();
                o.texts.clear();
                return o;
            }
            const int n = target.rowParNo[row];
            o.cell = {n, col};
            // A kind-0 column beyond the controller's axes takes no value. With axisCount 0, every
            // column up to MaxAxis is open.
            if (defs[n].kind == 0 && col > axes) {
                o.problem = Outcome::Problem::NotEditable;
                o.cells.clear();
                o.texts.clear();
                return o;
            }
            o.refusalKey = EditInput::refusalKey(n, o.text, defs);
            if (!o.refusalKey.isEmpty()) {
                o.problem = Outcome::Problem::Refused;
                o.cells.clear();
                o.texts.clear();
                return o;
            }
            o.cells.append(o.cell);
            // What is kept is EditInput's committed form of the text, not the pasted text itself.
            o.texts.append(EditInput::committedText(n, o.text));
        }
    }
    // On success the fields that locate a failure are reset, so only problem and the two lists
    // carry meaning.
    o.line = 0;
    o.field = 0;
    o.text.clear();
    o.cell = {};
    return o;
}

QString message(const ParDefs& defs, const Outcome& o) {
    auto text = [](const char* key) {
        return langFile().GetINIStr(QStringLiteral("frmBaxwin"), QLatin1String(key));
    };
    switch (o.problem) {
    case Outcome::Problem::None:
        return QString();
    case Outcome::Problem::Nothing:
        return text("Mes014");
    case Outcome::Problem::Outside:
        // Outside has no cell, so the message names the text with its line and field instead.
        return text("Mes015").arg(o.text, QString::number(o.line), QString::number(o.field));
    case Outcome::Problem::NotEditable:
        return text("Mes016").arg(ValueMarks::parameterLabel(defs, o.cell.parNo),
                                  ValueMarks::axisPhrase(defs, o.cell));
    case Outcome::Problem::Refused:
        return text("Mes017").arg(ValueMarks::parameterLabel(defs, o.cell.parNo),
                                  ValueMarks::axisPhrase(defs, o.cell), o.text) +
               QStringLiteral("\r\n") + BaxMsg::text(o.refusalKey);
    }
    return QString();
}

} // namespace ValuePaste
