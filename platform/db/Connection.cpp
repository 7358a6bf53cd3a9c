#include "Connection.h"
#include "Decimal.h"

#include "Catalog.h"
#include "DataSet.h"
#include "NativeStatement.h"
#include "RowReader.h"
#include "SqlText.h"

#include <QAtomicInt>
#include <QMutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace db {

namespace {
QAtomicInt connectionCounter;

QString notOpenText()
{
    return QStringLiteral("数据库连接没有打开");
}

// Device and inode of a path; false when it does not exist (elsewhere than Unix: existence only).
bool identify(const QString& path, quint64& device, quint64& inode)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    device = quint64(info.st_dev);
    inode = quint64(info.st_ino);
    return true;
#else
    device = inode = 0;
    return QFileInfo::exists(path);
#endif
}

// Database files replaced or written over under this process, with the text that refuses them:
// nothing is written to them or opened from them again until the program starts afresh.
struct Abandoned {
    QString text;
    Engine::FileFate fate;
};
QMutex abandonedMutex;
QHash<QString, Abandoned>& abandonedFiles()
{
    static QHash<QString, Abandoned> files;
    return files;
}

std::optional<Abandoned> abandonedFile(const QString& file)
{
    QMutexLocker lock(&abandonedMutex);
    const auto it = abandonedFiles().constFind(file);
    return it == abandonedFiles().cend() ? std::nullopt : std::optional<Abandoned>(*it);
}

Abandoned abandonFile(const QString& file, Engine::FileFate fate)
{
    const QString what = fate == Engine::FileFate::Overwritten ? QStringLiteral("数据库文件已被其他程序覆盖：%1")
                                                               : QStringLiteral("数据库文件已被删除或替换：%1");
    const Abandoned abandoned{what.arg(QDir::toNativeSeparators(file))
                                  + QStringLiteral("\n为避免数据丢失，本次没有保存，本程序也不再写入这个数据库。"
                                                   "请在所有工作站上退出本程序，然后重新启动。"),
                              fate};
    QMutexLocker lock(&abandonedMutex);
    return *abandonedFiles().insert(file, abandonedFiles().value(file, abandoned)); // the first text stays
}

bool holdsNul(const QVariant& value)
{
    return value.typeId() == QMetaType::QString && value.toString().contains(QChar(u'\0'));
}
} // namespace

Connection::Connection(QObject* parent)
    : QObject(parent), name_(QStringLiteral("goods-%1").arg(connectionCounter.fetchAndAddRelaxed(1) + 1))
{
}

Connection::~Connection()
{
    close();
    const auto sets = datasets_; // each one detaches itself
    for (DataSet* set : sets)
        set->setConnection(nullptr);
}

void Connection::setConnectionString(const QString& text)
{
    connectionString_ = text;
}

void Connection::open()
{
    const QString file = DataLink::fileFromConnectionString(connectionString_);
    if (file.trimmed().isEmpty())
        throw ConnectionError(QStringLiteral("连接字符串没有指定数据连接文件（File name）"));
    DataLink link;
    try {
        link = DataLink::load(file.trimmed());
    } catch (const ConnectionError& e) {
        errors_ = {DbError{e.message(), QString()}};
        throw;
    }
    open(link);
}

