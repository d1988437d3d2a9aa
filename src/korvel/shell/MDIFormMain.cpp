/*
 * The main window of the program editor holds an MDI area of program windows (FrmProg), the menus
 * and the command palette. The menus are built once, and updateMenus sets their states from the
 * active window's step count, its undo history, the clipboard and the configured serial port. The
 * constructor makes the serial session with its settings, messenger and window gate and hands them
 * to the SerialLink that CommCommands and runControllerJob use. Commands that open dialogs or wait
 * hold an ActiveKeeper, so the chosen program window and its focus return afterwards.
 * ShowMainDialog completes the setup after construction. Closing asks every program window before
 * any of them closes.
 */
#include "korvel/shell/MDIFormMain.h"

#include "baxwin/mdlfile.h"
#include "korvel/backup/backupfolder.h"
#include "korvel/backup/controllerjob.h"
#include "korvel/controller/commcommands.h"
#include "korvel/controller/dlgBackup.h"
#include "korvel/model/FrmProg.h"
#include "korvel/model/commandtable.h"
#include "korvel/model/jumpcheck.h"
#include "korvel/model/programfile.h"
#include "korvel/model/programfind.h"
#include "korvel/model/runconfig.h"
#include "korvel/print/programprint.h"
#include "korvel/shell/FrmCmd.h"
#include "korvel/shell/commandpictures.h"
#include "korvel/shell/dlgFind.h"
#include "korvel/shell/editoroptions.h"
#include "korvel/shell/filedialogs.h"
#include "korvel/shell/linkmessenger.h"
#include "korvel/shell/messages.h"
#include "korvel/shell/printdialogs.h"
#include "shared/comsettings.h"
#include "shared/inifile.h"
#include "shared/lingeringport.h"
#include "shared/portmap.h"
#include "shared/serial/serialsession.h"
#include "shared/seriallink.h"
#include "shared/ui/captions.h"
#include "shared/ui/dlgcomsetup.h"
#include "shared/ui/helpmenu.h"
#include "shared/ui/windowrules.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPageLayout>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTranslator>

namespace {
// Section of the language file for this window's captions, status tips and title; it is also the
// window's object name.
const QString kSection = QStringLiteral("MDIFormMain");
// The size a program window was opened with, which Cascade gives back to it.
constexpr const char* kDesignedSize = "designedSize";

// The reader creates its program window through the main window and closes it after a failed
// load.
class MainWindowMaker : public ProgramWindowMaker {
public:
    explicit MainWindowMaker(MDIFormMain* main) : m_main(main) {}
    // Remembers the window it made, so that discardForm closes only that one.
    ProgramDoc* makeNewForm(int iAxisNum) override {
        m_form = m_main->makeNewForm(iAxisNum);
        return &m_form->doc();
    }
    // An already open window whose file has the same canonical path is brought forward instead of
    // the file being loaded twice. A path that does not exist has an empty canonical path and
    // never matches.
    bool showOpenFile(const QString& path) override {
        const QString wanted = QFileInfo(path).canonicalFilePath();
        if (wanted.isEmpty())
            return false;
        for (FrmProg* form : m_main->programWindows()) {
            if (QFileInfo(form->getFileName(true)).canonicalFilePath() != wanted)
                continue;
            if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
                // A minimised window is restored first; activating it alone would leave it
                // minimised.
                if (sub->isMinimized())
                    sub->showNormal();
                m_main->childArea()->setActiveSubWindow(sub);
            }
            return true;
        }
        return false;
    }
    void discardForm(ProgramDoc* doc) override {
        // Only the window this maker made, and only for its own document. m_form is a QPointer, so
        // a window already destroyed reads as nullptr.
        if (m_form == nullptr || &m_form->doc() != doc)
            return;
        // The subwindow deletes itself on close and takes the form with it. A form without a
        // subwindow frame is closed directly.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(m_form->parentWidget()))
            sub->close();
        else
            m_form->close();
    }

private:
    MDIFormMain* m_main;
    QPointer<FrmProg> m_form;
};
// A maximised program window puts its name into the main window's title. The toolkit's
// "Korvel - [name]" gets the program's name added once more by the window system; "[name] -
// Korvel" ends with it and is shown as it stands.
class MaximisedTitleOrder : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // Only the MDI subwindow's title patterns change; an empty result leaves the text as
        // given.
        if (qstrcmp(context, "QMdiSubWindow") != 0)
            return QString();
        // With title "Korvel" and program "a.txt", a maximised window shows "[a.txt] - Korvel"
        // instead of "Korvel - [a.txt]".
        if (qstrcmp(sourceText, "%1 - [%2]") == 0)
            return QStringLiteral("[%2] - %1");
        if (qstrcmp(sourceText, "- [%1]") == 0)
            return QStringLiteral("[%1] -");
        return QString();
    }
};

} // namespace

// The program window the operator chose, kept across what takes the focus away from the child
// area: a disabled main window drops the focus, and when it comes back the child area would hand
// the activation to its first window. A window made meanwhile (an upload's) is the new choice.
class MDIFormMain::ActiveKeeper {
public:
    // Captures on construction and restores on destruction, so a scope around a dialog or a wait
    // brings the window back when it ends.
    explicit ActiveKeeper(MDIFormMain* main) : m_main(main) { capture(); }
    ~ActiveKeeper() { restore(); }
    ActiveKeeper(const ActiveKeeper&) = delete;
    ActiveKeeper& operator=(const ActiveKeeper&) = delete;

    void capture() {
        // The document counter at capture time. If it has grown by restore, a new program window
        // was made meanwhile and keeps the activation.
        m_docCounter = m_main->m_docCounter;
        m_sub = m_main->m_mdiArea->activeSubWindow();
        if (m_sub == nullptr)
            m_sub = m_main->m_mdiArea->currentSubWindow();
        QWidget* focus = QApplication::focusWidget();
        // The focus widget counts only when it lies inside the chosen subwindow. Otherwise the
        // subwindow's own last focus widget is taken, which is where the operator was working.
        m_focus =
            focus != nullptr && m_sub != nullptr && m_sub->isAncestorOf(focus) ? focus : nullptr;
        if (m_focus == nullptr && m_sub != nullptr)
            m_focus = m_sub->widget() != nullptr ? m_sub->widget()->focusWidget() : nullptr;
    }
    void restore() {
        // Nothing is given back when no window was chosen or a new one was made meanwhile. A
        // window closed meanwhile also reads as nullptr through the QPointer and is skipped here.
        if (m_sub == nullptr || m_main->m_docCounter != m_docCounter)
            return;
        // Activated again only when it lost the activation, so an active window is not activated
        // twice.
        if (m_main->m_mdiArea->activeSubWindow() != m_sub)
            m_main->m_mdiArea->setActiveSubWindow(m_sub);
        // A widget disabled in the meantime cannot take the focus and is left alone.
        if (m_focus != nullptr && m_focus->isEnabled())
            m_focus->setFocus(Qt::OtherFocusReason);
    }

private:
    MDIFormMain* m_main;
    QPointer<QMdiSubWindow> m_sub;
    QPointer<QWidget> m_focus;
    int m_docCounter = 0;
};

