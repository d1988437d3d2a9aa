/*
 * Shows a ProgramDoc as a grid of program steps and turns the operator's keys, mouse actions,
 * drops and clipboard actions into document edits that can be undone. ProgGridModel presents the
 * document with three grid columns per axis (picture, text and a narrow spacer; the last axis has
 * no spacer). FrmProg keeps the grid's current index and the document's current cell in agreement
 * through setCurrentCell and selectAxisCells, with m_selecting telling the selection handlers to
 * ignore its own moves. Edits run inside recordChange, which snapshots the document before and
 * after and pushes a ProgramChange onto the QUndoStack. setGridTact(false) starts a batch that
 * suspends view updates until setGridTact(true) refreshes the whole grid.
 */
#include "korvel/model/FrmProg.h"

#include "korvel/model/commandtable.h"
#include "korvel/model/programfile.h"
#include "korvel/model/runconfig.h"
#include "korvel/shell/commandpictures.h"
#include "korvel/shell/dlgData.h"
#include "korvel/shell/filedialogs.h"
#include "korvel/shell/messages.h"
#include "shared/inifile.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QUndoStack>
#include <QVBoxLayout>

#include <memory>

namespace {
// Used both as the section of the language texts and as the window's object name.
const QString kSection = QStringLiteral("FrmProg");

// Grid columns are 1-based: columns 1 to 3 belong to axis 1, 4 to 6 to axis 2; e.g. column 5 gives
// 5 / 3 + 1 = 2.
int axisOfColumn(int col) {
    return col / 3 + 1;
}
} // namespace

// The document's cells as a table: model column m is grid column m + 1.
class ProgGridModel : public QAbstractTableModel {
public:
    ProgGridModel(const ProgramDoc& doc, QObject* parent)
        : QAbstractTableModel(parent), m_doc(doc) {}

    // Rereads the header texts from the language file between beginResetModel and endResetModel,
    // so attached views fetch every header and cell again.
    void reset() {
        beginResetModel();
        m_axisTitles.clear();
        for (const char* key : {"Mes002", "Mes003", "Mes004"})
            m_axisTitles.append(langFile().GetINIStr(kSection, QLatin1String(key)));
        m_textTitle = langFile().GetINIStr(kSection, QStringLiteral("Mes005")) + QLatin1Char('\n') +
                      langFile().GetINIStr(kSection, QStringLiteral("Mes006"));
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // One row for every possible step, not only the steps in use, so the grid always shows
        // maxSteps rows.
        return parent.isValid() ? 0 : m_doc.maxSteps();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        // The last axis has no spacer column, e.g. three axes give eight model columns.
        return parent.isValid() ? 0 : 3 * m_doc.getAxis() - 1;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return QVariant();
        // Converted to the 1-based grid column and step number the document and axisOfColumn use.
        const int col = index.column() + 1;
        const int step = index.row() + 1;
        const int axis = axisOfColumn(col);
        if (role == Qt::ToolTipRole) {
            // A tooltip only for Comment cells within the axis count; it shows the cell's first
            // value.
            if (axis > m_doc.getAxis() || m_doc.cellCommand(axis, step) != Cmd::Comment)
                return QVariant();
            return m_doc.getProgCell(axis, step).value(1);
        }
        // Grid column 1 of each axis (col % 3 == 1) holds the picture; picture number 0 or less
        // draws nothing.
        if (col % 3 == 1 && role == Qt::DecorationRole) {
            const int pic = m_doc.cell(axis, step).picture;
            return pic > 0 ? QVariant(CommandPictures::picture(pic)) : QVariant();
        }
        if (col % 3 == 2 && role == Qt::DisplayRole) {
            QString text = m_doc.cell(axis, step).text;
            // Carriage returns in the stored text become line feeds so the word-wrapping view
            // breaks the cell there.
            text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            return text;
        }
        if (col % 3 == 2 && role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return QVariant();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Vertical) {
            if (role == Qt::DisplayRole)
                return QStringLiteral("%1").arg(section, 3, 10, QLatin1Char('0'));
            if (role == Qt::TextAlignmentRole)
                return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
            return QVariant();
        }
        const int col = section + 1;
        if (role == Qt::DisplayRole) {
            // Each picture column carries its axis's title; the spacer column gets an empty
            // string.
            if (col % 3 == 1)
                return m_axisTitles.value(axisOfColumn(col) - 1);
            if (col % 3 == 2)
                return m_textTitle;
            return QString();
        }
        if (role == Qt::TextAlignmentRole && col % 3 == 2)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return QVariant();
    }

    void cellChanged(int axis, int step) {
        // Model column of the axis's picture cell; only that row's picture and text cells are
        // reported.
        const int col = 3 * (axis - 1);
        Q_EMIT dataChanged(index(step - 1, col), index(step - 1, col + 1));
    }

    // Used when a batch ends, because per-cell notifications were skipped while it ran.
    void refreshAll() { Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1)); }

private:
    const ProgramDoc& m_doc;
    QStringList m_axisTitles;
    QString m_textTitle;
};

ProgGrid::ProgGrid(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("grdProg"));
    // QTableView keeps its corner button as a direct child; filtering it lets this class paint it
    // as a header cell. If several buttons were found, the last one is kept.
    for (QAbstractButton* b : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        m_corner = b;
        b->installEventFilter(this);
    }
}

