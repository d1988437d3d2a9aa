#pragma once

#include "baxwin/paramlist.h"

#include <QDate>
#include <QList>
#include <QString>

class QPagedPaintDevice;

// The parameter list on paper: its tables under a heading that names the program, the file or
// the controller the values belong to and the date, every page numbered at its foot. One class
// for the printer, the preview and the PDF file, in the window and in baxwin-cli.
class ParamPrint {
public:
    // origin: the line under the heading (the file, or the controller).
    ParamPrint(QList<ParamList::Table> tables, QString title, QString origin);

    // The date in the heading (today unless set).
    void setDate(const QDate& date) { m_date = date; }

    // Paints all pages on the device from its current page on. The number of pages, 0 when
    // the device could not be painted on.
    int print(QPagedPaintDevice* device) const;

    // Writes the list as a PDF file (A4, portrait), replacing the file as a whole or not at
    // all; on failure reason says why.
    bool writePdf(const QString& path, QString* reason = nullptr) const;

    static constexpr double kMarginMm = 15.0;

private:
    QList<ParamList::Table> m_tables;
    QString m_title;
    QString m_origin;
    QDate m_date;
};
