/*
 * Builds the shared connection ADOCon with the datasets and source bound to it, plus a separate
 * connection yccn; only query text is set and nothing opens here.
 */
#include "DM.h"

namespace {

const QString kUsersSql = QStringLiteral("select * from tuser");
const QString kSellersSql = QStringLiteral("select fCode,fName,fNotes from Tseller order by fName");

} // namespace

// Every member is parented to this object, so all go when it is destroyed.
TDM::TDM(QObject* parent)
    : QObject(parent),
      ADOCon(new db::Connection(this)),
      Q_qxgl(new db::DataSet(ADOCon, this)),
      Qdepartment(new db::DataSet(ADOCon, this)),
      S_department(new db::DataSource(Qdepartment, this)),
      ADOLook(new db::DataSet(ADOCon, this)),
      ADOQuery2(new db::DataSet(ADOCon, this)),
      yccn(new db::Connection(this))
{
    setObjectName(QStringLiteral("DM"));
    Q_qxgl->setSql(kUsersSql);
    Qdepartment->setSql(kSellersSql);
}
