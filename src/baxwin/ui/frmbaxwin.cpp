#include "baxwin/ui/frmbaxwin.h"

#include "baxwin/baxmessages.h"
#include "baxwin/editinput.h"
#include "baxwin/mdlfile.h"
#include "baxwin/ui/frmfind.h"
#include "baxwin/ui/frmwait.h"
#include "shared/inifile.h"
#include "shared/numbers.h"
#include "shared/ui/captions.h"
#include "shared/ui/dlgcomsetup.h"
#include "shared/ui/helpmenu.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("frmBaxwin");

int twips(int t) {
    return t / 15;
}

QString text(const char* key) {
    return langFile().GetINIStr(Section, QLatin1String(key));
}

// The status bar's counts show the look of their marks, so they explain the grid.
QString legendStyle(const QColor& tint, const QColor& ink, bool bold) {
    return QStringLiteral(
               "QLabel { background: %1; color: %2; font-weight: %3; padding: 1px 6px; }")
        .arg(tint.name(), ink.name(), bold ? QStringLiteral("bold") : QStringLiteral("normal"));
}

} // namespace

frmBaxwin::frmBaxwin(int langNo, QWidget* parent) : QMainWindow(parent), m_langNo(langNo) {
    setObjectName(Section);
    setWindowTitle(QStringLiteral("パラメータ設定"));
    connectSession();
    buildMenus();
    auto* central = new QWidget(this);
    setCentralWidget(central);
    buildTabAndHint(central);
    buildGridAndInput(central);
    buildLayout(central);
    buildKeys();
    buildLegend();
    applyLanguage();
}

void frmBaxwin::connectSession() {
    m_session.device().setObjectName(QStringLiteral("MSCMain"));
    m_session.replyTimer().setObjectName(QStringLiteral("tmrMain"));
    m_session.crLfTimer().setObjectName(QStringLiteral("tmrCrLf"));
    m_link = std::make_unique<ParamLink>(m_session.link());
    m_link->setWindowEnabler([this](bool enabled) { setEnabled(enabled); });
}

QAction* frmBaxwin::addEntry(QMenu* menu, const char* name, const char* tag, const QString& design,
                             void (frmBaxwin::*handler)()) {
    QAction* a = menu->addAction(design);
    a->setObjectName(QLatin1String(name));
    Captions::setTag(a, QLatin1String(tag));
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
}

void frmBaxwin::buildMenus() {
    QMenu* mnuPara = menuBar()->addMenu(QStringLiteral("パラメータ(&P)"));
    mnuPara->setObjectName(QStringLiteral("mnuPara"));
    Captions::setTag(mnuPara, QStringLiteral("Cap006"));
    m_mnuParaFile = addEntry(mnuPara, "mnuParaFile", "Cap008",
                             QStringLiteral("ファイル読み込み(&F)"), &frmBaxwin::mnuParaFile_Click);
    m_mnuParaCtrl =
        addEntry(mnuPara, "mnuParaCtrl", "Cap007", QStringLiteral("コントローラ読み込み(&C)"),
                 &frmBaxwin::mnuParaCtrl_Click);
    QMenu* mnuComm = menuBar()->addMenu(QStringLiteral("通信(&C)"));
    mnuComm->setObjectName(QStringLiteral("mnuComm"));
    Captions::setTag(mnuComm, QStringLiteral("Cap004"));
    m_mnuCommSet = addEntry(mnuComm, "mnuCommSet", "Cap005", QStringLiteral("通信設定(&S)"),
                            &frmBaxwin::mnuCommSet_Click);
    mnuPara->addSeparator();
    m_mnuParaCompare =
        addEntry(mnuPara, "mnuParaCompare", "Cap014", QStringLiteral("コントローラと比較(&M)..."),
                 &frmBaxwin::mnuParaCompare_Click);
    mnuPara->addSeparator();
    m_mnuParaFind =
        addEntry(mnuPara, "mnuParaFind", "Cap015", QStringLiteral("パラメータ検索(&D)..."),
                 &frmBaxwin::mnuParaFind_Click);
    m_mnuParaFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_mnuParaFindNext = addEntry(mnuPara, "mnuParaFindNext", "Cap016",
                                 QStringLiteral("次を検索(&N)"), &frmBaxwin::mnuParaFindNext_Click);
    m_mnuParaFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    QMenu* mnuHelp = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    Captions::setTag(mnuHelp, QStringLiteral("Cap017"));
    m_mnuHelpManual = addEntry(mnuHelp, "mnuHelpManual", "Cap018", QStringLiteral("マニュアル(&M)"),
                               &frmBaxwin::mnuHelpManual_Click);
    m_mnuHelpManual->setShortcut(QKeySequence(Qt::Key_F1));
    mnuHelp->addSeparator();
    m_mnuHelpAbout =
        addEntry(mnuHelp, "mnuHelpAbout", "Cap019", QStringLiteral("バージョン情報(&A)..."),
                 &frmBaxwin::mnuHelpAbout_Click);
}

