/*
 * The parameter editor's main window. It loads a ParValueTable from the parameter file, another
 * file or the controller, and shows it in a grid with one tab for per-axis parameters (three value
 * columns) and one for common ones (one column). A cell is edited through an input box laid over
 * it. m_marks holds the reference values and any controller or file compare, from which markCell
 * tints each cell and showCounts fills the status bar; m_history keeps before and after
 * EditorState pairs for undo and redo. Reads and writes run in frmWait over m_link, files go
 * through MdlFile, and printing and PDF go through ParamPrint. Nearly every command first calls
 * endEdit and clearLimits, so a value typed but not confirmed with Enter is dropped before the
 * command acts.
 */
#include "baxwin/ui/frmbaxwin.h"

#include "baxwin/baxmessages.h"
#include "baxwin/editinput.h"
#include "baxwin/mdlfile.h"
#include "baxwin/print/paramprint.h"
#include "baxwin/ui/baxdialogs.h"
#include "baxwin/ui/frmfind.h"
#include "baxwin/ui/frmwait.h"
#include "baxwin/valuepaste.h"
#include "shared/inifile.h"
#include "shared/numbers.h"
#include "shared/ui/captions.h"
#include "shared/ui/dlgcomsetup.h"
#include "shared/ui/helpmenu.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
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
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// This is both the language file's section for this window and the window's object name.
const QString Section = QStringLiteral("frmBaxwin");

// Converts twips to pixels at 15 twips per pixel, truncated: 1600 gives 106, and 100 gives 6.
int twips(int t) {
    return t / 15;
}

// Looks up a text of this window in the language file by its key.
QString text(const char* key) {
    return langFile().GetINIStr(Section, QLatin1String(key));
}

// A dialog's title from the command that opens it: its caption without the access key and the
// dots ("Compare with f&ile..." and "ファイルと比較(&I)..." give "Compare with file",
// "ファイルと比較").
QString commandTitle(const QAction* command) {
    static const QRegularExpression key(QStringLiteral("\\(&.\\)|&(?=.)"));
    QString t = command->text();
    t.remove(key);
    // Only a trailing ellipsis written as three dots is cut; a single ellipsis character stays.
    if (t.endsWith(QStringLiteral("...")))
        t.chop(3);
    return t.trimmed();
}

// The status bar's counts show the look of their marks, so they explain the grid.
QString legendStyle(const QColor& tint, const QColor& ink, bool bold) {
    return QStringLiteral(
               "QLabel { background: %1; color: %2; font-weight: %3; padding: 1px 6px; }")
        .arg(tint.name(), ink.name(), bold ? QStringLiteral("bold") : QStringLiteral("normal"));
}

} // namespace

frmBaxwin::frmBaxwin(int langNo, QWidget* parent)
    : QMainWindow(parent), m_langNo(langNo), m_ownDialogs(std::make_unique<QtBaxDialogs>(this)),
      m_dialogs(m_ownDialogs.get()) {
    setObjectName(Section);
    setWindowTitle(QStringLiteral("パラメータ設定"));
    // The builders depend on each other's widgets. The Edit menu looks up mnuComm, and the file
    // entries look up mnuPara and place themselves around m_mnuParaCtrl and m_mnuParaCompare.
    // buildKeys sets the tooltip of m_cmdFile, which buildLayout makes. applyLanguage runs last:
    // it names the tabs and hides what waits for values.
    connectSession();
    buildMenus();
    buildEditMenu();
    buildFileEntries();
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
    // The link enables and disables the whole window through this callback.
    m_link->setWindowEnabler([this](bool enabled) { setEnabled(enabled); });
}

// Each entry carries its design caption, an object name and a caption tag; its triggered signal
// calls the given member function on this window.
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
    // The Communication menu is added to the bar before the rest of the Parameters entries. The
    // bar's order follows the addMenu calls, not the order in which entries are added.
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

void frmBaxwin::buildEditMenu() {
    auto* mnuEdit = new QMenu(QStringLiteral("編集(&E)"), this);
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    Captions::setTag(mnuEdit, QStringLiteral("Cap020"));
    // After Parameters, where a table editor's Edit menu is looked for.
    if (auto* comm = menuBar()->findChild<QMenu*>(QStringLiteral("mnuComm")))
        menuBar()->insertMenu(comm->menuAction(), mnuEdit);
    else
        menuBar()->addMenu(mnuEdit);
    m_mnuEditUndo = addEntry(mnuEdit, "mnuEditUndo", "Cap021", QStringLiteral("元に戻す(&U)"),
                             &frmBaxwin::mnuEditUndo_Click);
    m_mnuEditUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_mnuEditRedo = addEntry(mnuEdit, "mnuEditRedo", "Cap022", QStringLiteral("やり直し(&R)"),
                             &frmBaxwin::mnuEditRedo_Click);
    // Redo answers both Ctrl+Y and Ctrl+Shift+Z.
    m_mnuEditRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    mnuEdit->addSeparator();
    m_mnuEditCopy = addEntry(mnuEdit, "mnuEditCopy", "Cap023", QStringLiteral("コピー(&C)"),
                             &frmBaxwin::mnuEditCopy_Click);
    m_mnuEditCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    m_mnuEditPaste = addEntry(mnuEdit, "mnuEditPaste", "Cap024", QStringLiteral("貼り付け(&P)"),
                              &frmBaxwin::mnuEditPaste_Click);
    m_mnuEditPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    // Undo and Redo start enabled only as far as the history allows.
    updateEditActions();
}

