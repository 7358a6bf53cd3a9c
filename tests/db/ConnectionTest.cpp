#include "DbFixture.h"
#include "RowReader.h"
#include "StoredProc.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

class ConnectionTest : public DbFixture {};

TEST_F(ConnectionTest, OneSharedTransactionPerConnection)
{
    auto a = query(QStringLiteral("select * from tItem"));
    auto b = query(QStringLiteral("select * from tItem"));
    a->open();
    b->open();
    EXPECT_FALSE(con->inTransaction());
    con->beginTransaction();
    EXPECT_THROW(con->beginTransaction(), db::DatabaseError); // begin only when none is open
    a->append();
    a->field(QStringLiteral("fCode")).setValue(QStringLiteral("T1"));
    a->post();
    b->append();
    b->field(QStringLiteral("fCode")).setValue(QStringLiteral("T2"));
    b->post();
    con->rollback(); // ends whatever is open, for both datasets
    EXPECT_FALSE(con->inTransaction());
    EXPECT_EQ(count(QStringLiteral("tItem")), 0);
    con->rollback(); // nothing open: nothing happens
    con->commit();

    {
        db::TransactionScope scope(*con);
        addItem(QStringLiteral("S"), QStringLiteral("scope"));
        scope.commit();
    }
    {
        db::TransactionScope scope(*con);
        addItem(QStringLiteral("U"), QStringLiteral("undone"));
    }
    EXPECT_EQ(count(QStringLiteral("tItem")), 1);
}

TEST_F(ConnectionTest, QueriesInsideATransactionReadEveryRow)
{
    con->beginTransaction();
    for (const char* code : {"R1", "R2", "R3"})
        addItem(QString::fromLatin1(code), QStringLiteral("r"));
    QSqlQuery q = con->run(QStringLiteral("select fCode from tItem order by fCode"));
    int rows = 0;
    while (q.next())
        ++rows;
    EXPECT_EQ(rows, 3);
    auto s = query(QStringLiteral("select * from tItem"));
    s->open();
    EXPECT_EQ(s->recordCount(), 3);
    con->commit();
}

TEST_F(ConnectionTest, FailedStatementLeavesTheTransactionUsable)
{
    addItem(QStringLiteral("A"), QStringLiteral("a"));
    con->beginTransaction();
    addItem(QStringLiteral("B"), QStringLiteral("b"));
    {
        db::Connection::Recoverable recoverable(*con); // the caller goes on after the error
        EXPECT_THROW(addItem(QStringLiteral("A"), QStringLiteral("dup")), db::DatabaseError);
    }
    ASSERT_EQ(con->errors().size(), 1);
    addItem(QStringLiteral("C"), QStringLiteral("c"));
    con->commit();
    EXPECT_EQ(count(QStringLiteral("tItem")), 3);
}

TEST_F(ConnectionTest, ClosingRollsBackAndClosesDatasets)
{
    auto s = query(QStringLiteral("select * from tItem"));
    s->open();
    con->beginTransaction();
    s->append();
    s->field(QStringLiteral("fCode")).setValue(QStringLiteral("X"));
    s->post();
    s->append(); // pending edit lost with the close
    con->close();
    EXPECT_FALSE(s->isActive());
    EXPECT_FALSE(con->inTransaction());

    con->setConnectionString(tdb->connectionString());
    con->open();
    EXPECT_FALSE(s->isActive()); // reopening the connection does not reopen datasets
    EXPECT_EQ(count(QStringLiteral("tItem")), 0);
    s->open();
    EXPECT_EQ(s->recordCount(), 0);
}

TEST_F(ConnectionTest, DatasetOpenReconnectsAClosedConnection)
{
    con->setConnectionString(tdb->connectionString());
    con->close();
    auto s = query(QStringLiteral("select * from tItem"));
    s->open();
    EXPECT_TRUE(con->isOpen());
}

