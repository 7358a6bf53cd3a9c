#include "TestDatabase.h"

#include <sqlite3.h>

#include "DataLink.h"
#include "Errors.h"
#include "Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testsupport {

namespace {

const QString dbFileName = QStringLiteral("goods.db");
const QString udlFileName = QStringLiteral("condb.udl");

QString envOr(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString udlText(const QString& properties)
{
    return QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n")
        + properties + QStringLiteral("\r\n");
}

db::DataLink linkOf(const QString& properties)
{
    return db::DataLink::parse(udlText(properties));
}

QString pgProperties(const QString& database)
{
    QString text = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
                       .arg(envOr("GOODS_TEST_PG_HOST", QStringLiteral("/var/run/postgresql")),
                            envOr("GOODS_TEST_PG_PORT", QStringLiteral("5432")), database,
                            envOr("GOODS_TEST_PG_USER", QStringLiteral("postgres")));
    const QString password = qEnvironmentVariable("GOODS_TEST_PG_PASSWORD");
    if (!password.isEmpty())
        text += QStringLiteral(";Password=") + password;
    return text;
}

[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

// Statements that PostgreSQL refuses inside a transaction or as a prepared statement
// (CREATE/DROP DATABASE) go straight through the driver on a connection to "postgres". A session
// costs more than a copy of the template, so a process keeps one, on a thread of its own that makes
// and drops the databases while the tests run.
class AdminSession {
public:
    using Job = std::function<void(QSqlQuery&)>;

    ~AdminSession() { stop(); }

    std::future<void> submit(Job job)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        jobs_.push_back(Task{std::move(job), {}});
        std::future<void> done = jobs_.back().done.get_future();
        wake_.notify_one();
        return done;
    }

    // Ends the session once every job is done.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            wake_.notify_one();
        }
        if (thread_.joinable())
            thread_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }

private:
    struct Task {
        Job job;
        std::promise<void> done;
    };

    void run()
    {
        std::unique_ptr<db::Connection> admin;
        for (;;) {
            Task task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty())
                    break;
                task = std::move(jobs_.front());
                jobs_.pop_front();
            }
            try {
                if (!admin || !admin->isOpen()) {
                    admin = std::make_unique<db::Connection>();
                    admin->open(linkOf(pgProperties(QStringLiteral("postgres"))));
                    QSqlQuery(admin->database()).exec(QStringLiteral("SET client_min_messages = warning")); // no notice for IF EXISTS
                }
                QSqlQuery query(admin->database());
                task.job(query);
                task.done.set_value();
            } catch (...) {
                task.done.set_exception(std::current_exception());
            }
        }
        if (admin)
            admin->close();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> jobs_;
    std::thread thread_;
    bool stopping_ = false;
};

AdminSession& adminSession()
{
    static AdminSession session;
    return session;
}

void execAll(QSqlQuery& query, const QStringList& statements)
{
    for (const QString& sql : statements) {
        if (!query.exec(sql))
            fail(sql + QStringLiteral(": ") + query.lastError().text());
    }
}

std::future<void> adminExecLater(const QStringList& statements)
{
    return adminSession().submit([statements](QSqlQuery& query) { execAll(query, statements); });
}

void adminExec(const QStringList& statements)
{
    adminExecLater(statements).get();
}

QString dropStatement(const QString& name)
{
    return QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name);
}

// Dropping a database waits for a checkpoint: the test goes on meanwhile, and the process waits for
// its drops only at its end (releaseTemplates).
std::vector<std::future<void>>& pendingDrops()
{
    static std::vector<std::future<void>> drops;
    return drops;
}

void dropLater(const QString& name)
{
    std::vector<std::future<void>>& drops = pendingDrops();
    // Those done already only need their warning.
    for (auto it = drops.begin(); it != drops.end();) {
        if (it->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        try {
            it->get();
        } catch (const std::exception& e) {
            qWarning("cannot drop a test database: %s", e.what());
        }
        it = drops.erase(it);
    }
    drops.push_back(adminExecLater({dropStatement(name)}));
}

QString uniqueName(const char* prefix)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("%1_%2_%3")
        .arg(QLatin1String(prefix))
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

void createEmptyFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
}

void buildObjects(const db::DataLink& link)
{
    db::Connection connection;
    connection.setAcceptNewDatabase(true);
    connection.open(link);
    database::createObjects(connection);
    connection.close();
}

