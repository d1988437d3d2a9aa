#pragma once

#include "korvel/model/programdoc.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// Stands in for the main window where a program window is made: plain documents, numbered and
// named as the main window numbers and names its windows, kept here; records the ones given up.
class DocMaker : public ProgramWindowMaker {
public:
    ProgramDoc* makeNewForm(int iAxisNum) override {
        docs.push_back(std::make_unique<ProgramDoc>(RunConfig::maxSteps()));
        ProgramDoc& doc = *docs.back();
        const int no = static_cast<int>(docs.size());
        doc.setAxis(iAxisNum);
        doc.setDocNo(no);
        doc.setFileName(QStringLiteral("Program%1").arg(no));
        return &doc;
    }
    void discardForm(ProgramDoc* doc) override { discarded << doc; }

    std::vector<std::unique_ptr<ProgramDoc>> docs;
    QList<ProgramDoc*> discarded;
};