void Connection::open(const DataLink& link)
{
    close();
    auto engine = Engine::forProvider(link.provider());
    if (!engine) {
        const QString text = QStringLiteral("不支持的数据提供程序：%1").arg(link.provider());
        errors_ = {DbError{text, QString()}};
        throw ConnectionError(text, errors_);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(engine->driverName(), name_);
    if (!db.isValid()) {
        QSqlDatabase::removeDatabase(name_);
        const QString text = QStringLiteral("找不到数据库驱动：%1").arg(engine->driverName());
        errors_ = {DbError{text, QString()}};
        throw ConnectionError(text, errors_);
    }
    try {
        engine->configure(db, link, acceptNew_);
    } catch (const ConnectionError& e) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        errors_ = {DbError{e.message(), QString()}};
        throw;
    }
    // The log and index beside a file that replaced one this process still has open belong to that
    // one: opening would read them into the new file.
    if (const QString file = engine->databaseFile(db); !file.isEmpty()) {
        std::optional<Abandoned> abandoned = abandonedFile(file);
        if (!abandoned && engine->replacedWhileOpen(file))
            abandoned = abandonFile(file, Engine::FileFate::Replaced);
        if (abandoned) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            errors_ = {DbError{abandoned->text, QString(), ErrorKind::FileAbandoned}};
            throw ConnectionError(abandoned->text, errors_);
        }
    }
    if (!db.open()) {
        errors_ = engine->errorsOf(db.lastError());
        const QString text = QStringLiteral("无法连接数据库：%1").arg(errors_.value(0).description);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw ConnectionError(text, errors_);
    }
    try {
        engine->checkDatabase(db, acceptNew_ || foreign_ ? QString() : Catalog::instance().signatureRelation());
        engine->prepareSession(db, foreign_);
    } catch (const ConnectionError& e) {
        errors_ = e.errors().isEmpty() ? QList<DbError>{DbError{e.message(), QString()}} : e.errors();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw;
    }
    file_ = engine->databaseFile(db);
    if (!file_.isEmpty())
        identify(file_, fileDevice_, fileInode_);
    // Another program's database is only checked for being replaced, not watched.
    watching_ = !file_.isEmpty() && !foreign_;
    abandoned_ = false;
    if (watching_)
        engine->watchFile(db);
    link_ = link;
    engine_ = std::move(engine);
    inTransaction_ = false;
    begun_ = false;
    sessionLost_ = false;
    columns_.clear();
    errors_.clear();
    emit opened();
}

void Connection::close()
{
    if (sibling_)
        sibling_->close();
    if (!engine_)
        return;
    emit closing();
    const auto sets = datasets_;
    for (DataSet* set : sets)
        set->close();
    if (inTransaction_ && begun_)
        QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
    inTransaction_ = false;
    begun_ = false;
    sessionLost_ = false;
    if (watching_) {
        fileChange(); // a file replaced while nobody wrote must not get this session's log either
        QSqlDatabase db = database();
        engine_->unwatchFile(db);
        watching_ = false;
    }
    clearStatements(true);
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
    engine_.reset();
    columns_.clear();
}

bool Connection::isOpen() const
{
    return engine_ != nullptr;
}

void Connection::ensureOpen()
{
    if (isOpen()) {
        if (sessionLost_ && !inTransaction_)
            reopenSession();
        return;
    }
    if (!connectionString_.isEmpty())
        open();
    else if (!link_.properties().isEmpty())
        open(link_);
    else
        throw DatabaseError(notOpenText());
}

const Engine& Connection::engine() const
{
    if (!engine_)
        throw DatabaseError(notOpenText());
    return *engine_;
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(name_, false);
}

void Connection::finishWrite(QSqlQuery& query)
{
    while (query.isActive() && query.next()) {
    }
    const QSqlError error = query.lastError();
    query.finish();
    if (error.isValid())
        fail(QStringLiteral("写入失败"), error);
}

void Connection::fail(const QString& message, const QSqlError& error)
{
    errors_ = engine_ ? engine_->errorsOf(error) : QList<DbError>{DbError{error.text(), error.nativeErrorCode()}};
    const QString text = errors_.value(0).description.isEmpty() ? message : errors_.value(0).description;
    throw DatabaseError(text, errors_);
}

// A statement as prepared on this session, with its columns once known. Busy while a caller
// reads its result: a second run of the same SQL then takes a query of its own.
struct Connection::Statement {
    QSqlQuery query;
    std::unique_ptr<NativeStatement> native; // reads through the engine's library instead of query
    QVector<ColumnInfo> columns;
    bool described = false;
    bool busy = false;
    bool cached = false;
};

