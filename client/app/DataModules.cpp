#include "DataModules.h"

#include "Globals.h"

namespace {

const QString kUsersSql = QStringLiteral("select * from tuser");
const QString kSellersSql = QStringLiteral("select fcode,fname,fnotes from Tseller order by fname");
const QString kCompanySql = QStringLiteral("Select * from tCompanyInfo");

template <typename Steps>
void connecting(Steps steps)
{
    try {
        steps();
    } catch (const std::exception& e) {
        throw ConnectFailed(QString::fromUtf8(e.what()));
    }
}

} // namespace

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

TdmClient::TdmClient(QObject* parent)
    : QObject(parent),
      adocnClothing(new db::Connection(this)),
      QCompanyInfo(new db::DataSet(adocnClothing, this))
{
    setObjectName(QStringLiteral("dmClient"));
    QCompanyInfo->setSql(kCompanySql);
}

void reconnectADOCon()
{
    const QString text = connectionString();
    DM->ADOCon->close();
    connecting([&] {
        DM->ADOCon->setConnectionString(text);
        DM->ADOCon->open();
    });
}

void reconnectBoth()
{
    const QString text = connectionString();
    DM->ADOCon->close();
    dmClient->adocnClothing->close();
    connecting([&] {
        DM->ADOCon->setConnectionString(text);
        dmClient->adocnClothing->setConnectionString(text);
        DM->ADOCon->open();
        dmClient->adocnClothing->open();
    });
}