// The wake-up exchange keeps the user away from the window while it waits.
class MDIFormMain::Gate : public WindowGate {
public:
    explicit Gate(MDIFormMain* window) : m_window(window) {}
    // Disabling first makes a keeper that records the chosen window before the focus is dropped.
    // Enabling resets the keeper only after the window is enabled again, so its destructor
    // restores into a window that can take the focus.
    void setMainWindowEnabled(bool bEnabled) override {
        if (!bEnabled)
            m_keeper = std::make_unique<ActiveKeeper>(m_window);
        m_window->setEnabled(bEnabled);
        if (bEnabled)
            m_keeper.reset();
    }

private:
    MDIFormMain* m_window;
    std::unique_ptr<ActiveKeeper> m_keeper;
};

MDIFormMain::MDIFormMain(QWidget* parent)
    : QMainWindow(parent), m_ownDialogs(std::make_unique<QtProgramFileDialogs>(this)),
      m_dialogs(m_ownDialogs.get()), m_ownPrint(std::make_unique<QtPrintDialogs>(this)),
      m_print(m_ownPrint.get()) {
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("MDIForm1"));
    // Installed on the whole application with this window as its owner, so it changes the titles
    // of every MDI subwindow while the window lives.
    QCoreApplication::installTranslator(new MaximisedTitleOrder(this));
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("childArea"));
    setCentralWidget(m_mdiArea);
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(status);

    m_session = std::make_unique<SerialSession>();
    // The session's port and timers are named here; MSComm(), Timer() and TimerCrLf() hand them
    // out.
    m_session->device().setObjectName(QStringLiteral("MSComm"));
    m_session->replyTimer().setObjectName(QStringLiteral("Timer"));
    m_session->crLfTimer().setObjectName(QStringLiteral("TimerCrLf"));
    // Settings and messenger both work on the session's port. The link gets the messenger and the
    // gate before CommCommands takes it.
    m_com = std::make_unique<SerialSettings>(&m_session->port());
    m_messenger = std::make_unique<KorvelLinkMessenger>(&m_session->port());
    m_gate = std::make_unique<Gate>(this);
    link().setMessenger(m_messenger.get());
    link().setWindowGate(m_gate.get());
    // CommCommands makes program windows through makeNewForm, so an upload's window is numbered,
    // wired and placed like one from File New.
    m_comm = std::make_unique<CommCommands>(&link(), this,
                                            [this](int iAxisNum) { return makeNewForm(iAxisNum); });

    // The order matters: addFindEntries appends to the Edit menu that buildEditMenu leaves in
    // m_menus.edit, and Help is added last so it ends the menu bar.
    buildFileMenu();
    buildEditMenu();
    addFindEntries();
    buildViewMenu();
    buildWindowMenu();
    buildCommMenu();
    // What the clipboard holds is asked once per change: on X11 every question may wait for
    // the program that owns it, so the menus do not ask on each edit.
    const auto clipboardChanged = [this] {
        m_clipboardPasteable = FrmProg::canPaste(QGuiApplication::clipboard()->mimeData());
        updateMenus();
    };
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, clipboardChanged);
    // The first answer, taken before any change signal arrives.
    m_clipboardPasteable = FrmProg::canPaste(QGuiApplication::clipboard()->mimeData());
    buildHelpMenu();
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        // A null argument means the area lost activation, and the menus stay as they are. Closing
        // is followed through setCloseMenu instead.
        if (w != nullptr)
            updateMenus();
    });
    updateMenus();
}

void MDIFormMain::buildFileMenu() {
    // Each entry gets an object name, a caption key and a design caption, which CaptionChange
    // later replaces from the language file.
    QMenu* file = addMenu("mnuFile", "Cap011", "ﾌｧｲﾙ(&F)");
    m_menus.file = file;
    m_menus.fileNew = addEntry(file, "mnuFileNew", "Cap014", "新規作成(&N)...",
                               QKeySequence(Qt::CTRL | Qt::Key_N), &MDIFormMain::mnuFileNew_Click);
    m_menus.fileOpen =
        addEntry(file, "mnuFileOpen", "Cap015", "開く(&O)...", QKeySequence(Qt::CTRL | Qt::Key_O),
                 &MDIFormMain::mnuFileOpen_Click);
    m_menus.fileClose = addEntry(file, "mnuFileClose", "Cap012", "閉じる(&C)", QKeySequence(),
                                 &MDIFormMain::mnuFileClose_Click);
    file->addSeparator()->setObjectName(QStringLiteral("mnuLine1"));
    m_menus.fileSave =
        addEntry(file, "mnuFileSave", "Cap017", "上書き保存(&S)",
                 QKeySequence(Qt::CTRL | Qt::Key_S), &MDIFormMain::mnuFileSave_Click);
    m_menus.fileSaveAs = addEntry(file, "mnuFileSaveAs", "Cap018", "名前を付けて保存(&A)...",
                                  QKeySequence(), &MDIFormMain::mnuFileSaveAs_Click);
    file->addSeparator()->setObjectName(QStringLiteral("mnuLinePrint"));
    m_menus.filePrint =
        addEntry(file, "mnuFilePrint", "Cap030", "印刷(&R)...", QKeySequence(Qt::CTRL | Qt::Key_P),
                 &MDIFormMain::mnuFilePrint_Click);
    m_menus.filePreview = addEntry(file, "mnuFilePreview", "Cap031", "印刷プレビュー(&V)...",
                                   QKeySequence(), &MDIFormMain::mnuFilePreview_Click);
    m_menus.filePdf = addEntry(file, "mnuFilePdf", "Cap032", "PDF出力(&E)...", QKeySequence(),
                               &MDIFormMain::mnuFilePdf_Click);
    file->addSeparator()->setObjectName(QStringLiteral("mnuLine2"));
    m_menus.filePara = addEntry(file, "mnuFilePara", "Cap016", "ﾊﾟﾗﾒｰﾀ設定...", QKeySequence(),
                                &MDIFormMain::mnuFilePara_Click);
    file->addSeparator()->setObjectName(QStringLiteral("mnuLine3"));
    // The recent programs stand here, between two separators, while there are any.
    m_recentEnd = file->addSeparator();
    m_recentEnd->setObjectName(QStringLiteral("mnuLineRecent"));
    m_menus.fileEnd = addEntry(file, "mnuFileEnd", "Cap013", "終了(&X)", QKeySequence(),
                               &MDIFormMain::mnuFileEnd_Click);
    // The recent entries and all enabled states are rebuilt each time the menu opens.
    connect(file, &QMenu::aboutToShow, this, &MDIFormMain::mnuFile_Open);
}