void frmBaxwin::buildKeys() {
    // The keys of a tabbed window, from the grid or the input box as well as from the tab strip.
    auto key = [this](const QList<QKeySequence>& keys, const std::function<void()>& handler) {
        auto* a = new QAction(this);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, handler);
    };
    // Shift+Tab arrives as Backtab; both spellings are taken.
    key({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        [this] { switchTab(1); });
    key({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
         QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        [this] { switchTab(-1); });
    key({QKeySequence(QKeySequence::Save)}, [this] { saveKey(); });
    m_cmdFile->setToolTip(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText));
}

void frmBaxwin::buildTabAndHint(QWidget* central) {
    m_tabJiku = new QTabBar(central);
    m_tabJiku->setObjectName(QStringLiteral("tabJiku"));
    m_tabJiku->addTab(QString());
    m_tabJiku->addTab(QString());
    // Every change of the tab rebuilds the grid: a click, the mouse wheel, the arrow keys.
    connect(m_tabJiku, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && !m_selectingTab)
            tabJiku_Click(index);
    });

    m_fraMsg = new QGroupBox(central);
    m_fraMsg->setObjectName(QStringLiteral("fraMsg"));
    m_lblMsg = new QLabel(QStringLiteral("入力を確定するにはEnterキーを押してください"), m_fraMsg);
    m_lblMsg->setObjectName(QStringLiteral("lblMsg"));
    Captions::setTag(m_lblMsg, QStringLiteral("Cap003"));
    (new QVBoxLayout(m_fraMsg))->addWidget(m_lblMsg);
}

void frmBaxwin::buildGridAndInput(QWidget* central) {
    m_grid = new QTableWidget(central);
    m_grid->setObjectName(QStringLiteral("grdGrid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setTabKeyNavigation(false);
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableWidget::cellClicked, this,
            [this](int row, int col) { grdGrid_Click(row, col); });
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { grdGrid_Scroll(); });
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { grdGrid_Scroll(); });

    m_txtDmy = new QLineEdit(m_grid->viewport());
    m_txtDmy->setObjectName(QStringLiteral("txtDmy"));
    m_txtDmy->setReadOnly(true);
    m_txtDmy->setFocusPolicy(Qt::NoFocus);
    m_txtDmy->hide();
    m_txtInput = new QLineEdit(m_grid->viewport());
    m_txtInput->setObjectName(QStringLiteral("txtInput"));
    m_txtInput->setMaxLength(9);
    m_txtInput->installEventFilter(this);
    m_txtInput->hide();
}

