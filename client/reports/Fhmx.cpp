#include "Fhmx.h"

#include "app/Globals.h"

Tfhmxform::Tfhmxform(QWidget* owner) : TDeliveryReport(Kind::Details, QStringLiteral("fhmxform"), owner)
{
    setWindowTitle(QStringLiteral("送货明细"));
}

void Tfhmxform::clearReference()
{
    fhmxform = nullptr;
}
