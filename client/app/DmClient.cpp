/*
 * Creates the connection adocnClothing and the company-info dataset on it, setting only its query;
 * nothing opens here.
 */
#include "DmClient.h"

namespace {

const QString kCompanySql = QStringLiteral("Select * from tCompanyInfo");

} // namespace

TdmClient::TdmClient(QObject* parent)
    : QObject(parent),
      adocnClothing(new db::Connection(this)),
      QCompanyInfo(new db::DataSet(adocnClothing, this))
{
    setObjectName(QStringLiteral("dmClient"));
    QCompanyInfo->setSql(kCompanySql);
}
