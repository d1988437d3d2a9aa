#pragma once

#include "shared/ui/finddialog.h"

// Asks for the text the editor's find looks for in the parameter numbers and names.
class frmFind : public FindDialog {
    Q_OBJECT
public:
    explicit frmFind(QWidget* parent = nullptr)
        : FindDialog("frmFind", "パラメータ検索", "パラメータ番号または名称:", parent) {}
};