TEST_F(ConnectionTest, StoredProcedureParametersAndRows)
{
    db::Catalog::instance().addProcedure(
        {QStringLiteral("pTestItems"),
         {{QStringLiteral("@Prefix"), db::ParamDirection::Input, db::FieldType::String, 10},
          {QStringLiteral("@Count"), db::ParamDirection::Output, db::FieldType::Integer}},
         [](db::ProcContext& ctx) {
             const db::Params binds{{QStringLiteral("p"), ctx.text(QStringLiteral("@Prefix")) + u'%'}};
             ctx.setOut(QStringLiteral("@Count"),
                        ctx.connection().scalar(QStringLiteral("select COUNT(*) from tItem where fCode like :p"), binds));
             ctx.setReturnValue(7);
             ctx.setResult(QStringLiteral("select fCode, fQty from tItem where fCode like :p order by fCode"), binds);
         }});
    addItem(QStringLiteral("K1"), QStringLiteral("k"), 1.5);
    addItem(QStringLiteral("K2"), QStringLiteral("k"), 2);
    addItem(QStringLiteral("L1"), QStringLiteral("l"));

    db::StoredProc proc(con.get());
    proc.setProcedureName(QStringLiteral("pTestItems;1"));
    proc.params()[QStringLiteral("@prefix")].value = QStringLiteral("K");
    proc.execProc();
    EXPECT_EQ(proc.params().value(QStringLiteral("@Count")).toInt(), 2);
    EXPECT_EQ(proc.returnValue(), 7);
    proc.open();
    ASSERT_EQ(proc.recordCount(), 2);
    proc.last();
    EXPECT_EQ(proc.field(QStringLiteral("fcode")).asString(), QStringLiteral("K2"));
    EXPECT_DOUBLE_EQ(proc.field(QStringLiteral("fQty")).asFloat(), 2.0);
    EXPECT_THROW(proc.setProcedureName(QStringLiteral("pMissing")), db::DatabaseError);
}

TEST_F(ConnectionTest, DestroyedConnectionLeavesNoDatasetPointingAtIt)
{
    std::vector<std::unique_ptr<db::DataSet>> sets;
    for (int i = 0; i < 5; ++i) {
        sets.push_back(query(QStringLiteral("select * from tItem")));
        sets.back()->open();
    }
    con.reset();
    for (const auto& s : sets) {
        EXPECT_EQ(s->connection(), nullptr);
        EXPECT_FALSE(s->isActive());
    }
}

TEST_F(ConnectionTest, TextWithANulCharacterIsRefusedBeforeItRuns)
{
    const QString withNul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        if (inTransaction)
            con->beginTransaction();
        try {
            addItem(QStringLiteral("N"), withNul);
            ADD_FAILURE() << "accepted";
        } catch (const db::DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("文本中不能含有空字符（NUL）"))) << e.what();
        }
        ASSERT_EQ(con->errors().size(), 1);
        addItem(QStringLiteral("N"), QStringLiteral("ab")); // the transaction goes on
        con->commit();
        EXPECT_EQ(count(QStringLiteral("tItem")), 1);
        con->execute(QStringLiteral("DELETE FROM tItem"));
    }
}

// The first writer holds the lock until its commit; the second one waits for it, then writes.
TEST_F(ConnectionTest, ASecondWriterWaitsForTheFirstOnesCommit)
{
    con->beginTransaction();
    addItem(QStringLiteral("W1"), QStringLiteral("first"));
    std::string failure;
    std::thread second([&] {
        try {
            auto other = tdb->connect(); // a connection belongs to the thread that opens it
            other->beginTransaction();
            other->execute(QStringLiteral("INSERT INTO tItem (fCode, fName) VALUES ('W2', 'second')"));
            other->commit();
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    con->commit();
    second.join();
    EXPECT_EQ(failure, std::string());
    EXPECT_EQ(count(QStringLiteral("tItem")), 2);
}

TEST_F(ConnectionTest, AFileLockedByAnotherWriterFailsWithABusyText)
{
    if (testsupport::onPostgres())
        GTEST_SKIP() << "the server locks rows, not the database";
    // The program waits three seconds for the lock; the test need not.
    EXPECT_EQ(con->scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 3000);
    con->execute(QStringLiteral("PRAGMA busy_timeout = 100"));
    auto other = tdb->connect();
    other->beginTransaction();
    other->execute(QStringLiteral("INSERT INTO tItem (fCode) VALUES ('L1')")); // holds the write lock
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        if (inTransaction)
            con->beginTransaction();
        try {
            addItem(QStringLiteral("L2"), QStringLiteral("blocked"));
            ADD_FAILURE() << "written past the lock";
        } catch (const db::DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("数据库正忙（被其他程序锁定），请稍后再试"))) << e.what();
        }
        con->rollback();
    }
    other->rollback();
    addItem(QStringLiteral("L3"), QStringLiteral("free again"));
    EXPECT_EQ(count(QStringLiteral("tItem")), 1);
}

