#include "DataModules.h"

#include "Globals.h"

#include "DataLink.h"
#include "Database.h"

#include <QFileInfo>

namespace {

const QString kErpLinkFile = QStringLiteral("erp.udl");

template <typename Steps>
void connecting(Steps steps)
{
    try {
        steps();
    } catch (const db::DatabaseError& e) {
        const db::DbError first = e.errors().value(0);
        // The engine's own words, behind the program's sentence for a known case.
        throw ConnectFailed(first.engineText.isEmpty() ? e.message() : e.message() + u'\n' + first.engineText,
                            first.kind == db::ErrorKind::FileAbandoned);
    } catch (const std::exception& e) {
        throw ConnectFailed(QString::fromUtf8(e.what()));
    }
}

// A database of another schema version is refused before anything reads it: an older one names
// the command that upgrades it.
void checkVersion(db::Connection& connection, const QString& text)
{
    try {
        database::checkSchemaVersion(connection, db::DataLink::fileFromConnectionString(text));
    } catch (...) {
        connection.close();
        throw;
    }
}

} // namespace

void reconnectADOCon()
{
    const QString text = connectionString();
    DM->ADOCon->close();
    connecting([&] {
        DM->ADOCon->setConnectionString(text);
        DM->ADOCon->open();
        checkVersion(*DM->ADOCon, text);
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
        checkVersion(*DM->ADOCon, text);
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
