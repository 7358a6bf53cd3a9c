#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class Tfrmmain;
class TEnter_F;
class TDM;
class TdmClient;
class TwelForm;

// The program's own state. The task windows never read it: what they need of it comes through
// AppHost (FrameHost, WindowHost). Everything starts empty, zero or false.
extern QString OperatorName;
extern bool AllRights;
extern bool AccountStarted;
extern int LoginTries;
extern QString LoginCode;
extern QString LoginPassword;

// The long-lived objects, created once at start-up.
extern TwelForm* welForm;
extern TDM* DM;
extern TdmClient* dmClient;
extern Tfrmmain* frmmain;
extern TEnter_F* Enter_F;

// Deletes every top-level window still open (the main window and the log-in dialog with them),
// then the data modules, which the windows use to the end. The pointers above are left null.
void closeAllWindows();

// The folder where condb.udl and goods.ini are looked for: the program's own folder unless a
// test points it elsewhere (an empty folder restores the default).
QString programFolder();
void setProgramFolder(const QString& folder);
// "File name=" + the program's folder + "/condb.udl".
QString connectionString();

// Ends the program: the message loop stops once it runs (or at once when it is running). The
// program's exit code is the given one: not 0 where it ends because something failed.
// Tests replace the action to observe it without ending the test process.
void terminateApplication(int exitCode = 0);
bool applicationTerminating();
int terminationExitCode();
void setTerminateAction(std::function<void()> action);
void resetTermination();

// Shows a window modally and returns its modal result, through ui::runModal. Tests install a
// runner that drives the window instead of entering a nested event loop; it is a ui modal driver
// whose returned value is taken as the window's result.
using ModalRunner = std::function<int(QWidget&)>;
int runModal(QWidget& window);
void setModalRunner(ModalRunner runner);

