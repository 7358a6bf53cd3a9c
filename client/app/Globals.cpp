#include "Globals.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

QString OperatorName;
bool AllRights = false;
int SelectedID = 0;
bool AccountStarted = false;
int LoginTries = 0;
QString LoginCode;
QString LoginPassword;

TwelForm* welForm = nullptr;
TDM* DM = nullptr;
TdmClient* dmClient = nullptr;
Tfrmmain* frmmain = nullptr;
TEnter_F* Enter_F = nullptr;

QPointer<QWidget> frmBaseProductType;
QPointer<QWidget> frmBaseProduct;
QPointer<QWidget> frmBaseArea;
QPointer<QWidget> frmBaseCustomer;
QPointer<QWidget> bmszform;
QPointer<QWidget> frmBaseUnits;
QPointer<QWidget> frmBaseCompanyInfo;
QPointer<QWidget> frmCustomerOut;
QPointer<QWidget> fhmxform;
QPointer<QWidget> frmdzd;
QPointer<QWidget> frmshtj;
QPointer<QWidget> tkmxform;
QPointer<QWidget> frmQueryStore;
QPointer<QWidget> QXGL_F;
QPointer<QWidget> tmcxform;
QPointer<QWidget> ufckmxform;
QPointer<QWidget> frmImportSellOut;

namespace {

QString& folderOverride()
{
    static QString folder;
    return folder;
}

bool terminating = false;

std::function<void()>& terminateAction()
{
    // Queued, so that a request made before the loop starts still ends it.
    static std::function<void()> action = [] {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    };
    return action;
}

ModalRunner& modalRunner()
{
    static ModalRunner runner;
    return runner;
}

// Runs a window that is not a dialog modally: until it hides or goes away. Its modal result is
// the "modalResult" property at that moment.
class ModalLoop : public QObject {
public:
    explicit ModalLoop(QWidget& window) : window_(&window) { window.installEventFilter(this); }

    int exec()
    {
        window_->setWindowModality(Qt::ApplicationModal);
        window_->show();
        connect(window_, &QObject::destroyed, &loop_, &QEventLoop::quit);
        if (window_->isVisible())
            loop_.exec(QEventLoop::DialogExec);
        if (window_) {
            window_->removeEventFilter(this);
            window_->setWindowModality(Qt::NonModal);
        }
        return result_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Hide) {
            result_ = window_->property("modalResult").toInt();
            loop_.quit();
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    QEventLoop loop_;
    int result_ = 0;
};

} // namespace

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

void terminateApplication()
{
    terminating = true;
    if (terminateAction())
        terminateAction()();
}

bool applicationTerminating()
{
    return terminating;
}

void setTerminateAction(std::function<void()> action)
{
    terminateAction() = std::move(action);
}

void resetTermination()
{
    terminating = false;
}

int runModal(QWidget& window)
{
    if (modalRunner())
        return modalRunner()(window);
    if (auto* dialog = qobject_cast<QDialog*>(&window))
        return dialog->exec();
    return ModalLoop(window).exec();
}

void setModalRunner(ModalRunner runner)
{
    modalRunner() = std::move(runner);
}

int ShowModalForm(const FormClass& formClass, QWidget* owner, QPointer<QWidget>& ref)
{
    if (!ref)
        ref = formClass(owner);
    return runModal(*ref);
}
