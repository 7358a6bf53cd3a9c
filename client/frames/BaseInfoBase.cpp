/*
 * Hands the form name and owner to TfrmInfoBase and sets the caption to a single backslash.
 */
#include "BaseInfoBase.h"

TfrmBaseInfoBase::TfrmBaseInfoBase(const QString& formName, QWidget* owner) : TfrmInfoBase(formName, owner)
{
    setWindowTitle(QStringLiteral("\\"));
}
