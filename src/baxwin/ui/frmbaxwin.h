#pragma once

#include "baxwin/mdlfile.h"
#include "baxwin/paramlink.h"
#include "baxwin/paramtransfer.h"
#include "baxwin/partables.h"
#include "baxwin/valuehistory.h"
#include "baxwin/valuemarks.h"
#include "shared/comsettings.h"
#include "shared/serial/serialsession.h"

#include <QColor>
#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>

class BaxDialogs;
class ParamPrint;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class QTableWidget;

// Where the editor's first values come from: the source dialog's two choices.
enum class ParamSource { Controller = 0, File = 1 };

// The parameter editor: the used parameters of the definition file in a grid, per-axis ones
// on the first tab and common ones on the second, edited in place and saved, loaded, read and
// written. It holds the serial port and the reply timer of the link. Values changed since the
// last load, completed write or save are marked, and so, after a compare, are the values that
// differ from the controller's or from a parameter file; the status bar counts them. Confirmed
// values, pastes and loads can be undone; values are copied and pasted as text; the list is
// printed.
class frmBaxwin : public QMainWindow, public ReadReceiver {
    Q_OBJECT
public:
    explicit frmBaxwin(int langNo, QWidget* parent = nullptr);
    ~frmBaxwin() override;

    // Loads the definitions and makes the first load of values. False (and the window closed)
    // when the definitions cannot be loaded.
    bool ShowDialog(ParamSource source);
    bool GetCtrlData(const ParValueTable& sULData) override;
    void setButtonsEnabled(bool enabled) override { m_buttonsEnabled = enabled; }
    bool buttonsEnabled() const { return m_buttonsEnabled; }

    // For tests and the program's start.
    ParamLink& link() { return *m_link; }
    SerialSettings& comSettings() { return m_com; }
    const ParDefs& parDefs() const { return m_defs; }
    const ParValueTable& values() const { return m_values; }
    // The kind of parameters the grid shows: that of the tab chosen (0 per-axis, 1 common).
    int tabKind() const;
    bool isEditing() const { return m_editing; }
    QTabBar* tabJiku() const { return m_tabJiku; }
    QTableWidget* grdGrid() const { return m_grid; }
    QLineEdit* txtInput() const { return m_txtInput; }
    QLabel* lblLower() const { return m_lblLower; }
    QLabel* lblUpper() const { return m_lblUpper; }
    QGroupBox* fraMsg() const { return m_fraMsg; }
    QPushButton* cmdFile() const { return m_cmdFile; }
    QPushButton* cmdCtrl() const { return m_cmdCtrl; }
    QPushButton* cmdEnd() const { return m_cmdEnd; }
    QAction* mnuParaFile() const { return m_mnuParaFile; }
    QAction* mnuParaCtrl() const { return m_mnuParaCtrl; }
    QAction* mnuCommSet() const { return m_mnuCommSet; }
    QAction* mnuParaCompare() const { return m_mnuParaCompare; }
    QAction* mnuParaFind() const { return m_mnuParaFind; }
    QAction* mnuParaFindNext() const { return m_mnuParaFindNext; }
    QAction* mnuParaOpen() const { return m_mnuParaOpen; }
    QAction* mnuParaSaveAs() const { return m_mnuParaSaveAs; }
    QAction* mnuParaCompareFile() const { return m_mnuParaCompareFile; }
    QAction* mnuParaPrint() const { return m_mnuParaPrint; }
    QAction* mnuParaPreview() const { return m_mnuParaPreview; }
    QAction* mnuParaPdf() const { return m_mnuParaPdf; }
    // The list as Print, Print preview and Export PDF give it.
    ParamPrint paramPrint() const;
    QAction* mnuEditUndo() const { return m_mnuEditUndo; }
    QAction* mnuEditRedo() const { return m_mnuEditRedo; }
    QAction* mnuEditCopy() const { return m_mnuEditCopy; }
    QAction* mnuEditPaste() const { return m_mnuEditPaste; }
    QLabel* lblFileDiffer() const { return m_lblFileDiffer; }
    const ValueHistory& history() const { return m_history; }
    // The file the values came from or went to last (empty: the controller, or none yet).
    const QString& sourceFile() const { return m_source; }
    // The dialogs the window asks through (the platform's unless set; not owned).
    void setDialogs(BaxDialogs* dialogs);
    QAction* mnuHelpManual() const { return m_mnuHelpManual; }
    QAction* mnuHelpAbout() const { return m_mnuHelpAbout; }
    QLabel* lblChanged() const { return m_lblChanged; }
    QLabel* lblDiffer() const { return m_lblDiffer; }
    QLabel* lblInvalid() const { return m_lblInvalid; }
    const ValueMarkState& marks() const { return m_marks; }

    // How the marks look: a changed value bold on a light yellow; a value that differs from the
    // controller's in dark red on a light rose (bold as well when it is also changed).
    static QColor changedTint();
    static QColor differTint();
    static QColor differText();
    // A value that differs from the parameter file compared with: dark violet on a light violet
    // (a light blue would pass for the selection).
    static QColor fileDifferTint();
    static QColor fileDifferText();
    // A value that could not be written (out of its limits, not a number, a placeholder) on an
    // axis the controller has: dark text on orange.
    static QColor invalidTint();
    // An axis column the controller does not have.
    static QColor absentTint();
    // Whether the value cell can be edited: a value column, and for a per-axis parameter an axis
    // the controller has (all three while no transfer has told the count).
    bool isEditableCell(int row, int col) const;