// Translates a point in one of the grid's parts into a 1-based step and grid column, with 0
// standing for the column header row or the step-number column; false where the point hits no cell
// or header section.
bool ProgGrid::cellAt(QWidget* child, const QPoint& pos, int& row, int& col) const {
    if (child == viewport()) {
        const int r = rowAt(pos.y());
        const int c = columnAt(pos.x());
        if (r < 0 || c < 0)
            return false;
        row = r + 1;
        col = c + 1;
        return true;
    }
    if (child == verticalHeader()->viewport() || child == verticalHeader()) {
        const int r = verticalHeader()->logicalIndexAt(pos.y());
        if (r < 0)
            return false;
        row = r + 1;
        col = 0;
        return true;
    }
    if (child == horizontalHeader()->viewport() || child == horizontalHeader()) {
        const int c = horizontalHeader()->logicalIndexAt(pos.x());
        if (c < 0)
            return false;
        row = 0;
        col = c + 1;
        return true;
    }
    if (child == m_corner) {
        row = 0;
        col = 0;
        return true;
    }
    return false;
}

bool ProgGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_corner && event->type() == QEvent::Paint) {
        // The corner is the header cell of the step-number column.
        QStylePainter p(m_corner);
        QStyleOptionHeader opt;
        opt.initFrom(m_corner);
        opt.rect = m_corner->rect();
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.text = m_cornerText;
        opt.textAlignment = Qt::AlignCenter;
        p.drawControl(QStyle::CE_Header, opt);
        // Returning true replaces the button's own painting.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

// The document is sized to the configured maximum step count; setView registers this window as the
// document's view, and the destructor unregisters it.
FrmProg::FrmProg(QWidget* parent) : QWidget(parent), m_doc(RunConfig::maxSteps()) {
    setObjectName(kSection);
    m_doc.setView(this);
    m_model = new ProgGridModel(m_doc, this);
    m_grid = new ProgGrid(this);
    m_grid->setModel(m_model);
    m_grid->setWordWrap(true);
    // Cells are never edited in place; edits go through the data dialog or the menu.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setIconSize(CommandPictures::pictureSize());
    m_grid->verticalHeader()->setSectionsClickable(false);
    m_grid->horizontalHeader()->setSectionsClickable(false);
    // Lets the narrow spacer columns be narrower than the style's default minimum section size.
    m_grid->horizontalHeader()->setMinimumSectionSize(1);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);

    // The grid itself is filtered for keys; its viewport, headers and corner button accept drops,
    // and the step-number header also gets its mouse events handled here.
    m_grid->installEventFilter(this);
    for (QWidget* w : {m_grid->viewport(), m_grid->verticalHeader()->viewport(),
                       m_grid->horizontalHeader()->viewport(), m_grid->cornerButton()}) {
        if (w == nullptr)
            continue;
        w->setAcceptDrops(true);
        w->installEventFilter(this);
    }
    m_undo = new QUndoStack(this);
    connect(m_undo, &QUndoStack::canUndoChanged, this, &FrmProg::undoStateChanged);
    connect(m_undo, &QUndoStack::canRedoChanged, this, &FrmProg::undoStateChanged);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &FrmProg::gridDoubleClicked);
    // A move of the current index made by the operator drops any step block and widens the
    // selection to the axis's picture and text cells; moves made by this window (m_selecting) and
    // changes during a batch are ignored.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_selecting && !m_batch) {
            clearStepBlock();
            selectAxisCells();
        }
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_selecting && !m_batch) {
            clearStepBlock();
            selectAxisCells();
        }
    });
}

FrmProg::~FrmProg() {
    // The history goes first: its commands refer to the document and it reports to this window.
    m_undo->disconnect(this);
    delete m_undo;
    m_doc.setView(nullptr);
}

