/*
 * Gives the query windows' common base its title and nothing more.
 */
#include "QueryBase.h"

TfrmQueryBase::TfrmQueryBase(const QString& formName, QWidget* owner) : TfrmBase(formName, owner)
{
    setWindowTitle(QStringLiteral("所有查询窗体的基类"));
}
