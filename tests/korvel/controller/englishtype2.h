#pragma once

#include "korvel/model/commandtable.h"
#include "korvel/model/runconfig.h"
#include "testenv.h"

#include <memory>

// The English texts and the tables of controller type 2, for the protocol and dialog tests.
inline std::unique_ptr<ScratchAppDir> englishType2App() {
    auto app = std::make_unique<ScratchAppDir>();
    app->useLanguage(1);
    RunConfig::setControllerType(2);
    buildCommandTable();
    buildParameterLimits();
    return app;
}
