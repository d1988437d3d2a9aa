#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the text a find looks for: a label, the text box, Find and Cancel. The captions come
// from the language file's section named like the dialog.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    // Title and captions, the last text selected, modal display. True when Find was pressed
    // with a text; the text is then getFindText().
    bool ShowDialog(const QString& lastText);
    QString getFindText() const;

    QLineEdit* txtFind() const { return m_txtFind; }
    QPushButton* cmdFind() const { return m_cmdFind; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }

protected:
    // section: the object name and language-file section; the design texts in UTF-8.
    FindDialog(const char* section, const char* designTitle, const char* designLabel,
               QWidget* parent);

private:
    QLabel* m_lblFind;
    QLineEdit* m_txtFind;
    QPushButton* m_cmdFind;
    QPushButton* m_cmdCancel;
};