// The objects are built once per process into a template that every later database copies.
// The first database of a process builds its own objects instead: ctest runs each test in a
// process of its own, where a template would only cost one more copy.
struct Templates {
    bool firstBuilt = false;
    std::unique_ptr<QTemporaryDir> sqliteDir;
    QString pgName;
};

Templates& templates()
{
    static Templates instance;
    return instance;
}

QString sqliteTemplate()
{
    Templates& t = templates();
    if (!t.sqliteDir) {
        auto dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            fail(QStringLiteral("cannot create a temporary folder: ") + dir->errorString());
        const QString path = dir->filePath(dbFileName);
        createEmptyFile(path);
        buildObjects(linkOf(QStringLiteral("Provider=SQLite;Data Source=") + path));
        t.sqliteDir = std::move(dir);
    }
    return t.sqliteDir->filePath(dbFileName);
}

// scripts/pg starts a server for one run of one build and says so: one template then serves every
// test program of the run, built by the first one that needs it while the others wait.
bool sharedPgTemplate()
{
    return !qEnvironmentVariableIsEmpty("GOODS_TEST_PG_SHARED_TEMPLATE");
}

// On the admin session: a new database with the system's objects.
void buildPgTemplate(QSqlQuery& query, const QString& name)
{
    execAll(query, {dropStatement(name), QStringLiteral("CREATE DATABASE %1 STRATEGY FILE_COPY").arg(name)});
    try {
        buildObjects(linkOf(pgProperties(name)));
    } catch (...) {
        query.exec(dropStatement(name));
        throw;
    }
}

QString pgTemplate()
{
    Templates& t = templates();
    if (!t.pgName.isEmpty())
        return t.pgName;
    if (!sharedPgTemplate()) {
        const QString name = QStringLiteral("goods_tpl_%1").arg(QCoreApplication::applicationPid());
        adminSession().submit([name](QSqlQuery& query) { buildPgTemplate(query, name); }).get();
        t.pgName = name;
        return t.pgName;
    }
    const QString shared = QStringLiteral("goods_tpl_shared");
    const QString building = uniqueName("goods_tpl_building");
    adminSession()
        .submit([shared, building](QSqlQuery& query) {
            // The admin session holds the lock while the template is built.
            if (!query.exec(QStringLiteral("SELECT pg_advisory_lock(4711)")))
                fail(QStringLiteral("cannot lock the shared template: ") + query.lastError().text());
            try {
                if (!query.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(shared)))
                    fail(QStringLiteral("cannot look for the shared template: ") + query.lastError().text());
                if (!query.next()) {
                    // Built under a name of its own: a program that dies half-way leaves no half template.
                    buildPgTemplate(query, building);
                    execAll(query, {QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, shared)});
                }
            } catch (...) {
                query.exec(QStringLiteral("SELECT pg_advisory_unlock(4711)"));
                throw;
            }
            if (!query.exec(QStringLiteral("SELECT pg_advisory_unlock(4711)")))
                fail(QStringLiteral("cannot unlock the shared template: ") + query.lastError().text());
        })
        .get();
    t.pgName = shared;
    return t.pgName;
}

// A program that asks for more than one database is one of many cases: while a case runs, the next
// case's copy of the template is made beside it, so that the case waits for none of the copying.
struct NextPgDatabase {
    QString name;
    std::future<void> created;
};

std::optional<NextPgDatabase>& nextPgDatabase()
{
    static std::optional<NextPgDatabase> next;
    return next;
}

std::future<void> createPgCopy(const QString& name, const QString& templateName)
{
    // A plain file copy is the faster way for a database this small: the default strategy
    // writes every page of the copy through the write-ahead log.
    return adminExecLater({dropStatement(name),
                           QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(name, templateName)});
}

// A copy of the template: the one made ahead when there is one, and from the second copy on the
// next one is started.
QString takePgCopy()
{
    static int taken = 0;
    const QString templateName = pgTemplate();
    std::optional<NextPgDatabase>& next = nextPgDatabase();
    QString name;
    if (next) {
        NextPgDatabase made = std::move(*next);
        next.reset();
        made.created.get(); // a failure to make it is this database's
        name = made.name;
    } else {
        name = uniqueName("goods_t");
        createPgCopy(name, templateName).get();
    }
    if (++taken >= 2) {
        const QString ahead = uniqueName("goods_t");
        next = NextPgDatabase{ahead, createPgCopy(ahead, templateName)};
    }
    return name;
}

} // namespace

