/*
 * Starts the editor. It loads the language file named by the first argument and ends at once when
 * another instance of this user runs, after asking that one to come forward. Otherwise it shows
 * the editor, asks for the values' source and loads them, then runs the event loop.
 */
#include "baxwin/ui/mdlmain.h"

#include "baxwin/ui/frmbaxwin.h"
#include "baxwin/ui/frmcorf.h"
#include "baxwin/ui/singleinstance.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/numbers.h"
#include "shared/ui/qtmessagepresenter.h"
#include "shared/ui/toolkittranslation.h"

#include <QApplication>
#include <QDir>

namespace MdlMain {

int run(const QStringList& arguments) {
    // With no arguments, value(0) is an empty string.
    const int langNo = Numbers::languageNumberFromArgument(arguments.value(0));
    langFile().setINIFile(AppPaths::applicationDir() + QDir::separator() +
                          QStringLiteral("LANG%1.DAT").arg(langNo));
    ToolkitTranslation::install(langNo);

    SingleInstance instance;
    if (!instance.claim()) {
        // The running instance comes to the front; this start ends with 0 whether or not it
        // answered.
        SingleInstance::callRunning();
        return 0;
    }

    // The presenter lives in this function: it is unset on every way out.
    struct PresenterInUse {
        QtMessagePresenter presenter;
        PresenterInUse() { setMessagePresenter(&presenter); }
        ~PresenterInUse() { setMessagePresenter(nullptr); }
        PresenterInUse(const PresenterInUse&) = delete;
        PresenterInUse& operator=(const PresenterInUse&) = delete;
    } inUse;
    QtMessagePresenter& presenter = inUse.presenter;
    frmBaxwin editor(langNo);
    presenter.setParent(&editor);
    editor.setAttribute(Qt::WA_QuitOnClose, true);
    editor.show();
    // Set after show, so a later start can bring up the editor and the source dialog over it.
    instance.setWindow(&editor);

    frmCorF source(&editor);
    const int code = source.ShowDialog();
    if (code < 0)
        return 0; // closed without a choice: no definitions, no link
    // The buttons are enabled only when the values come from a file.
    editor.setButtonsEnabled(code == 1);
    if (!editor.ShowDialog(code == 1 ? ParamSource::File : ParamSource::Controller))
        return 0;
    // The window may have closed during the load even when ShowDialog succeeded; the event loop is
    // not entered without it.
    if (!editor.isVisible())
        return 0;
    return QApplication::exec();
}

} // namespace MdlMain