void frmBaxwin::buildFileEntries() {
    // This needs buildMenus to have run, because the Parameters menu is found by its object name.
    auto* mnuPara = menuBar()->findChild<QMenu*>(QStringLiteral("mnuPara"));
    // Files by name beside Read from file; the compare with a file beside the one with the
    // controller.
    m_mnuParaOpen =
        addEntry(mnuPara, "mnuParaOpen", "Cap025", QStringLiteral("ファイルを開く(&O)..."),
                 &frmBaxwin::mnuParaOpen_Click);
    m_mnuParaOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_mnuParaSaveAs =
        addEntry(mnuPara, "mnuParaSaveAs", "Cap026", QStringLiteral("名前を付けて保存(&A)..."),
                 &frmBaxwin::mnuParaSaveAs_Click);
    m_mnuParaSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // Open and Save As move before Read from controller, with a separator after them. The menu
    // then runs Read from file, Open, Save As, and then the controller entries.
    mnuPara->insertAction(m_mnuParaCtrl, m_mnuParaOpen);
    mnuPara->insertAction(m_mnuParaCtrl, m_mnuParaSaveAs);
    mnuPara->insertSeparator(m_mnuParaCtrl);
    m_mnuParaCompareFile =
        addEntry(mnuPara, "mnuParaCompareFile", "Cap027", QStringLiteral("ファイルと比較(&I)..."),
                 &frmBaxwin::mnuParaCompareFile_Click);
    // The file compare goes right after the controller compare, by being inserted before the entry
    // that follows it. Were the compare last, the file compare would stay where addEntry put it,
    // at the end.
    const QList<QAction*> entries = mnuPara->actions();
    const qsizetype compare = entries.indexOf(m_mnuParaCompare);
    if (compare >= 0 && compare + 1 < entries.size())
        mnuPara->insertAction(entries[compare + 1], m_mnuParaCompareFile);
    // The list on paper last, as in a File menu.
    mnuPara->addSeparator();
    m_mnuParaPrint = addEntry(mnuPara, "mnuParaPrint", "Cap028", QStringLiteral("印刷(&P)..."),
                              &frmBaxwin::mnuParaPrint_Click);
    m_mnuParaPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_mnuParaPreview =
        addEntry(mnuPara, "mnuParaPreview", "Cap029", QStringLiteral("印刷プレビュー(&V)..."),
                 &frmBaxwin::mnuParaPreview_Click);
    m_mnuParaPdf = addEntry(mnuPara, "mnuParaPdf", "Cap030", QStringLiteral("PDFに出力(&E)..."),
                            &frmBaxwin::mnuParaPdf_Click);
}

void frmBaxwin::setDialogs(BaxDialogs* dialogs) {
    // A null pointer brings back the window's own dialogs. A pointer given here is not owned, so
    // it must outlive its use by this window.
    m_dialogs = dialogs != nullptr ? dialogs : m_ownDialogs.get();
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
    // The platform's Save key acts like the Save to file button, and the button's tooltip shows
    // that key in the platform's spelling.
    key({QKeySequence(QKeySequence::Save)}, [this] { saveKey(); });
    m_cmdFile->setToolTip(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText));
}

void frmBaxwin::buildTabAndHint(QWidget* central) {
    m_tabJiku = new QTabBar(central);
    m_tabJiku->setObjectName(QStringLiteral("tabJiku"));
    // There are two tabs, kind 0 and kind 1 by index; their texts are set in applyLanguage.
    m_tabJiku->addTab(QString());
    m_tabJiku->addTab(QString());
    // Every change of the tab rebuilds the grid: a click, the mouse wheel, the arrow keys.
    connect(m_tabJiku, &QTabBar::currentChanged, this, [this](int index) {
        // selectFirstTab raises m_selectingTab so that its own change does not rebuild the grid.
        // An index of -1 means no tab and is ignored.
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
    // Cells are never edited in place; all typing goes through m_txtInput.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A rectangle of values is selected for copy and paste.
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setTabKeyNavigation(false);
    // The filter turns Enter on a grid cell into the start of an edit.
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableWidget::cellClicked, this,
            [this](int row, int col) { grdGrid_Click(row, col); });
    // Scrolling either way while the input box is shown either commits the edit or brings the box
    // back, in grdGrid_Scroll.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { grdGrid_Scroll(); });
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { grdGrid_Scroll(); });

    // m_txtDmy is a read-only box covering the whole cell behind the input, which sits a small
    // offset lower. It never takes the focus.
    m_txtDmy = new QLineEdit(m_grid->viewport());
    m_txtDmy->setObjectName(QStringLiteral("txtDmy"));
    m_txtDmy->setReadOnly(true);
    m_txtDmy->setFocusPolicy(Qt::NoFocus);
    m_txtDmy->hide();
    // The input is a child of the viewport, so its geometry uses the cell coordinates from
    // visualItemRect. It takes at most 9 characters.
    m_txtInput = new QLineEdit(m_grid->viewport());
    m_txtInput->setObjectName(QStringLiteral("txtInput"));
    m_txtInput->setMaxLength(9);
    m_txtInput->installEventFilter(this);
    m_txtInput->hide();
}

void frmBaxwin::buildLayout(QWidget* central) {
    // Builds a caption above a sunken panel for one limit, and returns the panel's pointer through
    // value.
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
    // End closes the window, which goes through closeEvent and its offer to save changes.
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
    // Four counts go in the status bar. Only the changed count shows from the start; showCounts
    // reveals the others when a compare or an invalid value gives them something to count.
    m_lblChanged = new QLabel(this);
    m_lblChanged->setObjectName(QStringLiteral("lblChanged"));
    m_lblChanged->setStyleSheet(legendStyle(changedTint(), Qt::black, true));
    m_lblDiffer = new QLabel(this);
    m_lblDiffer->setObjectName(QStringLiteral("lblDiffer"));
    m_lblDiffer->setStyleSheet(legendStyle(differTint(), differText(), false));
    m_lblDiffer->hide();
    m_lblFileDiffer = new QLabel(this);
    m_lblFileDiffer->setObjectName(QStringLiteral("lblFileDiffer"));
    m_lblFileDiffer->setStyleSheet(legendStyle(fileDifferTint(), fileDifferText(), false));
    m_lblFileDiffer->hide();
    m_lblInvalid = new QLabel(this);
    m_lblInvalid->setObjectName(QStringLiteral("lblInvalid"));
    m_lblInvalid->setStyleSheet(legendStyle(invalidTint(), Qt::black, false));
    m_lblInvalid->hide();
    statusBar()->addWidget(m_lblChanged);
    statusBar()->addWidget(m_lblDiffer);
    statusBar()->addWidget(m_lblFileDiffer);
    statusBar()->addWidget(m_lblInvalid);
}

