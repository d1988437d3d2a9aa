/*
 * A floating command palette that puts commands into the active program window. CmdList remembers
 * where the mouse last pressed or moved, and a drag from it carries the dragged entry's text.
 * FrmCmd fills the list with one entry per command from Cmd::First to Cmd::Last, each with its
 * picture and hint. A double click on an entry and Enter both end in placeCurrent. placeCurrent
 * asks the activeForm callback for its target at each use, so the palette keeps no pointer to a
 * program window. Closing the palette runs its onClosed callback once.
 */
#include "korvel/shell/FrmCmd.h"

#include "korvel/model/FrmProg.h"
#include "korvel/model/commandtable.h"
#include "korvel/shell/commandpictures.h"
#include "shared/inifile.h"
#include "shared/ui/captions.h"
#include "shared/ui/windowrules.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>

CmdList::CmdList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("LstCmd"));
    setMouseTracking(true);
}

// The base class builds the drag data, and only the first item's text is added as plain text. The
// list allows a single selection, so there is at most one item.
QMimeData* CmdList::mimeData(const QList<QListWidgetItem*>& items) const {
    QMimeData* mime = QListWidget::mimeData(items);
    if (!items.isEmpty())
        mime->setText(items.front()->text());
    return mime;
}

void CmdList::mouseMoveEvent(QMouseEvent* event) {
    // LstCmd_DblClick reads this position to tell a double click on an entry from one on empty
    // space.
    m_lastMouse = event->position().toPoint();
    QListWidget::mouseMoveEvent(event);
}

void CmdList::mousePressEvent(QMouseEvent* event) {
    m_lastMouse = event->position().toPoint();
    QListWidget::mousePressEvent(event);
}

FrmCmd::FrmCmd(std::function<FrmProg*()> activeForm, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_activeForm(std::move(activeForm)) {
    setObjectName(QStringLiteral("FrmCmd"));
    m_list = new CmdList(this);
    // The double click goes through LstCmd_DblClick, which ignores clicks outside any entry.
    connect(m_list, &QListWidget::doubleClicked, this, [this] { LstCmd_DblClick(); });
    // The palette sees the list's key presses before the list does, so Enter can place a command.
    m_list->installEventFilter(this);
    buildCommandList();
}

int FrmCmd::paletteWidth(const QWidget* reference) {
    const QString title =
        langFile().GetINIStr(QStringLiteral("FrmCmd"), QStringLiteral("Title001"));
    // The larger of a fixed design width and the width the language file's title needs, so the
    // title bar never cuts the title.
    return qMax(twipsToPixelsX(3000, reference), WindowRules::titleWidth(title, reference->font()));
}

void FrmCmd::buildCommandList() {
    setWindowTitle(langFile().GetINIStr(QStringLiteral("FrmCmd"), QStringLiteral("Title001")));
    CaptionChange(this);

    const int w = paletteWidth(this);
    const int h = twipsToPixelsY(9300, this);
    resize(w, h);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        // Top right corner of the primary screen: x is the screen's right edge minus the palette
        // width. With no primary screen the toolkit's placement stays.
        move(g.x() + g.width() - w, g.y());
    }

    m_list->move(0, 0);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setViewMode(QListView::ListMode);
    m_list->setFlow(QListView::TopToBottom);
    // Entries run top to bottom and wrap into a further column when they do not fit the height.
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setIconSize(CommandPictures::pictureSize());
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setDefaultDropAction(Qt::CopyAction);
    m_list->clear();
    // Rows are filled in command order, one per command. placeCurrent turns a row back into a
    // command as row + 1 and drops any result outside Cmd::First..Cmd::Last.
    for (int cmd = Cmd::First; cmd <= Cmd::Last; ++cmd) {
        auto* item = new QListWidgetItem(CommandPictures::icon(cmd), cmdName(cmd));
        item->setToolTip(commandHint(cmd));
        m_list->addItem(item);
    }
    // The list covers the whole palette, and resizeEvent keeps it that way.
    m_list->resize(size());
}

void FrmCmd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_list->resize(size());
}

void FrmCmd::LstCmd_DblClick() {
    // A double click on empty space would otherwise place whatever row was current before.
    if (m_list->itemAt(m_list->lastMousePos()) == nullptr)
        return;
    placeCurrent();
}

void FrmCmd::takeFocus() {
    show();
    raise();
    activateWindow();
    // With no current row, the first entry is selected so that Enter has a command to place right
    // away.
    if (m_list->currentRow() < 0)
        m_list->setCurrentRow(0);
    m_list->setFocus(Qt::ShortcutFocusReason);
}

bool FrmCmd::eventFilter(QObject* watched, QEvent* event) {
    // Enter on the list places the selected command as a double click does, then the keyboard
    // goes back to the program.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            placeCurrent();
            // Consumed, so the list does not also act on the key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrmCmd::placeCurrent() {
    // Asked each time, because the active program window can change or close while the palette
    // stays open.
    FrmProg* form = m_activeForm ? m_activeForm() : nullptr;
    if (form == nullptr)
        return;
    const int iCmd = m_list->currentRow() + 1;
    if (iCmd < Cmd::First || iCmd > Cmd::Last)
        return;
    // The command goes into the program window's selected axis at its current row, filled with the
    // command's default values.
    form->putAndFill(form->getSelectedAxis(), form->currentRow(), iCmd, defaultValues(iCmd));
    if (QWidget* program = form->window())
        program->activateWindow();
    // The keyboard goes back to the program's grid.
    form->grdProg()->setFocus(Qt::OtherFocusReason);
}

void FrmCmd::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (m_onClosed) {
        // Moved out and cleared before the call, so the callback runs once even when it closes the
        // palette again. setMenuDispCmd(false) does exactly that.
        auto onClosed = std::move(m_onClosed);
        m_onClosed = nullptr;
        onClosed();
    }
}