// The engine's English for the cases a user can act on becomes a sentence of the program's; the
// engine's words stay beside it for the details.
TEST_F(ConnectionTest, KnownEngineFailuresAreToldInTheProgramsWords)
{
    const bool pg = testsupport::onPostgres();
    auto other = tdb->connect();
    addItem(QStringLiteral("K1"), QStringLiteral("kept"));
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString write;
        db::ErrorKind kind;
        QString sentence;
    } cases[] = {
        {"read-only",
         [&] {
             con->execute(pg ? QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")
                             : QStringLiteral("PRAGMA query_only = 1"));
         },
         QStringLiteral("INSERT INTO tItem (fCode) VALUES ('R1')"), db::ErrorKind::ReadOnly,
         QStringLiteral("数据库是只读的，不能写入")},
        {"locked",
         [&] {
             if (pg)
                 con->execute(QStringLiteral("SET lock_timeout = 100"));
             else
                 con->execute(QStringLiteral("PRAGMA busy_timeout = 100"));
             other->beginTransaction();
             other->execute(QStringLiteral("UPDATE tItem SET fName = 'held' WHERE fCode = 'K1'"));
         },
         QStringLiteral("UPDATE tItem SET fName = 'mine' WHERE fCode = 'K1'"), db::ErrorKind::Busy,
         QStringLiteral("数据库正忙（被其他程序锁定），请稍后再试")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        try {
            con->execute(c.write);
            ADD_FAILURE() << "written";
        } catch (const db::DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(c.sentence)) << e.what();
            ASSERT_FALSE(e.errors().isEmpty());
            EXPECT_EQ(e.errors().first().kind, c.kind);
            EXPECT_FALSE(e.errors().first().engineText.isEmpty());
            EXPECT_FALSE(e.errors().first().engineText.contains(c.sentence));
        }
        other->rollback();
        con = tdb->connect();
    }
    if (!pg) { // the server's disk cannot be filled here; a file's page limit fills the same way
        con->execute(QStringLiteral("PRAGMA max_page_count = 1"));
        try {
            addItem(QStringLiteral("F1"), QString(20, u'满'));
            for (int i = 0; i < 200; ++i)
                addItem(QStringLiteral("F%1").arg(i + 2), QString(20, u'满'));
            ADD_FAILURE() << "written";
        } catch (const db::DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("磁盘空间已满，不能写入数据库"))) << e.what();
            EXPECT_EQ(e.errors().value(0).kind, db::ErrorKind::DiskFull);
        }
    }
    // A server that does not answer (a closed port on this machine).
    db::Connection stopped;
    try {
        stopped.open(db::DataLink::parse(QStringLiteral(
            "[oledb]\r\n;\r\nProvider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=x;User ID=x")));
        ADD_FAILURE() << "opened";
    } catch (const db::ConnectionError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("连接不上数据库服务器"))) << e.what();
        EXPECT_EQ(e.errors().value(0).kind, db::ErrorKind::ServerGone);
        EXPECT_FALSE(e.errors().value(0).engineText.isEmpty());
    }
}

TEST_F(ConnectionTest, ADeletedOrReplacedFileIsNotWrittenTo)
{
    if (testsupport::onPostgres())
        GTEST_SKIP() << "no database file";
    auto refused = [](const std::function<void()>& step) {
        try {
            step();
            ADD_FAILURE() << "not refused";
        } catch (const db::DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("数据库文件已被删除或替换"))) << e.what();
        }
    };
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "deleted");
        if (replace) // a file once replaced stays refused to the end of the program: a database of its own
            SetUp();
        const QString file = tdb->folder() + QStringLiteral("/goods.db");
        const QString moved = tdb->folder() + QStringLiteral("/moved.db");
        auto c = tdb->connect();
        const QString counting = QStringLiteral("SELECT COUNT(*) FROM tItem");
        const QString touching = QStringLiteral("UPDATE tItem SET fName = 'x' WHERE fCode = 'none' RETURNING fID");
        EXPECT_EQ(c->scalar(counting).toInt(), 0);
        EXPECT_TRUE(c->scalar(touching).isNull());
        c->beginTransaction();
        c->execute(QStringLiteral("INSERT INTO tItem (fCode) VALUES ('D1')"));
        ASSERT_TRUE(QFile::rename(file, moved));
        if (replace) {
            ASSERT_TRUE(QFile::copy(moved, file));
        }
        refused([&] { c->commit(); });
        EXPECT_FALSE(c->inTransaction());
        refused([&] { c->beginTransaction(); });
        EXPECT_FALSE(c->inTransaction());
        refused([&] { c->execute(QStringLiteral("INSERT INTO tItem (fCode) VALUES ('D2')")); });
        // A read prepared before still shows the file as it was; the write after it is still refused.
        EXPECT_EQ(c->scalar(counting).toInt(), 0);
        refused([&] { c->execute(QStringLiteral("INSERT INTO tItem (fCode) VALUES ('D3')")); });
        refused([&] { c->scalar(touching); });
        c.reset();
        con.reset();
        QFile::remove(file);
        ASSERT_TRUE(QFile::rename(moved, file));
        // Even the file it had open, back under its name, is not opened again before a restart.
        refused([&] { tdb->connect(); });
        EXPECT_EQ(testsupport::sqliteRowsAfresh(file, QStringLiteral("SELECT count(*) FROM tItem")), QStringList{"0"});
    }
}

