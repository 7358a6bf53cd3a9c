/*
 * Sets up the delivery report as the statement. It adds the print and template buttons, and its
 * workbook captions name the customer and period the rows were queried for.
 */
#include "Dzd.h"

#include "Messages.h"
#include "StoredProc.h"
#include "WindowHost.h"

#include <QToolButton>

// The statement kind supplies the criteria, grid and procedure; this constructor adds only the
// title and the two buttons. Each click runs through ui::guarded.
Tfrmdzd::Tfrmdzd(QWidget* owner) : TDeliveryReport(Kind::Statement, QStringLiteral("frmdzd"), owner)
{
    setWindowTitle(QStringLiteral("对帐单"));
    ToolButton11 = addToolButton(QStringLiteral("ToolButton11"), QStringLiteral("打   印"), QStringLiteral("打印"));
    ToolButton10 = addToolButton(QStringLiteral("ToolButton10"), QStringLiteral("模板设计"), QStringLiteral("模板设计"));
    connect(ToolButton11, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { ToolButton11Click(); }); });
    connect(ToolButton10, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { ToolButton10Click(); }); });
}

ui::ExportCaptions Tfrmdzd::exportCaptions() const
{
    // With no rows from the procedure, the export gets no captions at all.
    if (!qrkmx->isActive())
        return {};
    // The period as the procedure was last asked, in the form the printed statement shows it.
    const QString onPaper = QStringLiteral("yyyy-MM-dd");
    // Example: a query from 2024/12/1 to 2024/12/31 gives 期间：2024-12-01 至 2024-12-31.
    const QString period = QStringLiteral("期间：%1 至 %2").arg(queriedFrom().toString(onPaper), queriedTo().toString(onPaper));
    // For every customer the name is empty, so the line reads just 客户：.
    return {{windowTitle(), QStringLiteral("客户：") + queriedCustomer(), period}, QStringLiteral("合计")};
}

void Tfrmdzd::clearReference()
{
    // Empties the main window's reference kept under frmdzd.
    windowHost().windowSlot(QStringLiteral("frmdzd")) = nullptr;
}