void FrmProg::layoutGrid() {
    // Hidden while the model resets and the sizes change, and shown again at the end.
    m_grid->setVisible(false);
    m_model->reset();
    m_grid->setFont(gridFont());
    m_grid->setCornerText(langFile().GetINIStr(kSection, QStringLiteral("Mes001")));
    // The designed sizes, grown where the language's texts would not fit: a header text is
    // never cut, a cell holds its two lines (the name, then the values) and the longest value
    // text any command can hold, and the picture column its pictures.
    QHeaderView* top = m_grid->horizontalHeader();
    // Header padding: the style's header margin on both sides plus a few pixels; cell padding
    // below likewise uses the focus frame margin.
    const int headerMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, top) + 4;
    const int cellMargin =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1) + 6;
    const QFontMetrics headerFont(top->font());
    const QFontMetrics cellFont(m_grid->font());
    // English texts (language 1) start from a wider base text column than the Japanese ones.
    const int textTwips = RunConfig::languageNo() == 1 ? 3200 : 1900;
    int textWidth = twipsToPixelsX(textTwips, this);
    // Widens the text column to the widest name-and-values text of any command, so whatever
    // command is placed fits; boundingRect over a large rectangle measures the two lines without
    // wrapping.
    for (int cmd = Cmd::First; cmd <= Cmd::Last; ++cmd) {
        const QString widest =
            cmdName(cmd) + QLatin1Char('\n') + widestValues(cmd).join(QLatin1Char(','));
        textWidth =
            qMax(textWidth,
                 cellFont.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft, widest).width() +
                     cellMargin);
    }
    const QSize pic = CommandPictures::pictureSize();
    // c runs over grid columns 1 to 3 * axes - 1; picture columns fit both the picture and the
    // header title, spacers get a fixed 30 twips.
    for (int c = 1; c < 3 * m_doc.getAxis(); ++c) {
        const QString header =
            m_model->headerData(c - 1, Qt::Horizontal, Qt::DisplayRole).toString();
        int w = 0;
        if (c % 3 == 1)
            w = qMax(pic.width() + cellMargin, headerFont.horizontalAdvance(header) + headerMargin);
        else if (c % 3 == 2)
            w = textWidth;
        else
            w = twipsToPixelsX(30, this);
        m_grid->setColumnWidth(c - 1, w);
    }
    // Measured on the names themselves: the line height of a Japanese text is that of the
    // font that draws it.
    int twoLines = 2 * cellFont.lineSpacing();
    for (int cmd = Cmd::First; cmd <= Cmd::Last; ++cmd) {
        const QRect r = cellFont.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft,
                                              cmdName(cmd) + QStringLiteral("\n0,"));
        // Measured per command, because in Japanese a name's font can make a line taller than the
        // cell font's line spacing.
        twoLines = qMax(twoLines, r.height());
    }
    twoLines += 2 * style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, m_grid) + 6;
    m_grid->verticalHeader()->setDefaultSectionSize(
        qMax(pic.height() + twipsToPixelsY(20, this), twoLines));
    const QString corner = langFile().GetINIStr(kSection, QStringLiteral("Mes001"));
    m_grid->verticalHeader()->setMinimumWidth(
        QFontMetrics(m_grid->verticalHeader()->font()).horizontalAdvance(corner) + headerMargin);
    m_grid->setVisible(true);
}

QFont FrmProg::gridFont() const {
    // One font draws a whole cell: in Japanese a font with both the names and the digits, so
    // that a value does not come out in another font's size beside its name.
    QFont f = font();
    // With language 0 a CJK family comes first and the window's own family stays as the fallback.
    if (RunConfig::languageNo() == 0)
        f.setFamilies({QStringLiteral("Noto Sans CJK JP"), f.family()});
    return f;
}

void FrmProg::setAxis(int iNum) {
    // The axis count changes the column count, so the layout is rebuilt before the cursor is
    // placed on step 1.
    m_doc.setAxis(iNum);
    layoutGrid();
    setCurrentCell(1, 1);
    m_grid->scrollToTop();
    selectAxisCells();
}

void FrmProg::setDocNo(int iNum) {
    m_doc.setDocNo(iNum);
    // A fresh numbered program: no steps, a default name built from the number, and not modified.
    m_doc.setStep(0);
    m_doc.setFileName(QStringLiteral("Program%1").arg(iNum));
    m_doc.setDirty(false);
    setCurrentCell(1, 1);
    m_grid->scrollToTop();
    selectAxisCells();
}

void FrmProg::setGridTact(bool bSw) {
    if (!bSw) {
        // Starts a batch: the scroll positions are saved and both auto-scrolling and painting are
        // turned off until setGridTact(true).
        m_batch = true;
        // The rows in view stay where they are: an insertion or deletion moves the current
        // cell about on its way, and the view must not follow it.
        m_batchScroll = {m_grid->horizontalScrollBar()->value(),
                         m_grid->verticalScrollBar()->value()};
        m_grid->setAutoScroll(false);
        m_grid->setUpdatesEnabled(false);
        return;
    }
    // Ends the batch: one full refresh replaces the skipped cell updates, the current cell follows
    // the document, and the saved scroll positions come back before scrollTo brings the current
    // cell into view only if it is outside it.
    m_batch = false;
    m_model->refreshAll();
    setCurrentCell(m_doc.currentStep(), m_doc.currentCol());
    selectAxisCells();
    m_grid->setAutoScroll(true);
    m_grid->horizontalScrollBar()->setValue(m_batchScroll.x());
    m_grid->verticalScrollBar()->setValue(m_batchScroll.y());
    m_grid->scrollTo(m_grid->currentIndex());
    m_grid->setUpdatesEnabled(true);
}

void FrmProg::cellChanged(int iAxis, int iStep) {
    // Skipped during a batch; the refresh at its end covers these cells.
    if (!m_batch)
        m_model->cellChanged(iAxis, iStep);
}

void FrmProg::stepsChanged(int) {
    // Only announces the change; receivers read the count themselves.
    Q_EMIT stepCountChanged();
}

void FrmProg::titleChanged(const QString& title) {
    // The "[*]" placeholder lets setWindowModified show or hide the modified mark.
    setWindowTitle(title + QStringLiteral("[*]"));
}

void FrmProg::currentCellChanged(int iStep, int iCol) {
    if (m_batch)
        return;
    setCurrentCell(iStep, iCol);
    selectAxisCells();
}

int FrmProg::currentRow() const {
    const QModelIndex i = m_grid->currentIndex();
    // Falls back to step 1 (and column 1 below) when the grid has no current index.
    return i.isValid() ? i.row() + 1 : 1;
}