// Another program puts a backup in place of the database while a connection has it open, with
// saves in its log that the backup lacks: by moving the backup over it, by deleting it and copying
// the backup in, or by copying the backup over the same file. The connection saves nothing more
// (the commit under way neither), opening the file again is refused until the program starts
// afresh, and once the program has ended the file is the backup, whole: the log of the file that
// was there is never read into it.
TEST_F(ConnectionTest, ARestoredBackupNeverTakesTheLogOfTheFileItReplaced)
{
    if (testsupport::onPostgres())
        GTEST_SKIP() << "no database file";
    const struct {
        const char* name;
        const char* command;
    } cases[] = {
        {"moved over", "mv backup.db goods.db"},
        {"deleted, then copied in", "rm goods.db && cp backup.db goods.db"},
        {"copied over", "cp backup.db goods.db"},
    };
    for (const auto& restore : cases) {
        SCOPED_TRACE(restore.name);
        con.reset();
        SetUp(); // a database of its own: a replaced file stays refused to the end of the program
        const QString file = tdb->folder() + QStringLiteral("/goods.db");
        const QString backup = tdb->folder() + QStringLiteral("/backup.db");
        addItem(QStringLiteral("B1"), QStringLiteral("in the backup"));
        con->execute(QStringLiteral("VACUUM INTO :file"), {{QStringLiteral("file"), backup}});
        addItem(QStringLiteral("L1"), QStringLiteral("saved after it"));
        auto reader = tdb->connect(); // a second connection of the program on the file
        EXPECT_EQ(reader->scalar(QStringLiteral("SELECT count(*) FROM tItem")).toInt(), 2);
        con->beginTransaction();
        addItem(QStringLiteral("L2"), QStringLiteral("under way"));

        QProcess other;
        other.setWorkingDirectory(tdb->folder());
        other.start(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromLatin1(restore.command)});
        ASSERT_TRUE(other.waitForFinished(30000));
        ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();

        auto refused = [](const std::function<void()>& step) {
            try {
                step();
                ADD_FAILURE() << "not refused";
            } catch (const db::DatabaseError& e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("数据库文件已被"))) << e.what();
                EXPECT_TRUE(e.message().contains(QStringLiteral("请在所有工作站上退出本程序，然后重新启动"))) << e.what();
                ASSERT_FALSE(e.errors().isEmpty());
                EXPECT_EQ(e.errors().first().kind, db::ErrorKind::FileAbandoned);
            }
        };
        refused([&] { con->commit(); });
        EXPECT_FALSE(con->inTransaction());
        refused([&] { addItem(QStringLiteral("L3"), QStringLiteral("after")); });
        refused([&] { reader->execute(QStringLiteral("DELETE FROM tItem")); });
        refused([&] { tdb->connect(); });
        con->close();
        refused([&] { con->open(); });
        reader.reset();
        con.reset();

        EXPECT_EQ(testsupport::sqliteRowsAfresh(file, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        EXPECT_EQ(testsupport::sqliteRowsAfresh(file, QStringLiteral("SELECT fCode FROM tItem ORDER BY fCode")),
                  QStringList{"B1"});
    }
}

