/*
 * Checks that a data-link file is read the same from UTF-16 with a byte order mark, UTF-8 with one
 * and UTF-8 without one, that its quoted values and case-insensitive keys come out right, and that
 * the tested ways a link or its database can be unusable surface as db::ConnectionError. The later
 * tests go through db::Connection, which takes a connection string naming the link, reads it and
 * opens the database it points to. They check that a failed open leaves the connection closed with
 * a recorded error, and that a refused SQLite file is left as it was.
 */
#include "Connection.h"
#include "DataLink.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using db::DataLink;

namespace {

// Replaces the file's content with the given bytes. ASSERT_TRUE only returns from this void
// helper, so a failed open skips the write and marks the test failed, but the calling test goes
// on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Builds the bytes of a UTF-16 little-endian file: the two-byte mark, then the string's UTF-16
// units as they lie in memory. A text of 3 characters gives 2 + 6 = 8 bytes.
QByteArray utf16le(const QString& text)
{
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

// One link in the usual layout: a section header, a comment line, then semicolon-separated
// properties. A double-quoted value holds a semicolon, a single-quoted one doubles its inner
// quote, and the catalog name is non-ASCII, so each encoding must carry it unchanged.
const QString linkText = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                        "Provider=PostgreSQL;Password=\"a;b\";Data Source=/tmp/sock;"
                                        "Initial Catalog=货单;User ID='o''neil'\r\n");

} // namespace

TEST(DataLink, ReadsBothEncodingsAndQuotedValues)
{
    QTemporaryDir dir;
    // The same text is written three ways over one path: UTF-16 with its mark, UTF-8 with its
    // mark, and plain UTF-8. Each pass must yield identical properties.
    for (const QByteArray& bytes : {utf16le(linkText), QByteArray("\xEF\xBB\xBF") + linkText.toUtf8(), linkText.toUtf8()}) {
        const QString path = dir.filePath(QStringLiteral("condb.udl"));
        writeBytes(path, bytes);
        const DataLink link = DataLink::load(path);
        EXPECT_EQ(link.provider(), QStringLiteral("PostgreSQL"));
        // Keys match without regard to case: password and DATA SOURCE find Password and Data
        // Source.
        EXPECT_EQ(link.value(QStringLiteral("password")), QStringLiteral("a;b"));
        EXPECT_EQ(link.value(QStringLiteral("DATA SOURCE")), QStringLiteral("/tmp/sock"));
        EXPECT_EQ(link.value(QStringLiteral("Initial Catalog")), QStringLiteral("货单"));
        // The outer single quotes are dropped and the doubled quote inside collapses to one.
        EXPECT_EQ(link.value(QStringLiteral("User ID")), QStringLiteral("o'neil"));
        // folder() is the link's own directory; the connection cases below resolve a relative Data
        // Source such as goods.db against it.
        EXPECT_EQ(link.folder(), dir.path());
    }
}

TEST(DataLink, BadFilesAreConnectionFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("condb.udl"));
    EXPECT_THROW(DataLink::load(path), db::ConnectionError); // missing
    // A header and a comment with no properties is refused as well.
    writeBytes(path, "[oledb]\r\n; comment only\r\n");
    EXPECT_THROW(DataLink::load(path), db::ConnectionError);
    writeBytes(path, QByteArray("\xC3\x28\xA0\xA1 garbage=1", 14));
    EXPECT_THROW(DataLink::load(path), db::ConnectionError);
    // Saved as "Unicode" without the mark: said so, not "no properties".
    writeBytes(path, utf16le(linkText).mid(2));
    // mid(2) drops the mark and leaves bare UTF-16. The error is checked through its message
    // prefix.
    try {
        DataLink::load(path);
        // Reached only if load returns instead of throwing, in which case the catch never runs.
        ADD_FAILURE() << "read";
    } catch (const db::ConnectionError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("数据连接文件是没有字节顺序标记的 UTF-16 文件"))) << e.what();
    }
}

TEST(DataLink, ConnectionStringNamesTheFile)
{
    // The File name key matches in any case, and a double-quoted value keeps its inner space;
    // other properties beside it are ignored.
    EXPECT_EQ(DataLink::fileFromConnectionString(QStringLiteral("File name=/opt/goods/condb.udl")),
              QStringLiteral("/opt/goods/condb.udl"));
    EXPECT_EQ(DataLink::fileFromConnectionString(QStringLiteral("Provider=x;FILE NAME=\"/a b/condb.udl\"")),
              QStringLiteral("/a b/condb.udl"));
}

