/*
 * Implements the find-text dialog. The protected constructor builds the label, the text box and
 * the Find and Cancel buttons with their design texts. ShowDialog reloads the title and captions
 * from the language file before each modal run. Find stays disabled while the text is blank, and
 * the text handed back is trimmed.
 */
#include "shared/ui/finddialog.h"

#include "shared/inifile.h"
#include "shared/ui/captions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// section becomes the object name, which ShowDialog later uses as the language-file section;
// designTitle and designLabel are read as UTF-8.
FindDialog::FindDialog(const char* section, const char* designTitle, const char* designLabel,
                       QWidget* parent)
    : QDialog(parent) {
    setObjectName(QLatin1String(section));
    setWindowTitle(QString::fromUtf8(designTitle));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_lblFind = new QLabel(QString::fromUtf8(designLabel), this);
    m_lblFind->setObjectName(QStringLiteral("lblFind"));
    Captions::setTag(m_lblFind, QStringLiteral("Cap001"));
    m_txtFind = new QLineEdit(this);
    m_txtFind->setObjectName(QStringLiteral("txtFind"));
    // The label's mnemonic then moves the focus to the text box.
    m_lblFind->setBuddy(m_txtFind);
    m_cmdFind = new QPushButton(QStringLiteral("検索(&F)"), this);
    m_cmdFind->setObjectName(QStringLiteral("cmdFind"));
    m_cmdFind->setDefault(true);
    Captions::setTag(m_cmdFind, QStringLiteral("Cap002"));
    m_cmdCancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Without auto-default, Enter still presses Find when Cancel has the focus.
    m_cmdCancel->setAutoDefault(false);
    Captions::setTag(m_cmdCancel, QStringLiteral("Cap003"));
    // A blank text finds nothing worth finding.
    connect(m_txtFind, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_cmdFind->setEnabled(!t.trimmed().isEmpty()); });
    connect(m_cmdFind, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdFind);
    buttons->addWidget(m_cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblFind);
    layout->addWidget(m_txtFind);
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

bool FindDialog::ShowDialog(const QString& lastText) {
    // The title is Title001 from the section named after the dialog's object name.
    setWindowTitle(langFile().GetINIStr(objectName(), QStringLiteral("Title001"), QString()));
    CaptionChange(this);
    // The text starts as the last one searched for and is selected, so typing replaces it.
    m_txtFind->setText(lastText);
    m_txtFind->selectAll();
    // setText emits textChanged only when the text differs, so the button state is set here as
    // well.
    m_cmdFind->setEnabled(!lastText.trimmed().isEmpty());
    m_txtFind->setFocus(Qt::OtherFocusReason);
    adjustSize();
    // Being accepted is not enough; the trimmed text must also be non-empty.
    return exec() == QDialog::Accepted && !getFindText().isEmpty();
}

QString FindDialog::getFindText() const {
    return m_txtFind->text().trimmed();
}