void frmBaxwin::buildLayout(QWidget* central) {
    auto limitBox = [central](const char* captionName, const char* tag, const QString& caption,
                              const char* valueName, QLabel** value) {
        auto* box = new QVBoxLayout;
        auto* label = new QLabel(caption, central);
        label->setObjectName(QLatin1String(captionName));
        Captions::setTag(label, QLatin1String(tag));
        *value = new QLabel(central);
        (*value)->setObjectName(QLatin1String(valueName));
        (*value)->setFrameShape(QFrame::Panel);
        (*value)->setFrameShadow(QFrame::Sunken);
        (*value)->setMinimumWidth(twips(1600));
        (*value)->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        box->addWidget(label);
        box->addWidget(*value);
        return box;
    };
    auto button = [central](const char* name, const char* tag, const QString& caption) {
        auto* b = new QPushButton(caption, central);
        b->setObjectName(QLatin1String(name));
        Captions::setTag(b, QLatin1String(tag));
        return b;
    };
    m_cmdFile = button("cmdFile", "Cap013", QStringLiteral("ファイル保存(&S)"));
    m_cmdCtrl = button("cmdCtrl", "Cap011", QStringLiteral("コントローラ書込(&W)"));
    m_cmdEnd = button("cmdEnd", "Cap012", QStringLiteral("終了(&L)"));
    connect(m_cmdFile, &QPushButton::clicked, this, [this] { cmdFile_Click(); });
    connect(m_cmdCtrl, &QPushButton::clicked, this, [this] { cmdCtrl_Click(); });
    connect(m_cmdEnd, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(m_tabJiku, 0, Qt::AlignBottom);
    top->addStretch();
    top->addWidget(m_fraMsg);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(
        limitBox("Label1_0", "Cap001", QStringLiteral("下限値"), "lblLower", &m_lblLower));
    bottom->addLayout(
        limitBox("Label1_1", "Cap002", QStringLiteral("上限値"), "lblUpper", &m_lblUpper));
    bottom->addStretch();
    bottom->addWidget(m_cmdFile, 0, Qt::AlignBottom);
    bottom->addWidget(m_cmdCtrl, 0, Qt::AlignBottom);
    bottom->addWidget(m_cmdEnd, 0, Qt::AlignBottom);
    // The grid and the hint keep their place while hidden before the first load.
    for (QWidget* w : {static_cast<QWidget*>(m_grid), static_cast<QWidget*>(m_fraMsg)}) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
}

void frmBaxwin::buildLegend() {
    m_lblChanged = new QLabel(this);
    m_lblChanged->setObjectName(QStringLiteral("lblChanged"));
    m_lblChanged->setStyleSheet(legendStyle(changedTint(), Qt::black, true));
    m_lblDiffer = new QLabel(this);
    m_lblDiffer->setObjectName(QStringLiteral("lblDiffer"));
    m_lblDiffer->setStyleSheet(legendStyle(differTint(), differText(), false));
    m_lblDiffer->hide();
    m_lblInvalid = new QLabel(this);
    m_lblInvalid->setObjectName(QStringLiteral("lblInvalid"));
    m_lblInvalid->setStyleSheet(legendStyle(invalidTint(), Qt::black, false));
    m_lblInvalid->hide();
    statusBar()->addWidget(m_lblChanged);
    statusBar()->addWidget(m_lblDiffer);
    statusBar()->addWidget(m_lblInvalid);
}

void frmBaxwin::applyLanguage() {
    // The window's load: captions, size, centring; grid and hint wait for the first values.
    setWindowTitle(text("Title001"));
    CaptionChange(this);
    m_tabJiku->setTabText(0, text("Cap009"));
    m_tabJiku->setTabText(1, text("Cap010"));
    resize(twips(15000), twips(9540));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_grid->hide();
    m_fraMsg->hide();
    statusBar()->hide();
    m_cmdFile->setEnabled(false);
    m_cmdCtrl->setEnabled(false);
}

frmBaxwin::~frmBaxwin() {
    m_txtInput->removeEventFilter(this);
    m_grid->removeEventFilter(this);
    m_link->endExchange();
}

bool frmBaxwin::ShowDialog(ParamSource source) {
    if (!MdlFile::loadParDefs(m_langNo, m_defs)) {
        close();
        return false;
    }
    m_com.comInit();
    if (source == ParamSource::Controller)
        showNewValues([this] { openTransfer(TransferMode::Read); });
    else
        loadParameterFile(true);
    return true;
}

void frmBaxwin::showNewValues(const std::function<void()>& load) {
    selectFirstTab();
    buildAxisGrid();
    endEdit();
    load();
    fillGrid();
    showGrid();
}

bool frmBaxwin::GetCtrlData(const ParValueTable& sULData) {
    m_values = sULData;
    resetMarks();
    return true;
}

void frmBaxwin::loadParameterFile(bool firstLoad) {
    MdlFile::ParFileResult r = MdlFile::ParFileResult::Read;
    showNewValues([&] {
        r = MdlFile::loadParFileOrDefaults(MdlFile::parFilePath(m_defs.parFileName), m_defs,
                                           m_values, firstLoad);
        // An empty file loads nothing: the values and their marks stay as they were.
        if (r != MdlFile::ParFileResult::Empty || firstLoad)
            resetMarks();
    });
    if (r != MdlFile::ParFileResult::Read)
        return;
    const QList<ParCell> invalid = ValueMarks::invalidCells(
        m_defs, m_values, ValueMarks::cellsOfController(m_defs, m_link->axisCount()));
    if (!invalid.isEmpty()) {
        // The marks are in view while the message speaks of them.
        BaxMsg::showText(
            ValueMarks::invalidSummary(QStringLiteral("Mes038"), m_defs, m_values, invalid),
            MsgIcon::Exclamation);
        goToCell(invalid.front().parNo, invalid.front().axis);
    }
}

QColor frmBaxwin::changedTint() {
    return {0xff, 0xf0, 0xa8};
}

QColor frmBaxwin::differTint() {
    return {0xff, 0xd6, 0xd6};
}

QColor frmBaxwin::differText() {
    return {0x9c, 0x00, 0x06};
}

QColor frmBaxwin::invalidTint() {
    return {0xff, 0xb0, 0x50};
}

QColor frmBaxwin::absentTint() {
    return {0xd8, 0xd8, 0xd8};
}

bool frmBaxwin::isEditableCell(int row, int col) const {
    if (!isValueColumn(col) || !isParNo(parNoOfRow(row)))
        return false;
    const int axes = m_link->axisCount();
    return tabKind() != 0 || axes < 1 || axes > MaxAxis || col <= axes;
}

void frmBaxwin::resetSentMarks() {
    m_marks.setReference(m_values, ValueMarks::sentCells(m_defs, m_link->axisCount()));
    m_marks.dropControllerValues();
}

void frmBaxwin::resetMarks() {
    // The values in hand (loaded, or held by the controller after a write) are the new
    // reference, and an earlier compare no longer speaks of them.
    m_marks.setReference(m_values);
    m_marks.dropControllerValues();
}

void frmBaxwin::showGrid() {
    m_grid->show();
    m_fraMsg->show();
    statusBar()->show();
}

int frmBaxwin::tabKind() const {
    return m_tabJiku->currentIndex() == 1 ? 1 : 0;
}

int frmBaxwin::parNoOfRow(int row) const {
    return m_defs.usedOfKind(tabKind()).value(row, 0);
}

void frmBaxwin::markCell(int row, int col) {
    QTableWidgetItem* item = m_grid->item(row, col);
    const int n = parNoOfRow(row);
    if (item == nullptr || !isParNo(n) || !isValueColumn(col))
        return;
    const bool changed = m_marks.isChanged(m_values, n, col);
    const bool differs = m_marks.differsFromController(m_values, n, col);
    const bool editable = isEditableCell(row, col);
    const bool invalid = editable && !EditInput::isSendable(n, m_values.at(n, col), m_defs);
    item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
    if (changed) {
        QFont bold = m_grid->font();
        bold.setBold(true);
        item->setFont(bold);
    } else {
        item->setData(Qt::FontRole, QVariant());
    }
    if (invalid) {
        item->setBackground(invalidTint());
        item->setForeground(QColor(Qt::black));
        item->setToolTip(text("Mes010"));
    } else if (!editable) {
        item->setBackground(absentTint());
        item->setData(Qt::ForegroundRole, QVariant());
        item->setToolTip(QString());
    } else if (differs) {
        item->setBackground(differTint());
        item->setForeground(differText());
        item->setToolTip(text("Mes009").arg(m_marks.controllerValue(n, col)));
    } else if (changed) {
        item->setBackground(changedTint());
        item->setForeground(QColor(Qt::black));
        item->setToolTip(QString());
    } else {
        item->setData(Qt::BackgroundRole, QVariant());
        item->setData(Qt::ForegroundRole, QVariant());
        item->setToolTip(QString());
    }
}

void frmBaxwin::showMarks() {
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        for (int col = 1; col <= m_lastValueCol; ++col)
            markCell(row, col);
    }
    showCounts();
}