// Another program deleted or replaced the write-ahead log under a live connection (it found no
// lock of this process on the database): what the connection wrote from then on would go into a
// file nobody reads, and be lost with it. Every write is refused, the commit too.
TEST_F(ConnectionTest, ADeletedOrReplacedLogIsNotWrittenTo)
{
    if (testsupport::onPostgres())
        GTEST_SKIP() << "no database file";
    con.reset();
    const QString file = tdb->folder() + QStringLiteral("/goods.db");
    const QString log = file + QStringLiteral("-wal");
    auto refused = [](const std::function<void()>& step) {
        try {
            step();
            ADD_FAILURE() << "not refused";
        } catch (const db::DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("数据库的日志文件已被其他程序删除或替换："))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("本次没有保存"))) << e.what();
        }
    };
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "deleted");
        const QString saved = replace ? QStringLiteral("R1") : QStringLiteral("D1");
        auto c = tdb->connect();
        c->execute(QStringLiteral("INSERT INTO tItem (fCode) VALUES (:c)"), {{QStringLiteral("c"), saved}});
        c->beginTransaction();
        c->execute(QStringLiteral("INSERT INTO tItem (fCode) VALUES ('L1')"));
        ASSERT_TRUE(QFileInfo::exists(log));
        if (replace) {
            const QString copy = tdb->folder() + QStringLiteral("/copy.db-wal");
            ASSERT_TRUE(QFile::copy(log, copy));
            ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(log).constData()), 0);
        } else {
            ASSERT_TRUE(QFile::remove(log));
        }
        refused([&] { c->commit(); });
        EXPECT_FALSE(c->inTransaction());
        refused([&] { c->beginTransaction(); });
        EXPECT_FALSE(c->inTransaction());
        refused([&] { c->execute(QStringLiteral("INSERT INTO tItem (fCode) VALUES ('L2')")); });
        c.reset();

        auto fresh = tdb->connect();
        EXPECT_EQ(fresh->scalar(QStringLiteral("SELECT COUNT(*) FROM tItem WHERE fCode LIKE 'L%'")).toInt(), 0);
        EXPECT_EQ(fresh->scalar(QStringLiteral("SELECT COUNT(*) FROM tItem WHERE fCode = :c"), {{QStringLiteral("c"), saved}}).toInt(), 1);
    }
}

// Connecting again (the main window does it on every activation) must not touch the database
// file behind the engine's back: a descriptor closed by this process drops all its locks on the
// file, and another program closing its own connection then deletes the write-ahead log that a
// live connection still writes to, and every later save goes into the void.
TEST_F(ConnectionTest, ReconnectingKeepsTheLiveConnectionsLog)
{
    if (testsupport::onPostgres())
        GTEST_SKIP() << "no database file";
    const QString file = tdb->folder() + QStringLiteral("/goods.db");
    con->execute(QStringLiteral("INSERT INTO tItem (fCode) VALUES ('A')"));
    auto second = tdb->connect();
    for (int i = 0; i < 2; ++i) {
        second->close();
        second->open(second->dataLink());
        second->scalar(QStringLiteral("SELECT count(*) FROM tItem"));
    }

    // Another program opens the database, reads, and closes it again.
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read-sqlite"), file});
    ASSERT_TRUE(other.waitForFinished(30000));
    ASSERT_EQ(other.exitCode(), 0);

    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("-wal")));
    con->execute(QStringLiteral("INSERT INTO tItem (fCode) VALUES ('B')"));
    auto fresh = tdb->connect();
    EXPECT_EQ(fresh->scalar(QStringLiteral("SELECT count(*) FROM tItem")).toInt(), 2);
}

// The server ends the session (restart, administrator): the next statement runs on a new one, and
// the datasets keep their rows; a transaction under way fails once.
TEST_F(ConnectionTest, ALostSessionIsReopenedOnNextUse)
{
    if (!testsupport::onPostgres())
        GTEST_SKIP() << "SQLite has no server session";
    addItem(QStringLiteral("A"), QStringLiteral("a"));
    addItem(QStringLiteral("B"), QStringLiteral("b"));
    auto s = query(QStringLiteral("select * from tItem order by fCode"));
    s->open();
    auto admin = tdb->connect();
    auto endSession = [&] {
        const int pid = con->scalar(QStringLiteral("select pg_backend_pid()")).toInt();
        EXPECT_TRUE(admin->scalar(QStringLiteral("select pg_terminate_backend(:pid, 5000)"), {{QStringLiteral("pid"), pid}}).toBool());
        return pid;
    };

    const int first = endSession();
    EXPECT_EQ(count(QStringLiteral("tItem")), 2);
    EXPECT_NE(con->scalar(QStringLiteral("select pg_backend_pid()")).toInt(), first);
    EXPECT_TRUE(s->isActive());
    EXPECT_EQ(s->recordCount(), 2);
    s->last();
    EXPECT_EQ(s->field(QStringLiteral("fCode")).asString(), QStringLiteral("B"));

    // A statement inside a transaction, then a commit: each fails once, and what the transaction
    // wrote is gone with the session.
    for (const bool atCommit : {false, true}) {
        SCOPED_TRACE(atCommit ? "commit" : "statement");
        con->beginTransaction();
        addItem(QStringLiteral("C"), QStringLiteral("lost"));
        endSession();
        EXPECT_THROW(atCommit ? con->commit() : addItem(QStringLiteral("D"), QStringLiteral("lost")), db::DatabaseError);
        EXPECT_FALSE(con->inTransaction());
        EXPECT_FALSE(con->errors().isEmpty());
        con->beginTransaction();
        addItem(QStringLiteral("E"), QStringLiteral("kept"));
        con->commit();
        EXPECT_EQ(count(QStringLiteral("tItem")), 3);
        con->execute(QStringLiteral("DELETE FROM tItem WHERE fCode = 'E'"));
    }
    s->requery();
    EXPECT_EQ(s->recordCount(), 2);
}