void MDIFormMain::buildEditMenu() {
    QMenu* edit = addMenu("mnuEdit", "Cap010", "編集(&E)");
    m_menus.edit = edit;
    m_menus.cut = addEntry(edit, "mnuCut", "Cap007", "削除(&D)",
                           QKeySequence(Qt::SHIFT | Qt::Key_Delete), &MDIFormMain::mnuCut_Click);
    m_menus.insert =
        addEntry(edit, "mnuInsert", "Cap019", "挿入(&I)", QKeySequence(Qt::SHIFT | Qt::Key_Insert),
                 &MDIFormMain::mnuInsert_Click);
    m_menus.moveUp = addEntry(edit, "mnuMoveUp", "Cap043", "ステップを上へ(&B)",
                              QKeySequence(Qt::ALT | Qt::Key_Up), &MDIFormMain::mnuMoveUp_Click);
    m_menus.moveDown =
        addEntry(edit, "mnuMoveDown", "Cap044", "ステップを下へ(&O)",
                 QKeySequence(Qt::ALT | Qt::Key_Down), &MDIFormMain::mnuMoveDown_Click);
    edit->addSeparator()->setObjectName(QStringLiteral("mnuLineClipboard"));
    m_menus.cutSel = addEntry(edit, "mnuCutSel", "Cap040", "切り取り(&T)",
                              QKeySequence(Qt::CTRL | Qt::Key_X), &MDIFormMain::mnuCutSel_Click);
    m_menus.copySel = addEntry(edit, "mnuCopy", "Cap041", "コピー(&C)",
                               QKeySequence(Qt::CTRL | Qt::Key_C), &MDIFormMain::mnuCopy_Click);
    m_menus.paste = addEntry(edit, "mnuPaste", "Cap042", "貼り付け(&P)",
                             QKeySequence(Qt::CTRL | Qt::Key_V), &MDIFormMain::mnuPaste_Click);
    m_menus.keepTargets =
        addEntry(edit, "mnuKeepTargets", "Cap045", "ステップ移動時にジャンプ先を保つ(&K)",
                 QKeySequence(), &MDIFormMain::mnuKeepTargets_Click);
    m_menus.keepTargets->setCheckable(true);
    // The stored choice is read at start and passed to every program window through the static
    // setter.
    m_menus.keepTargets->setChecked(EditorOptions().keepJumpTargets());
    FrmProg::setKeepJumpTargets(m_menus.keepTargets->isChecked());
    edit->addSeparator()->setObjectName(QStringLiteral("mnuLineUndo"));
    m_menus.undo = addEntry(edit, "mnuUndo", "Cap024", "元に戻す(&U)",
                            QKeySequence(Qt::CTRL | Qt::Key_Z), &MDIFormMain::mnuUndo_Click);
    m_menus.redo = addEntry(edit, "mnuRedo", "Cap025", "やり直し(&R)", QKeySequence(),
                            &MDIFormMain::mnuRedo_Click);
    // Two shortcuts for redo, both in the application-wide context set below.
    m_menus.redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // Undo and redo reach the active program window from every window of Korvel, the
    // command palette included.
    for (QAction* a : {m_menus.undo, m_menus.redo})
        a->setShortcutContext(Qt::ApplicationShortcut);
}

void MDIFormMain::addFindEntries() {
    QMenu* edit = m_menus.edit;
    edit->addSeparator()->setObjectName(QStringLiteral("mnuLineFind"));
    m_menus.find = addEntry(edit, "mnuFind", "Cap033", "検索(&F)...",
                            QKeySequence(Qt::CTRL | Qt::Key_F), &MDIFormMain::mnuFind_Click);
    m_menus.findNext = addEntry(edit, "mnuFindNext", "Cap034", "次を検索(&N)",
                                QKeySequence(Qt::Key_F3), &MDIFormMain::mnuFindNext_Click);
}

void MDIFormMain::buildViewMenu() {
    m_menus.disp = addMenu("mnuDisp", "Cap008", "表示(&V)");
    m_menus.dispCmd = addEntry(m_menus.disp, "mnuDispCmd", "Cap009", "コマンド表(&M)",
                               QKeySequence(), &MDIFormMain::mnuDispCmd_Click);
    // Checkable. Its mark follows whether the palette exists and is set by updateMenus and
    // setMenuDispCmd, not by the click alone.
    m_menus.dispCmd->setCheckable(true);
    m_menus.paletteFocus =
        addEntry(m_menus.disp, "mnuPaletteFocus", "Cap046", "コマンド表へ移動(&G)",
                 QKeySequence(Qt::Key_F6), &MDIFormMain::mnuPaletteFocus_Click);
}

void MDIFormMain::buildWindowMenu() {
    QMenu* window = addMenu("mnuWindow", "Cap020", "ｳｨﾝﾄﾞｳ(&W)");
    m_menus.window = window;
    m_menus.winCascade = addEntry(window, "mnuWinCascade", "Cap021", "重ねて表示(&C)",
                                  QKeySequence(), &MDIFormMain::mnuWinCascade_Click);
    m_menus.winTile = addEntry(window, "mnuWinTile", "Cap022", "並べて表示(&T)", QKeySequence(),
                               &MDIFormMain::mnuWinTile_Click);
    m_menus.winNext = addEntry(window, "mnuWinNext", "Cap023", "次のウィンドウ(&N)", QKeySequence(),
                               &MDIFormMain::mnuWinNext_Click);
    m_menus.winNext->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_F6)});
    m_menus.winPrev = addEntry(window, "mnuWinPrev", "Cap026", "前のウィンドウ(&P)", QKeySequence(),
                               &MDIFormMain::mnuWinPrev_Click);
    // Shift+Tab comes as Backtab on most keyboards.
    m_menus.winPrev->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6)});
    // The numbered window entries are appended after this separator each time the menu opens.
    window->addSeparator()->setObjectName(QStringLiteral("mnuLineWindows"));
    connect(window, &QMenu::aboutToShow, this, &MDIFormMain::mnuWindow_Open);
}

void MDIFormMain::buildCommMenu() {
    QMenu* comm = addMenu("mnuComm", "Cap002", "通信(&C)");
    m_menus.comm = comm;
    m_menus.comParam = addEntry(comm, "mnuComParam", "Cap004", "通信設定...", QKeySequence(),
                                &MDIFormMain::mnuComParam_Click);
    comm->addSeparator()->setObjectName(QStringLiteral("Commsepa1"));
    m_menus.comTx = addEntry(comm, "mnuComTx", "Cap005", "ﾀﾞｳﾝﾛｰﾄﾞ...", QKeySequence(),
                             &MDIFormMain::mnuComTx_Click);
    m_menus.comUL = addEntry(comm, "mnuComUL", "Cap006", "ｱｯﾌﾟﾛｰﾄﾞ...", QKeySequence(),
                             &MDIFormMain::mnuComUL_Click);
    m_menus.comExe = addEntry(comm, "mnuComExe", "Cap001", "ｺﾝﾄﾛｰﾗ制御...", QKeySequence(),
                              &MDIFormMain::mnuComExe_Click);
    comm->addSeparator()->setObjectName(QStringLiteral("CommsepaBackup"));
    m_menus.comBackup =
        addEntry(comm, "mnuComBackup", "Cap047", "コントローラのバックアップ(&B)...",
                 QKeySequence(), &MDIFormMain::mnuComBackup_Click);
    m_menus.comRestore = addEntry(comm, "mnuComRestore", "Cap048", "コントローラの復元(&R)...",
                                  QKeySequence(), &MDIFormMain::mnuComRestore_Click);
    m_menus.comCompare =
        addEntry(comm, "mnuComCompare", "Cap049", "コントローラとバックアップの比較(&P)...",
                 QKeySequence(), &MDIFormMain::mnuComCompare_Click);
    comm->addSeparator()->setObjectName(QStringLiteral("Commsepa2"));
    m_menus.commChk = addEntry(comm, "mnuCommChk", "Cap003", "通信確認...", QKeySequence(),
                               &MDIFormMain::mnuCommChk_Click);
    // Opening the menu refreshes the states, so the port's usability is read at that moment.
    connect(comm, &QMenu::aboutToShow, this, &MDIFormMain::mnuComm_Open);
}