void frmBaxwin::showCounts() {
    m_lblChanged->setText(text("Mes007").arg(m_marks.changedCells(m_values).size()));
    m_lblDiffer->setText(text("Mes008").arg(m_marks.differentCells(m_values).size()));
    m_lblDiffer->setVisible(m_marks.hasControllerValues());
    const qsizetype invalid =
        ValueMarks::invalidCells(m_defs, m_values,
                                 ValueMarks::cellsOfController(m_defs, m_link->axisCount()))
            .size();
    m_lblInvalid->setText(text("Mes011").arg(invalid));
    m_lblInvalid->setVisible(invalid > 0);
}

void frmBaxwin::goToCell(int n, int axis) {
    const int kind = m_defs[n].kind;
    if (kind != tabKind())
        m_tabJiku->setCurrentIndex(kind); // the tab's own handler rebuilds the grid
    const int row = static_cast<int>(m_defs.usedOfKind(kind).indexOf(n));
    if (row < 0)
        return;
    const int col = qBound(1, axis, m_lastValueCol);
    m_grid->setCurrentCell(row, col);
    m_grid->scrollToItem(m_grid->item(row, col));
    m_grid->setFocus(Qt::OtherFocusReason);
}

void frmBaxwin::buildAxisGrid() {
    buildGrid(0);
}

