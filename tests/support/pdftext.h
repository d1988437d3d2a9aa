#pragma once

#include "korvel/model/programdoc.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// What a printed program holds, read back from its PDF with pdftotext (poppler-utils).
namespace PdfText {

// The PDF's text in the order it was drawn, empty when pdftotext failed (why says why).
inline QString read(const QString& pdf, QString* why = nullptr) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (why != nullptr)
            *why = QStringLiteral("pdftotext %1: %2 %3")
                       .arg(pdf, p.errorString(), QString::fromUtf8(p.readAllStandardError()));
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Without any blank or line break (a cell's text may wrap where the page needs it), in the
// compatibility form: a ligature the font drew for "fi" reads as the two letters, a full-width
// digit as the digit.
inline QString squeezed(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.normalized(QString::NormalizationForm_KC).remove(blanks);
}

// What of the program the text lacks: every used step's number as the grid shows it, and each
// cell's command name and its values as the grid joins them. Empty when all is there.
inline QStringList missingFrom(const QString& text, const ProgramDoc& doc) {
    const QString all = squeezed(text);
    QStringList missing;
    for (int step = 1; step <= doc.getStep(); ++step) {
        const QString number = QStringLiteral("%1").arg(step - 1, 3, 10, QLatin1Char('0'));
        if (!all.contains(number))
            missing << number;
        for (int axis = 1; axis <= doc.getAxis(); ++axis) {
            for (const QString& line : doc.cell(axis, step).text.split(QLatin1Char('\r'))) {
                if (!all.contains(squeezed(line)))
                    missing << QStringLiteral("%1/%2: %3").arg(number).arg(axis).arg(line);
            }
        }
    }
    return missing;
}

} // namespace PdfText