    // The grid of a tab: a row per used parameter of its kind (a number the definition file
    // names twice has one row).
    void buildAxisGrid();
    void buildCommonGrid();
    void fillGrid();
    void showLimits();
    void beginEdit();
    void endEdit();
    void commitEdit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void connectSession();
    QAction* addEntry(QMenu* menu, const char* name, const char* tag, const QString& design,
                      void (frmBaxwin::*handler)());
    void buildMenus();
    // Undo, redo, copy and paste.
    void buildEditMenu();
    // The Parameters menu's entries for files by name, the compare with a file and the print.
    void buildFileEntries();
    void buildTabAndHint(QWidget* central);
    void buildGridAndInput(QWidget* central);
    void buildLayout(QWidget* central);
    // Ctrl+Tab and Ctrl+PgDn to the next tab, Ctrl+Shift+Tab and Ctrl+PgUp back, Ctrl+S saves.
    void buildKeys();
    void switchTab(int step);
    void saveKey();
    void buildLegend();
    void applyLanguage();
    void buildGrid(int kind);
    void selectFirstTab();
    void clearLimits();
    void hideInput();
    int currentParNo() const;
    bool isValueColumn(int col) const { return col >= 1 && col <= m_lastValueCol; }
    void openTransfer(TransferMode mode);
    void showGrid();
    int parNoOfRow(int row) const;
    void resetMarks();
    // After a completed write: the values it sent are the controller's now.
    void resetSentMarks();
    // The first load at start (firstLoad) or Read from file; says when values do not pass their
    // check.
    MdlFile::ParFileResult loadParameterFile(bool firstLoad);
    // The first tab's grid built afresh, the values that `load` brings, shown.
    void showNewValues(const std::function<void()>& load);
    // Values changed and not saved: asks whether to save them first. False when the operator
    // cancels or the save fails: the values must stay.
    bool keepOrDropChanges();
    bool saveParameterFile(bool confirm);
    void showMarks();
    void markCell(int row, int col);
    void showCounts();
    void goToCell(int n, int axis);
    void findFrom(int after);
    // The values that do not pass their check, said after a load.
    void reportInvalidValues();
    // What the editor holds now, and the state an undo or redo brings.
    EditorState currentState() const;
    void takeState(const EditorState& s);
    void recordStep(ValueHistory::Kind kind, const EditorState& before);
    void updateEditActions();
    void undoRedo(bool undo);
    void updateTitle();
    QString defaultParFilePath() const;
    QList<ParCell> shownControllerCells() const;
    // The selected rectangle of the grid (or the current cell): top row, left column, rows,
    // columns; false without a current cell.
    bool selectedRect(int& row, int& col, int& rows, int& cols) const;

    void tabJiku_Click(int index);
    void grdGrid_Click(int row, int col);
    void txtInput_Enter();
    void txtInput_Escape();
    void grdGrid_Scroll();
    void cmdFile_Click();
    void cmdCtrl_Click();
    void mnuParaFile_Click();
    void mnuParaCtrl_Click();
    void mnuCommSet_Click();
    void mnuParaCompare_Click();
    void mnuParaFind_Click();
    void mnuParaFindNext_Click();
    void mnuParaOpen_Click();
    void mnuParaSaveAs_Click();
    void mnuParaCompareFile_Click();
    void mnuParaPrint_Click();
    void mnuParaPreview_Click();
    void mnuParaPdf_Click();
    void mnuEditUndo_Click();
    void mnuEditRedo_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    void mnuHelpManual_Click();
    void mnuHelpAbout_Click();

    int m_langNo;
    ParDefs m_defs;
    ParValueTable m_values;
    ValueMarkState m_marks{m_defs};
    // Where the values came from or went to: a file's path, or the controller.
    QString m_source;
    bool m_fromController = false;
    ValueHistory m_history;
    std::unique_ptr<BaxDialogs> m_ownDialogs;
    BaxDialogs* m_dialogs;
    QString m_findText;
    int m_lastValueCol = 3;
    bool m_editing = false;
    bool m_scrollGuard = false;
    bool m_hidingInput = false;
    bool m_selectingTab = false;
    bool m_buttonsEnabled = false;

    SerialSession m_session;
    std::unique_ptr<ParamLink> m_link;
    SerialSettings m_com{&m_session.port()};

    QTabBar* m_tabJiku;
    QTableWidget* m_grid;
    QLineEdit* m_txtInput;
    QLineEdit* m_txtDmy;
    QGroupBox* m_fraMsg;
    QLabel* m_lblMsg;
    QLabel* m_lblLower;
    QLabel* m_lblUpper;
    QPushButton* m_cmdFile;
    QPushButton* m_cmdCtrl;
    QPushButton* m_cmdEnd;
    QAction* m_mnuParaFile;
    QAction* m_mnuParaCtrl;
    QAction* m_mnuCommSet;
    QAction* m_mnuParaCompare;
    QAction* m_mnuParaFind;
    QAction* m_mnuParaFindNext;
    QAction* m_mnuParaOpen = nullptr;
    QAction* m_mnuParaSaveAs = nullptr;
    QAction* m_mnuParaCompareFile = nullptr;
    QAction* m_mnuParaPrint = nullptr;
    QAction* m_mnuParaPreview = nullptr;
    QAction* m_mnuParaPdf = nullptr;
    QAction* m_mnuEditUndo = nullptr;
    QAction* m_mnuEditRedo = nullptr;
    QAction* m_mnuEditCopy = nullptr;
    QAction* m_mnuEditPaste = nullptr;
    QAction* m_mnuHelpManual;
    QAction* m_mnuHelpAbout;
    QLabel* m_lblChanged;
    QLabel* m_lblDiffer;
    QLabel* m_lblFileDiffer;
    QLabel* m_lblInvalid;
};