// Rows of a leased statement; the statement goes back to the cache with the reader.
class Connection::LeasedRows final : public RowReader {
public:
    LeasedRows(QPointer<Connection> owner, std::shared_ptr<Statement> statement)
        : owner_(std::move(owner)), statement_(std::move(statement))
    {
        rows_ = statement_->native ? statement_->native->rows(statement_->columns)
                                   : owner_->engine().rowsOf(statement_->query, statement_->columns);
    }
    ~LeasedRows() override
    {
        rows_.reset();
        if (owner_)
            owner_->release(*statement_);
    }
    const QVector<ColumnInfo>& columns() const override { return statement_->columns; }
    bool next() override { return rows_->next(); }
    QVariant value(int column) const override { return rows_->value(column); }
    void fill(RowStore& store, quint32 row) const override { rows_->fill(store, row); }
    void readAll(RowStore& store) override { rows_->readAll(store); }

private:
    QPointer<Connection> owner_;
    std::shared_ptr<Statement> statement_;
    std::unique_ptr<RowReader> rows_;
};

namespace {
// Beyond this many different statements the cache starts afresh (SQL built from column lists).
constexpr int statementCacheLimit = 300;

// Statements a server can prepare once and run again (PostgreSQL refuses to prepare DDL).
bool reusable(const QString& sql)
{
    const QString text = sql.trimmed();
    for (const char* verb : {"select", "insert", "update", "delete", "with", "values"}) {
        const qsizetype n = qsizetype(qstrlen(verb));
        if (text.size() > n && text.startsWith(QLatin1String(verb), Qt::CaseInsensitive) && !text[n].isLetterOrNumber()
            && text[n] != u'_')
            return true;
    }
    return false;
}
} // namespace

void Connection::release(Statement& statement)
{
    if (statement.native)
        statement.native->finish();
    statement.query.finish();
    statement.busy = false;
}

void Connection::parkReaders()
{
    for (const auto& statement : std::as_const(statements_))
        if (statement->native && statement->busy)
            statement->native->park();
}

void Connection::clearStatements(bool sessionEnds)
{
    for (const auto& statement : std::as_const(statements_)) {
        if (statement->native && sessionEnds)
            statement->native->detach();
        if (!statement->busy)
            statement->query = QSqlQuery();
    }
    statements_.clear();
    positional_.clear();
}

QSqlQuery Connection::run(const QString& sqlText, const Params& params)
{
    std::shared_ptr<Statement> statement = exec(sqlText, params, false);
    return std::move(statement->query);
}

std::unique_ptr<RowReader> Connection::select(const QString& sqlText, const Params& params)
{
    return select(sqlText, params, Rows::Many);
}

std::unique_ptr<RowReader> Connection::selectFirstRowsFirst(const QString& sqlText, const Params& params, int firstRows,
                                                             int sliceRows)
{
    return select(sqlText, params, Rows::FirstRowsFirst, {std::max(firstRows, 0), std::max(sliceRows, 0)});
}

std::unique_ptr<RowReader> Connection::select(const QString& sqlText, const Params& params, Rows rows,
                                              NativeStatement::Batches batches)
{
    std::shared_ptr<Statement> statement = exec(sqlText, params, true, rows, batches);
    // SQLite prepares a statement again by itself when the objects under it changed.
    const int columns = statement->native ? statement->native->columnCount() : engine_->columnCount(statement->query);
    if (!statement->described || columns != statement->columns.size()) {
        statement->columns = statement->native ? statement->native->describe() : engine_->describe(statement->query);
        statement->described = true;
    }
    return std::make_unique<LeasedRows>(QPointer<Connection>(this), std::move(statement));
}

