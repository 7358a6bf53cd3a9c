#include "Dzd.h"

#include "app/Globals.h"

Tfrmdzd::Tfrmdzd(QWidget* owner) : TDeliveryReport(Kind::Statement, QStringLiteral("frmdzd"), owner)
{
    setWindowTitle(QStringLiteral("对帐单"));
    ToolButton11 = addToolButton(QStringLiteral("ToolButton11"), QStringLiteral("打   印"), QStringLiteral("打印"));
    ToolButton10 = addToolButton(QStringLiteral("ToolButton10"), QStringLiteral("模板设计"), QStringLiteral("模板设计"));
}

void Tfrmdzd::clearReference()
{
    frmdzd = nullptr;
}
