/*
 * Defines the program-wide state and the long-lived object pointers declared in Globals.h,
 * together with hooks that tests can replace. terminateApplication records the flag and the exit
 * code before it runs the action, so applicationTerminating and terminationExitCode report them
 * even under a replaced or empty action. setModalRunner wraps a test runner as a ui modal driver
 * and writes the runner's value back onto the window. closeAllWindows deletes windows before data
 * modules.
 */
#include "Globals.h"

#include "DataModules.h"
#include "ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

QString OperatorName;
bool AllRights = false;
bool AccountStarted = false;
int LoginTries = 0;
QString LoginCode;
QString LoginPassword;

TwelForm* welForm = nullptr;
TDM* DM = nullptr;
TdmClient* dmClient = nullptr;
Tfrmmain* frmmain = nullptr;
TEnter_F* Enter_F = nullptr;

namespace {

QString& folderOverride()
{
    // A function-local static, so the override exists before any caller needs it, whatever the
    // order in which globals are initialised.
    static QString folder;
    return folder;
}

bool terminating = false;
int exitCode = 0;

std::function<void()>& terminateAction()
{
    // Queued, so that a request made before the loop starts still ends it.
    static std::function<void()> action = [] {
        // exitCode is read when the timer fires rather than when it is queued. Several requests
        // made before the loop runs therefore all exit with the last recorded code.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(exitCode); });
    };
    return action;
}

} // namespace

void closeAllWindows()
{
    // Held as QPointers because deleting one window can destroy another one listed here. The later
    // delete then gets null and does nothing.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->parentWidget())
            windows << window;
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
    welForm = nullptr;
    frmmain = nullptr;
    Enter_F = nullptr;
    delete dmClient;
    dmClient = nullptr;
    delete DM;
    DM = nullptr;
}

QString programFolder()
{
    const QString& folder = folderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void setProgramFolder(const QString& folder)
{
    folderOverride() = folder;
}

QString connectionString()
{
    return QStringLiteral("File name=") + programFolder() + QStringLiteral("/condb.udl");
}

void terminateApplication(int code)
{
    terminating = true;
    exitCode = code;
    // With an empty action installed, terminateApplication only records the flag and the code.
    if (terminateAction())
        terminateAction()();
}

bool applicationTerminating()
{
    return terminating;
}

int terminationExitCode()
{
    return exitCode;
}

void setTerminateAction(std::function<void()> action)
{
    terminateAction() = std::move(action);
}

void resetTermination()
{
    terminating = false;
    exitCode = 0;
}

int runModal(QWidget& window)
{
    return ui::runModal(window);
}

// The runner's value becomes the window's result, so that ui::runModal reads it as usual.
void setModalRunner(ModalRunner runner)
{
    // An empty runner clears the driver, so ui::runModal uses its default again.
    if (!runner) {
        ui::setModalDriver({});
        return;
    }
    ui::setModalDriver([runner = std::move(runner)](QWidget& window) {
        QPointer<QWidget> alive(&window);
        const int result = runner(window);
        // The runner may destroy the window; in that case no result is written.
        if (!alive)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(alive.data()))
            dialog->setResult(result);
        else
            alive->setProperty("modalResult", result);
    });
}