void frmBaxwin::buildCommonGrid() {
    buildGrid(1);
}

void frmBaxwin::selectFirstTab() {
    // The caller builds the grid itself, in its own order.
    m_selectingTab = true;
    m_tabJiku->setCurrentIndex(0);
    m_selectingTab = false;
}

void frmBaxwin::buildGrid(int kind) {
    // Rows come from the distinct used numbers: a definition file that names a number twice
    // counts it twice but has one row for it.
    const QList<int> numbers = m_defs.usedOfKind(kind);
    m_grid->clear();
    m_lastValueCol = kind == 0 ? 3 : 1;
    const QStringList headers = kind == 0
                                    ? QStringList{text("Mes001"), text("Mes002"), text("Mes003"),
                                                  text("Mes004"), text("Mes005")}
                                    : QStringList{text("Mes001"), text("Mes006"), text("Mes005")};
    const QList<int> widths =
        kind == 0 ? QList<int>{500, 1600, 1600, 1600, 8000} : QList<int>{500, 1600, 9000};
    m_grid->setColumnCount(static_cast<int>(headers.size()));
    m_grid->setRowCount(static_cast<int>(numbers.size()));
    for (int c = 0; c < headers.size(); ++c) {
        auto* h = new QTableWidgetItem(headers[c]);
        if (c == headers.size() - 1)
            h->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_grid->setHorizontalHeaderItem(c, h);
        m_grid->setColumnWidth(c, twips(widths[c]));
    }
    const int nameCol = m_lastValueCol + 1;
    for (int k = 0; k < numbers.size(); ++k) {
        const int n = numbers[k];
        auto* no = new QTableWidgetItem(parNoText(n));
        no->setFlags(Qt::ItemIsEnabled);
        no->setBackground(palette().button());
        m_grid->setItem(k, 0, no);
        for (int c = 1; c <= m_lastValueCol; ++c)
            m_grid->setItem(k, c, new QTableWidgetItem);
        auto* name = new QTableWidgetItem(m_defs[n].name);
        m_grid->setItem(k, nameCol, name);
    }
    // Each tab starts at its first row.
    m_grid->scrollToTop();
    m_grid->horizontalScrollBar()->setValue(0);
}