void MDIFormMain::buildHelpMenu() {
    QMenu* help = addMenu("mnuHelp", "Cap027", "ﾍﾙﾌﾟ(&H)");
    m_menus.help = help;
    m_menus.helpManual = addEntry(help, "mnuHelpManual", "Cap028", "マニュアル(&M)",
                                  QKeySequence(Qt::Key_F1), &MDIFormMain::mnuHelpManual_Click);
    // F1 from every window of Korvel, the command palette included.
    m_menus.helpManual->setShortcutContext(Qt::ApplicationShortcut);
    help->addSeparator()->setObjectName(QStringLiteral("mnuLineHelp"));
    m_menus.helpAbout = addEntry(help, "mnuHelpAbout", "Cap029", "バージョン情報(&A)...",
                                 QKeySequence(), &MDIFormMain::mnuHelpAbout_Click);
}

MDIFormMain::~MDIFormMain() {
    // The palette is a child of this window and its callbacks reach into it, so it is deleted
    // first while the window's members are still whole. The QPointer is null if it is already
    // gone.
    if (m_cmd)
        delete m_cmd.data();
}

QtSerialPort* MDIFormMain::MSComm() const {
    // The session owns the port and the timers, and these accessors return pointers into it.
    return &m_session->device();
}

QTimer* MDIFormMain::Timer() const {
    return &m_session->replyTimer();
}

QTimer* MDIFormMain::TimerCrLf() const {
    return &m_session->crLfTimer();
}

SerialLink& MDIFormMain::link() const {
    return m_session->link();
}

FrmCmd* MDIFormMain::commandPalette() const {
    return m_cmd.data();
}

void MDIFormMain::setPrintDialogs(PrintDialogs* dialogs) {
    // A null argument goes back to the window's own print dialogs.
    m_print = dialogs ? dialogs : m_ownPrint.get();
}

void MDIFormMain::setFileDialogs(ProgramFileDialogs* dialogs) {
    // Every open program window gets the new dialogs as well; windows made later get them in
    // makeNewForm.
    m_dialogs = dialogs ? dialogs : m_ownDialogs.get();
    for (FrmProg* form : programWindows())
        form->setFileDialogs(m_dialogs);
}

QMenu* MDIFormMain::addMenu(const char* name, const char* key, const char* design) {
    // The design text is the title until captions are applied from the tag. The menu and its
    // action share the object name, so menuEntry finds either.
    QMenu* m = menuBar()->addMenu(QString::fromUtf8(design));
    m->setObjectName(QLatin1String(name));
    m->menuAction()->setObjectName(QLatin1String(name));
    Captions::setTag(m, QLatin1String(key));
    return m;
}

QAction* MDIFormMain::addEntry(QMenu* menu, const char* name, const char* key, const char* design,
                               const QKeySequence& shortcut, void (MDIFormMain::*handler)()) {
    QAction* a = menu->addAction(QString::fromUtf8(design));
    a->setObjectName(QLatin1String(name));
    Captions::setTag(a, QLatin1String(key));
    // An empty sequence leaves the entry without a shortcut, which lets callers set several
    // shortcuts afterwards.
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    connect(a, &QAction::triggered, this, handler);
    return a;
}

QAction* MDIFormMain::menuEntry(const QString& name) const {
    // A menu name gives the menu's own action. Any other name is looked up among all the window's
    // descendant actions, and the first match wins.
    if (QMenu* m = menu(name))
        return m->menuAction();
    for (QAction* a : findChildren<QAction*>()) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

QMenu* MDIFormMain::menu(const QString& name) const {
    return findChild<QMenu*>(name, Qt::FindChildrenRecursively);
}

void MDIFormMain::applyStatusTips() {
    // Each entry's hint in the status bar: the key of its caption, "Cap" read as "Tip".
    for (QAction* a : findChildren<QAction*>()) {
        const QString tag = Captions::tag(a);
        // Submenu actions are skipped. For example, the tag "Cap014" reads the key "Tip014" from
        // this window's section.
        if (tag.startsWith(QLatin1String("Cap")) && a->menu() == nullptr)
            a->setStatusTip(langFile().GetINIStr(kSection, QStringLiteral("Tip") + tag.mid(3)));
    }
}

void MDIFormMain::ShowMainDialog() {
    CaptionChange(this);
    applyStatusTips();
    // Empty when the key is missing.
    setWindowTitle(langFile().GetINIStr(kSection, QStringLiteral("Title001"), QString()));
    // Document numbering restarts at 1; makeNewForm hands out each number and counts on.
    m_docCounter = 1;
    buildCommandTable();
    buildParameterLimits();
    m_com->probePorts();
    m_com->comInit();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // 80% of the primary screen's available area in each direction.
        resize(static_cast<int>(avail.width() * 0.8), static_cast<int>(avail.height() * 0.8));
        // The palette stays on top at the screen's right edge: where the screen leaves room
        // the window keeps clear of its strip, so that its own title bar stays reachable.
        const int frame = 2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) + 16;
        const int strip = FrmCmd::paletteWidth(this) + frame;
        // For example, with an available width of 1920, a window of 1536, a palette of 200 and a
        // frame of 24, the strip is 224, room is 1920 - 224 - 1536 - 24 = 136 and left is avail.x
        // + 68. A negative room puts the window at the left edge.
        const int room = avail.width() - strip - width() - frame;
        const int left = avail.x() + qMax(0, room / 2);
        // Centred vertically in the available height less one frame, and never above its top.
        const int top = avail.y() + qMax(0, (avail.height() - height() - frame) / 2);
        move(left, top);
    }
    updateMenus();
    m_appRunner = std::make_unique<clsWindow>();
    show();
}

FrmProg* MDIFormMain::makeNewForm(int iAxisNum) {
    auto* form = new FrmProg;
    // Each form takes the next number from m_docCounter. ActiveKeeper compares the counter to
    // notice windows made during a dialog.
    form->setAxis(iAxisNum);
    form->setDocNo(m_docCounter);
    form->setFileDialogs(m_dialogs);
    ++m_docCounter;
    // Step count and undo history changes refresh the menus of whichever window is active.
    connect(form, &FrmProg::stepCountChanged, this, &MDIFormMain::setMenuEnabled);
    connect(form, &FrmProg::undoStateChanged, this, &MDIFormMain::setMenuEnabled);
    connect(form, &FrmProg::saved, this, [this](const QString& path) { m_recent.add(path); });
    // The grid's context menu: the Edit menu's entries for steps and the clipboard.
    form->grdProg()->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The same actions as the Edit menu, not copies. Their enabled states from updateMenus show in
    // the context menu too, and their handlers act on the active window.
    form->grdProg()->addActions({m_menus.cutSel, m_menus.copySel, m_menus.paste, m_menus.cut,
                                 m_menus.insert, m_menus.moveUp, m_menus.moveDown});
    QMdiSubWindow* sub = m_mdiArea->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Menus follow once the window has really gone from the child area.
    connect(sub, &QObject::destroyed, this, &MDIFormMain::setCloseMenu, Qt::QueuedConnection);
    const QSize area = m_mdiArea->viewport()->size();
    // 70% of the child area's viewport in each direction. The size is stored so that Cascade can
    // give it back.
    sub->resize(static_cast<int>(area.width() * 0.7), static_cast<int>(area.height() * 0.7));
    sub->setProperty(kDesignedSize, sub->size());
    sub->show();
    // Placed after being shown, one step from the newest other visible window.
    sub->move(nextCascadePosition(sub));
    m_mdiArea->setActiveSubWindow(sub);
    // Every new program window brings up the palette.
    setMenuDispCmd(true);
    return form;
}

