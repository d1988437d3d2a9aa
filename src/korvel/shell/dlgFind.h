#pragma once

#include "shared/ui/finddialog.h"

// Asks for the text that Find looks for in the active program: a command name, a value or a
// comment text.
class dlgFind : public FindDialog {
    Q_OBJECT
public:
    explicit dlgFind(QWidget* parent = nullptr)
        : FindDialog("dlgFind", "検索", "コマンド名、値またはコメント:", parent) {}
};
