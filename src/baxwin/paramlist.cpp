/*
 * Builds the printable parameter list. tables makes one table for kind 0 parameters and one for
 * the rest, with a row per used parameter holding its number, its values, its limits, its name and
 * its marks. rowMarks asks the ValueMarkState and the editor's send check which marks apply on
 * each axis. Captions come from section frmBaxwin of the language file.
 */
#include "baxwin/paramlist.h"

#include "baxwin/editinput.h"
#include "shared/inifile.h"

#include <functional>

namespace ParamList {

namespace {

QString text(const char* key) {
    return langFile().GetINIStr(QStringLiteral("frmBaxwin"), QLatin1String(key));
}

} // namespace

// A kind 0 parameter is checked on axes 1 to axes, and each mark's caption is followed by the
// marked axes. Any other kind is checked on axis 1 only and shows the caption alone. A mark that
// no axis has is left out. For example, changes on axes 1 and 3 give the Mes023 text followed by
// "1, 3".
QString rowMarks(const ParDefs& defs, const ParValueTable& values, const ValueMarkState& marks,
                 int n, int axes) {
    const bool perAxis = defs[n].kind == 0;
    const int last = perAxis ? axes : 1;
    QStringList parts;
    auto add = [&](const char* key, const std::function<bool(int)>& marked) {
        QStringList which;
        for (int a = 1; a <= last; ++a) {
            if (marked(a))
                which << QString::number(a);
        }
        if (which.isEmpty())
            return;
        parts << (perAxis ? text(key) + QLatin1Char(' ') + which.join(QStringLiteral(", "))
                          : text(key));
    };
    add("Mes023", [&](int a) { return marks.isChanged(values, n, a); });
    add("Mes024", [&](int a) { return marks.differsFromController(values, n, a); });
    add("Mes025", [&](int a) { return marks.differsFromFile(values, n, a); });
    add("Mes026", [&](int a) { return !EditInput::isSendable(n, values.at(n, a), defs); });
    return parts.join(QStringLiteral("; "));
}

QList<Table> tables(const ParDefs& defs, const ParValueTable& values, const ValueMarkState& marks,
                    int axisCount) {
    // Any axis count outside 1 to MaxAxis shows MaxAxis axes.
    const int axes = axisCount >= 1 && axisCount <= MaxAxis ? axisCount : MaxAxis;
    QList<Table> out;
    for (int kind : {0, 1}) {
        Table t;
        t.title = text(kind == 0 ? "Cap009" : "Cap010");
        t.valueColumns = kind == 0 ? axes : 1;
        t.headers << text("Mes001");
        if (kind == 0) {
            const char* axisKeys[] = {"Mes002", "Mes003", "Mes004"};
            for (int a = 0; a < axes; ++a)
                t.headers << text(axisKeys[a]);
        } else {
            // Parameters of kind 1 have a single value column under this caption.
            t.headers << text("Mes006");
        }
        t.headers << text("Cap001") << text("Cap002") << text("Mes005") << text("Mes027");
        for (int n : defs.usedOfKind(kind)) {
            QStringList row{parNoText(n)};
            for (int a = 1; a <= t.valueColumns; ++a)
                row << values.at(n, a);
            row << defs[n].lowerLimit << defs[n].upperLimit << defs[n].name
                << rowMarks(defs, values, marks, n, axes);
            t.rows << row;
        }
        out << t;
    }
    return out;
}

} // namespace ParamList