QPoint MDIFormMain::nextCascadePosition(const QMdiSubWindow* fresh) const {
    // Each new window opens one title bar below and right of the newest other one, and back
    // at the top left corner when it would reach past the visible child area.
    const QList<QMdiSubWindow*> subs = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    QPoint next(0, 0);
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        if (*it == fresh || !(*it)->isVisible() || (*it)->isMinimized())
            continue;
        // For example, a title bar of 24 pixels gives a step of 30, so a window at (30,30) puts
        // the next at (60,60).
        const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, *it) + 6;
        next = (*it)->pos() + QPoint(step, step);
        break;
    }
    // The whole new window must fit inside the viewport, or it starts over at (0,0). With no other
    // visible, unminimised window it also stays at (0,0).
    if (!m_mdiArea->viewport()->rect().contains(QRect(next, fresh->size())))
        next = QPoint(0, 0);
    return next;
}

QList<FrmProg*> MDIFormMain::programWindows() const {
    QList<FrmProg*> forms;
    for (QMdiSubWindow* sub : m_mdiArea->subWindowList()) {
        // Subwindows whose widget is not a FrmProg are left out.
        if (auto* form = qobject_cast<FrmProg*>(sub->widget()))
            forms.append(form);
    }
    return forms;
}

bool MDIFormMain::getLiveForm() const {
    return activeForm() != nullptr;
}

FrmProg* MDIFormMain::activeForm() const {
    // currentSubWindow still answers while the area is inactive, for example while the palette has
    // the focus. When it is null, the most recently activated window from the history is used.
    QMdiSubWindow* sub = m_mdiArea->currentSubWindow();
    if (sub == nullptr) {
        const QList<QMdiSubWindow*> subs =
            m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        if (subs.isEmpty())
            return nullptr;
        sub = subs.last();
    }
    return qobject_cast<FrmProg*>(sub->widget());
}

bool MDIFormMain::configuredPortUsable() const {
    return m_com->isPortUsable(0);
}

void MDIFormMain::setMenuEnabled() {
    updateMenus();
}

void MDIFormMain::setCloseMenu() {
    // Runs queued after a subwindow is destroyed, so the closed window no longer counts. The
    // palette goes away when no program window is left.
    if (!getLiveForm())
        setMenuDispCmd(false);
    updateMenus();
}

void MDIFormMain::updateMenus() {
    const FrmProg* form = activeForm();
    const bool open = form != nullptr;
    // Step-dependent entries need at least one step in the active window.
    const bool steps = open && form->getStep() >= 1;
    const bool port = configuredPortUsable();
    // While Baxwin runs, neither a program nor the line may be touched from here.
    m_menus.file->menuAction()->setEnabled(!m_waitingForBaxwin);
    m_menus.comm->menuAction()->setEnabled(!m_waitingForBaxwin);
    for (QAction* a : {m_menus.fileClose, m_menus.fileSave, m_menus.fileSaveAs})
        a->setEnabled(open);
    // Parameter settings are offered only while no program window is open.
    m_menus.filePara->setEnabled(!open);
    // Delete and insert need a step; undo and redo follow their history, also in an empty
    // program, so the menu stays open for them.
    const bool undo = open && form->canUndo();
    const bool redo = open && form->canRedo();
    const bool pasteable = open && m_clipboardPasteable;
    m_menus.edit->menuAction()->setEnabled(steps || undo || redo || pasteable);
    m_menus.cut->setEnabled(steps);
    m_menus.insert->setEnabled(steps);
    for (QAction* a : {m_menus.cutSel, m_menus.copySel, m_menus.moveUp, m_menus.moveDown})
        a->setEnabled(steps);
    m_menus.paste->setEnabled(pasteable);
    m_menus.undo->setEnabled(undo);
    m_menus.redo->setEnabled(redo);
    // Find, print and export look at the used steps: without one there is nothing to show.
    for (QAction* a :
         {m_menus.find, m_menus.findNext, m_menus.filePrint, m_menus.filePreview, m_menus.filePdf})
        a->setEnabled(steps);
    // View and Window need an open program window.
    m_menus.disp->menuAction()->setEnabled(open);
    // The mark shows whether the palette exists.
    m_menus.dispCmd->setChecked(m_cmd != nullptr);
    m_menus.window->menuAction()->setEnabled(open);
    // Download needs steps to send and the port. Upload and controller control need only the port.
    m_menus.comTx->setEnabled(steps && port);
    m_menus.comUL->setEnabled(port);
    m_menus.comExe->setEnabled(port);
    // A whole-controller job needs what an upload needs: the configured port.
    for (QAction* a : {m_menus.comBackup, m_menus.comRestore, m_menus.comCompare})
        a->setEnabled(port);
    // The manual and the version touch neither a program nor the line: always there.
    m_menus.help->menuAction()->setEnabled(true);
}

void MDIFormMain::setMenuDispCmd(bool bSw) {
    if (bSw) {
        if (!m_cmd) {
            // The palette looks its target up at each use through this callback. Its own close box
            // comes back here through onClosed.
            m_cmd = new FrmCmd([this] { return getLiveForm() ? activeForm() : nullptr; }, this);
            m_cmd->setOnClosed([this] { setMenuDispCmd(false); });
        }
        m_cmd->show();
    } else if (m_cmd) {
        // The order matters: m_cmd is cleared and the callback removed before close, so closeEvent
        // does not call back into here. deleteLater lets a caller still inside the palette's code
        // return first.
        FrmCmd* palette = m_cmd;
        m_cmd = nullptr;
        palette->setOnClosed(nullptr);
        palette->close();
        palette->deleteLater();
    }
    m_menus.dispCmd->setChecked(m_cmd != nullptr);
}

bool MDIFormMain::usable(const QMenu* menu) {
    // A short-cut must not reach an entry whose menu is disabled.
    return menu->menuAction()->isEnabled();
}

bool MDIFormMain::usable(const QMenu* menu, const QAction* entry) {
    return usable(menu) && entry->isEnabled();
}

void MDIFormMain::mnuFile_Open() {
    updateMenus();
    // The recent programs, newest first, with the access keys 1 to 8.
    QMenu* file = m_menus.file;
    // The old recent entries are deleted and the list rebuilt. Inserting before m_recentEnd keeps
    // them between the two separators.
    qDeleteAll(m_recentEntries);
    m_recentEntries.clear();
    const QStringList recent = m_recent.entries();
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent.at(i);
        // For example, the third path reads "&3 " followed by the path, and 3 becomes its access
        // key.
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path), file);
        a->setObjectName(QStringLiteral("mnuRecent%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, path] { openRecent(path); });
        file->insertAction(m_recentEnd, a);
        m_recentEntries << a;
    }
    // The closing separator shows only with entries, so an empty list leaves a single separator.
    m_recentEnd->setVisible(!recent.isEmpty());
}