void frmBaxwin::applyLanguage() {
    // The window's load: captions, size, centring; grid and hint wait for the first values.
    setWindowTitle(text("Title001"));
    CaptionChange(this);
    m_tabJiku->setTabText(0, text("Cap009"));
    m_tabJiku->setTabText(1, text("Cap010"));
    // The window is 15000 by 9540 twips, which is 1000 by 636 pixels, centred on the primary
    // screen's available area.
    resize(twips(15000), twips(9540));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_grid->hide();
    m_fraMsg->hide();
    statusBar()->hide();
    // The buttons and Save As wait for values; fillGrid sets them from m_buttonsEnabled.
    m_cmdFile->setEnabled(false);
    m_cmdCtrl->setEnabled(false);
    m_mnuParaSaveAs->setEnabled(false);
}

frmBaxwin::~frmBaxwin() {
    // The filters are removed first, so no event reaches eventFilter while the window is being
    // taken apart; then the link ends any exchange.
    m_txtInput->removeEventFilter(this);
    m_grid->removeEventFilter(this);
    m_link->endExchange();
}

bool frmBaxwin::ShowDialog(ParamSource source) {
    // Without parameter definitions there is nothing to show, so the window closes and the caller
    // gets false.
    if (!MdlFile::loadParDefs(m_langNo, m_defs)) {
        close();
        return false;
    }
    m_com.comInit();
    if (source == ParamSource::Controller) {
        // A controller start reads the values through the transfer dialog, whose receiver is this
        // window.
        showNewValues([this] { openTransfer(TransferMode::Read); });
    } else {
        // Named already while a message about the file is shown.
        m_source = defaultParFilePath();
        updateTitle();
        // The default file is loaded as a first load, which resets every mark even for an empty
        // file.
        loadParameterFile(true);
    }
    // The first values are where undo stops.
    m_history.clear();
    updateEditActions();
    // The title is set again, since a read from the controller may have cleared the source.
    updateTitle();
    return true;
}

void frmBaxwin::showNewValues(const std::function<void()>& load) {
    // The order matters. The first tab is selected without its handler, the axis grid is built and
    // any edit is ended before load fills m_values. fillGrid then writes those values and their
    // marks into the fresh rows.
    selectFirstTab();
    buildAxisGrid();
    endEdit();
    load();
    fillGrid();
    showGrid();
}

bool frmBaxwin::GetCtrlData(const ParValueTable& sULData) {
    // A completed read's values become the editor's values and the new reference, and the title
    // will name the controller rather than a file. Returning true accepts the read.
    m_values = sULData;
    resetMarks();
    m_source.clear();
    m_fromController = true;
    return true;
}

MdlFile::ParFileResult frmBaxwin::loadParameterFile(bool firstLoad) {
    // Read is only the starting value; the loader sets the real result inside the callback.
    MdlFile::ParFileResult r = MdlFile::ParFileResult::Read;
    showNewValues([&] {
        r = MdlFile::loadParFileOrDefaults(MdlFile::parFilePath(m_defs.parFileName), m_defs,
                                           m_values, firstLoad);
        // An empty file loads nothing: the values and their marks stay as they were.
        if (r != MdlFile::ParFileResult::Empty || firstLoad)
            resetMarks();
    });
    // Only the Read result triggers the check for invalid values.
    if (r == MdlFile::ParFileResult::Read)
        reportInvalidValues();
    return r;
}

void frmBaxwin::reportInvalidValues() {
    // Only cells of the axes the controller has count, so an absent axis never raises the message.
    const QList<ParCell> invalid =
        ValueMarks::invalidCells(m_defs, m_values, shownControllerCells());
    if (!invalid.isEmpty()) {
        // The marks are in view while the message speaks of them.
        BaxMsg::showText(
            ValueMarks::invalidSummary(QStringLiteral("Mes038"), m_defs, m_values, invalid),
            MsgIcon::Exclamation);
        goToCell(invalid.front().parNo, invalid.front().axis);
    }
}

// These tints are shared by markCell and the status-bar legend, so changing one changes both.
QColor frmBaxwin::changedTint() {
    return {0xff, 0xf0, 0xa8};
}

QColor frmBaxwin::differTint() {
    return {0xff, 0xd6, 0xd6};
}

QColor frmBaxwin::differText() {
    return {0x9c, 0x00, 0x06};
}

QColor frmBaxwin::fileDifferTint() {
    return {0xe6, 0xd8, 0xf8};
}

QColor frmBaxwin::fileDifferText() {
    return {0x4a, 0x14, 0x8c};
}

QColor frmBaxwin::invalidTint() {
    return {0xff, 0xb0, 0x50};
}

QColor frmBaxwin::absentTint() {
    return {0xd8, 0xd8, 0xd8};
}

bool frmBaxwin::isEditableCell(int row, int col) const {
    // Only a value column in a row that names a parameter can be edited.
    if (!isValueColumn(col) || !isParNo(parNoOfRow(row)))
        return false;
    const int axes = m_link->axisCount();
    // On the common tab every value column can be edited. On the axis tab a known axis count
    // closes the columns beyond it, so two axes leave column 3 shut. A count outside 1 to MaxAxis
    // leaves all three columns open.
    return tabKind() != 0 || axes < 1 || axes > MaxAxis || col <= axes;
}

void frmBaxwin::resetSentMarks() {
    // After a write only the cells it sent become the reference, so an axis the controller lacks
    // stays marked. The controller compare is dropped.
    m_marks.setReference(m_values, ValueMarks::sentCells(m_defs, m_link->axisCount()));
    m_marks.dropControllerValues();
}

void frmBaxwin::resetMarks() {
    // The values in hand (loaded, or held by the controller after a write) are the new
    // reference, and an earlier compare no longer speaks of them.
    m_marks.setReference(m_values);
    m_marks.dropControllerValues();
    m_marks.dropFileValues();
}

