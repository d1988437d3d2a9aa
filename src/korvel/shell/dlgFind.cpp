/*
 * Builds the find dialog: a label, a text box, and Find and Cancel buttons. Find stays enabled
 * only while the text is not blank. ShowDialog loads the captions, fills in the previous search
 * text, runs modally and reports true only when Find was pressed with non-blank text. getFindText
 * gives the text trimmed.
 */
#include "korvel/shell/dlgFind.h"

#include "shared/inifile.h"
#include "shared/ui/captions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

dlgFind::dlgFind(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgFind"));
    setWindowTitle(QStringLiteral("検索"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_lblFind = new QLabel(QStringLiteral("コマンド名、値またはコメント:"), this);
    m_lblFind->setObjectName(QStringLiteral("lblFind"));
    Captions::setTag(m_lblFind, QStringLiteral("Cap001"));
    m_txtFind = new QLineEdit(this);
    m_txtFind->setObjectName(QStringLiteral("txtFind"));
    m_lblFind->setBuddy(m_txtFind);
    m_cmdFind = new QPushButton(QStringLiteral("検索(&F)"), this);
    m_cmdFind->setObjectName(QStringLiteral("cmdFind"));
    m_cmdFind->setDefault(true);
    Captions::setTag(m_cmdFind, QStringLiteral("Cap002"));
    m_cmdCancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Not auto-default, so Enter presses Find even while Cancel has focus.
    m_cmdCancel->setAutoDefault(false);
    Captions::setTag(m_cmdCancel, QStringLiteral("Cap003"));
    // A blank text would match nothing: there is nothing to find then.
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

bool dlgFind::ShowDialog(const QString& lastText) {
    setWindowTitle(langFile().GetINIStr(objectName(), QStringLiteral("Title001"), QString()));
    CaptionChange(this);
    m_txtFind->setText(lastText);
    m_txtFind->selectAll();
    // Set here as well, because setText emits no textChanged when the text is unchanged, for
    // instance empty on the first show.
    m_cmdFind->setEnabled(!lastText.trimmed().isEmpty());
    m_txtFind->setFocus(Qt::OtherFocusReason);
    adjustSize();
    // Trimmed text must still be non-empty after accept.
    return exec() == QDialog::Accepted && !getFindText().isEmpty();
}

QString dlgFind::getFindText() const {
    return m_txtFind->text().trimmed();
}
