#include "Connection.h"
#include "DataLink.h"
#include "TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using db::DataLink;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray utf16le(const QString& text)
{
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

const QString linkText = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                        "Provider=PostgreSQL;Password=\"a;b\";Data Source=/tmp/sock;"
                                        "Initial Catalog=货单;User ID='o''neil'\r\n");

} // namespace

TEST(DataLink, ReadsBothEncodingsAndQuotedValues)
{
    QTemporaryDir dir;
    for (const QByteArray& bytes : {utf16le(linkText), QByteArray("\xEF\xBB\xBF") + linkText.toUtf8(), linkText.toUtf8()}) {
        const QString path = dir.filePath(QStringLiteral("condb.udl"));
        writeBytes(path, bytes);
        const DataLink link = DataLink::load(path);
        EXPECT_EQ(link.provider(), QStringLiteral("PostgreSQL"));
        EXPECT_EQ(link.value(QStringLiteral("password")), QStringLiteral("a;b"));
        EXPECT_EQ(link.value(QStringLiteral("DATA SOURCE")), QStringLiteral("/tmp/sock"));
        EXPECT_EQ(link.value(QStringLiteral("Initial Catalog")), QStringLiteral("货单"));
        EXPECT_EQ(link.value(QStringLiteral("User ID")), QStringLiteral("o'neil"));
        EXPECT_EQ(link.folder(), dir.path());
    }
}

TEST(DataLink, BadFilesAreConnectionFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("condb.udl"));
    EXPECT_THROW(DataLink::load(path), db::ConnectionError); // missing
    writeBytes(path, "[oledb]\r\n; comment only\r\n");
    EXPECT_THROW(DataLink::load(path), db::ConnectionError);
    writeBytes(path, QByteArray("\xC3\x28\xA0\xA1 garbage=1", 14));
    EXPECT_THROW(DataLink::load(path), db::ConnectionError);
}

TEST(DataLink, ConnectionStringNamesTheFile)
{
    EXPECT_EQ(DataLink::fileFromConnectionString(QStringLiteral("File name=/opt/goods/condb.udl")),
              QStringLiteral("/opt/goods/condb.udl"));
    EXPECT_EQ(DataLink::fileFromConnectionString(QStringLiteral("Provider=x;FILE NAME=\"/a b/condb.udl\"")),
              QStringLiteral("/a b/condb.udl"));
}

TEST(DataLink, ConnectionFailuresKeepTheirError)
{
    QTemporaryDir dir;
    const QString udl = dir.filePath(QStringLiteral("condb.udl"));
    struct Case {
        const char* name;
        QString properties; // empty: no file at all
    };
    const Case cases[] = {
        {"missing file", QString()},
        {"unknown provider", QStringLiteral("Provider=SQLOLEDB.1;Data Source=(local)")},
        {"missing database file", QStringLiteral("Provider=SQLite;Data Source=nothing-here.db")},
        {"unreachable server", QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=1;Initial Catalog=x;User ID=x").arg(dir.path())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(udl);
        if (!c.properties.isEmpty())
            testsupport::writeDataLink(udl, c.properties);
        db::Connection con;
        con.setConnectionString(QStringLiteral("File name=") + udl);
        EXPECT_THROW(con.open(), db::ConnectionError);
        EXPECT_FALSE(con.isOpen());
        ASSERT_FALSE(con.errors().isEmpty());
        EXPECT_FALSE(con.errors().first().description.isEmpty());
    }
}
