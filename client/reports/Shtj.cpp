/*
 * Sets up the delivery report as the statistics window, adding the print and template buttons.
 */
#include "Shtj.h"

#include "Messages.h"
#include "WindowHost.h"

#include <QToolButton>

// The statistics kind supplies the criteria, grid and procedure.
Tfrmshtj::Tfrmshtj(QWidget* owner) : TDeliveryReport(Kind::Statistics, QStringLiteral("frmshtj"), owner)
{
    setWindowTitle(QStringLiteral("送货统计表"));
    ToolButton11 = addToolButton(QStringLiteral("ToolButton11"), QStringLiteral("打   印"), QStringLiteral("打印"));
    ToolButton10 = addToolButton(QStringLiteral("ToolButton10"), QStringLiteral("模板设计"), QStringLiteral("模板设计"));
    connect(ToolButton11, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { ToolButton11Click(); }); });
    connect(ToolButton10, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { ToolButton10Click(); }); });
}

void Tfrmshtj::clearReference()
{
    // Empties the main window's reference kept under frmshtj.
    windowHost().windowSlot(QStringLiteral("frmshtj")) = nullptr;
}
