#pragma once

#include "korvel/shell/clsWindow.h"
#include "korvel/shell/recentfiles.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

enum class JobKind;
class CommCommands;
class FrmCmd;
class FrmProg;
class LinkMessenger;
class PrintDialogs;
class ProgramFileDialogs;
class QPrinter;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QtSerialPort;
class SerialLink;
class SerialSession;
class SerialSettings;

// The main window of Korvel: holds the program windows, carries the menus and starts
// everything else.
class MDIFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIFormMain(QWidget* parent = nullptr);
    ~MDIFormMain() override;

    void ShowMainDialog();

    FrmProg* makeNewForm(int iAxisNum);
    bool getLiveForm() const;
    // The program window that has the focus in the child area (nullptr when there is none).
    FrmProg* activeForm() const;
    QList<FrmProg*> programWindows() const;
    // Every menu entry's state follows from the active program window, its step count, the
    // link's port and the wait for Baxwin; both names recompute all of it.
    void setMenuEnabled();
    void setCloseMenu();
    void setMenuDispCmd(bool bSw);
    // The command palette while it is shown.
    FrmCmd* commandPalette() const;
    // The file dialog service (dlgCommon); tests put a scripted one in place.
    void setFileDialogs(ProgramFileDialogs* dialogs);
    ProgramFileDialogs* fileDialogs() const { return m_dialogs; }
    // The print dialog and the print preview; tests put scripted ones in place.
    void setPrintDialogs(PrintDialogs* dialogs);
    // The text Find and Find next look for (empty until the first Find).
    QString findText() const { return m_findText; }

    int docCounter() const { return m_docCounter; }
    // The serial port control, the link timers, the settings and the link.
    QtSerialPort* MSComm() const;
    QTimer* Timer() const;
    QTimer* TimerCrLf() const;
    SerialSettings& comSettings() const { return *m_com; }
    SerialLink& link() const;
    // The controller commands of the Communication menu.
    CommCommands& comm() const { return *m_comm; }
    QMdiArea* childArea() const { return m_mdiArea; }
    // A menu or menu entry by its name (mnuFile, mnuFileNew, ...), for tests and remote control.
    QAction* menuEntry(const QString& name) const;
    QMenu* menu(const QString& name) const;

    // Menu commands.
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    void mnuFileClose_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFilePara_Click();
    void mnuFileEnd_Click();
    void mnuFilePrint_Click();
    void mnuFilePreview_Click();
    void mnuFilePdf_Click();
    void mnuCut_Click();
    void mnuInsert_Click();
    void mnuDispCmd_Click();
    void mnuPaletteFocus_Click();
    void mnuComParam_Click();
    void mnuComTx_Click();
    void mnuComUL_Click();
    void mnuComExe_Click();
    void mnuCommChk_Click();
    // The whole controller: back up into a new folder, restore or compare with a backup.
    void mnuComBackup_Click();
    void mnuComRestore_Click();
    void mnuComCompare_Click();
    void mnuHelpManual_Click();
    void mnuHelpAbout_Click();

    void mnuWinCascade_Click();
    void mnuWinTile_Click();
    void mnuWinNext_Click();
    void mnuWinPrev_Click();
    void mnuCutSel_Click();
    void mnuCopy_Click();
    void mnuPaste_Click();
    void mnuMoveUp_Click();
    void mnuMoveDown_Click();
    void mnuKeepTargets_Click();
    void mnuUndo_Click();
    void mnuRedo_Click();
    void mnuFind_Click();
    void mnuFindNext_Click();
    // A recent program chosen in the File menu.
    void openRecent(const QString& path);
    RecentFiles& recentFiles() { return m_recent; }

    // The File menu opens / the Communication menu opens / the Window menu opens.
    void mnuFile_Open();
    void mnuComm_Open();
    void mnuWindow_Open();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Menus {
        QMenu* file = nullptr;
        QMenu* edit = nullptr;
        QMenu* disp = nullptr;
        QMenu* window = nullptr;
        QMenu* comm = nullptr;
        QMenu* help = nullptr;
        QAction* fileNew = nullptr;
        QAction* fileOpen = nullptr;
        QAction* fileClose = nullptr;
        QAction* fileSave = nullptr;
        QAction* fileSaveAs = nullptr;
        QAction* filePrint = nullptr;
        QAction* filePreview = nullptr;
        QAction* filePdf = nullptr;
        QAction* filePara = nullptr;
        QAction* fileEnd = nullptr;
        QAction* cut = nullptr;
        QAction* insert = nullptr;
        QAction* cutSel = nullptr;
        QAction* copySel = nullptr;
        QAction* paste = nullptr;
        QAction* moveUp = nullptr;
        QAction* moveDown = nullptr;
        QAction* keepTargets = nullptr;
        QAction* undo = nullptr;
        QAction* redo = nullptr;
        QAction* find = nullptr;
        QAction* findNext = nullptr;
        QAction* dispCmd = nullptr;
        QAction* paletteFocus = nullptr;
        QAction* winCascade = nullptr;
        QAction* winTile = nullptr;
        QAction* winNext = nullptr;
        QAction* winPrev = nullptr;
        QAction* comParam = nullptr;
        QAction* comTx = nullptr;
        QAction* comUL = nullptr;
        QAction* comExe = nullptr;
        QAction* comBackup = nullptr;
        QAction* comRestore = nullptr;
        QAction* comCompare = nullptr;
        QAction* commChk = nullptr;
        QAction* helpManual = nullptr;
        QAction* helpAbout = nullptr;
    };

    void buildFileMenu();
    void buildEditMenu();
    void buildViewMenu();
    void buildWindowMenu();
    void buildCommMenu();
    void addFindEntries();
    void buildHelpMenu();
    void updateMenus();
    void applyStatusTips();
    QAction* addEntry(QMenu* menu, const char* name, const char* key, const char* design,
                      const QKeySequence& shortcut, void (MDIFormMain::*handler)());
    QMenu* addMenu(const char* name, const char* key, const char* design);
    bool configuredPortUsable() const;
    // Finds the find text in the program window from its current cell on and shows the cell.
    void findIn(FrmProg* form, bool includeCurrent);
    // A printer set up for a program window's program.
    void preparePrinter(QPrinter& printer, const FrmProg* form) const;
    // Before a download: true when the program's jump targets are all within its steps, or the
    // operator chose to go on all the same.
    bool confirmJumpTargets(const FrmProg* form) const;
    // Asks for the folder, runs the job's dialog on the link and gives the link back.
    void runControllerJob(JobKind kind);
    QPoint nextCascadePosition(const QMdiSubWindow* fresh) const;
    static bool usable(const QMenu* menu);
    static bool usable(const QMenu* menu, const QAction* entry);

    class ActiveKeeper;
    class Gate;

    QMdiArea* m_mdiArea;
    Menus m_menus;
    bool m_waitingForBaxwin = false;
    bool m_clipboardPasteable = false;
    int m_docCounter = 1;
    std::unique_ptr<ProgramFileDialogs> m_ownDialogs;
    ProgramFileDialogs* m_dialogs;
    std::unique_ptr<PrintDialogs> m_ownPrint;
    PrintDialogs* m_print;
    QString m_findText;
    // Where the last backup folder was chosen in this run; the next question starts there.
    QString m_backupDir;
    QPointer<FrmCmd> m_cmd;
    std::unique_ptr<SerialSession> m_session;
    std::unique_ptr<SerialSettings> m_com;
    std::unique_ptr<LinkMessenger> m_messenger;
    std::unique_ptr<Gate> m_gate;
    std::unique_ptr<clsWindow> m_appRunner;
    bool m_closedDuringWait = false;
    bool m_deleteAfterWait = false;
    std::unique_ptr<CommCommands> m_comm;
    RecentFiles m_recent;
    QAction* m_recentEnd = nullptr;
    QList<QAction*> m_recentEntries;
    QList<QAction*> m_windowEntries;
};