void MDIFormMain::openRecent(const QString& path) {
    if (!usable(m_menus.file))
        return;
    // A vanished file is dropped from the list and reported, and nothing is opened.
    if (!QFileInfo::exists(path)) {
        m_recent.remove(path);
        showKeyedMessage(MsgKey::RecentGone, QLatin1Char('\'') + path + QStringLiteral("'  "),
                         MsgIcon::Exclamation);
        return;
    }
    MainWindowMaker maker(this);
    // The path is added to the recent list only when the open succeeded.
    if (openProgramFile(path, maker))
        m_recent.add(path);
}

void MDIFormMain::mnuWindow_Open() {
    // The numbered list of the program windows, the active one checked.
    QMenu* window = m_menus.window;
    qDeleteAll(m_windowEntries);
    m_windowEntries.clear();
    const QList<QMdiSubWindow*> subs = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    QMdiSubWindow* active = m_mdiArea->currentSubWindow();
    for (int i = 0; i < subs.size(); ++i) {
        QMdiSubWindow* sub = subs.at(i);
        // Only the first nine get an access key; window 10 and later show a plain number.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QString::number(i + 1);
        auto* a = new QAction(number + QLatin1Char(' ') + WindowRules::shownTitle(sub), window);
        a->setObjectName(QStringLiteral("mnuWin%1").arg(i + 1));
        a->setCheckable(true);
        a->setChecked(sub == active);
        // Held as a QPointer, so a window closed while the menu is open is skipped.
        connect(a, &QAction::triggered, this, [this, s = QPointer<QMdiSubWindow>(sub)] {
            if (s)
                m_mdiArea->setActiveSubWindow(s);
        });
        window->addAction(a);
        m_windowEntries << a;
    }
}

void MDIFormMain::mnuWinCascade_Click() {
    if (!usable(m_menus.window))
        return;
    // Overlapping one title bar apart, each window at the size it was opened with where the
    // child area has room for it, and never beyond the area's edge.
    const QRect area = m_mdiArea->viewport()->rect();
    const QList<QMdiSubWindow*> subs = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    QPoint at(0, 0);
    for (QMdiSubWindow* sub : subs) {
        if (!sub->isVisible() || sub->isMinimized())
            continue;
        if (sub->isMaximized())
            sub->showNormal();
        // The size stored by makeNewForm. A window without it keeps its current size.
        QSize size = sub->property(kDesignedSize).toSize();
        if (!size.isValid())
            size = sub->size();
        // A window that would reach past the area starts over at the top left.
        if (!area.contains(QRect(at, size)))
            at = QPoint(0, 0);
        // Clipped to the area's size, so a designed size larger than the area never exceeds it.
        sub->setGeometry(QRect(at, size.boundedTo(area.size())));
        // Raised in creation order, so the newest window ends on top.
        sub->raise();
        const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) + 6;
        at += QPoint(step, step);
    }
    if (active != nullptr)
        m_mdiArea->setActiveSubWindow(active);
}

void MDIFormMain::mnuWinTile_Click() {
    if (usable(m_menus.window))
        m_mdiArea->tileSubWindows();
}

void MDIFormMain::mnuWinNext_Click() {
    if (usable(m_menus.window))
        m_mdiArea->activateNextSubWindow();
}

void MDIFormMain::mnuWinPrev_Click() {
    if (usable(m_menus.window))
        m_mdiArea->activatePreviousSubWindow();
}

void MDIFormMain::mnuCutSel_Click() {
    if (!usable(m_menus.edit, m_menus.cutSel))
        return;
    if (FrmProg* form = activeForm()) {
        // A null result leaves the clipboard as it is; otherwise the clipboard takes ownership of
        // the data.
        if (QMimeData* mime = form->cutSelection())
            QGuiApplication::clipboard()->setMimeData(mime);
    }
}

void MDIFormMain::mnuCopy_Click() {
    if (!usable(m_menus.edit, m_menus.copySel))
        return;
    if (FrmProg* form = activeForm()) {
        if (QMimeData* mime = form->copySelection())
            QGuiApplication::clipboard()->setMimeData(mime);
    }
}

void MDIFormMain::mnuPaste_Click() {
    if (!usable(m_menus.edit, m_menus.paste))
        return;
    if (FrmProg* form = activeForm())
        form->paste(QGuiApplication::clipboard()->mimeData());
}

void MDIFormMain::mnuMoveUp_Click() {
    if (!usable(m_menus.edit, m_menus.moveUp))
        return;
    if (FrmProg* form = activeForm())
        form->moveSteps(-1);
}

void MDIFormMain::mnuMoveDown_Click() {
    if (!usable(m_menus.edit, m_menus.moveDown))
        return;
    if (FrmProg* form = activeForm())
        form->moveSteps(1);
}

void MDIFormMain::mnuKeepTargets_Click() {
    // The entry has already flipped its mark; the choice holds for every window and the next run.
    const bool keep = m_menus.keepTargets->isChecked();
    FrmProg::setKeepJumpTargets(keep);
    EditorOptions().setKeepJumpTargets(keep);
}

void MDIFormMain::mnuUndo_Click() {
    // Undo and redo go straight to the active window; their application-wide shortcuts reach here
    // from the palette too.
    if (FrmProg* form = activeForm())
        form->undo();
}

void MDIFormMain::mnuRedo_Click() {
    if (FrmProg* form = activeForm())
        form->redo();
}

void MDIFormMain::mnuFind_Click() {
    if (!usable(m_menus.edit, m_menus.find))
        return;
    FrmProg* form = activeForm();
    if (form == nullptr)
        return;
    {
        // The keeper's scope ends before the search, so the window is active and focused again
        // before findIn moves its cursor and focus.
        const ActiveKeeper keep(this);
        dlgFind dialog(this);
        // A cancelled dialog keeps the previous search text and searches nothing.
        if (!dialog.ShowDialog(m_findText))
            return;
        m_findText = dialog.getFindText();
    }
    findIn(form, true);
}

void MDIFormMain::mnuFindNext_Click() {
    if (!usable(m_menus.edit, m_menus.findNext))
        return;
    // Find Next without a search text opens Find instead.
    if (m_findText.isEmpty()) {
        mnuFind_Click();
        return;
    }
    if (FrmProg* form = activeForm())
        findIn(form, false);
}

void MDIFormMain::findIn(FrmProg* form, bool includeCurrent) {
    // Find passes true for includeCurrent and Find Next passes false. The search starts from the
    // window's current row and selected axis.
    const ProgramFind::Hit hit = ProgramFind::find(form->doc(), m_findText, form->currentRow(),
                                                   form->getSelectedAxis(), includeCurrent);
    // No hit: an information message with the search text, and the cursor stays where it was.
    if (!hit.found()) {
        MessageRequest r;
        r.title = programTitle();
        r.text = langFile()
                     .GetINIStr(QStringLiteral("dlgFind"), QStringLiteral("Mes001"))
                     .arg(m_findText);
        r.icon = MsgIcon::Information;
        presentMessage(r);
        return;
    }
    // Hit steps are 1-based; the grid row used below is step - 1.
    form->setCurrentCell(hit.step, ProgramDoc::axisColumn(hit.axis));
    form->selectAxisCells();
    // The whole cell in view: its text column, then its picture column.
    ProgGrid* grid = form->grdProg();
    // Each axis takes three grid columns, and this is its text column. For example, axis 2 gives
    // column 4.
    grid->scrollTo(grid->model()->index(hit.step - 1, 3 * (hit.axis - 1) + 1));
    grid->scrollTo(grid->currentIndex());
    grid->setFocus(Qt::OtherFocusReason);
}

