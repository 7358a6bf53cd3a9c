#include "DataModules.h"

#include "Globals.h"

#include <QFileInfo>

namespace {

const QString kUsersSql = QStringLiteral("select * from tuser");
const QString kSellersSql = QStringLiteral("select fCode,fName,fNotes from Tseller order by fName");
const QString kCompanySql = QStringLiteral("Select * from tCompanyInfo");
const QString kErpLinkFile = QStringLiteral("erp.udl");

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

QString erpLinkPath()
{
    return programFolder() + QLatin1Char('/') + kErpLinkFile;
}

void reconnectYccn()
{
    const QString path = erpLinkPath();
    DM->yccn->close();
    if (!QFileInfo(path).isFile())
        throw db::Exception(QStringLiteral("找不到用友数据库的连接文件 %1，无法导入。").arg(path));
    try {
        DM->yccn->setConnectionString(QStringLiteral("File name=") + path);
        // The ERP database holds none of this system's tables; the file checks of condb.udl still hold.
        DM->yccn->setForeignDatabase(true);
        DM->yccn->open();
    } catch (const std::exception& e) {
        throw db::Exception(QStringLiteral("无法连接用友数据库：") + QString::fromUtf8(e.what()));
    }
}
