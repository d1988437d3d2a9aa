#pragma once

#include <QString>

// The editor's choices an operator keeps from run to run, in the user's configuration folder
// beside the recent programs.
class EditorOptions {
public:
    // storePath empty: the user's configuration folder.
    explicit EditorOptions(QString storePath = QString());

    bool keepJumpTargets() const;
    void setKeepJumpTargets(bool keep);

private:
    QString m_storePath;
};