void frmBaxwin::showGrid() {
    m_grid->show();
    m_fraMsg->show();
    statusBar()->show();
}

int frmBaxwin::tabKind() const {
    // Index 1 is the common tab; any other index, including -1, counts as the axis tab.
    return m_tabJiku->currentIndex() == 1 ? 1 : 0;
}

int frmBaxwin::parNoOfRow(int row) const {
    // A row past the end of the used list, or -1, gives 0, which isParNo rejects.
    return m_defs.usedOfKind(tabKind()).value(row, 0);
}

void frmBaxwin::markCell(int row, int col) {
    QTableWidgetItem* item = m_grid->item(row, col);
    const int n = parNoOfRow(row);
    if (item == nullptr || !isParNo(n) || !isValueColumn(col))
        return;
    // Bold shows a change from the reference independently of the tint, so a changed cell that
    // differs from the controller is bold on the differ tint.
    const bool changed = m_marks.isChanged(m_values, n, col);
    const bool differs = m_marks.differsFromController(m_values, n, col);
    const bool differsFile = m_marks.differsFromFile(m_values, n, col);
    const bool editable = isEditableCell(row, col);
    // Each compare that finds the value different says what the other value is.
    QStringList others;
    if (differs)
        others << text("Mes009").arg(m_marks.controllerValue(n, col));
    if (differsFile)
        others << text("Mes019").arg(QFileInfo(m_marks.comparedFile()).fileName(),
                                     m_marks.fileValue(n, col));
    // Invalidity is judged only for editable cells, by whether their value could be sent.
    const bool invalid = editable && !EditInput::isSendable(n, m_values.at(n, col), m_defs);
    // A cell the controller lacks cannot even be selected.
    item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
    if (changed) {
        QFont bold = m_grid->font();
        bold.setBold(true);
        item->setFont(bold);
    } else {
        // An empty font role returns the cell to the grid's font.
        item->setData(Qt::FontRole, QVariant());
    }
    // Each cell gets one tint, in this order of precedence: invalid, absent, differing from the
    // controller, differing from a file, changed.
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
        item->setToolTip(others.join(QLatin1Char('\n')));
    } else if (differsFile) {
        item->setBackground(fileDifferTint());
        item->setForeground(fileDifferText());
        item->setToolTip(others.join(QLatin1Char('\n')));
    } else if (changed) {
        item->setBackground(changedTint());
        item->setForeground(QColor(Qt::black));
        item->setToolTip(QString());
    } else {
        // Clearing the roles returns the cell to the grid's default look.
        item->setData(Qt::BackgroundRole, QVariant());
        item->setData(Qt::ForegroundRole, QVariant());
        item->setToolTip(QString());
    }
}

void frmBaxwin::showMarks() {
    // Every value column of every row is marked again, and then the counts follow.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        for (int col = 1; col <= m_lastValueCol; ++col)
            markCell(row, col);
    }
    showCounts();
}

void frmBaxwin::showCounts() {
    m_lblChanged->setText(text("Mes007").arg(m_marks.changedCells(m_values).size()));
    m_lblDiffer->setText(text("Mes008").arg(m_marks.differentCells(m_values).size()));
    // The controller count shows only while a controller compare is held, the file count only
    // while a file compare is held, and the invalid count only when it is above zero. File
    // differences count only cells of the controller's axes.
    m_lblDiffer->setVisible(m_marks.hasControllerValues());
    m_lblFileDiffer->setText(text("Mes018").arg(
        QFileInfo(m_marks.comparedFile()).fileName(),
        QString::number(m_marks.fileDifferentCells(m_values, shownControllerCells()).size())));
    m_lblFileDiffer->setVisible(m_marks.hasFileValues());
    const qsizetype invalid =
        ValueMarks::invalidCells(m_defs, m_values, shownControllerCells()).size();
    m_lblInvalid->setText(text("Mes011").arg(invalid));
    m_lblInvalid->setVisible(invalid > 0);
}

void frmBaxwin::goToCell(int n, int axis) {
    const int kind = m_defs[n].kind;
    // Changing the tab rebuilds and fills the grid through the tab's handler, so the row looked up
    // next belongs to the new grid.
    if (kind != tabKind())
        m_tabJiku->setCurrentIndex(kind); // the tab's own handler rebuilds the grid
    const int row = static_cast<int>(m_defs.usedOfKind(kind).indexOf(n));
    // A parameter that is not in use has no row, and nothing happens.
    if (row < 0)
        return;
    // The axis is clamped into the value columns, so axis 3 on the common tab lands in column 1.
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
    // Column 0 holds the number, columns 1 to m_lastValueCol the values, then come the lower and
    // upper limits and last the name: 7 columns on the axis tab, 5 on the common one.
    m_lastValueCol = kind == 0 ? 3 : 1;
    // The limits stand beside the name, in the width the name gives up.
    const QStringList headers =
        kind == 0 ? QStringList{text("Mes001"), text("Mes002"), text("Mes003"), text("Mes004"),
                                text("Cap001"), text("Cap002"), text("Mes005")}
                  : QStringList{text("Mes001"), text("Mes006"), text("Cap001"), text("Cap002"),
                                text("Mes005")};
    // Widths are in twips, so 500 gives 33 pixels.
    const QList<int> widths = kind == 0 ? QList<int>{500, 1600, 1600, 1600, 1200, 1200, 5600}
                                        : QList<int>{500, 1600, 1200, 1200, 6600};
    m_grid->setColumnCount(static_cast<int>(headers.size()));
    m_grid->setRowCount(static_cast<int>(numbers.size()));
    for (int c = 0; c < headers.size(); ++c) {
        auto* h = new QTableWidgetItem(headers[c]);
        // Only the name header is left-aligned.
        if (c == headers.size() - 1)
            h->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_grid->setHorizontalHeaderItem(c, h);
        m_grid->setColumnWidth(c, twips(widths[c]));
    }
    const int nameCol = m_lastValueCol + 3;
    for (int k = 0; k < numbers.size(); ++k) {
        const int n = numbers[k];
        auto* no = new QTableWidgetItem(parNoText(n));
        no->setFlags(Qt::ItemIsEnabled);
        // The number cell looks like a header and can be neither selected nor edited.
        no->setBackground(palette().button());
        m_grid->setItem(k, 0, no);
        // Empty value items are created here; fillGrid gives them their text.
        for (int c = 1; c <= m_lastValueCol; ++c)
            m_grid->setItem(k, c, new QTableWidgetItem);
        // The limits as the definition file writes them; shown, never selected or edited.
        const QString limits[] = {m_defs[n].lowerLimit, m_defs[n].upperLimit};
        for (int i = 0; i < 2; ++i) {
            auto* limit = new QTableWidgetItem(limits[i]);
            limit->setFlags(Qt::ItemIsEnabled);
            m_grid->setItem(k, m_lastValueCol + 1 + i, limit);
        }
        auto* name = new QTableWidgetItem(m_defs[n].name);
        m_grid->setItem(k, nameCol, name);
    }
    // Each tab starts at its first row.
    m_grid->scrollToTop();
    m_grid->horizontalScrollBar()->setValue(0);
}