void MDIFormMain::preparePrinter(QPrinter& printer, const FrmProg* form) const {
    // Document name from the program's file name, with equal margins in millimetres on all four
    // sides.
    printer.setDocName(form->getFileName(false));
    printer.setPageMargins(QMarginsF(ProgramPrint::kMarginMm, ProgramPrint::kMarginMm,
                                     ProgramPrint::kMarginMm, ProgramPrint::kMarginMm),
                           QPageLayout::Millimeter);
}

void MDIFormMain::mnuFilePrint_Click() {
    if (!usable(m_menus.file, m_menus.filePrint))
        return;
    const FrmProg* form = activeForm();
    if (form == nullptr)
        return;
    const ActiveKeeper keep(this);
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, form);
    if (!m_print->choosePrinter(printer))
        return;
    // A zero result from print is reported with the Print section's message.
    if (ProgramPrint(form->doc()).print(&printer) == 0) {
        MessageRequest r;
        r.title = programTitle();
        r.text = langFile().GetINIStr(QStringLiteral("Print"), QStringLiteral("Mes003"));
        r.icon = MsgIcon::Exclamation;
        presentMessage(r);
    }
}

void MDIFormMain::mnuFilePreview_Click() {
    if (!usable(m_menus.file, m_menus.filePreview))
        return;
    const FrmProg* form = activeForm();
    if (form == nullptr)
        return;
    const ActiveKeeper keep(this);
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, form);
    const ProgramPrint print(form->doc());
    // The lambda holds print by reference; preview runs inside this call, so print outlives every
    // use.
    m_print->preview(printer, [&print](QPrinter* p) { print.print(p); });
}