std::shared_ptr<Connection::Statement> Connection::exec(const QString& sqlText, const Params& params, bool cached,
                                                       Rows rows, NativeStatement::Batches batches)
{
    ensureOpen();
    // The SQL as the engine takes it, worked out once per text: a statement run again skips the
    // scans of the text.
    auto known = positional_.constFind(sqlText);
    if (known == positional_.cend()) {
        if (positional_.size() >= statementCacheLimit)
            positional_.clear();
        known = positional_.insert(sqlText, sql::toPositional(engine_->translate(sqlText)));
    }
    const sql::Positional p = *known;
    QVariantList values;
    values.reserve(p.names.size());
    for (const QString& name : p.names) {
        const Param* param = params.find(name);
        if (!param) {
            const QString text = QStringLiteral("参数没有赋值：%1").arg(name);
            errors_ = {DbError{text, QString()}};
            throw DatabaseError(text, errors_);
        }
        // The engines cut the text at the NUL or refuse it with an error that shows the other values.
        if (holdsNul(param->value)) {
            const QString text = QStringLiteral("文本中不能含有空字符（NUL）：%1").arg(name);
            errors_ = {DbError{text, QString()}};
            throw DatabaseError(text, errors_);
        }
        // A text that is no number would reach a number column as text (SQLite keeps it and
        // reads it back as 0): refused here, before anything is written.
        if (isNumberType(param->type) && param->value.typeId() == QMetaType::QString
            && !param->value.toString().trimmed().isEmpty() && !Decimal::parse(param->value.toString())) {
            const QString text = QStringLiteral("“%1”不是数值，不能写入数值字段 %2").arg(param->value.toString().left(40), name);
            errors_ = {DbError{text, QString()}};
            throw DatabaseError(text, errors_);
        }
        values << engine_->toDb(param->value, param->type);
    }
    parkReaders();
    if (inTransaction_)
        startTransaction();
    else if (!preparedToRead(p.text))
        checkFileUnchanged();

    for (int attempt = 0;; ++attempt) {
        QSqlDatabase db = database();
        const bool guard = inTransaction_ && recoverable_ > 0 && engine_->statementSavepoints();
        if (guard)
            QSqlQuery(db).exec(QStringLiteral("SAVEPOINT goods_statement"));
        std::shared_ptr<Statement> statement;
        bool reused = false;
        // A result streaming under a savepoint would be cut off by its release: such a statement
        // is fetched whole, by a query of its own.
        if (cached && !guard && reusable(p.text)) {
            auto it = statements_.find(p.text);
            // One that reads through the engine's library has no query to count affected rows with.
            const bool forReaders = it != statements_.end() && (*it)->native && rows == Rows::None;
            if (it != statements_.end() && !(*it)->busy && !forReaders) {
                statement = *it;
                reused = true;
            } else if (it == statements_.end()) {
                if (statements_.size() >= statementCacheLimit)
                    clearStatements(false);
                statement = std::make_shared<Statement>();
                statement->cached = true;
                statements_.insert(p.text, statement);
            }
        }
        if (!statement)
            statement = std::make_shared<Statement>();
        // Rows for a reader come through the engine's own library where it has one.
        if (rows != Rows::None && statement->cached && !reused)
            statement->native = engine_->nativeStatement(db, p.text);
        if (statement->native) {
            const NativeStatement::Fetch fetch = rows == Rows::Few ? NativeStatement::Fetch::Whole
                                                 : rows == Rows::Many ? NativeStatement::Fetch::Streamed
                                                                      : NativeStatement::Fetch::FirstRowsFirst;
            if (statement->native->exec(values, fetch, batches)) {
                succeed();
                statement->busy = true;
                return statement;
            }
            const QSqlError error = statement->native->error();
            statements_.remove(p.text);
            statement.reset(); // before a new session replaces the one it was prepared on
            if (attempt == 0 && recoverLostSession(error))
                continue;
            if (attempt == 0 && reused && !inTransaction_)
                continue;
            fail(QStringLiteral("语句执行失败"), error);
        }
        QSqlQuery& q = statement->query;
        bool ok = true;
        if (!reused) {
            q = QSqlQuery(db);
            engine_->setupQuery(q);
            if (guard)
                q.setForwardOnly(false);
            if (!p.names.isEmpty() || statement->cached)
                ok = q.prepare(p.text);
        }
        if (ok) {
            if (p.names.isEmpty() && !statement->cached) {
                ok = q.exec(p.text);
            } else {
                for (int i = 0; i < values.size(); ++i)
                    q.bindValue(i, values[i]);
                ok = q.exec();
            }
        }
        if (ok) {
            if (guard)
                QSqlQuery(db).exec(QStringLiteral("RELEASE SAVEPOINT goods_statement"));
            succeed();
            statement->busy = statement->cached;
            return statement;
        }
        const QSqlError error = q.lastError();
        if (statement->cached) // prepared afresh next time (the objects may have changed)
            statements_.remove(p.text);
        q = QSqlQuery();
        if (attempt == 0 && recoverLostSession(error))
            continue; // once, on the new session
        if (guard && !sessionLost_)
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK TO SAVEPOINT goods_statement"));
        // A statement prepared before the objects changed: once more, prepared anew.
        if (attempt == 0 && reused && !inTransaction_)
            continue;
        fail(QStringLiteral("语句执行失败"), error);
    }
}

