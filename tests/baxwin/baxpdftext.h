#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The text of a printed parameter list, read back from its PDF with pdftotext (poppler-utils),
// one line per printed row. NFKC-folded and with single blanks: a CJK font may name an ideograph
// by the radical that shares its glyph (U+2F12 for 力), which folds to the ideograph.
namespace BaxPdfText {

inline QString fold(const QString& text) {
    return text.normalized(QString::NormalizationForm_KC).simplified();
}

struct Text {
    QStringList lines;
    int pages = 0;
    QString why; // when pdftotext failed
};

inline Text read(const QString& pdf) {
    Text t;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        t.why = QStringLiteral("pdftotext %1: %2 %3")
                    .arg(pdf, p.errorString(), QString::fromUtf8(p.readAllStandardError()));
        return t;
    }
    const QString all = QString::fromUtf8(p.readAllStandardOutput());
    // A form feed ends each page.
    t.pages = static_cast<int>(all.count(QLatin1Char('\f')));
    for (const QString& l : all.split(QLatin1Char('\n')))
        t.lines << fold(l);
    return t;
}

// The printed row of a parameter: the line that begins with its number and holds its name.
inline QString rowOf(const Text& t, const QString& number, const QString& name) {
    for (const QString& l : t.lines) {
        if (l.startsWith(number + QLatin1Char(' ')) && l.contains(fold(name)))
            return l;
    }
    return QString();
}

} // namespace BaxPdfText
