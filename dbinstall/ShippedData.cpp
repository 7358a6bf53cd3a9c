#include "ShippedData.h"

#include "DataFiles.h"
#include "DataLink.h"
#include "Database.h"
#include "RowReader.h"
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
    refuseDuplicateProductCodes();
}

// A file made before the product-code key may hold two products of one code (trailing blanks are
// no part of a code). The key would refuse the second on a server, and the embedded copy would
// keep both: on either engine the user learns which codes to mend.
void ShippedData::refuseDuplicateProductCodes()
{
    constexpr int kNamed = 10;
    std::unique_ptr<db::RowReader> rows = connection_.select(QStringLiteral(
        "SELECT rtrim(fCode), COUNT(*) FROM tProduct WHERE fCode IS NOT NULL GROUP BY rtrim(fCode) HAVING COUNT(*) > 1 "
        "ORDER BY 1"));
    QStringList codes;
    int total = 0;
    while (rows->next()) {
        if (++total <= kNamed)
            codes << QStringLiteral("“%1”（%2 个）").arg(rows->value(0).toString()).arg(rows->value(1).toInt());
    }
    if (total == 0)
        return;
    QString named = codes.join(QStringLiteral("、"));
    if (total > kNamed)
        named += QStringLiteral(" 等 %1 个代码").arg(total);
    throw UnfitData(QStringLiteral("%1 中有代码相同的产品（代码末尾的空格不算）：%2。请先改正这些产品代码。").arg(kDataFile, named));
}

} // namespace dbinstall