bool Connection::recoverLostSession(const QSqlError& error)
{
    QSqlDatabase db = database();
    if (!engine_->sessionLost(db, error))
        return false;
    if (inTransaction_) {
        // The server's transaction went with the session: what it wrote is gone.
        inTransaction_ = false;
        begun_ = false;
        sessionLost_ = true;
        return false;
    }
    reopenSession();
    return true;
}

void Connection::reopenSession()
{
    sessionLost_ = true;
    clearStatements(true);
    QSqlDatabase db = database();
    db.close();
    if (!db.open()) {
        errors_ = engine_->errorsOf(db.lastError());
        throw ConnectionError(QStringLiteral("无法连接数据库：%1").arg(errors_.value(0).description), errors_);
    }
    try {
        engine_->prepareSession(db, foreign_);
    } catch (const ConnectionError& e) {
        errors_ = e.errors();
        throw;
    }
    sessionLost_ = false;
    inTransaction_ = false;
    begun_ = false;
}

QString Connection::fileChange()
{
    if (file_.isEmpty())
        return {};
    QSqlDatabase db = database();
    std::optional<Abandoned> abandoned = abandonedFile(file_);
    if (!abandoned) {
        quint64 device = 0;
        quint64 inode = 0;
        Engine::FileFate fate = Engine::FileFate::Replaced;
        if (identify(file_, device, inode) && device == fileDevice_ && inode == fileInode_)
            fate = watching_ ? engine_->fileFate(db) : Engine::FileFate::Kept;
        if (fate != Engine::FileFate::Kept)
            abandoned = abandonFile(file_, fate);
    }
    if (abandoned) {
        // Again at each look: a checkpoint refused inside a transaction succeeds at the close.
        engine_->abandonFile(db, abandoned->fate);
        abandoned_ = true;
        return abandoned->text;
    }
    const QString log = engine_->replacedLog(db);
    if (!log.isEmpty())
        return QStringLiteral("数据库的日志文件已被其他程序删除或替换：%1\n"
                              "为避免数据丢失，本次没有保存。请退出程序后重新打开，再保存一次。")
            .arg(QDir::toNativeSeparators(log));
    return {};
}

// A statement prepared earlier that only reads: the file is checked before anything can be written
// to it, and a read meanwhile shows it as it was when opened (a look at the file's name costs a
// system call, as much as a small read).
bool Connection::preparedToRead(const QString& sql) const
{
    if (file_.isEmpty())
        return false;
    const auto it = statements_.find(sql);
    return it != statements_.end() && !(*it)->busy && !(*it)->native && engine_->readsOnly((*it)->query);
}

void Connection::checkFileUnchanged()
{
    const QString text = fileChange();
    if (!text.isEmpty())
        refuseFileChange(text);
}

void Connection::refuseFileChange(const QString& text)
{
    errors_ = {DbError{text, QString(), abandoned_ ? ErrorKind::FileAbandoned : ErrorKind::Other}};
    throw DatabaseError(text, errors_);
}

int Connection::execute(const QString& sql, const Params& params)
{
    std::shared_ptr<Statement> statement = exec(sql, params, true);
    const int affected = statement->query.numRowsAffected();
    release(*statement);
    return affected;
}

QVariant Connection::scalar(const QString& sql, const Params& params)
{
    std::unique_ptr<RowReader> rows = select(sql, params, Rows::Few);
    if (!rows->next() || rows->columnCount() == 0)
        return QVariant();
    const QVariant value = rows->value(0);
    // To the end: a write's refused commit (outside a transaction) comes after its rows.
    while (rows->next()) {
    }
    return value;
}

const QStringList& Connection::columnsOf(const QString& relation)
{
    const QString key = relation.toLower();
    auto it = columns_.find(key);
    if (it == columns_.end()) {
        QSqlQuery q = run(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(relation));
        QStringList names;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            names << rec.fieldName(i);
        it = columns_.insert(key, names);
    }
    return *it;
}