void MDIFormMain::mnuFilePdf_Click() {
    if (!usable(m_menus.file, m_menus.filePdf))
        return;
    const FrmProg* form = activeForm();
    if (form == nullptr)
        return;
    const ActiveKeeper keep(this);
    // Beside the program's file, under its name, as Save As offers it.
    const QString name = form->getFileName(true);
    // For example, on Windows "C:\p\job.TXT" gives the directory "C:\p" and the proposal
    // "job.pdf". With no separator the whole name is the file and the directory is empty.
    const qsizetype sep = name.lastIndexOf(QDir::separator());
    const QString dir = sep < 0 ? QString() : name.left(sep);
    QString file = sep < 0 ? name : name.mid(sep + 1);
    if (file.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        file.chop(4);
    // The filter is the description from the language file, then "|*.pdf".
    const QString filter = langFile().GetINIStr(QStringLiteral("Print"), QStringLiteral("Mes004")) +
                           QStringLiteral("|*.pdf");
    const QString path = m_dialogs->getSaveFileName(filter, dir, file + QStringLiteral(".pdf"));
    if (path.isEmpty())
        return;
    QString reason;
    // The path goes out in native form. On failure the message shows the path and the reason
    // writePdf gave.
    if (!ProgramPrint(form->doc()).writePdf(QDir::toNativeSeparators(path), &reason)) {
        MessageRequest r;
        r.title = programTitle();
        r.text = langFile()
                     .GetINIStr(QStringLiteral("Print"), QStringLiteral("Mes002"))
                     .arg(QDir::toNativeSeparators(path), reason);
        r.icon = MsgIcon::Critical;
        presentMessage(r);
    }
}

bool MDIFormMain::confirmJumpTargets(const FrmProg* form) const {
    const QList<JumpCheck::Finding> findings = JumpCheck::targetsBeyondLastStep(form->doc());
    // With no target beyond the last step there is nothing to ask.
    if (findings.isEmpty())
        return true;
    // Only a Yes answer lets the download go on.
    return presentMessage(JumpCheck::downloadWarning(findings, form->getStep())) == MsgResult::Yes;
}

void MDIFormMain::mnuComm_Open() {
    updateMenus();
}

void MDIFormMain::mnuFileNew_Click() {
    // The new window is made for the controller type from the run configuration.
    if (usable(m_menus.file))
        makeNewForm(RunConfig::controllerType());
}

void MDIFormMain::mnuFileOpen_Click() {
    if (!usable(m_menus.file))
        return;
    MainWindowMaker maker(this);
    const QString opened = openProgram(*m_dialogs, maker);
    if (!opened.isEmpty())
        m_recent.add(opened);
}

void MDIFormMain::mnuFileClose_Click() {
    if (!usable(m_menus.file))
        return;
    // The subwindow deletes itself on close, and setCloseMenu follows once it is destroyed.
    if (QMdiSubWindow* sub = m_mdiArea->currentSubWindow())
        sub->close();
}

void MDIFormMain::mnuFileSave_Click() {
    if (!usable(m_menus.file))
        return;
    const ActiveKeeper keep(this);
    if (FrmProg* form = activeForm()) {
        // The path is added to the recent list only after a successful save.
        if (saveProgram(form->doc(), false, *m_dialogs))
            m_recent.add(form->getFileName(true));
    }
}

void MDIFormMain::mnuFileSaveAs_Click() {
    if (!usable(m_menus.file))
        return;
    const ActiveKeeper keep(this);
    if (FrmProg* form = activeForm()) {
        if (saveProgram(form->doc(), true, *m_dialogs))
            m_recent.add(form->getFileName(true));
    }
}

void MDIFormMain::mnuFilePara_Click() {
    if (!usable(m_menus.file, m_menus.filePara))
        return;
    // The state is kept to be restored afterwards; maximised is taken out while minimised is set.
    const Qt::WindowStates state = windowState();
    setWindowState((state & ~Qt::WindowMaximized) | Qt::WindowMinimized);
    // While waiting, File and Comm are disabled through updateMenus.
    m_waitingForBaxwin = true;
    updateMenus();
    if (!m_appRunner)
        m_appRunner = std::make_unique<clsWindow>();
    // Blocks here until the wait ends, which closeEvent can cause early.
    m_appRunner->AppWait(baxwinCommandLine(RunConfig::commandLineArgument()));
    // Closed meanwhile: the window is not touched again. Deletion, when it was due on close, is
    // deferred until this handler has returned.
    if (m_closedDuringWait) {
        if (m_deleteAfterWait)
            deleteLater();
        return;
    }
    m_waitingForBaxwin = false;
    updateMenus();
    setWindowState(state);
}

void MDIFormMain::mnuFileEnd_Click() {
    close();
}

void MDIFormMain::mnuCut_Click() {
    if (!usable(m_menus.edit, m_menus.cut))
        return;
    if (FrmProg* form = activeForm())
        form->deleteStep();
}

void MDIFormMain::mnuInsert_Click() {
    if (!usable(m_menus.edit, m_menus.insert))
        return;
    if (FrmProg* form = activeForm())
        form->insertStep();
}

void MDIFormMain::mnuDispCmd_Click() {
    // The palette itself says whether it is shown: the checkable entry has already flipped its
    // mark by the time its command runs.
    setMenuDispCmd(m_cmd == nullptr);
}

void MDIFormMain::mnuPaletteFocus_Click() {
    if (!usable(m_menus.disp))
        return;
    // Makes the palette when missing, so m_cmd is set before takeFocus.
    setMenuDispCmd(true);
    m_cmd->takeFocus();
}

void MDIFormMain::mnuComParam_Click() {
    if (!usable(m_menus.comm))
        return;
    const ActiveKeeper keep(this);
    // The palette is closed before each communication command.
    setMenuDispCmd(false);
    m_com->comInit();
    dlgComSetup dialog(*m_com, this);
    dialog.exec();
    // The dialog may have changed the port, so the port-dependent entries are reread.
    updateMenus();
}

void MDIFormMain::mnuComTx_Click() {
    if (!usable(m_menus.comm, m_menus.comTx))
        return;
    const ActiveKeeper keep(this);
    FrmProg* form = activeForm();
    // With jump targets past the last step the operator can stop the download here.
    if (form != nullptr && !confirmJumpTargets(form))
        return;
    setMenuDispCmd(false);
    m_comm->download(form);
}

void MDIFormMain::mnuComUL_Click() {
    if (!usable(m_menus.comm, m_menus.comUL))
        return;
    const ActiveKeeper keep(this);
    setMenuDispCmd(false);
    m_comm->upload();
}

void MDIFormMain::mnuComExe_Click() {
    if (!usable(m_menus.comm, m_menus.comExe))
        return;
    const ActiveKeeper keep(this);
    setMenuDispCmd(false);
    m_comm->execute();
}

void MDIFormMain::mnuCommChk_Click() {
    if (!usable(m_menus.comm))
        return;
    const ActiveKeeper keep(this);
    // No entry check: the connection check needs only the Comm menu enabled.
    m_comm->connectionCheck();
}

void MDIFormMain::mnuComBackup_Click() {
    if (usable(m_menus.comm, m_menus.comBackup))
        runControllerJob(JobKind::Backup);
}

void MDIFormMain::mnuComRestore_Click() {
    if (usable(m_menus.comm, m_menus.comRestore))
        runControllerJob(JobKind::Restore);
}

void MDIFormMain::mnuComCompare_Click() {
    if (usable(m_menus.comm, m_menus.comCompare))
        runControllerJob(JobKind::Compare);
}

void MDIFormMain::runControllerJob(JobKind kind) {
    const ActiveKeeper keep(this);
    setMenuDispCmd(false);
    const QString section = QStringLiteral("dlgBackup");
    // Shows the message under key with the folder in native form, then the reason on its own line.
    const auto refuse = [&section](const char* key, const QString& folder, const QString& why) {
        MessageRequest r;
        r.title = programTitle();
        r.text = langFile()
                     .GetINIStr(section, QLatin1String(key))
                     .arg(QDir::toNativeSeparators(folder)) +
                 QLatin1Char('\n') + why;
        r.icon = MsgIcon::Exclamation;
        presentMessage(r);
    };
    QString folder;
    std::shared_ptr<BackupContent> backup;
    QString why;
    if (kind == JobKind::Backup) {
        // The proposed folder name is "backup-" followed by the date and time, down to the minute.
        const QString proposed =
            QDateTime::currentDateTime().toString(QStringLiteral("'backup-'yyyyMMdd-HHmm"));
        folder = m_dialogs->getNewFolder(langFile().GetINIStr(section, QStringLiteral("Mes001")),
                                         m_backupDir, proposed);
        if (folder.isEmpty())
            return;
        // The parent of the chosen folder becomes the start for the next job.
        m_backupDir = QFileInfo(folder).absolutePath();
        // A target refused by the check stops the job before anything is sent.
        if (!BackupFolder::checkTarget(folder, &why)) {
            refuse("Mes003", folder, why);
            return;
        }
    } else {
        folder = m_dialogs->getExistingFolder(
            langFile().GetINIStr(section, QStringLiteral("Mes002")), m_backupDir);
        if (folder.isEmpty())
            return;
        m_backupDir = QFileInfo(folder).absolutePath();
        // Restore and compare read the backup first and hand it to the dialog as shared data.
        backup = std::make_shared<BackupContent>();
        // A backup that does not check out sends nothing.
        if (!BackupFolder::read(folder, backup.get(), &why)) {
            refuse("Mes004", folder, why);
            return;
        }
    }
    // The parameters as Baxwin defines them in this language.
    const QString definitions = MdlFile::definitionFilePath(RunConfig::languageNo());
    ParDefs defs;
    // A failed load ends the job here.
    if (!MdlFile::loadParDefs(definitions, defs))
        return;
    SerialLink& line = link();
    const SerialPortService* port = line.port();
    JobOptions options;
    // For example, port 3 gives "COM3". The device path comes from PortMap for the same number.
    options.port = QStringLiteral("COM%1").arg(port->commPort());
    options.device = PortMap::devicePath(port->commPort());
    options.settings = port->settings();
    options.wake = true;
    options.replyMs = line.replyInterval();
    // The dialog lives only in the inner scope below, so defs stays valid for all of its run.
    options.defs = &defs;
    options.definitions = QFileInfo(definitions).fileName();
    {
        dlgBackup dialog(kind, line, options, this);
        if (kind == JobKind::Backup)
            dialog.setTarget(folder);
        else
            dialog.setBackup(backup);
        dialog.exec();
    }
    // The job has given the link back as it found it; the main window's protocol takes its
    // replies again.
    m_comm->protocol().attach();
    updateMenus();
}

void MDIFormMain::mnuHelpManual_Click() {
    // No check: Help is always enabled.
    HelpMenu::openManual();
}

void MDIFormMain::mnuHelpAbout_Click() {
    const ActiveKeeper keep(this);
    HelpMenu::showAbout(AppIdentity::Program::Korvel);
}

void MDIFormMain::closeEvent(QCloseEvent* event) {
    // Every program window is asked first, and none closes before all have agreed: a refusal
    // leaves every window as it was.
    const QList<QMdiSubWindow*> subs = m_mdiArea->subWindowList();
    for (QMdiSubWindow* sub : subs) {
        auto* form = qobject_cast<FrmProg*>(sub->widget());
        // The first pass only asks. On a refusal every window's close agreement is cleared and the
        // main window stays open.
        if (form != nullptr && !form->queryClose()) {
            for (QMdiSubWindow* other : subs) {
                if (auto* f = qobject_cast<FrmProg*>(other->widget()))
                    f->setCloseAgreed(false);
            }
            event->ignore();
            return;
        }
    }
    // The second pass closes every window once all have agreed.
    for (QMdiSubWindow* sub : subs)
        sub->close();
    setMenuDispCmd(false);
    if (m_appRunner && m_appRunner->isWaiting()) {
        // Baxwin stays open with its edits; only the wait for it ends. The window goes away
        // after the waiting menu command has returned, not under it.
        m_closedDuringWait = true;
        m_deleteAfterWait = testAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_DeleteOnClose, false);
        m_appRunner->stopWaiting();
    }
    event->accept();
    // Besides accepting the close, the application's event loop is ended.
    QCoreApplication::quit();
}