void frmBaxwin::fillGrid() {
    const QList<int> numbers = m_defs.usedOfKind(tabKind());
    for (int k = 0; k < numbers.size() && k < m_grid->rowCount(); ++k) {
        for (int c = 1; c <= m_lastValueCol; ++c) {
            if (QTableWidgetItem* item = m_grid->item(k, c))
                item->setText(m_values.at(numbers[k], c));
        }
    }
    m_cmdFile->setEnabled(m_buttonsEnabled);
    m_cmdCtrl->setEnabled(m_buttonsEnabled);
    showMarks();
}

int frmBaxwin::currentParNo() const {
    return parNoOfRow(m_grid->currentRow());
}

void frmBaxwin::showLimits() {
    const int n = currentParNo();
    if (!isParNo(n))
        return;
    m_lblLower->setText(m_defs[n].lowerLimit);
    m_lblUpper->setText(m_defs[n].upperLimit);
}

void frmBaxwin::clearLimits() {
    m_lblLower->clear();
    m_lblUpper->clear();
}

void frmBaxwin::beginEdit() {
    const int row = m_grid->currentRow();
    const int col = m_grid->currentColumn();
    QTableWidgetItem* item = m_grid->item(row, col);
    if (item == nullptr || !isEditableCell(row, col))
        return;
    // The box opens on a cell the operator can see, also after a refused value was scrolled
    // away; that scroll is the editor's own.
    const bool guard = m_scrollGuard;
    m_scrollGuard = true;
    m_grid->scrollToItem(item);
    m_scrollGuard = guard;
    const QRect cell = m_grid->visualItemRect(item);
    m_txtDmy->setGeometry(cell);
    m_txtDmy->show();
    const int offset = twips(100);
    QFont font = m_txtInput->font();
    font.setFamily(m_grid->font().family());
    m_txtInput->setFont(font);
    m_txtInput->setGeometry(cell.left(), cell.top() + offset, cell.width(),
                            qMax(1, cell.height() - offset));
    m_txtInput->setText(item->text());
    m_txtInput->setSelection(0, static_cast<int>(item->text().size()));
    m_txtInput->show();
    m_txtInput->raise();
    m_txtInput->setFocus(Qt::OtherFocusReason);
    m_editing = true;
}

void frmBaxwin::endEdit() {
    m_editing = false;
    m_txtDmy->hide();
    hideInput();
    m_txtInput->clear();
    m_txtInput->setFrame(false);
    m_txtInput->setAlignment(Qt::AlignLeft);
}

void frmBaxwin::hideInput() {
    // The focus goes back to the grid first: a hidden focus widget would pass it on to the grid
    // as a Tab, which moves the current cell. That is not the focus loss that drops the input.
    m_hidingInput = true;
    if (m_txtInput->hasFocus())
        m_grid->setFocus(Qt::OtherFocusReason);
    m_txtInput->hide();
    m_hidingInput = false;
}

void frmBaxwin::commitEdit() {
    const int n = currentParNo();
    const int col = m_grid->currentColumn();
    if (!isParNo(n) || !isValueColumn(col))
        return;
    const QString cellText = EditInput::committedText(n, m_txtInput->text());
    if (QTableWidgetItem* item = m_grid->item(m_grid->currentRow(), col))
        item->setText(cellText);
    m_values.at(n, col) = cellText;
    m_editing = false;
    markCell(m_grid->currentRow(), col);
    showCounts();
}

