#pragma once

#include "korvel/shell/dlgData.h"

#include <QList>
#include <QStringList>

// Answers the command data dialog: confirms with the given values (the ones it was passed for
// those not given), or cancels; records every question.
class ScriptedAsker : public CommandDataAsker {
public:
    struct Call {
        int axis;
        int step;
        int cmd;
        ValueArray data;
    };

    bool dlgDataExe(int axis, int step, int cmd, const ValueArray& Data) override {
        calls.append({axis, step, cmd, Data});
        m_data = Data;
        for (int i = 0; i < values.size() && i + 1 < m_data.size(); ++i)
            m_data[i + 1] = values[i];
        return confirm;
    }
    ValueArray getTxtBoxData() override { return m_data; }

    bool confirm = true;
    // Values 1, 2, ... of the answer.
    QStringList values;
    QList<Call> calls;

private:
    ValueArray m_data;
};