void frmBaxwin::fillGrid() {
    const QList<int> numbers = m_defs.usedOfKind(tabKind());
    // Rows and used numbers correspond one to one, since both come from usedOfKind for the current
    // tab.
    for (int k = 0; k < numbers.size() && k < m_grid->rowCount(); ++k) {
        for (int c = 1; c <= m_lastValueCol; ++c) {
            if (QTableWidgetItem* item = m_grid->item(k, c))
                item->setText(m_values.at(numbers[k], c));
        }
    }
    // The save and write buttons and Save As follow m_buttonsEnabled each time the grid is filled.
    m_cmdFile->setEnabled(m_buttonsEnabled);
    m_cmdCtrl->setEnabled(m_buttonsEnabled);
    m_mnuParaSaveAs->setEnabled(m_buttonsEnabled);
    showMarks();
}

int frmBaxwin::currentParNo() const {
    // Gives 0 when no row is current, which callers treat as no parameter.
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
    // The guard is saved and restored rather than cleared, so a caller that already holds it keeps
    // it.
    m_scrollGuard = true;
    m_grid->scrollToItem(item);
    m_scrollGuard = guard;
    // The placeholder covers the whole cell. The input sits twips(100), which is 6 pixels, lower
    // and keeps at least 1 pixel of height.
    const QRect cell = m_grid->visualItemRect(item);
    m_txtDmy->setGeometry(cell);
    m_txtDmy->show();
    const int offset = twips(100);
    QFont font = m_txtInput->font();
    font.setFamily(m_grid->font().family());
    m_txtInput->setFont(font);
    m_txtInput->setGeometry(cell.left(), cell.top() + offset, cell.width(),
                            qMax(1, cell.height() - offset));
    // The whole current text is selected, so typing replaces it.
    m_txtInput->setText(item->text());
    m_txtInput->setSelection(0, static_cast<int>(item->text().size()));
    m_txtInput->show();
    m_txtInput->raise();
    m_txtInput->setFocus(Qt::OtherFocusReason);
    // From here Enter commits through txtInput_Enter, and the grid's own Enter no longer starts an
    // edit.
    m_editing = true;
}

void frmBaxwin::endEdit() {
    // Ends the edit without storing anything; the typed text is cleared.
    m_editing = false;
    m_txtDmy->hide();
    hideInput();
    m_txtInput->clear();
    // The frame and alignment go back to their plain state for the next edit.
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
    // The stored text comes from EditInput::committedText, not the raw input.
    const QString cellText = EditInput::committedText(n, m_txtInput->text());
    if (QTableWidgetItem* item = m_grid->item(m_grid->currentRow(), col))
        item->setText(cellText);
    // The state is taken before m_values changes, so undo has the old value to return to.
    const EditorState before = currentState();
    m_values.at(n, col) = cellText;
    // m_editing drops here so that a later scroll does not commit the same value again.
    m_editing = false;
    recordStep(ValueHistory::Kind::Value, before);
    markCell(m_grid->currentRow(), col);
    showCounts();
}

bool frmBaxwin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_txtInput) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Enter and Escape are consumed, so the grid never sees them.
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
            // Any other focus loss, such as a click elsewhere, ends the edit and drops the typed
            // text.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                endEdit();
                clearLimits();
            }
        }
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on an editable cell opens the box only when no edit is already open.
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
    // A click on a number, a limit, a name or an absent axis opens nothing.
    if (!isEditableCell(row, col))
        return;
    showLimits();
    beginEdit();
}

void frmBaxwin::txtInput_Enter() {
    const int n = currentParNo();
    // An accepted value is stored and the box moves down one row in the same column; on the last
    // row the focus returns to the grid.
    if (EditInput::checkInput(n, m_txtInput->text(), m_defs)) {
        commitEdit();
        const int row = m_grid->currentRow();
        if (row < m_grid->rowCount() - 1) {
            // The guard keeps the scroll caused by setCurrentCell and beginEdit from reaching
            // grdGrid_Scroll.
            m_scrollGuard = true;
            m_grid->setCurrentCell(row + 1, m_grid->currentColumn());
            showLimits();
            beginEdit();
            m_scrollGuard = false;
        } else {
            m_grid->setFocus(Qt::OtherFocusReason);
        }
    } else {
        // A refused value reopens the box on the same cell, which shows the cell's stored text
        // again.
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
    // Only the operator's scroll counts, and only while the box is shown; the guard marks scrolls
    // the editor causes itself.
    if (m_scrollGuard || !m_txtInput->isVisible())
        return;
    // The box is hidden first, but its text is kept and checked. A value that passes is committed
    // and the edit closed; anything else reopens the box and scrolls its cell back into view.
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
    // An edit open on the old tab is dropped, not committed.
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
    // Adding count before the modulo keeps the index positive: with two tabs, stepping -1 from tab
    // 0 gives (0 - 1 + 2) % 2 = 1.
    m_tabJiku->setCurrentIndex((m_tabJiku->currentIndex() + step + count) % count);
    // The keyboard goes on in the new tab's first value.
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 1);
    m_grid->setFocus(Qt::OtherFocusReason);
}