bool onPostgres()
{
    return qEnvironmentVariable("GOODS_TEST_ENGINE").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
}

void writeDataLink(const QString& path, const QString& properties)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : udlText(properties)) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

TestDatabase::TestDatabase(bool withObjects) : withObjects_(withObjects)
{
    if (!dir_.isValid())
        fail(QStringLiteral("cannot create a temporary folder: ") + dir_.errorString());

    Templates& t = templates();
    const bool direct = withObjects && !t.firstBuilt && !(onPostgres() && sharedPgTemplate());

    if (onPostgres()) {
        QString name;
        if (withObjects && !direct) {
            name = takePgCopy();
        } else {
            name = uniqueName("goods_t");
            adminExec({dropStatement(name), QStringLiteral("CREATE DATABASE %1 STRATEGY FILE_COPY").arg(name)});
        }
        pgName_ = name;
        writeDataLink(udlPath(), pgProperties(name));
    } else {
        const QString path = dir_.filePath(dbFileName);
        if (withObjects && !direct) {
            const QString source = sqliteTemplate();
            if (!QFile::copy(source, path))
                fail(QStringLiteral("cannot copy the template database to ") + path);
            // Rows still in the write-ahead log belong to the copy as well.
            const QString wal = QStringLiteral("-wal");
            if (QFile::exists(source + wal) && !QFile::copy(source + wal, path + wal))
                fail(QStringLiteral("cannot copy the template database to ") + path);
        } else {
            createEmptyFile(path);
        }
        writeDataLink(udlPath(), QStringLiteral("Provider=SQLite;Data Source=") + dbFileName);
    }

    if (direct) {
        try {
            db::Connection connection;
            connection.setAcceptNewDatabase(true);
            connection.setConnectionString(connectionString());
            connection.open();
            database::createObjects(connection);
            connection.close();
        } catch (...) {
            dropDatabase();
            throw;
        }
        t.firstBuilt = true;
    }
}

void TestDatabase::dropDatabase()
{
    if (pgName_.isEmpty())
        return;
    dropLater(pgName_);
    pgName_.clear();
}

TestDatabase::~TestDatabase()
{
    dropDatabase();
}

QString TestDatabase::folder() const
{
    return dir_.path();
}

QString TestDatabase::udlPath() const
{
    return dir_.filePath(udlFileName);
}

QString TestDatabase::connectionString() const
{
    return QStringLiteral("File name=") + udlPath();
}

std::unique_ptr<db::Connection> TestDatabase::connect() const
{
    auto connection = std::make_unique<db::Connection>();
    connection->setAcceptNewDatabase(!withObjects_); // the test builds tables of its own
    connection->setConnectionString(connectionString());
    connection->open();
    return connection;
}

void releaseTemplates()
{
    Templates& t = templates();
    t.sqliteDir.reset();
    if (std::optional<NextPgDatabase>& next = nextPgDatabase()) {
        const QString name = next->name;
        try {
            next->created.get();
        } catch (const std::exception&) {
        }
        next.reset();
        dropLater(name);
    }
    for (std::future<void>& drop : pendingDrops()) {
        try {
            drop.get();
        } catch (const std::exception& e) {
            qWarning("cannot drop a test database: %s", e.what());
        }
    }
    pendingDrops().clear();
    if (!t.pgName.isEmpty() && !sharedPgTemplate()) {
        try {
            adminExec({QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(t.pgName)});
        } catch (const std::exception& e) {
            qWarning("cannot drop the template database %s: %s", qPrintable(t.pgName), e.what());
        }
    }
    t.pgName.clear();
    adminSession().stop();
}

} // namespace testsupport

QStringList testsupport::sqliteRowsAfresh(const QString& file, const QString& sql)
{
    sqlite3* handle = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        rows << QStringLiteral("open failed: ") + QString::fromUtf8(sqlite3_errmsg(handle));
    } else {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            rows << QStringLiteral("failed: ") + QString::fromUtf8(sqlite3_errmsg(handle));
        } else {
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            if (rc != SQLITE_DONE)
                rows << QStringLiteral("failed: ") + QString::fromUtf8(sqlite3_errmsg(handle));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return rows;
}
