#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the text that Find looks for in the active program: a command name, a value or a
// comment text.
class dlgFind : public QDialog {
    Q_OBJECT
public:
    explicit dlgFind(QWidget* parent = nullptr);

    // Title and captions, the last text selected, modal display. True when Find was pressed
    // with a text; the text is then getFindText().
    bool ShowDialog(const QString& lastText);
    QString getFindText() const;

    QLineEdit* txtFind() const { return m_txtFind; }
    QPushButton* cmdFind() const { return m_cmdFind; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }

private:
    QLabel* m_lblFind;
    QLineEdit* m_txtFind;
    QPushButton* m_cmdFind;
    QPushButton* m_cmdCancel;
};
