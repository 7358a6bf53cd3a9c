/*
 * Presents the program's globals (the data modules DM and dmClient, the main window frmmain and
 * the operator settings) through one object that serves as both FrameHost and WindowHost, and
 * installAppHost registers a single instance as both. Members that need a data module throw when
 * it is absent; members that reach the main window return null, an empty rectangle or do nothing
 * instead.
 */
#include "AppHost.h"

#include "DataModules.h"
#include "Globals.h"
#include "Main.h"
#include "bills/QueryCustomerOut.h"
#include "frames/FrameHost.h"
#include "frames/WindowHost.h"

#include <QToolBar>

namespace {

// Throwing here keeps each caller from dereferencing a module that was never created.
TdmClient& clientModule()
{
    if (!dmClient)
        throw db::Exception(QStringLiteral("the data module is not created"));
    return *dmClient;
}

TDM& dataModule()
{
    if (!DM)
        throw db::Exception(QStringLiteral("the data module is not created"));
    return *DM;
}

class AppHost final : public FrameHost, public WindowHost {
public:
    db::Connection* connection() override { return clientModule().adocnClothing; }
    QString operatorName() override { return OperatorName; }
    bool allRights() override { return AllRights; }
    void setAllRights(bool all) override { AllRights = all; }
    QMdiArea* mdiArea() override { return frmmain ? frmmain->mdiArea() : nullptr; }
    QMdiSubWindow* addMdiChild(QWidget* window) override
    {
        return frmmain ? frmmain->addMdiChild(window) : nullptr;
    }
    QRect mainFrameGeometry() override { return frmmain ? frmmain->frameGeometry() : QRect(); }
    void showMainToolBar() override
    {
        if (frmmain)
            frmmain->CoolBar1->setVisible(true);
    }
    int runModal(QWidget& window) override { return ::runModal(window); }

    db::Connection* listConnection() override { return dataModule().ADOCon; }
    db::DataSet* companyInfo() override { return clientModule().QCompanyInfo; }
    // Unlike its neighbours it yields null rather than throwing when DM is absent.
    db::DataSource* salesmen() override { return DM ? DM->S_department : nullptr; }
    db::DataSet* spareQuery() override { return dataModule().ADOLook; }
    db::Connection* reconnectErp() override
    {
        // Looked up first so a missing DM throws before reconnectYccn dereferences it.
        TDM& module = dataModule();
        reconnectYccn();
        return module.yccn;
    }
    QString programFolder() override { return ::programFolder(); }
    bool accountStarted() override { return AccountStarted; }
    QPointer<QWidget>& windowSlot(const QString& name) override
    {
        if (frmmain)
            return frmmain->windowSlot(name);
        // Without a main window (while it goes) a window's reference is kept nowhere.
        static QPointer<QWidget> none;
        // Cleared on each call so whatever an earlier caller stored there does not linger.
        none.clear();
        return none;
    }
    void showNote(QWidget* owner, const QString& noteId) override { TfrmQueryCustomerOut::showNote(owner, noteId); }
};

} // namespace

void installAppHost()
{
    // Static so the pointers given to both setters stay valid until exit; a repeat call
    // re-registers the same object.
    static AppHost host;
    setFrameHost(&host);
    setWindowHost(&host);
}
