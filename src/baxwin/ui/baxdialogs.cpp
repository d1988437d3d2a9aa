/*
 * Implements BaxDialogs with the platform's file and print dialogs. Each one runs modally over the
 * window given at construction and carries an object name, so tests can find it. The file dialogs
 * return the first selected path, or empty text when cancelled.
 */
#include "baxwin/ui/baxdialogs.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

QString QtBaxDialogs::getOpenFileName(const QString& title, const QString& startPath) {
    QFileDialog dialog(m_parent, title, startPath);
    dialog.setObjectName(QStringLiteral("dlgCommonOpen"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile lets the operator choose only a file that is already there.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

QString QtBaxDialogs::getSaveFileName(const QString& title, const QString& startPath,
                                      const QString& filter) {
    QFileDialog dialog(m_parent, title, startPath, filter);
    dialog.setObjectName(QStringLiteral("dlgCommonSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without the filter's extension takes it (".pdf").
    static const QRegularExpression suffix(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch m = suffix.match(filter);
    if (m.hasMatch())
        dialog.setDefaultSuffix(m.captured(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

bool QtBaxDialogs::setUpPrinter(QPrinter& printer) {
    QPrintDialog dialog(&printer, m_parent);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    return dialog.exec() == QDialog::Accepted;
}