int FrmProg::currentCol() const {
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.column() + 1 : 1;
}

int FrmProg::getSelectedAxis() const {
    // qMin keeps the result within the axis count whatever column is current.
    return qMin(axisOfColumn(currentCol()), getAxis());
}

void FrmProg::setCurrentCell(int row, int col) {
    // Clamped to the grid. NoUpdate moves only the current index and leaves the selection alone;
    // m_selecting keeps the selection handlers from reacting to this move.
    row = qBound(1, row, m_doc.maxSteps());
    col = qBound(1, col, 3 * getAxis() - 1);
    m_selecting = true;
    m_grid->selectionModel()->setCurrentIndex(m_model->index(row - 1, col - 1),
                                              QItemSelectionModel::NoUpdate);
    m_selecting = false;
}

int FrmProg::selectAxisCells() {
    // Settles the selection on the current step's axis: the current index on its picture cell, its
    // picture and text cells selected, and the document given the same step and column. Returns
    // the axis so callers need not compute it again.
    const int axis = getSelectedAxis();
    const int row = currentRow();
    const QModelIndex pic = m_model->index(row - 1, 3 * (axis - 1));
    const QModelIndex text = m_model->index(row - 1, 3 * (axis - 1) + 1);
    m_selecting = true;
    m_grid->selectionModel()->setCurrentIndex(pic, QItemSelectionModel::NoUpdate);
    m_grid->selectionModel()->select(QItemSelection(pic, text),
                                     QItemSelectionModel::ClearAndSelect);
    m_selecting = false;
    m_doc.setCurrentCell(row, ProgramDoc::axisColumn(axis));
    return axis;
}

namespace {

// One change of the program: the states before and after it. The change itself was made by the
// document's own operation; undo and redo put the states back.
class ProgramChange : public QUndoCommand {
public:
    // Holds two full snapshots of the document, taken by recordChange.
    ProgramChange(ProgramDoc& doc, ProgramDoc::State before, ProgramDoc::State after)
        : m_doc(doc), m_before(std::move(before)), m_after(std::move(after)) {}
    void undo() override { m_doc.restoreState(m_before); }
    // QUndoStack::push calls redo at once; that first call is skipped because the change is
    // already in the document, and every later redo restores the after state.
    void redo() override {
        if (m_done)
            m_doc.restoreState(m_after);
        m_done = true;
    }

private:
    ProgramDoc& m_doc;
    ProgramDoc::State m_before;
    ProgramDoc::State m_after;
    bool m_done = false;
};

} // namespace

void FrmProg::recordChange(const std::function<void()>& change) {
    // Snapshot and dirty flag are taken before the change runs, so both can be compared and
    // restored.
    ProgramDoc::State before = m_doc.state();
    const bool wasDirty = m_doc.getDirty();
    change();
    ProgramDoc::State after = m_doc.state();
    // When the program is unchanged (e.g. a dialog confirmed with the same values), no entry is
    // pushed and the dirty flag the change may have set goes back to its earlier value.
    if (before.sameProgram(after)) {
        // Confirmed without a change: no history entry, and no "*" either.
        m_doc.setDirty(wasDirty);
        return;
    }
    // Undone or redone, the selection comes back to where the operator made the change.
    after.currentStep = before.currentStep;
    after.currentCol = before.currentCol;
    m_undo->push(new ProgramChange(m_doc, std::move(before), std::move(after)));
}

namespace {
// One switch for the whole process, shared by every program window.
bool g_keepJumpTargets = false;
} // namespace

void FrmProg::setKeepJumpTargets(bool keep) {
    g_keepJumpTargets = keep;
}

bool FrmProg::keepJumpTargets() {
    return g_keepJumpTargets;
}

void FrmProg::insertStep() {
    // With no block and targets not kept, the document's own single-step insert is used; otherwise
    // the block, or the current step as a block of one, is inserted.
    StepBlock block = selectedSteps();
    if (block.isEmpty() && !keepJumpTargets()) {
        recordChange([this] { m_doc.insertStep(); });
        return;
    }
    if (block.isEmpty())
        block = {currentRow(), 1};
    clearStepBlock();
    recordChange([&] {
        if (m_doc.insertSteps(block.first, block.count) && keepJumpTargets())
            m_doc.followJumpTargets([&](int s) { return s < block.first ? s : s + block.count; });
    });
    selectAxisCells();
}

void FrmProg::deleteStep() {
    StepBlock block = selectedSteps();
    if (block.isEmpty() && !keepJumpTargets()) {
        recordChange([this] { m_doc.deleteStep(); });
        return;
    }
    if (block.isEmpty())
        block = {currentRow(), 1};
    clearStepBlock();
    QList<int> lost;
    recordChange([&] {
        const int last = block.first + block.count - 1;
        if (m_doc.deleteSteps(block.first, block.count) && keepJumpTargets())
            lost = m_doc.followJumpTargets([&](int s) {
                // Example: deleting steps 5 to 7 leaves a jump to 3, makes a jump to 6 point to 0
                // and turns a jump to 9 into 6. The steps followJumpTargets returns are reported
                // after the change.
                return s < block.first ? s : s <= last ? 0 : s - block.count;
            });
    });
    selectAxisCells();
    // Reported after recordChange, so the history entry exists when the message appears.
    reportLostTargets(lost);
}

