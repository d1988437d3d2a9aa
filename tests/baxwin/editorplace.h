#pragma once

#include "shared/portmap.h"

#include "simprocess.h"
#include "testenv.h"

#include <QDir>
#include <QTest>

#include <memory>

// Where a test of Baxwin's editor window runs: a scratch application directory whose com.cfg
// chooses COM1 and whose own port map is the one in use, with the working directory in it (the
// parameter file is looked up there). All of it is undone when the place goes.
class EditorPlace {
public:
    // language: the language file to point langFile() at, or -1 for none yet.
    explicit EditorPlace(int language = 1) {
        if (language >= 0)
            m_app.useLanguage(language);
        m_app.write(QStringLiteral("com.cfg"), "12121\r\n");
        qputenv(PortMap::OverrideVariable, m_app.file(QStringLiteral("ports.cfg")).toLocal8Bit());
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_app.path());
    }
    ~EditorPlace() {
        m_sim.reset();
        qunsetenv(PortMap::OverrideVariable);
        QDir::setCurrent(m_oldCwd);
    }
    EditorPlace(const EditorPlace&) = delete;
    EditorPlace& operator=(const EditorPlace&) = delete;

    ScratchAppDir& app() { return m_app; }
    // controller-sim with args behind COM1, in place of one started before; null when it did
    // not come up.
    SimProcess* startSim(const QStringList& args) {
        m_sim.reset();
        m_sim = std::make_unique<SimProcess>(args);
        if (m_sim->device().isEmpty())
            return nullptr;
        m_app.write(QStringLiteral("ports.cfg"), "COM1=" + m_sim->device().toLocal8Bit() + "\n");
        return m_sim.get();
    }

private:
    ScratchAppDir m_app;
    QString m_oldCwd;
    std::unique_ptr<SimProcess> m_sim;
};
