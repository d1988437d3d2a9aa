#pragma once

#include <QDate>
#include <QString>

class ProgramDoc;
class QPagedPaintDevice;

// A program on paper: a table of its used steps by axes, each cell with its command's picture,
// name and values as the grid shows them; every page headed by the file name, the controller
// type and the date, and numbered at its foot. One class for the printer, the preview and the
// PDF file, in the window and in korvel-cli.
class ProgramPrint {
public:
    explicit ProgramPrint(const ProgramDoc& doc);

    // The date in the heading (today unless set).
    void setDate(const QDate& date) { m_date = date; }

    // Paints all pages on the device, starting on its current page. The number of pages, 0 when
    // the device could not be painted on.
    int print(QPagedPaintDevice* device) const;

    // Writes the program as a PDF file (A4, portrait), replacing the file as a whole or not at
    // all; on failure reason says why.
    bool writePdf(const QString& path, QString* reason = nullptr) const;

    // The page margins, in millimetres, of the PDF file and of a fresh printer.
    static constexpr double kMarginMm = 15.0;

private:
    const ProgramDoc& m_doc;
    QDate m_date;
};