bool frmBaxwin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_txtInput) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                txtInput_Enter();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                txtInput_Escape();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && m_txtInput->isVisible() && !m_hidingInput) {
            // A message box or another window taking the focus does not end the edit.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                endEdit();
                clearLimits();
            }
        }
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !m_editing &&
            isEditableCell(m_grid->currentRow(), m_grid->currentColumn())) {
            showLimits();
            beginEdit();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmBaxwin::grdGrid_Click(int row, int col) {
    if (!isEditableCell(row, col))
        return;
    showLimits();
    beginEdit();
}

void frmBaxwin::txtInput_Enter() {
    const int n = currentParNo();
    if (EditInput::checkInput(n, m_txtInput->text(), m_defs)) {
        commitEdit();
        const int row = m_grid->currentRow();
        if (row < m_grid->rowCount() - 1) {
            m_scrollGuard = true;
            m_grid->setCurrentCell(row + 1, m_grid->currentColumn());
            showLimits();
            beginEdit();
            m_scrollGuard = false;
        } else {
            m_grid->setFocus(Qt::OtherFocusReason);
        }
    } else {
        m_scrollGuard = true;
        beginEdit();
        m_scrollGuard = false;
    }
}

void frmBaxwin::txtInput_Escape() {
    endEdit();
    clearLimits();
    m_grid->setFocus(Qt::OtherFocusReason);
}

void frmBaxwin::grdGrid_Scroll() {
    if (m_scrollGuard || !m_txtInput->isVisible())
        return;
    hideInput();
    const int n = currentParNo();
    if (EditInput::checkInput(n, m_txtInput->text(), m_defs)) {
        if (m_editing) {
            commitEdit();
            endEdit();
        }
        clearLimits();
    } else {
        beginEdit();
    }
}

void frmBaxwin::tabJiku_Click(int index) {
    if (m_txtInput->isVisible()) {
        endEdit();
        clearLimits();
    }
    if (index == 0)
        buildAxisGrid();
    else
        buildCommonGrid();
    fillGrid();
}

void frmBaxwin::switchTab(int step) {
    const int count = m_tabJiku->count();
    m_tabJiku->setCurrentIndex((m_tabJiku->currentIndex() + step + count) % count);
    // The keyboard goes on in the new tab's first value.
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 1);
    m_grid->setFocus(Qt::OtherFocusReason);
}

void frmBaxwin::saveKey() {
    if (!m_cmdFile->isEnabled())
        return;
    // As a click on the button, which takes the focus from the input box: a value typed and
    // not confirmed with Enter is dropped.
    endEdit();
    clearLimits();
    cmdFile_Click();
}

void frmBaxwin::openTransfer(TransferMode mode) {
    frmWait dlg(*m_link, m_defs, this);
    dlg.setReceiver(this);
    if (mode == TransferMode::Write)
        dlg.GetGridData(m_values);
    dlg.ShowDialog(mode);
    // The controller holds what was written; the values the dialog took cannot have changed
    // while it was open. What it did not send (an axis it lacks) stays marked.
    if (mode == TransferMode::Write && dlg.transfer().writeCompleted())
        resetSentMarks();
    // A probe may have told the axis count: the columns the controller lacks close.
    showMarks();
}

bool frmBaxwin::saveParameterFile(bool confirm) {
    if (!MdlFile::writeParFile(MdlFile::parFilePath(m_defs.parFileName), m_values, confirm))
        return false;
    // The file now holds these values. The controller does not, so a compare stays.
    m_marks.setReference(m_values);
    showMarks();
    return true;
}

