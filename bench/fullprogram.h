#pragma once

#include "korvel/model/commandtable.h"
#include "korvel/model/programdoc.h"
#include "korvel/model/runconfig.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"

#include <QStringList>

// The build's application directory, its English texts and the tables of a three-axis
// controller, as the transfer benchmarks run with.
inline void useThreeAxisController() {
    AppPaths::setApplicationDirOverride(QStringLiteral(KORVEL_BENCH_APP_DIR));
    langFile().setINIFile(AppPaths::appFilePath(QStringLiteral("LANG1.DAT")));
    RunConfig::setControllerType(3);
    buildCommandTable();
    buildParameterLimits();
}

// A full program: 200 steps of three axes with long values, a few step-wide commands between.
inline void fillFullProgram(ProgramDoc& doc) {
    auto put = [&doc](int axis, int step, int cmd, const QStringList& v) {
        ValueArray a = defaultValues(cmd);
        a[0] = QString::number(cmd);
        for (int i = 0; i < v.size(); ++i)
            a[i + 1] = v[i];
        doc.applyCellEdit(axis, step, cmd, a);
    };
    for (int s = 1; s <= 200; ++s) {
        switch (s % 5) {
        case 0:
            put(1, s, 16, {QString::number(s * 100)});
            break;
        case 1:
            for (int a = 1; a <= 3; ++a)
                put(a, s, 1, {QString::number(-12345678 + s * a)});
            break;
        case 2:
            for (int a = 1; a <= 3; ++a)
                put(a, s, 6,
                    {QStringLiteral("500"), QString::number(600000 - s), QStringLiteral("250")});
            break;
        case 3:
            for (int a = 1; a <= 3; ++a)
                put(a, s, 7, {QString::number(s * 1000 * a)});
            break;
        default:
            put(1, s, 3, {QString::number(99999999 - s)});
            put(2, s, 4, {});
            put(3, s, 9, {QString::number(s % 16)});
            break;
        }
        doc.fillSteps(s);
    }
}
