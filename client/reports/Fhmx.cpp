/*
 * Sets up the details kind of the delivery report, titled 送货明细, and frees its main-window slot on
 * close.
 */
#include "Fhmx.h"

#include "WindowHost.h"

Tfhmxform::Tfhmxform(QWidget* owner) : TDeliveryReport(Kind::Details, QStringLiteral("fhmxform"), owner)
{
    setWindowTitle(QStringLiteral("送货明细"));
}

void Tfhmxform::clearReference()
{
    windowHost().windowSlot(QStringLiteral("fhmxform")) = nullptr;
}