bool frmBaxwin::keepOrDropChanges() {
    const qsizetype changed = m_marks.changedCells(m_values).size();
    if (changed == 0)
        return true;
    MessageRequest r;
    r.text = BaxMsg::text(QStringLiteral("Mes048")).arg(changed);
    r.icon = MsgIcon::Question;
    r.buttons = MsgButtons::YesNoCancel;
    r.defaultButton = MsgResult::Yes;
    switch (presentMessage(r)) {
    case MsgResult::Yes:
        return saveParameterFile(true);
    case MsgResult::No:
        return true;
    case MsgResult::Ok:
    case MsgResult::Cancel:
        break;
    }
    return false;
}

void frmBaxwin::closeEvent(QCloseEvent* event) {
    endEdit();
    clearLimits();
    if (!keepOrDropChanges()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void frmBaxwin::cmdFile_Click() {
    if (!BaxMsg::ask(QStringLiteral("Mes027")))
        return;
    saveParameterFile(true);
}

void frmBaxwin::cmdCtrl_Click() {
    endEdit();
    clearLimits();
    if (!BaxMsg::ask(QStringLiteral("Mes026")))
        return;
    openTransfer(TransferMode::Write);
}

void frmBaxwin::mnuParaFile_Click() {
    endEdit();
    clearLimits();
    if (!BaxMsg::ask(QStringLiteral("Mes024")) || !keepOrDropChanges())
        return;
    m_buttonsEnabled = true;
    loadParameterFile(false);
}

void frmBaxwin::mnuParaCtrl_Click() {
    endEdit();
    clearLimits();
    if (!BaxMsg::ask(QStringLiteral("Mes025")) || !keepOrDropChanges())
        return;
    showNewValues([this] { openTransfer(TransferMode::Read); });
}

void frmBaxwin::mnuCommSet_Click() {
    m_com.comInit();
    dlgComSetup dlg(m_com, this, QStringLiteral("frmComSet"));
    dlg.ShowDialog();
}

void frmBaxwin::mnuParaCompare_Click() {
    endEdit();
    clearLimits();
    // The read goes to a table of its own: the editor's values stay as they are, and a compare
    // that does not complete changes nothing.
    KeptRead read;
    {
        frmWait dlg(*m_link, m_defs, this);
        dlg.setReceiver(&read);
        dlg.ShowDialog(TransferMode::Read,
                       langFile().GetINIStr(QStringLiteral("frmWait"), QStringLiteral("Title003")));
    }
    if (!read.received())
        return;
    m_marks.setControllerValues(read.values(), ParamTransfer::unreadText());
    showMarks();
    const QList<ParCell> differ = m_marks.differentCells(m_values);
    if (!differ.isEmpty())
        goToCell(differ.front().parNo, differ.front().axis);
    // The outcome in words, with the first difference already in view.
    BaxMsg::showText(differ.isEmpty() ? text("Mes013") : text("Mes012").arg(differ.size()),
                     MsgIcon::Information);
}

void frmBaxwin::mnuParaFind_Click() {
    endEdit();
    clearLimits();
    frmFind dlg(this);
    if (!dlg.ShowDialog(m_findText))
        return;
    m_findText = dlg.getFindText();
    findFrom(0);
}

void frmBaxwin::mnuHelpManual_Click() {
    HelpMenu::openManual();
}

void frmBaxwin::mnuHelpAbout_Click() {
    HelpMenu::showAbout(AppIdentity::Program::Baxwin);
}

void frmBaxwin::mnuParaFindNext_Click() {
    if (m_findText.isEmpty()) {
        mnuParaFind_Click();
        return;
    }
    endEdit();
    clearLimits();
    findFrom(currentParNo());
}

void frmBaxwin::findFrom(int after) {
    const int n = ParSearch::findParameter(m_defs, m_findText, after);
    if (n == 0) {
        BaxMsg::showText(langFile()
                             .GetINIStr(QStringLiteral("frmFind"), QStringLiteral("Mes001"))
                             .arg(m_findText),
                         MsgIcon::Information);
        return;
    }
    // Stepping through the matches keeps the axis column the operator is in.
    const int col = m_grid->currentColumn();
    goToCell(n, isValueColumn(col) ? col : 1);
}