void Connection::beginTransaction()
{
    ensureOpen();
    if (inTransaction_)
        throw DatabaseError(QStringLiteral("事务已经开始，不能再开始新的事务"));
    checkFileUnchanged();
    inTransaction_ = true;
    begun_ = false;
    if (!engine_->lateBegin())
        startTransaction();
    succeed();
}

void Connection::startTransaction()
{
    parkReaders();
    if (!inTransaction_ || begun_)
        return;
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(database());
        if (q.exec(engine_->beginSql()))
            break;
        const QSqlError error = q.lastError();
        inTransaction_ = false;
        if (attempt == 0 && recoverLostSession(error)) {
            inTransaction_ = true;
            continue;
        }
        fail(QStringLiteral("无法开始事务"), error);
    }
    begun_ = true;
    QSqlDatabase db = database();
    changesAtBegin_ = engine_->changesMade(db);
}

bool Connection::yieldWriteLock()
{
    parkReaders();
    if (!inTransaction_ || !begun_)
        return true;
    QSqlDatabase db = database();
    if (!engine_->holdsWriteLock(db))
        return true;
    if (engine_->changesMade(db) != changesAtBegin_)
        return false;
    if (!QSqlQuery(db).exec(QStringLiteral("ROLLBACK")))
        return false;
    begun_ = false; // BEGIN goes out again with the next statement
    return true;
}

void Connection::commit()
{
    parkReaders();
    if (!inTransaction_ || !isOpen())
        return;
    if (!begun_) { // nothing was run: nothing to commit
        inTransaction_ = false;
        succeed();
        return;
    }
    if (const QString change = fileChange(); !change.isEmpty()) {
        // Committing would write into a file nobody reads any more.
        QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
        inTransaction_ = false;
        begun_ = false;
        refuseFileChange(change);
    }
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("COMMIT"))) {
        const QSqlError error = q.lastError();
        if (!recoverLostSession(error))
            QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
        inTransaction_ = false;
        begun_ = false;
        fail(QStringLiteral("无法提交事务"), error);
    }
    inTransaction_ = false;
    begun_ = false;
    succeed();
}

void Connection::rollback()
{
    parkReaders();
    if (!inTransaction_ || !isOpen())
        return;
    const bool begun = begun_;
    inTransaction_ = false;
    begun_ = false;
    if (!begun) {
        succeed();
        return;
    }
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("ROLLBACK"))) {
        const QSqlError error = q.lastError();
        inTransaction_ = true; // so that a lost session is taken for what it is
        begun_ = true;
        const bool lost = recoverLostSession(error);
        inTransaction_ = false;
        begun_ = false;
        if (!lost) // with the session the transaction is gone: rolled back all the same
            fail(QStringLiteral("无法回滚事务"), error);
    }
    succeed();
}

void Connection::savepoint(const QString& name)
{
    parkReaders();
    startTransaction();
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("SAVEPOINT ") + name))
        fail(QStringLiteral("无法建立保存点"), q.lastError());
}

void Connection::releaseSavepoint(const QString& name)
{
    parkReaders();
    startTransaction();
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("RELEASE SAVEPOINT ") + name))
        fail(QStringLiteral("无法释放保存点"), q.lastError());
}

void Connection::rollbackToSavepoint(const QString& name)
{
    parkReaders();
    if (!begun_)
        return;
    QSqlQuery q(database());
    q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
}

Connection& Connection::sibling()
{
    ensureOpen();
    if (!sibling_)
        sibling_ = std::make_unique<Connection>();
    sibling_->setAcceptNewDatabase(acceptNew_);
    sibling_->setForeignDatabase(foreign_);
    if (!sibling_->isOpen())
        sibling_->open(link_);
    return *sibling_;
}

void Connection::attach(DataSet* set)
{
    datasets_.insert(set);
}

void Connection::detach(DataSet* set)
{
    datasets_.remove(set);
}

bool Connection::hasPendingChanges() const
{
    for (const DataSet* set : datasets_)
        if (set->isEditing() || set->hasPendingUpdates())
            return true;
    return false;
}

} // namespace db