void frmBaxwin::saveKey() {
    // A disabled button means there are no values to save, so the key does nothing.
    if (!m_cmdFile->isEnabled())
        return;
    // As a click on the button, which takes the focus from the input box: a value typed and
    // not confirmed with Enter is dropped.
    endEdit();
    clearLimits();
    cmdFile_Click();
}

void frmBaxwin::openTransfer(TransferMode mode) {
    // The dialog runs modally, and this window receives a read through GetCtrlData.
    frmWait dlg(*m_link, m_defs, this);
    dlg.setReceiver(this);
    // A write takes a copy of the current values before the dialog opens.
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
    // Writes the window's own parameter file; on failure the values, marks and title stay as they
    // were.
    if (!MdlFile::writeParFile(MdlFile::parFilePath(m_defs.parFileName), m_values, confirm))
        return false;
    // The file now holds these values. The controller does not, so a compare stays.
    m_marks.setReference(m_values);
    m_source = defaultParFilePath();
    m_fromController = false;
    updateTitle();
    showMarks();
    return true;
}

bool frmBaxwin::keepOrDropChanges() {
    // When nothing has changed from the reference, there is nothing to ask.
    const qsizetype changed = m_marks.changedCells(m_values).size();
    if (changed == 0)
        return true;
    MessageRequest r;
    r.text = BaxMsg::text(QStringLiteral("Mes048")).arg(changed);
    r.icon = MsgIcon::Question;
    r.buttons = MsgButtons::YesNoCancel;
    r.defaultButton = MsgResult::Yes;
    // Yes saves and goes on only if the save succeeded, and No goes on and drops the changes.
    // Cancel, or Ok, stops the command.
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
    // Ignoring the event keeps the window open with its values.
    if (!keepOrDropChanges()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void frmBaxwin::cmdFile_Click() {
    // The operator confirms the save through Mes027 first.
    if (!BaxMsg::ask(QStringLiteral("Mes027")))
        return;
    saveParameterFile(true);
}

void frmBaxwin::cmdCtrl_Click() {
    // The write starts only after the operator confirms Mes026.
    endEdit();
    clearLimits();
    if (!BaxMsg::ask(QStringLiteral("Mes026")))
        return;
    openTransfer(TransferMode::Write);
}

void frmBaxwin::mnuParaFile_Click() {
    endEdit();
    clearLimits();
    // Asks whether to read the file, then offers to save unsaved changes; a refusal at either
    // point stops the command.
    if (!BaxMsg::ask(QStringLiteral("Mes024")) || !keepOrDropChanges())
        return;
    const EditorState before = currentState();
    // After a load from file, the save and write buttons are enabled.
    m_buttonsEnabled = true;
    // An empty file loads nothing, and the values keep their origin.
    if (loadParameterFile(false) != MdlFile::ParFileResult::Empty) {
        m_source = defaultParFilePath();
        m_fromController = false;
    }
    recordStep(ValueHistory::Kind::Load, before);
    updateTitle();
}

void frmBaxwin::mnuParaCtrl_Click() {
    endEdit();
    clearLimits();
    if (!BaxMsg::ask(QStringLiteral("Mes025")) || !keepOrDropChanges())
        return;
    // The step covers the whole read, so one undo returns to the values before it.
    const EditorState before = currentState();
    showNewValues([this] { openTransfer(TransferMode::Read); });
    recordStep(ValueHistory::Kind::Load, before);
    updateTitle();
}

void frmBaxwin::mnuCommSet_Click() {
    // The settings are loaded again before the dialog shows them.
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
        // The dialog is closed and gone before its result is used; Title003 from the frmWait
        // section names this read.
        dlg.ShowDialog(TransferMode::Read,
                       langFile().GetINIStr(QStringLiteral("frmWait"), QStringLiteral("Title003")));
    }
    // A read that did not complete leaves the editor and its marks as they were.
    if (!read.received())
        return;
    // The read's values become the controller compare, and the grid and counts show it.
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
    // A cancelled dialog keeps the old search text.
    if (!dlg.ShowDialog(m_findText))
        return;
    m_findText = dlg.getFindText();
    // Searching after 0 starts from the first parameter.
    findFrom(0);
}

void frmBaxwin::mnuHelpManual_Click() {
    HelpMenu::openManual();
}

void frmBaxwin::mnuHelpAbout_Click() {
    HelpMenu::showAbout(AppIdentity::Program::Baxwin);
}

void frmBaxwin::mnuParaFindNext_Click() {
    // With no search text yet, Find Next opens the Find dialog instead.
    if (m_findText.isEmpty()) {
        mnuParaFind_Click();
        return;
    }
    endEdit();
    clearLimits();
    // The search starts after the current parameter, so repeated presses step through the matches.
    findFrom(currentParNo());
}

void frmBaxwin::findFrom(int after) {
    const int n = ParSearch::findParameter(m_defs, m_findText, after);
    // A result of 0 means no parameter matches; the message takes its text from the frmFind
    // section.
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

EditorState frmBaxwin::currentState() const {
    // Holds everything an undo step restores: the values, their marks, where they came from and
    // whether the buttons are on.
    EditorState st;
    st.values = m_values;
    st.marks = m_marks.snapshot();
    st.source = m_source;
    st.fromController = m_fromController;
    st.buttonsEnabled = m_buttonsEnabled;
    return st;
}

void frmBaxwin::takeState(const EditorState& st) {
    m_values = st.values;
    m_marks.restore(st.marks);
    m_source = st.source;
    m_fromController = st.fromController;
    m_buttonsEnabled = st.buttonsEnabled;
    // The grid and title are redrawn from the restored state.
    fillGrid();
    updateTitle();
}

void frmBaxwin::recordStep(ValueHistory::Kind kind, const EditorState& before) {
    m_history.record(kind, before, currentState());
    updateEditActions();
}

void frmBaxwin::updateEditActions() {
    m_mnuEditUndo->setEnabled(m_history.canUndo());
    m_mnuEditRedo->setEnabled(m_history.canRedo());
}

void frmBaxwin::undoRedo(bool undo) {
    if (undo ? !m_history.canUndo() : !m_history.canRedo())
        return;
    endEdit();
    clearLimits();
    const ValueHistory::Step step = undo ? m_history.undo() : m_history.redo();
    // The step is applied to the present state in the given direction, and the result is taken
    // whole.
    takeState(ValueHistory::apply(step, currentState(), undo));
    updateEditActions();
    // The operator sees what came back: the first value the step changes.
    const QList<ParCell> cells = ValueHistory::changedCells(m_defs, step);
    if (!cells.isEmpty())
        goToCell(cells.front().parNo, cells.front().axis);
}

void frmBaxwin::updateTitle() {
    const QString title = text("Title001");
    // A file name takes priority over the controller; with neither, the title stands alone.
    if (!m_source.isEmpty())
        setWindowTitle(title + QStringLiteral(" - ") + QFileInfo(m_source).fileName());
    else if (m_fromController)
        setWindowTitle(title + QStringLiteral(" - ") + text("Mes022"));
    else
        setWindowTitle(title);
}

QString frmBaxwin::defaultParFilePath() const {
    // The definitions' parameter file as an absolute path, used as the start for the file dialogs
    // and as the default source.
    return QFileInfo(MdlFile::parFilePath(m_defs.parFileName)).absoluteFilePath();
}

QList<ParCell> frmBaxwin::shownControllerCells() const {
    // The cells of the axes the controller has, so that absent axes count in no compare or invalid
    // total.
    return ValueMarks::cellsOfController(m_defs, m_link->axisCount());
}

bool frmBaxwin::selectedRect(int& row, int& col, int& rows, int& cols) const {
    const QList<QTableWidgetSelectionRange> ranges = m_grid->selectedRanges();
    // A single selection of more than one cell is taken as it is. Otherwise the current cell
    // counts as a 1 by 1 rectangle, and with no current cell the result is false.
    if (ranges.size() == 1 && ranges.front().rowCount() * ranges.front().columnCount() > 1) {
        const QTableWidgetSelectionRange& r = ranges.front();
        row = r.topRow();
        col = r.leftColumn();
        rows = r.rowCount();
        cols = r.columnCount();
        return true;
    }
    row = m_grid->currentRow();
    col = m_grid->currentColumn();
    rows = 1;
    cols = 1;
    return row >= 0 && col >= 0;
}

void frmBaxwin::mnuEditUndo_Click() {
    // While a value is typed, the keys and the menu act on the input box.
    if (m_txtInput->isVisible()) {
        m_txtInput->undo();
        return;
    }
    undoRedo(true);
}

void frmBaxwin::mnuEditRedo_Click() {
    if (m_txtInput->isVisible()) {
        m_txtInput->redo();
        return;
    }
    undoRedo(false);
}

void frmBaxwin::mnuEditCopy_Click() {
    // With the box open, copy acts on the box's text.
    if (m_txtInput->isVisible()) {
        m_txtInput->copy();
        return;
    }
    int row = 0;
    int col = 0;
    int rows = 0;
    int cols = 0;
    if (!selectedRect(row, col, rows, cols))
        return;
    QList<QStringList> texts;
    // Every selected cell is copied, including numbers, limits and names; a missing item gives an
    // empty field.
    for (int r = row; r < row + rows; ++r) {
        QStringList fields;
        for (int c = col; c < col + cols; ++c) {
            const QTableWidgetItem* item = m_grid->item(r, c);
            fields << (item != nullptr ? item->text() : QString());
        }
        texts << fields;
    }
    QGuiApplication::clipboard()->setText(ValuePaste::join(texts));
}

void frmBaxwin::mnuEditPaste_Click() {
    if (m_txtInput->isVisible()) {
        m_txtInput->paste();
        return;
    }
    // The target holds the current tab's rows, its value columns, the axis count and the
    // selection, with row -1 when nothing is selected.
    ValuePaste::Target target;
    target.rowParNo = m_defs.usedOfKind(tabKind());
    target.valueColumns = m_lastValueCol;
    target.axisCount = m_link->axisCount();
    if (!selectedRect(target.row, target.col, target.rows, target.cols))
        target.row = -1;
    // plan checks the whole paste before anything is written.
    const ValuePaste::Outcome o =
        ValuePaste::plan(m_defs, target, ValuePaste::parse(QGuiApplication::clipboard()->text()));
    // Any problem stops the paste with no value changed.
    if (o.problem != ValuePaste::Outcome::Problem::None) {
        // The first value that fails is in view while the message names it.
        if (o.cell.parNo != 0)
            goToCell(o.cell.parNo, o.cell.axis);
        BaxMsg::showText(ValuePaste::message(m_defs, o), MsgIcon::Exclamation);
        return;
    }
    const EditorState before = currentState();
    // All planned cells are written, then the grid is filled and one step recorded, so a single
    // undo takes back the whole paste.
    for (qsizetype i = 0; i < o.cells.size(); ++i)
        m_values.at(o.cells[i].parNo, o.cells[i].axis) = o.texts[i];
    fillGrid();
    recordStep(ValueHistory::Kind::Paste, before);
    // What was pasted stays selected, so the operator sees where it went.
    int lastRow = target.row;
    int lastCol = target.col;
    for (const ParCell& c : o.cells) {
        // The selection runs from the target's corner to the furthest row and axis any value went
        // to.
        lastRow = qMax(lastRow, static_cast<int>(target.rowParNo.indexOf(c.parNo)));
        lastCol = qMax(lastCol, c.axis);
    }
    m_grid->clearSelection();
    m_grid->setRangeSelected(QTableWidgetSelectionRange(target.row, target.col, lastRow, lastCol),
                             true);
}

void frmBaxwin::mnuParaOpen_Click() {
    endEdit();
    clearLimits();
    const QString path =
        m_dialogs->getOpenFileName(commandTitle(m_mnuParaOpen), defaultParFilePath());
    if (path.isEmpty())
        return;
    // A file that cannot be taken changes nothing; a parameter it does not name keeps its value.
    ParValueTable read = m_values;
    // A quiet read reports problems only through its result. Any result but Read shows the problem
    // and stops before anything changes.
    const MdlFile::ParFileResult r = MdlFile::readParFileQuiet(path, read);
    if (r != MdlFile::ParFileResult::Read) {
        BaxMsg::showText(MdlFile::chosenFileProblem(r, path), MsgIcon::Exclamation);
        return;
    }
    // Unsaved changes are offered for saving only once the file is known to be readable.
    if (!keepOrDropChanges())
        return;
    const EditorState before = currentState();
    m_buttonsEnabled = true;
    // The chosen file becomes the source, as an absolute path.
    m_source = QFileInfo(path).absoluteFilePath();
    m_fromController = false;
    showNewValues([&] {
        m_values = read;
        resetMarks();
    });
    recordStep(ValueHistory::Kind::Load, before);
    updateTitle();
    // The new values are checked like a loaded parameter file.
    reportInvalidValues();
}

void frmBaxwin::mnuParaSaveAs_Click() {
    endEdit();
    clearLimits();
    // An empty filter lets the operator give any name.
    const QString path =
        m_dialogs->getSaveFileName(commandTitle(m_mnuParaSaveAs), defaultParFilePath(), QString());
    if (path.isEmpty())
        return;
    // writeParFile asks before replacing a file; a refusal or a failure leaves everything as it
    // was.
    if (!MdlFile::writeParFile(path, m_values, true))
        return;
    // The saved values become the new reference, while any compare held stays.
    m_marks.setReference(m_values);
    m_source = QFileInfo(path).absoluteFilePath();
    m_fromController = false;
    updateTitle();
    showMarks();
}

void frmBaxwin::mnuParaCompareFile_Click() {
    endEdit();
    clearLimits();
    const QString path =
        m_dialogs->getOpenFileName(commandTitle(m_mnuParaCompareFile), defaultParFilePath());
    if (path.isEmpty())
        return;
    // A parameter the file does not name is no difference.
    ParValueTable file = m_values;
    const MdlFile::ParFileResult r = MdlFile::readParFileQuiet(path, file);
    if (r != MdlFile::ParFileResult::Read) {
        BaxMsg::showText(MdlFile::chosenFileProblem(r, path), MsgIcon::Exclamation);
        return;
    }
    m_marks.setFileValues(file, QFileInfo(path).absoluteFilePath());
    showMarks();
    // Only cells of the controller's axes are counted, as in the status bar.
    const QList<ParCell> differ = m_marks.fileDifferentCells(m_values, shownControllerCells());
    if (!differ.isEmpty())
        goToCell(differ.front().parNo, differ.front().axis);
    const QString name = QFileInfo(path).fileName();
    BaxMsg::showText(differ.isEmpty() ? text("Mes021").arg(name)
                                      : text("Mes020").arg(name, QString::number(differ.size())),
                     MsgIcon::Information);
}

ParamPrint frmBaxwin::paramPrint() const {
    // The line under the heading names the source file in native separators, or the controller, or
    // stays empty.
    QString origin;
    if (!m_source.isEmpty())
        origin = text("Mes028").arg(QDir::toNativeSeparators(m_source));
    else if (m_fromController)
        origin = text("Mes029");
    return ParamPrint(ParamList::tables(m_defs, m_values, m_marks, m_link->axisCount()),
                      text("Title001"), origin);
}

namespace {

// A printer as the list wants it: fine resolution, the PDF's margins, the window's title.
void prepare(QPrinter& printer, const QString& title) {
    printer.setDocName(title);
    printer.setPageMargins(QMarginsF(ParamPrint::kMarginMm, ParamPrint::kMarginMm,
                                     ParamPrint::kMarginMm, ParamPrint::kMarginMm),
                           QPageLayout::Millimeter);
}

} // namespace

void frmBaxwin::mnuParaPrint_Click() {
    endEdit();
    clearLimits();
    QPrinter printer(QPrinter::HighResolution);
    prepare(printer, windowTitle());
    // A cancelled printer dialog prints nothing; the page count is not used.
    if (!m_dialogs->setUpPrinter(printer))
        return;
    paramPrint().print(&printer);
}

void frmBaxwin::mnuParaPreview_Click() {
    endEdit();
    clearLimits();
    QPrinter printer(QPrinter::HighResolution);
    prepare(printer, windowTitle());
    // The list is built once. The preview may ask for painting more than once, and each request
    // paints the list again while the dialog is open.
    const ParamPrint list = paramPrint();
    QPrintPreviewDialog dlg(&printer, this);
    dlg.setObjectName(QStringLiteral("dlgPrintPreview"));
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this,
            [&list](QPrinter* p) { list.print(p); });
    dlg.exec();
}

void frmBaxwin::mnuParaPdf_Click() {
    endEdit();
    clearLimits();
    // Beside the file the values belong to, named after it.
    const QFileInfo source(m_source.isEmpty() ? defaultParFilePath() : m_source);
    // completeBaseName keeps everything but the last suffix, so par.a.dat proposes par.a.pdf.
    const QString start = source.dir().filePath(source.completeBaseName() + QStringLiteral(".pdf"));
    const QString path =
        m_dialogs->getSaveFileName(commandTitle(m_mnuParaPdf), start, text("Mes032"));
    if (path.isEmpty())
        return;
    QString reason;
    // On failure the message gives the full path and the reason writePdf returned.
    if (!paramPrint().writePdf(path, &reason))
        BaxMsg::showText(text("Mes031") + QStringLiteral("\r\n") +
                             QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) +
                             QStringLiteral("\r\n") + reason,
                         MsgIcon::Critical);
}
