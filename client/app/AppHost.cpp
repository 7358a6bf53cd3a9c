#include "AppHost.h"

#include "DataModules.h"
#include "Globals.h"
#include "Main.h"
#include "frames/FrameHost.h"

#include <QToolBar>

namespace {

class AppHost final : public FrameHost {
public:
    db::Connection* connection() override
    {
        if (!dmClient)
            throw db::Exception(QStringLiteral("the data module is not created"));
        return dmClient->adocnClothing;
    }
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
};

} // namespace

void installAppHost()
{
    static AppHost host;
    setFrameHost(&host);
}