void FrmProg::reportLostTargets(const QList<int>& steps) {
    if (steps.isEmpty())
        return;
    QStringList numbers;
    for (int n : steps)
        numbers << QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    MessageRequest r;
    r.title = programTitle();
    r.icon = MsgIcon::Exclamation;
    r.text = langFile()
                 .GetINIStr(QStringLiteral("MsgBox"), QStringLiteral("Mes080"))
                 .arg(numbers.join(QStringLiteral(", ")));
    presentMessage(r);
}

bool FrmProg::moveOneStep(int first, int count, int delta) {
    if (!m_doc.moveSteps(first, count, delta))
        return false;
    // The mapping below assumes a move of one step: e.g. with block 5 to 6 moving up by 1, targets
    // 5 and 6 become 4 and 5, and a target at 4 follows its step, which now sits at 6 (last).
    if (keepJumpTargets()) {
        const int last = first + count - 1;
        m_doc.followJumpTargets([&](int s) {
            if (s >= first && s <= last)
                return s + delta;
            if (delta < 0 && s == first - 1)
                return last;
            if (delta > 0 && s == last + 1)
                return first;
            return s;
        });
    }
    return true;
}

FrmProg::StepBlock FrmProg::selectedSteps() const {
    // An anchor below 1 means no block. The block is returned in ascending order whatever
    // direction it was made in: anchor 8 and end 5 give first 5, count 4.
    if (m_blockAnchor < 1)
        return {};
    return {qMin(m_blockAnchor, m_blockEnd), qAbs(m_blockEnd - m_blockAnchor) + 1};
}

void FrmProg::selectSteps(int anchor, int end) {
    // The anchor is where the block began and the end is the step that Shift moves; both are
    // clamped to the grid.
    m_blockAnchor = qBound(1, anchor, m_doc.maxSteps());
    m_blockEnd = qBound(1, end, m_doc.maxSteps());
    showStepBlock();
}

void FrmProg::clearStepBlock() {
    m_blockAnchor = 0;
    m_blockEnd = 0;
}

