#include "ServerCommand.h"
#include "ShippedData.h"

#include "DataFiles.h"
#include "DataLink.h"
#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dbinstall {

namespace {

// SQLite: the server is a folder; there are no sessions to end, and the attach copies the data
// file into the folder under "<name>.db".
class SqliteCommand final : public ServerCommand {
public:
    explicit SqliteCommand(const ServerAddress& address) : folder_(address.folder) {}

    void useMaster() override
    {
        if (folder_.isEmpty())
            refuse(QStringLiteral("没有指定存放数据库的文件夹"));
        if (!QFileInfo(folder_).isDir())
            refuse(QStringLiteral("找不到文件夹 %1").arg(QDir::toNativeSeparators(folder_)));
    }
    void dropKillProcedure() override { useMaster(); }
    void createKillProcedure() override { useMaster(); }
    int killSessions(const QString&) override
    {
        useMaster();
        return 0;
    }

    void attach(const QString& dataName, const QString& dataFolder) override
    {
        useMaster();
        checkDataName(dataName);
        if (dataName.contains(u'/') || dataName.contains(u'\\') || dataName == u"." || dataName == u"..")
            refuse(QStringLiteral("数据库名称不能用作文件名：%1").arg(dataName));
        const QByteArray bytes = readVerifiedData(dataFolder);
        const ShippedData check(bytes); // it holds every object
        const QString path = QDir(folder_).filePath(dataName + QStringLiteral(".db"));
        QFile file(path);
        // NewOnly: an existing database (or anything else of that name) is never overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            refuse(QStringLiteral("无法创建 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            const QString reason = file.errorString();
            file.close();
            file.remove();
            refuse(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), reason));
        }
        file.close();
        upgradeCopy(path);
    }

    void release() override {}

private:
    // A data file of an older schema version is brought up to the current one in its copy; a copy
    // that cannot be upgraded is removed with the side files the run made.
    static void upgradeCopy(const QString& path)
    {
        QStringList made = {path};
        for (const char* suffix : {"-wal", "-shm"})
            if (!QFileInfo::exists(path + QLatin1String(suffix)))
                made << path + QLatin1String(suffix);
        try {
            db::Connection c;
            c.open(db::DataLink::parse(QStringLiteral("Provider=SQLite;Data Source=") + linkValue(path)));
            database::upgradeSchema(c);
        } catch (const std::exception& e) {
            for (const QString& file : made)
                QFile::remove(file);
            refuse(QStringLiteral("%1 无法升级到本程序的版本：%2").arg(kDataFile, QString::fromUtf8(e.what())));
        }
    }

    QString folder_;
};

} // namespace

std::unique_ptr<ServerCommand> makeSqliteCommand(const ServerAddress& address)
{
    return std::make_unique<SqliteCommand>(address);
}

} // namespace dbinstall
