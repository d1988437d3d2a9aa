/*
 * Shows a ParamTransfer's state and forwards the buttons to it: the transfer reports through
 * transferChanged and asks to end through closeTransfer, both reached through setView. ShowDialog
 * prepares the transfer for a mode, shapes the window and runs it modally. A close by the frame or
 * Escape does not end the dialog on its own: it goes to the transfer's frameClose. Only after
 * closeTransfer has set m_closing do those closes reach QDialog.
 */
#include "baxwin/ui/frmwait.h"

#include "shared/ui/captions.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

frmWait::frmWait(ParamLink& link, const ParDefs& defs, QWidget* parent)
    : QDialog(parent), m_transfer(link, defs) {
    setObjectName(QStringLiteral("frmWait"));
    setWindowTitle(QStringLiteral("通信ダイアログ"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_lblStatus = new QLabel(this);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_pbrComm = new QProgressBar(this);
    m_pbrComm->setObjectName(QStringLiteral("pbrComm"));
    m_pbrComm->setTextVisible(false);
    // Auto-default is off on every button, so Enter acts only on the one transferChanged makes the
    // default.
    auto button = [this](const char* name, const char* tag, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        Captions::setTag(b, QLatin1String(tag));
        return b;
    };
    m_cmdDo = button("cmdDo", "Cap003", QStringLiteral("開始(&S)"));
    m_cmdStop = button("cmdStop", "Cap002", QStringLiteral("中断(&A)"));
    m_cmdClose = button("cmdClose", "Cap001", QStringLiteral("閉じる(&C)"));
    m_cmdROM = button("cmdROM", "Cap004", QStringLiteral("フラッシュメモリ書込(&F)"));
    // Enter starts the transfer, as the start button's frame shows; while it runs, Enter aborts.
    m_cmdDo->setDefault(true);
    connect(m_cmdDo, &QPushButton::clicked, this, [this] { m_transfer.cmdDo(); });
    connect(m_cmdStop, &QPushButton::clicked, this, [this] { m_transfer.cmdStop(); });
    connect(m_cmdClose, &QPushButton::clicked, this, [this] { m_transfer.cmdClose(); });
    connect(m_cmdROM, &QPushButton::clicked, this, [this] { m_transfer.cmdROM(); });

    auto* row = new QHBoxLayout;
    row->addWidget(m_cmdDo);
    row->addWidget(m_cmdStop);
    row->addWidget(m_cmdClose);
    auto* romRow = new QHBoxLayout;
    romRow->addStretch();
    romRow->addWidget(m_cmdROM);
    romRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblStatus);
    layout->addWidget(m_pbrComm);
    layout->addLayout(row);
    layout->addLayout(romRow);
    setMinimumWidth(360);
    // Registered last: transferChanged uses every widget built above.
    m_transfer.setView(this);
}

void frmWait::ShowDialog(TransferMode mode, const QString& title) {
    m_transfer.prepare(mode);
    if (!title.isEmpty())
        m_transfer.setTitle(title);
    CaptionChange(this);
    // The flash store row is left out when reading.
    m_cmdROM->setVisible(mode == TransferMode::Write);
    adjustSize();
    // A read dialog is shrunk to 80% of its fitted height, but never below the minimum size hint.
    // For example, 300 pixels with a hint of 200 gives 240, while a hint of 260 keeps 260.
    if (mode != TransferMode::Write)
        resize(width(), height() * 8 / 10 > minimumSizeHint().height()
                            ? height() * 8 / 10
                            : minimumSizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Shows the state prepare left before the modal loop starts.
    transferChanged(m_transfer.state());
    // Cleared for each showing, so a close allowed at the end of an earlier transfer does not let
    // the frame close this one.
    m_closing = false;
    exec();
}

void frmWait::transferChanged(const TransferState& state) {
    setWindowTitle(state.title);
    m_lblStatus->setText(state.status);
    // A bar without steps would show a busy animation.
    m_pbrComm->setRange(0, qMax(1, state.progressMax));
    // Clamped to the bar's range: a progress of 12 with a maximum of 10 shows 10, and -1 shows 0.
    m_pbrComm->setValue(qBound(0, state.progress, m_pbrComm->maximum()));
    m_cmdDo->setEnabled(state.doEnabled());
    m_cmdStop->setEnabled(state.stopEnabled());
    m_cmdClose->setEnabled(state.closeEnabled());
    m_cmdROM->setEnabled(state.romEnabled());
    setEnabled(state.dialogEnabled);
    // Enter and the focus go to the button that can act now: Abort while a sequence runs,
    // Start otherwise. Left on Start, they would fall on a disabled button during a transfer.
    QPushButton* act = state.stopEnabled() ? m_cmdStop : m_cmdDo;
    // The focus is moved only when the default button changes, or when it is lost or on a disabled
    // widget, so an enabled button the operator focused keeps it.
    const bool moved = !act->isDefault();
    act->setDefault(true);
    const QWidget* focus = focusWidget();
    if (moved || focus == nullptr || !focus->isEnabled())
        act->setFocus(Qt::OtherFocusReason);
}

void frmWait::closeTransfer() {
    // Set before done so closeEvent and reject below pass to QDialog instead of back to the
    // transfer; the dialog, perhaps disabled through dialogEnabled, is enabled again first.
    m_closing = true;
    setEnabled(true);
    done(QDialog::Accepted);
}

void frmWait::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        QDialog::closeEvent(event);
        return;
    }
    // The window stays open; the transfer's frameClose decides what the close does.
    event->ignore();
    m_transfer.frameClose();
}

// Escape comes here; before closeTransfer it is handled like a frame close.
void frmWait::reject() {
    if (m_closing)
        QDialog::reject();
    else
        m_transfer.frameClose();
}