// Without a Password key none is sent (the test server trusts its socket, as peer authentication
// or a password file would); SSL Mode reaches libpq as a valid option.
TEST_F(ConnectionTest, ServerLinkWithoutPasswordAndWithSslMode)
{
    if (!testsupport::onPostgres())
        GTEST_SKIP() << "a server option";
    db::DataLink link = con->dataLink();
    ASSERT_FALSE(link.contains(QStringLiteral("Password")));
    QMap<QString, QString> props = link.properties();
    QString line;
    for (auto it = props.begin(); it != props.end(); ++it)
        line += it.key() + u'=' + it.value() + u';';
    const db::DataLink withSsl = db::DataLink::parse(QStringLiteral("[oledb]\r\n;\r\n") + line + QStringLiteral("SSL Mode=Prefer"));
    db::Connection other;
    other.open(withSsl);
    EXPECT_EQ(other.scalar(QStringLiteral("select 1")).toInt(), 1);
}

TEST_F(ConnectionTest, PreparedStatementsAreReusedSafely)
{
    for (const char* code : {"A", "B", "C"})
        addItem(QString::fromLatin1(code), QStringLiteral("x"));
    const QString sql = QStringLiteral("SELECT fCode FROM tItem WHERE fCode >= :c ORDER BY fCode");
    const auto from = [](const char* code) { return db::Params{{QStringLiteral("c"), QString::fromLatin1(code)}}; };
    const auto rest = [](db::RowReader& rows) {
        QStringList codes;
        while (rows.next())
            codes << rows.value(0).toString();
        return codes;
    };

    // The same SQL again while the first reader is still alive (a dataset opened from a handler
    // running during another's open); ending the first must not end the second.
    auto outer = con->select(sql, from("A"));
    EXPECT_EQ(rest(*outer), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    auto inner = con->select(sql, from("B"));
    ASSERT_TRUE(inner->next());
    EXPECT_EQ(inner->value(0).toString(), QStringLiteral("B"));
    outer.reset();
    EXPECT_EQ(rest(*inner), QStringList{QStringLiteral("C")});
    inner.reset();

    // A result left half read holds on to nothing: another session's write is seen next time.
    {
        auto half = con->select(sql, from("A"));
        ASSERT_TRUE(half->next());
    }
    con->sibling().execute(QStringLiteral("INSERT INTO tItem (fCode) VALUES ('D')"));
    EXPECT_EQ(rest(*con->select(sql, from("C"))), (QStringList{QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_EQ(count(QStringLiteral("tItem")), 4);

    // New objects under a prepared statement, and a new session after a close.
    const QString all = QStringLiteral("SELECT * FROM tLine");
    const int columns = con->select(all)->columnCount();
    con->execute(QStringLiteral("ALTER TABLE tLine ADD fExtra INTEGER"));
    EXPECT_EQ(con->select(all)->columnCount(), columns + 1);
    const db::DataLink link = con->dataLink();
    con->close();
    con->open(link);
    EXPECT_EQ(rest(*con->select(sql, from("D"))), QStringList{QStringLiteral("D")});
    EXPECT_EQ(count(QStringLiteral("tItem")), 4);
}

// The engine may read the first row and the later ones by different means: every row of the same
// values must come out alike, whatever the column type (nulls, text beyond ASCII, dates, decimals).
TEST_F(ConnectionTest, EveryRowReadsTheSameWayAsTheFirst)
{
    const QDateTime when(QDate(2024, 3, 1), QTime(10, 30, 5));
    const QString sql = QStringLiteral("INSERT INTO tItem (fCode, fName, fQty, fFlag, fDate) VALUES (:c, :n, :q, :f, :d)");
    for (const char* code : {"A", "B", "C"}) {
        con->execute(sql, {{QStringLiteral("c"), QString::fromLatin1(code)}, {QStringLiteral("n"), QStringLiteral("螺丝 M3×8")},
                           {QStringLiteral("q"), 2.5}, {QStringLiteral("f"), true}, {QStringLiteral("d"), when}});
        con->execute(QStringLiteral("INSERT INTO tItem (fCode) VALUES (:c)"), {{QStringLiteral("c"), QString::fromLatin1(code) + u'0'}});
    }
    auto rows = con->select(QStringLiteral("SELECT fName, fQty, fFlag, fDate, fID - fID AS fZero FROM tItem ORDER BY fCode"));
    QList<QVariantList> read;
    while (rows->next()) {
        QVariantList row;
        for (int i = 0; i < rows->columnCount(); ++i)
            row << rows->value(i);
        read << row;
    }
    ASSERT_EQ(read.size(), 6);
    const QVariantList full{QStringLiteral("螺丝 M3×8"), 2.5, true, when, 0};
    const QVariantList bare{QVariant(), QVariant(), false, QVariant(), 0}; // the flag has a default
    for (int r = 0; r < read.size(); ++r) {
        const QVariantList& expected = r % 2 == 0 ? full : bare;
        for (int i = 0; i < expected.size(); ++i) {
            const QVariant& v = read[r][i];
            EXPECT_EQ(v.isNull(), expected[i].isNull()) << r << ' ' << i;
            if (expected[i].isNull())
                continue;
            EXPECT_EQ(v, expected[i]) << r << ' ' << i << ' ' << v.toString().toStdString();
            EXPECT_EQ(v.metaType(), read[0][i].metaType()) << r << ' ' << i;
        }
    }
}

// A result of thousands of rows is read faster than row by row, by other means: every value must
// come out as reading one row at a time gives it, odd values included, and a statement failing
// far into its rows fails the open instead of leaving a short result.
TEST_F(ConnectionTest, ALargeResultReadsAsOneRowAtATime)
{
    const int count = 5000;
    con->execute(QStringLiteral("INSERT INTO tItem (fCode, fName, fQty, fFlag, fDate)"
                                " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                                " SELECT 'K' || i,"
                                "  CASE i % 7 WHEN 0 THEN NULL WHEN 1 THEN '螺丝 M3×8' WHEN 2 THEN '' ELSE 'N' || (i % 50) END,"
                                "  CASE WHEN i % 11 = 0 THEN NULL ELSE (i % 13) * 1.25 END,"
                                "  CASE WHEN i % 3 = 0 THEN TRUE ELSE FALSE END,"
                                "  CASE WHEN i % 5 = 0 THEN NULL ELSE %2 END"
                                " FROM n")
                     .arg(count)
                     .arg(testsupport::onPostgres() ? QStringLiteral("CAST(:d AS TIMESTAMP)") : QStringLiteral(":d")),
                 {{QStringLiteral("d"), QDateTime(QDate(2024, 3, 1), QTime(10, 30, 5))}});
    if (!testsupport::onPostgres()) {
        // SQLite keeps what it is given: a text where a number or a date belongs comes back as it is.
        // Our number columns refuse text, so the file is written as another program would.
        con->execute(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
        con->execute(QStringLiteral("UPDATE tItem SET fQty = 'abc' WHERE fID % 1000 = 3"));
        con->execute(QStringLiteral("PRAGMA ignore_check_constraints = OFF"));
        con->execute(QStringLiteral("UPDATE tItem SET fDate = 'not a date' WHERE fID % 1000 = 4"));
        con->execute(QStringLiteral("UPDATE tItem SET fName = x'00ff' WHERE fID % 1000 = 6"));
    }
    const QString sql = QStringLiteral("SELECT fID, fCode, fName, fQty, fFlag, fDate FROM tItem ORDER BY fID");
    QList<QVariantList> expected;
    {
        auto rows = con->select(sql);
        while (rows->next()) {
            QVariantList row;
            for (int i = 0; i < rows->columnCount(); ++i)
                row << rows->value(i);
            expected << row;
        }
    }
    ASSERT_EQ(expected.size(), count);
    auto set = query(sql);
    set->open();
    ASSERT_EQ(set->recordCount(), count);
    for (int r = 0; r < count; ++r)
        for (int i = 0; i < expected[r].size(); ++i) {
            const QVariant v = set->valueAt(r, i);
            ASSERT_EQ(v.isNull(), expected[r][i].isNull()) << r << ' ' << i;
            ASSERT_EQ(v.metaType(), expected[r][i].metaType()) << r << ' ' << i;
            ASSERT_EQ(v, expected[r][i]) << r << ' ' << i;
        }
    set->close();

    // SQLite answers a division by zero with null, but not an integer overflow.
    const QString failing = testsupport::onPostgres()
                                ? QStringLiteral("SELECT fCode, 1 / (fID - 3000) AS fX FROM tItem ORDER BY fID")
                                : QStringLiteral("SELECT fCode, CASE WHEN fID = 3000 THEN abs(-9223372036854775807 - 1)"
                                                 " ELSE fID END AS fX FROM tItem ORDER BY fID");
    auto bad = query(failing);
    EXPECT_THROW(bad->open(), db::DatabaseError);
    EXPECT_FALSE(bad->isActive());
    EXPECT_EQ(bad->recordCount(), 0);
    EXPECT_EQ(con->scalar(QStringLiteral("SELECT COUNT(*) FROM tItem")).toInt(), count);
    set->open();
    EXPECT_EQ(set->recordCount(), count);
}

// A result still being read when other statements run on the same connection keeps every row,
// in order; a statement failing partway through its rows is an error, never a short result.
TEST_F(ConnectionTest, AResultBeingReadOutlastsOtherStatements)
{
    QStringList codes;
    for (int i = 0; i < 300; ++i)
        codes << QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0'));
    {
        db::TransactionScope scope(*con);
        for (const QString& code : codes)
            addItem(code, QStringLiteral("x"), 1);
        scope.commit();
    }
    auto rows = con->select(QStringLiteral("SELECT fCode FROM tItem ORDER BY fCode"));
    QStringList read;
    for (int i = 0; i < 10 && rows->next(); ++i)
        read << rows->value(0).toString();
    // Writes, reads, a transaction and the same statement again, all while the first is half read.
    addItem(QStringLiteral("K999"), QStringLiteral("y"));
    EXPECT_EQ(con->scalar(QStringLiteral("SELECT COUNT(*) FROM tItem")).toInt(), 301);
    con->beginTransaction();
    addItem(QStringLiteral("K998"), QStringLiteral("y"));
    con->commit();
    auto again = con->select(QStringLiteral("SELECT fCode FROM tItem ORDER BY fCode"));
    int againCount = 0;
    while (again->next())
        ++againCount;
    EXPECT_EQ(againCount, 302);
    // So many other statements meanwhile that the connection's statement cache starts afresh.
    for (int i = 0; i < 310; ++i)
        EXPECT_EQ(con->scalar(QStringLiteral("SELECT %1 + 0").arg(i)).toInt(), i);
    while (rows->next())
        read << rows->value(0).toString();
    // Every row that was there comes once, in order. Whether the rows added meanwhile come too is
    // the engine's business (SQLite walks its index live), but none may come twice or out of order.
    EXPECT_EQ(read.mid(0, codes.size()).join(u','), codes.join(u','));
    const QStringList added = read.mid(codes.size());
    EXPECT_TRUE(added.isEmpty() || added == QStringList{QStringLiteral("K998")} || added == QStringList{QStringLiteral("K999")}
                || added == (QStringList{QStringLiteral("K998"), QStringLiteral("K999")}))
        << added.join(u',').toStdString();

    // A statement read through once still counts the rows it changes when run as a write.
    const QString touch = QStringLiteral("UPDATE tItem SET fName = 'z' WHERE fCode >= :c");
    EXPECT_TRUE(con->scalar(touch, {{QStringLiteral("c"), QStringLiteral("K290")}}).isNull());
    EXPECT_EQ(con->execute(touch, {{QStringLiteral("c"), QStringLiteral("K290")}}), 12);

    if (!testsupport::onPostgres())
        return; // SQLite answers a division by zero with null
    con->execute(QStringLiteral("UPDATE tItem SET fQty = 0 WHERE fCode = 'K250'"));
    // No sort: the rows before the failing one are on their way when it fails.
    auto failing = con->select(QStringLiteral("SELECT fCode, 1 / fQty AS fInverse FROM tItem"));
    int before = 0;
    EXPECT_THROW(
        {
            while (failing->next())
                ++before;
        },
        db::DatabaseError);
    EXPECT_LT(before, 302);
    failing.reset();
    EXPECT_EQ(con->scalar(QStringLiteral("SELECT COUNT(*) FROM tItem")).toInt(), 302);
}
