#include "ShippedData.h"

#include "DataFiles.h"
#include "DataLink.h"
#include "Database.h"
#include "ServerCommand.h"

#include <QFile>

namespace dbinstall {

ShippedData::ShippedData(const QByteArray& bytes)
{
    if (!dir_.isValid())
        refuse(QStringLiteral("无法创建临时文件夹：%1").arg(dir_.errorString()));
    const QString path = dir_.filePath(kDataFile);
    QFile file(path);
    if (!file.open(QIODevice::NewOnly) || file.write(bytes) != bytes.size())
        refuse(QStringLiteral("无法写临时文件：%1").arg(file.errorString()));
    file.close();
    connection_.open(db::DataLink::parse(QStringLiteral("Provider=SQLite;Data Source=") + linkValue(path)));
    QSqlDatabase handle = connection_.database();
    for (const db::TableDef& t : database::tables()) {
        if (!connection_.engine().hasRelation(handle, t.name))
            refuse(QStringLiteral("%1 缺少表 %2").arg(kDataFile, t.name));
        const QStringList present = connection_.columnsOf(t.name);
        for (const db::ColumnDef& c : t.columns)
            if (!present.contains(c.name, Qt::CaseInsensitive))
                refuse(QStringLiteral("%1 的表 %2 缺少列 %3").arg(kDataFile, t.name, c.name));
    }
}

} // namespace dbinstall
