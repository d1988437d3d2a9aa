/*
 * Shows a MessageRequest as a modal QMessageBox and turns the button pressed back into a
 * MsgResult. The request's icon and button set are mapped onto the box's. An optional check box
 * starts from *request.checked and writes its state back there. A box closed without a recognised
 * button returns the most cautious answer its button set allows.
 */
#include "shared/ui/qtmessagepresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>

namespace {

// Maps a result onto its button so it can serve as the default; any value outside the listed cases
// gives Ok.
QMessageBox::StandardButton toStandard(MsgResult r) {
    switch (r) {
    case MsgResult::Ok:
        return QMessageBox::Ok;
    case MsgResult::Cancel:
        return QMessageBox::Cancel;
    case MsgResult::Yes:
        return QMessageBox::Yes;
    case MsgResult::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

} // namespace

MsgResult QtMessagePresenter::present(const MessageRequest& request) {
    // Without its own parent, the box is parented to whatever window is active at that moment,
    // which may be none.
    QMessageBox box(m_parent != nullptr ? m_parent : QApplication::activeWindow());
    // Blocks input to every window of the application, not only to the parent.
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(request.title);
    box.setText(request.text);
    switch (request.icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    QMessageBox::StandardButtons buttons;
    switch (request.buttons) {
    case MsgButtons::Ok:
        buttons = QMessageBox::Ok;
        break;
    case MsgButtons::OkCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MsgButtons::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case MsgButtons::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    box.setStandardButtons(buttons);
    box.setDefaultButton(toStandard(request.defaultButton));
    QCheckBox* check = nullptr;
    if (!request.checkBox.isEmpty()) {
        check = new QCheckBox(request.checkBox, &box);
        check->setObjectName(QStringLiteral("chkMessage"));
        // A null checked pointer starts the check box unchecked.
        check->setChecked(request.checked != nullptr && *request.checked);
        box.setCheckBox(check);
    }
    // exec() gives the pressed button; Escape and the close box give the box's escape button
    // (Cancel, else No, else the only button).
    const int pressed = box.exec();
    // The choice is given back whatever the answer; the caller decides what it means.
    if (check != nullptr && request.checked != nullptr)
        *request.checked = check->isChecked();
    // Maps the standard button that exec returned; any other value falls through to the fallback
    // below.
    switch (pressed) {
    case QMessageBox::Ok:
        return MsgResult::Ok;
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    default:
        break;
    }
    // Closed without any button (the box was destroyed by its parent): the safe answer.
    if (request.buttons == MsgButtons::YesNoCancel || request.buttons == MsgButtons::OkCancel)
        return MsgResult::Cancel;
    // A YesNo set has no Cancel, so No is its cautious answer.
    if (request.buttons == MsgButtons::YesNo)
        return MsgResult::No;
    // Only the single-button Ok set reaches this line.
    return MsgResult::Ok;
}