void FrmProg::showStepBlock() {
    const StepBlock block = selectedSteps();
    if (block.isEmpty())
        return;
    const int axis = getSelectedAxis();
    const int last = block.first + block.count - 1;
    m_selecting = true;
    // The current index sits on the block's moving end, so further Shift moves extend from there.
    m_grid->selectionModel()->setCurrentIndex(m_model->index(m_blockEnd - 1, 3 * (axis - 1)),
                                              QItemSelectionModel::NoUpdate);
    // Whole rows over every column are selected, unlike the two-cell selection of a single axis.
    m_grid->selectionModel()->select(
        QItemSelection(m_model->index(block.first - 1, 0),
                       m_model->index(last - 1, m_model->columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect);
    m_selecting = false;
    m_doc.setCurrentCell(m_blockEnd, ProgramDoc::axisColumn(axis));
    m_grid->scrollTo(m_grid->currentIndex());
}

bool FrmProg::stepNumberMouse(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    const auto* e = static_cast<QMouseEvent*>(event);
    const int section = m_grid->verticalHeader()->logicalIndexAt(e->position().toPoint());
    const int step = section + 1;
    if (type == QEvent::MouseMove)
        return m_dragStep > 0; // the selection stays while the steps are dragged
    if (type == QEvent::MouseButtonRelease) {
        // Dropped on another step number: the block moves there, as one change.
        const int from = m_dragStep;
        m_dragStep = 0;
        // A drop on a step number moves the block by the distance between the press and the
        // release; a release outside the header or on the starting step moves nothing.
        if (from > 0 && section >= 0 && step != from)
            moveStepsBy(step - from);
        return from > 0;
    }
    if (e->button() != Qt::LeftButton || section < 0)
        return false;
    // A step number selects its step; with Shift the block reaches to it. Pressed inside the
    // block, the block may be dragged.
    const StepBlock block = selectedSteps();
    const bool inBlock =
        !block.isEmpty() && step >= block.first && step < block.first + block.count;
    // Shift extends from the existing anchor, or from the document's current step when there is no
    // block; a plain press inside the block keeps the block so that it can be dragged.
    if (e->modifiers() & Qt::ShiftModifier)
        selectSteps(m_blockAnchor > 0 ? m_blockAnchor : m_doc.currentStep(), step);
    else if (!inBlock)
        selectSteps(step, step);
    // A Shift-press never starts a drag.
    m_dragStep = (e->modifiers() & Qt::ShiftModifier) ? 0 : step;
    m_grid->setFocus(Qt::MouseFocusReason);
    return true;
}

void FrmProg::moveStepsBy(int delta) {
    const StepBlock block = selectedSteps();
    if (block.isEmpty() || delta == 0)
        return;
    const int last = block.first + block.count - 1;
    // Clamped so the block stays within steps 1 to getStep(): e.g. block 3 to 4 in a 10-step
    // program may move by -2 to +6.
    delta = qBound(1 - block.first, delta, getStep() - last);
    if (delta == 0)
        return;
    const int sign = delta > 0 ? 1 : -1;
    // Moved one step at a time so the jump targets follow each single move, and all moves form one
    // undo entry.
    recordChange([&] {
        // block.first + i is where the block begins after i single moves, in either direction.
        for (int i = 0; i != delta; i += sign)
            moveOneStep(block.first + i, block.count, sign);
    });
    m_blockAnchor += delta;
    m_blockEnd += delta;
    showStepBlock();
}

void FrmProg::moveSteps(int delta) {
    StepBlock block = selectedSteps();
    const bool wasBlock = !block.isEmpty();
    if (!wasBlock)
        block = {currentRow(), 1};
    bool moved = false;
    // A move the document refuses changes nothing, so recordChange pushes no entry and the
    // selection stays.
    recordChange([&] { moved = moveOneStep(block.first, block.count, delta); });
    if (!moved)
        return;
    if (wasBlock) {
        m_blockAnchor += delta;
        m_blockEnd += delta;
        showStepBlock();
    } else {
        selectAxisCells();
    }
}

namespace {
const QString kStepsMime = QStringLiteral("application/x-korvel-steps");
const QString kCellMime = QStringLiteral("application/x-korvel-cell");
} // namespace

QMimeData* FrmProg::copySelection() const {
    const StepBlock block = selectedSteps();
    if (!block.isEmpty()) {
        // Only steps within the program count: e.g. block 8 to 12 in a 10-step program copies
        // three steps, and a block wholly past the end copies nothing.
        const int count = qMin(block.first + block.count - 1, getStep()) - block.first + 1;
        if (count < 1)
            return nullptr;
        ProgramDoc steps(count);
        steps.setAxis(getAxis());
        // The steps go into a separate document with this window's axis count, and its
        // program-file text serves both as the custom format and as the plain text.
        steps.insertStepCells(1, m_doc.stepCells(block.first, count));
        const QByteArray text = programFileText(steps);
        auto* mime = new QMimeData;
        mime->setData(kStepsMime, text);
        mime->setText(QString::fromLatin1(text));
        return mime;
    }
    const int step = currentRow();
    const int axis = getSelectedAxis();
    const int cmd = m_doc.cellCommand(axis, step);
    // Command 0 means an empty cell, which has nothing to copy.
    if (cmd == 0)
        return nullptr;
    const ValueArray cell = getProgCell(axis, step);
    auto* mime = new QMimeData;
    // The custom format holds the command number on its first line and each value on a line of its
    // own; paste splits it the same way.
    mime->setData(kCellMime, cell.join(QLatin1Char('\n')).toUtf8());
    // As a program file writes the cell: its code, then its values after ":".
    mime->setText(cmdCode(cmd) + cell.mid(1).join(QLatin1Char(':')));
    return mime;
}

QMimeData* FrmProg::cutSelection() {
    QMimeData* mime = copySelection();
    if (mime == nullptr)
        return nullptr;
    // A copied block is removed as whole steps; a single copied cell becomes the filler.
    if (selectedSteps().isEmpty())
        emptyCurrentCell();
    else
        deleteStep();
    return mime;
}

bool FrmProg::canPaste(const QMimeData* mime) {
    return mime != nullptr &&
           (mime->hasFormat(kStepsMime) || mime->hasFormat(kCellMime) || mime->hasText());
}

bool FrmProg::paste(const QMimeData* mime) {
    if (mime == nullptr)
        return false;
    // Checked in order: steps, then a single cell, then plain text.
    if (mime->hasFormat(kStepsMime))
        return pasteSteps(mime->data(kStepsMime));
    if (mime->hasFormat(kCellMime)) {
        const QStringList cell = QString::fromUtf8(mime->data(kCellMime)).split(QLatin1Char('\n'));
        return pasteCell(cell.value(0).toInt(), cell.mid(1));
    }
    if (!mime->hasText())
        return false;
    // Plain text reads as a program file's lines: with its header, or as step lines of this
    // window's axis count.
    QString text = mime->text();
    // E.g. text without a header pasted into a two-axis window gets "AXIS=2" and CR LF put in
    // front.
    if (!text.trimmed().startsWith(QLatin1String("AXIS="), Qt::CaseInsensitive))
        text.prepend(QStringLiteral("AXIS=%1\r\n").arg(getAxis()));
    return pasteSteps(text.toLatin1());
}

bool FrmProg::pasteSteps(const QByteArray& programText) {
    std::unique_ptr<ProgramDoc> steps;
    // The loader asks for a target once it knows the text's axis count; the pasted steps are built
    // in that separate document, not in this window's.
    const ProgramLoad r = loadProgramText(programText, getAxis(), m_doc.maxSteps(), [&](int axes) {
        steps = std::make_unique<ProgramDoc>(m_doc.maxSteps());
        steps->setAxis(axes);
        return steps.get();
    });
    if (r.status != ProgramLoad::Ok) {
        showMessage(r.messageCode());
        return false;
    }
    if (r.steps < 1)
        return false;
    clearStepBlock();
    // Pasted at the current step, or just after the last step when the cursor is further down:
    // current row 20 in a 12-step program pastes at 13.
    const int at = qMin(currentRow(), getStep() + 1);
    bool pasted = false;
    recordChange([&] {
        pasted = m_doc.insertStepCells(at, steps->stepCells(1, r.steps));
        // The pasted steps' own targets belong to the program they came from.
        if (pasted && keepJumpTargets())
            m_doc.followJumpTargets([&](int s) { return s < at ? s : s + r.steps; }, at, r.steps);
    });
    if (pasted)
        selectSteps(at, at + r.steps - 1);
    return pasted;
}

bool FrmProg::pasteCell(int cmd, const QStringList& values) {
    if (cmd < Cmd::First || cmd > Cmd::Last)
        return false;
    // BothGo is refused in a one-axis program, as in askAndApply.
    if (cmd == Cmd::BothGo && getAxis() == 1)
        return false;
    // The values pass the same checks as values entered in the data dialog; a refusal is shown and
    // nothing changes.
    const CommandValuesCheck check = checkCommandValues(cmd, values, ValueSource::DataDialog);
    if (!check.passed()) {
        showValuesRefusal(cmd, check);
        return false;
    }
    clearStepBlock();
    const int step = currentRow();
    const int axis = getSelectedAxis();
    // Taken before the change, so the steps from the old end up to the pasted cell are filled in
    // the same undo entry.
    const int fillFrom = getStep() + 1;
    // A cell is the command number followed by its checked values.
    ValueArray cell{QString::number(cmd)};
    cell += check.values;
    recordChange([&] {
        applyCellEdit(axis, step, cmd, cell);
        fillSteps(fillFrom);
    });
    setCurrentCell(step, ProgramDoc::axisColumn(axis));
    selectAxisCells();
    return true;
}

void FrmProg::editCurrentCell() {
    const int step = currentRow();
    const int axis = selectAxisCells();
    const int cmd = m_doc.cellCommand(axis, step);
    if (cmd != 0)
        editCell(axis, step, cmd, getProgCell(axis, step));
}

void FrmProg::chooseCommandForCurrentCell() {
    // The palette's seventeen commands, with their pictures, at the current cell.
    QMenu menu(this);
    for (int cmd = Cmd::First; cmd <= Cmd::Last; ++cmd)
        menu.addAction(CommandPictures::icon(cmd), cmdName(cmd))->setData(cmd);
    // The menu opens below the current cell's lower-left corner.
    const QRect cell = m_grid->visualRect(m_grid->currentIndex());
    QAction* chosen = menu.exec(m_grid->viewport()->mapToGlobal(cell.bottomLeft()));
    if (chosen == nullptr)
        return;
    const int cmd = chosen->data().toInt();
    const int step = currentRow();
    const int axis = getSelectedAxis();
    // Opens the data dialog with the command's default values; cancelling it leaves the document
    // unchanged.
    putAndFill(axis, step, cmd, defaultValues(cmd));
}

void FrmProg::emptyCurrentCell() {
    // Within the program a cell always holds a command: emptying it puts the filler there, with
    // the filler's rules of placing.
    const int step = currentRow();
    const int axis = getSelectedAxis();
    // Nothing to empty beyond the program's last step or where the filler already stands.
    if (step > getStep() || m_doc.cellCommand(axis, step) == Cmd::Filler)
        return;
    recordChange([&] { applyCellEdit(axis, step, Cmd::Filler, defaultValues(Cmd::Filler)); });
    setCurrentCell(step, ProgramDoc::axisColumn(axis));
    selectAxisCells();
}

void FrmProg::undo() {
    if (!m_undo->canUndo())
        return;
    // m_restoring keeps dirtyChanged from marking the history clean while the document changes
    // under undo.
    m_restoring = true;
    m_undo->undo();
    m_restoring = false;
    // Modified exactly when the stack is away from its clean index: undoing back to the saved
    // state clears the mark.
    m_doc.setDirty(!m_undo->isClean());
}

void FrmProg::redo() {
    if (!m_undo->canRedo())
        return;
    m_restoring = true;
    m_undo->redo();
    m_restoring = false;
    m_doc.setDirty(!m_undo->isClean());
}

bool FrmProg::canUndo() const {
    return m_undo->canUndo();
}

bool FrmProg::canRedo() const {
    return m_undo->canRedo();
}

// A save turning the flag off marks the current stack index clean; during undo or redo it is
// skipped, so restoring a state does not move the clean index.
void FrmProg::dirtyChanged(bool bDirty) {
    setWindowModified(bDirty);
    // Saved: the history's saved state is this one.
    if (!bDirty && !m_restoring)
        m_undo->setClean();
}

void FrmProg::editCell(int iAxis, int iStep, int iCmd, const ValueArray& sData) {
    // fillFrom 0 means no filling, for editing a cell that is already placed.
    askAndApply(iAxis, iStep, iCmd, sData, 0);
}

void FrmProg::askAndApply(int iAxis, int iStep, int iCmd, const ValueArray& sData, int fillFrom) {
    if (iCmd == Cmd::BothGo && getAxis() == 1)
        return;
    // A data asker set on the window (m_asker) replaces the data dialog.
    CommandDataAsker& asker = m_asker ? *m_asker : dataDialogAsker();
    if (!asker.dlgDataExe(iAxis, iStep, iCmd, sData))
        return;
    const ValueArray values = asker.getTxtBoxData();
    // Placing a command and filling the gap steps before it is one change.
    recordChange([&] {
        applyCellEdit(iAxis, iStep, iCmd, values);
        // Filling only when asked, inside the same change as the placement.
        if (fillFrom > 0)
            fillSteps(fillFrom);
    });
}

void FrmProg::putAndFill(int iAxis, int iStep, int iCmd, const ValueArray& sData) {
    const int n = getStep();
    // n + 1 is the first step after the current end; the filling starts there when the command is
    // placed.
    askAndApply(iAxis, iStep, iCmd, sData, n + 1);
    setCurrentCell(iStep, ProgramDoc::axisColumn(iAxis));
    selectAxisCells();
}

void FrmProg::gridDoubleClicked(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const int row = index.row() + 1;
    setCurrentCell(row, index.column() + 1);
    const int axis = selectAxisCells();
    const int cmd = m_doc.cellCommand(axis, row);
    if (cmd == 0)
        return;
    editCell(axis, row, cmd, getProgCell(axis, row));
}

void FrmProg::dropCommand(QWidget* child, const QPoint& pos, const QString& text) {
    // The dropped text is a command's name; text that names no command is ignored.
    const int cmd = findCommandByName(text);
    if (cmd == 0)
        return;
    int row = 0;
    int col = 0;
    if (!m_grid->cellAt(child, pos, row, col))
        return;
    // The window dropped on becomes the active one, so the question and the next undo are
    // this window's.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    }
    m_grid->setFocus(Qt::OtherFocusReason);
    const int axis = qMin(axisOfColumn(col), getAxis());
    // A drop on the column header (row 0) only moves the cursor to step 1 and places nothing.
    setCurrentCell(qMax(row, 1), ProgramDoc::axisColumn(axis));
    selectAxisCells();
    if (row >= 1)
        putAndFill(axis, row, cmd, defaultValues(cmd));
}

bool FrmProg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int axis = getSelectedAxis();
        switch (key->key()) {
        case Qt::Key_Right:
            // Right and Left jump a whole axis instead of one grid column; the first scrollTo
            // brings the new axis's text column into view, the second its picture cell.
            if (axis < getAxis()) {
                setCurrentCell(currentRow(), ProgramDoc::axisColumn(axis + 1));
                selectAxisCells();
                m_grid->scrollTo(m_model->index(currentRow() - 1, 3 * axis + 1));
                m_grid->scrollTo(m_grid->currentIndex());
            }
            return true;
        case Qt::Key_Left:
            if (axis > 1) {
                setCurrentCell(currentRow(), ProgramDoc::axisColumn(axis - 1));
                selectAxisCells();
                m_grid->scrollTo(m_grid->currentIndex());
            }
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (key->modifiers() == Qt::ShiftModifier) {
                // Shift+Up/Down: a block of steps from the current one.
                const int from = m_blockAnchor > 0 ? m_blockAnchor : currentRow();
                // E.g. with no block on step 6, Shift+Down selects 6 to 7, and Shift+Up then
                // shrinks it back to 6.
                const int to = (m_blockAnchor > 0 ? m_blockEnd : currentRow()) +
                               (key->key() == Qt::Key_Up ? -1 : 1);
                selectSteps(from, to);
                return true;
            }
            clearStepBlock();
            selectAxisCells();
            // Returning false lets the table move the cursor itself; the currentChanged handler
            // then selects the new step's axis cells.
            return false;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            clearStepBlock();
            selectAxisCells();
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            editCurrentCell();
            return true;
        case Qt::Key_Insert:
            // With a modifier Insert and Delete pass on unhandled.
            if (key->modifiers() != Qt::NoModifier)
                return false;
            chooseCommandForCurrentCell();
            return true;
        case Qt::Key_Delete:
            if (key->modifiers() != Qt::NoModifier)
                return false;
            emptyCurrentCell();
            return true;
        default:
            return false;
        }
    }
    // Mouse events on the step-number header go to the block selection and dragging first.
    if (watched == m_grid->verticalHeader()->viewport() && stepNumberMouse(event))
        return true;
    auto* child = qobject_cast<QWidget*>(watched);
    if (child != nullptr && child != m_grid) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            // Only drags with text are accepted, because a drop is read as a command's name.
            if (e->mimeData()->hasText()) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            // A drop without text is consumed without effect.
            if (!e->mimeData()->hasText())
                return true;
            e->setDropAction(Qt::CopyAction);
            e->accept();
            dropCommand(child, e->position().toPoint(), e->mimeData()->text());
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool FrmProg::queryClose() {
    // Once closing was agreed, a later close request does not ask again.
    if (m_closeAgreed)
        return true;
    if (m_doc.getDirty()) {
        const MsgResult r = showMessage(Msg::SaveChanges, getFileName(false));
        if (r == MsgResult::Cancel)
            return false;
        if (r == MsgResult::Yes) {
            // The operator chose to keep the program: a save that was cancelled or failed
            // keeps the window open, still modified.
            QtProgramFileDialogs fallback(this);
            if (!saveProgram(m_doc, false, m_dialogs ? *m_dialogs : fallback))
                return false;
            // Announced with the name the program was saved under.
            Q_EMIT saved(getFileName(true));
        }
    }
    m_closeAgreed = true;
    return true;
}

void FrmProg::closeEvent(QCloseEvent* event) {
    // A cancelled question or a failed save ignores the close, and the window stays open.
    if (!queryClose()) {
        event->ignore();
        return;
    }
    event->accept();
}