TEST(DataLink, ConnectionFailuresKeepTheirError)
{
    QTemporaryDir dir;
    const QString udl = dir.filePath(QStringLiteral("condb.udl"));
    const QString file = dir.filePath(QStringLiteral("goods.db"));
    // A null database array writes no database file, while an empty but non-null one,
    // QByteArray(""), writes a zero-byte goods.db; isNull below tells the two apart.
    struct Case {
        const char* name;
        QString properties; // empty: no file at all
        QByteArray database; // written as goods.db beside the link
        QString cause;       // the start of the message
    };
    const QString sqlite = QStringLiteral("Provider=SQLite;Data Source=goods.db");
    // This prefix is shared by the two refusals of an existing file. It holds the full native
    // path, so the relative goods.db must have been resolved beside the link.
    const QString refused = QStringLiteral("不能使用数据库文件 ") + QDir::toNativeSeparators(file) + QStringLiteral("：");
    // Both PostgreSQL cases point Data Source at the temporary directory with Port=1. The SSL Mode
    // case expects a message naming the bad value rather than a failed connection.
    const Case cases[] = {
        {"missing file", QString(), {}, QStringLiteral("找不到数据连接文件")},
        {"unknown provider", QStringLiteral("Provider=SQLOLEDB.1;Data Source=(local)"), {}, QStringLiteral("不支持的数据提供程序")},
        {"missing database file", QStringLiteral("Provider=SQLite;Data Source=nothing-here.db"), {}, QStringLiteral("数据库文件不存在")},
        {"empty database file", sqlite, QByteArray(""), refused + QStringLiteral("文件为空")},
        {"text file", sqlite, QByteArray("fID,fName\r\n1,a\r\n"), refused + QStringLiteral("不是本系统的数据库文件")},
        {"unreachable server", QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=1;Initial Catalog=x;User ID=x").arg(dir.path()), {},
         QStringLiteral("无法连接数据库")},
        {"unknown SSL mode", QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=1;Initial Catalog=x;SSL Mode=sometimes").arg(dir.path()), {},
         QStringLiteral("数据连接文件的 SSL Mode 无效：sometimes")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed first, so no case sees what an earlier one wrote.
        QFile::remove(udl);
        QFile::remove(file);
        if (!c.properties.isEmpty())
            testsupport::writeDataLink(udl, c.properties);
        if (!c.database.isNull())
            writeBytes(file, c.database);
        // A fresh Connection for each case, so no open state or error list carries over.
        db::Connection con;
        con.setConnectionString(QStringLiteral("File name=") + udl);
        try {
            con.open();
            ADD_FAILURE() << "opened";
        } catch (const db::ConnectionError& e) {
            EXPECT_TRUE(e.message().startsWith(c.cause)) << e.what();
        }
        // Besides throwing, a failed open must leave the connection closed and keep a non-empty
        // error list whose first entry has a description.
        EXPECT_FALSE(con.isOpen());
        ASSERT_FALSE(con.errors().isEmpty());
        EXPECT_FALSE(con.errors().first().description.isEmpty());
    }
    EXPECT_EQ(QFileInfo(file).size(), 0); // the engine never made a database of the empty file
}

// A valid SQLite file of some other program is refused before the connection changes it.
TEST(DataLink, AForeignSqliteFileIsRefusedAndLeftAsItWas)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("other.db"));
    // Opens the file directly through the QSQLITE driver under its own connection name, creates
    // tNotes on first use and reports the journal mode. The inner block ends raw and q before
    // removeDatabase, as Qt expects no live handles to a connection it removes.
    auto journalMode = [&] {
        QString mode;
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            raw.setDatabaseName(file);
            EXPECT_TRUE(raw.open());
            QSqlQuery q(raw);
            q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tNotes (fText TEXT)"));
            if (q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next())
                mode = q.value(0).toString();
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        return mode;
    };
    // A new SQLite file starts in delete mode; that is the baseline the later checks compare
    // against.
    ASSERT_EQ(journalMode(), QStringLiteral("delete"));
    testsupport::writeDataLink(dir.filePath(QStringLiteral("condb.udl")), QStringLiteral("Provider=SQLite;Data Source=other.db"));
    db::Connection con;
    con.setConnectionString(QStringLiteral("File name=") + dir.filePath(QStringLiteral("condb.udl")));
    try {
        con.open();
        ADD_FAILURE() << "opened";
    } catch (const db::ConnectionError& e) {
        // Only the end of the message is fixed; its start carries the file path.
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("：不是本系统的数据库文件"))) << e.what();
    }
    // The refusal comes before any setup: the journal mode is unchanged and no -wal file exists,
    // as one would after a switch to WAL.
    EXPECT_EQ(journalMode(), QStringLiteral("delete"));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));

    // Linked as another program's database (the ERP), it is read and written in its own mode.
    con.setForeignDatabase(true);
    // As a foreign database the same file now opens, takes an insert through execute and reads it
    // back through scalar. After close it is still in delete mode, with neither -wal nor -shm
    // beside it.
    con.open();
    con.execute(QStringLiteral("INSERT INTO tNotes (fText) VALUES ('marked')"));
    EXPECT_EQ(con.scalar(QStringLiteral("SELECT count(*) FROM tNotes")).toInt(), 1);
    con.close();
    EXPECT_EQ(journalMode(), QStringLiteral("delete"));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-shm")));

    // The tool that builds a database may open it (and then sets it up as every session does).
    con.setForeignDatabase(false);
    // Clearing the foreign flag and accepting new databases lets open take the file it refused
    // above; only the open itself is checked.
    con.setAcceptNewDatabase(true);
    con.open();
    EXPECT_TRUE(con.isOpen());
}
