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

// The program-wide state through which the windows meet. Everything starts empty, zero or false.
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

// One reference per task window; each empties itself when its window is destroyed.
extern QPointer<QWidget> frmBaseProductType;
extern QPointer<QWidget> frmBaseProduct;
extern QPointer<QWidget> frmBaseArea;
extern QPointer<QWidget> frmBaseCustomer;
extern QPointer<QWidget> bmszform;
extern QPointer<QWidget> frmBaseUnits;
extern QPointer<QWidget> frmBaseCompanyInfo;
extern QPointer<QWidget> frmCustomerOut;
extern QPointer<QWidget> fhmxform;
extern QPointer<QWidget> frmdzd;
extern QPointer<QWidget> frmshtj;
extern QPointer<QWidget> tkmxform;
extern QPointer<QWidget> frmQueryStore;
extern QPointer<QWidget> QXGL_F;
extern QPointer<QWidget> tmcxform;
extern QPointer<QWidget> ufckmxform;
extern QPointer<QWidget> frmImportSellOut;

// The folder where condb.udl and goods.ini are looked for: the program's own folder unless a
// test points it elsewhere (an empty folder restores the default).
QString programFolder();
void setProgramFolder(const QString& folder);
// "File name=" + the program's folder + "/condb.udl".
QString connectionString();

// Ends the program: the message loop stops once it runs (or at once when it is running).
// Tests replace the action to observe it without ending the test process.
void terminateApplication();
bool applicationTerminating();
void setTerminateAction(std::function<void()> action);
void resetTermination();

// Shows a window modally and returns its modal result, through ui::runModal. Tests install a
// runner that drives the window instead of entering a nested event loop; it is a ui modal driver
// whose returned value is taken as the window's result.
using ModalRunner = std::function<int(QWidget&)>;
int runModal(QWidget& window);
void setModalRunner(ModalRunner runner);

// Creates a window of the class into ref when ref is empty, then shows it modally.
using FormClass = std::function<QWidget*(QWidget* owner)>;
int ShowModalForm(const FormClass& formClass, QWidget* owner, QPointer<QWidget>& ref);
