#include "DataLink.h"
#include "Engine.h"
#include "NativeStatement.h"
#include "RowReader.h"
#include "SqlText.h"
#include "WallClock.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <deque>
#include <libpq-fe.h>

namespace db {

namespace {

// Type oids of the PostgreSQL catalog.
enum TypeOid {
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, TextOid = 25,
    Float4Oid = 700, Float8Oid = 701, BpcharOid = 1042, VarcharOid = 1043, DateOid = 1082,
    TimeOid = 1083, TimestampOid = 1114, TimestamptzOid = 1184, NumericOid = 1700,
};

// A column from its type oid, with the length and decimals as Qt's driver reports them from the
// type modifier.
ColumnInfo columnOf(const QString& name, int oid, int length, int decimals, bool textual)
{
    ColumnInfo c;
    c.name = name;
    switch (oid) {
    case BoolOid: c.type = FieldType::Boolean; break;
    case ByteaOid: c.type = FieldType::Blob; break;
    case Int8Oid: c.type = FieldType::LargeInt; break;
    case Int2Oid:
    case Int4Oid: c.type = FieldType::Integer; break;
    case TextOid: c.type = FieldType::Memo; break;
    case Float4Oid:
    case Float8Oid: c.type = FieldType::Float; break;
    case BpcharOid:
        c.type = FieldType::FixedChar;
        c.size = qMax(0, length);
        break;
    case VarcharOid:
        c.type = FieldType::String;
        c.size = qMax(0, length);
        break;
    case DateOid:
    case TimeOid:
    case TimestampOid:
    case TimestamptzOid: c.type = FieldType::DateTime; break;
    case NumericOid:
        c.type = FieldType::Decimal;
        c.precision = qMax(0, length);
        c.scale = decimals >= 0 && length > 0 ? decimals : -1;
        break;
    default:
        c.type = textual ? FieldType::String : FieldType::Unknown;
        break;
    }
    return c;
}


// Reading through libpq: Qt's driver turns every value into a variant of its own first (numbers
// into text, dates through a time-zone conversion), which costs more than the server's work.

PGconn* sessionOf(QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

QAtomicInt statementCounter;

// Oids Qt's driver reads as integers although the columns map to no field type.
bool integerOid(Oid oid)
{
    return oid == 24 || oid == 26 || oid == 28 || oid == 29; // regproc, oid, xid, cid
}

QSqlError errorOf(PGconn* session, PGresult* result)
{
    const QString code = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    const char* text = result ? PQresultErrorMessage(result) : nullptr;
    if (!text || !*text)
        text = session ? PQerrorMessage(session) : "no session";
    return QSqlError(QStringLiteral("QPSQL: Unable to create query"), QString::fromUtf8(text), QSqlError::StatementError,
                     code);
}

// Parameter values as libpq takes them: texts, bytes as they are.
struct Bound {
    explicit Bound(const QVariantList& values)
        : pointers(size_t(values.size()), nullptr), lengths(size_t(values.size()), 0),
          formats(size_t(values.size()), 0)
    {
        texts.reserve(values.size());
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            if (v.isNull() || !v.isValid()) {
                texts << QByteArray();
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Bool: texts << QByteArray(v.toBool() ? "true" : "false"); break;
            case QMetaType::QByteArray:
                texts << v.toByteArray();
                formats[size_t(i)] = 1; // bytes as they are
                break;
            default: texts << v.toString().toUtf8(); break;
            }
            pointers[size_t(i)] = texts.last().constData();
            lengths[size_t(i)] = int(texts.last().size());
        }
    }
    int count() const { return int(pointers.size()); }

    QList<QByteArray> texts;
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;
};

// Only a query can stand under a cursor.
bool isQuery(const QByteArray& sql)
{
    const QByteArray text = sql.trimmed().left(7).toLower();
    return text.startsWith("select") && (text.size() == 6 || (!std::isalnum(uchar(text[6])) && text[6] != '_'));
}

class PgStatement;

class PgRows final : public RowReader {
public:
    PgRows(const Engine& engine, PgStatement& statement, const QVector<ColumnInfo>& columns)
        : engine_(engine), statement_(statement), columns_(columns)
    {
    }
    const QVector<ColumnInfo>& columns() const override { return columns_; }
    bool next() override;
    QVariant value(int column) const override;
    void fill(RowStore& store, quint32 row) const override;

private:
    const Engine& engine_;
    PgStatement& statement_;
    const QVector<ColumnInfo>& columns_;
};

class PgStatement final : public NativeStatement {
public:
    PgStatement(const Engine& engine, PGconn* session, const QString& sql)
        : engine_(engine), session_(session), sql_(sql::numberedPlaceholders(sql).toUtf8()),
          name_("goods_" + QByteArray::number(statementCounter.fetchAndAddRelaxed(1) + 1)), selects_(isQuery(sql_))
    {
    }
    ~PgStatement() override
    {
        finish();
        // Prepared statements live as long as the session; one the cache let go is dropped there.
        if (session_ && prepared_ && PQstatus(session_) == CONNECTION_OK) {
            const PGTransactionStatusType status = PQtransactionStatus(session_);
            if (status == PQTRANS_IDLE || status == PQTRANS_INTRANS)
                PQclear(PQexec(session_, ("DEALLOCATE " + name_).constData()));
        }
    }


    bool exec(const QVariantList& values, Fetch fetch, Batches batches) override
    {
        finish();
        if (!session_) {
            error_ = errorOf(nullptr, nullptr);
            return false;
        }
        // What Qt's driver left of a query it has done with (it drops such rows itself before
        // sending anything).
        if (PQtransactionStatus(session_) == PQTRANS_ACTIVE)
            while (PGresult* r = PQgetResult(session_))
                PQclear(r);
        Bound bound(values);
        if (fetch == Fetch::FirstRowsFirst && selects_ && PQtransactionStatus(session_) != PQTRANS_INERROR)
            return openCursor(bound, batches);
        if (!prepared_) {
            PGresult* r = PQprepare(session_, name_.constData(), sql_.constData(), int(values.size()), nullptr);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            if (!ok)
                error_ = errorOf(session_, r);
            PQclear(r);
            if (!ok)
                return false;
            prepared_ = true;
        }
        // Outside a transaction a read left halfway can be cancelled; inside, that would abort it.
        cancellable_ = PQtransactionStatus(session_) == PQTRANS_IDLE;
        if (!PQsendQueryPrepared(session_, name_.constData(), bound.count(), bound.pointers.data(), bound.lengths.data(),
                                 bound.formats.data(), 0)) {
            error_ = errorOf(session_, nullptr);
            return false;
        }
        active_ = true;
        ended_ = false;
        lost_ = false;
        // One row at a time: a large result is never held twice (here and in the dataset). A
        // small one comes whole, without the mode's extra reads.
        if (fetch != Fetch::Whole)
            PQsetSingleRowMode(session_);
        if (!nextResult()) {
            error_ = errorOf(session_, result_);
            finish();
            return false;
        }
        fields_ = PQnfields(result_);
        return true;
    }

    QSqlError error() const override { return error_; }

    QVector<ColumnInfo> describe() const override
    {
        QVector<ColumnInfo> cols;
        if (!result_)
            return cols;
        cols.reserve(fields_);
        for (int i = 0; i < fields_; ++i) {
            const Oid oid = PQftype(result_, i);
            const int modifier = PQfmod(result_, i);
            int length = PQfsize(result_, i);
            int decimals = modifier;
            if (oid == NumericOid) {
                if (modifier != -1) {
                    length = modifier >> 16;
                    decimals = (modifier - 4) & 0xffff;
                }
            } else if (length == -1 && modifier >= 4) {
                length = modifier - 4;
                decimals = -1;
            }
            const bool textual = !integerOid(oid) && oid != 702 && oid != 703 && oid != 1266;
            cols << columnOf(QString::fromUtf8(PQfname(result_, i)), int(oid), length, decimals, textual);
        }
        return cols;
    }
    int columnCount() const override { return fields_; }

    std::unique_ptr<RowReader> rows(const QVector<ColumnInfo>& columns) override
    {
        return std::make_unique<PgRows>(engine_, *this, columns);
    }

    void finish() override
    {
        if (result_)
            PQclear(result_);
        result_ = nullptr;
        if (cursorOpen_) {
            closeCursor();
        } else if (active_ && session_) {
            // The rows of a read left halfway are not all fetched only to be dropped: the server
            // stops sending them. What was sent meanwhile, and the error the stop gives, are dropped.
            if (!ended_ && cancellable_)
                if (PGcancel* cancel = PQgetCancel(session_)) {
                    char text[256];
                    PQcancel(cancel, text, int(sizeof text));
                    PQfreeCancel(cancel);
                }
            while (PGresult* r = PQgetResult(session_))
                PQclear(r);
        }
        active_ = false;
        dropParked();
        row_ = -1;
    }

    void park() override
    {
        if (!active_ || !session_)
            return;
        if (cursorOpen_) {
            parked_.push_back(fetchRows(0));
            return;
        }
        while (PGresult* r = PQgetResult(session_))
            parked_.push_back(r);
        active_ = false;
    }

    void detach() override
    {
        if (result_)
            PQclear(result_);
        result_ = nullptr;
        active_ = false;
        cursorOpen_ = false;
        dropParked();
        session_ = nullptr;
    }

    // The next row; false at the end. Throws DatabaseError when the server fails midway.
    bool nextRow()
    {
        if (!result_)
            return false;
        while (row_ + 1 >= PQntuples(result_)) {
            if (!active_ && parked_.empty())
                return false;
            PQclear(result_);
            result_ = nullptr;
            row_ = -1;
            if (!nextResult()) {
                if (!result_) {
                    active_ = false;
                    if (lost_) {
                        const QString text = QStringLiteral("查询结果没有读完就中断了：连接上又执行了别的语句");
                        throw DatabaseError(text, {DbError{text, QString()}});
                    }
                    return false;
                }
                const QSqlError error = errorOf(session_, result_);
                finish();
                const QList<DbError> errors = engine_.errorsOf(error);
                throw DatabaseError(errors.value(0).description, errors);
            }
        }
        ++row_;
        return true;
    }

    const char* text(int column) const { return PQgetvalue(result_, row_, column); }
    int length(int column) const { return PQgetlength(result_, row_, column); }
    bool isNull(int column) const { return PQgetisnull(result_, row_, column); }
    Oid oid(int column) const { return PQftype(result_, column); }

private:
    // The next result of the run into result_: false at the end (result_ null) or on an error.
    bool nextResult()
    {
        if (!parked_.empty()) {
            result_ = parked_.front();
            parked_.pop_front();
        } else if (active_ && session_) {
            result_ = cursorOpen_ ? fetchRows(batch_) : PQgetResult(session_);
        } else {
            result_ = nullptr;
        }
        if (!result_) {
            active_ = false;
            // The rows stopped before their end: something else took the session meanwhile.
            lost_ = !ended_;
            return false;
        }
        switch (PQresultStatus(result_)) {
        case PGRES_SINGLE_TUPLE:
            return true;
        case PGRES_TUPLES_OK:
        case PGRES_COMMAND_OK:
            ended_ = ended_ || !cursorOpen_; // a cursor's batch: more may follow
            return true;
        default:
            ended_ = true;
            return false;
        }
    }

    // Reading through a cursor: the server plans for the first rows (cursor_tuple_fraction)
    // instead of for the whole result, which for a report over many lines means reading them in
    // order through the indexes rather than joining and sorting every line before the first
    // comes. Outside a transaction the cursor gets a read-only one of its own, ended with it.
    // The first FETCH asks for what the reader shows first, later ones for its slice, or batches
    // growing to largestBatch where it reads for a time rather than a count.
    bool openCursor(const Bound& bound, Batches batches)
    {
        batches_ = batches;
        ownTransaction_ = PQtransactionStatus(session_) == PQTRANS_IDLE;
        if (ownTransaction_ && !command("BEGIN READ ONLY"))
            return false;
        cursorOpen_ = active_ = true;
        ended_ = lost_ = false;
        PGresult* r = PQexecParams(session_, ("DECLARE " + name_ + " NO SCROLL CURSOR FOR " + sql_).constData(),
                                   bound.count(), nullptr, bound.pointers.data(), bound.lengths.data(),
                                   bound.formats.data(), 0);
        const bool declared = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!declared)
            error_ = errorOf(session_, r);
        PQclear(r);
        if (!declared) {
            closeCursor();
            return false;
        }
        batch_ = batches_.first > 0 ? batches_.first : firstBatch;
        if (!nextResult()) {
            error_ = errorOf(session_, result_);
            finish();
            return false;
        }
        fields_ = PQnfields(result_);
        return true;
    }

    // The cursor's next count rows (0: all that are left); the cursor closes at its end or error.
    PGresult* fetchRows(int count)
    {
        const QByteArray sql = "FETCH " + (count > 0 ? QByteArray::number(count) : QByteArray("ALL")) + " FROM " + name_;
        PGresult* r = PQexec(session_, sql.constData());
        if (PQresultStatus(r) != PGRES_TUPLES_OK || count == 0 || PQntuples(r) < count)
            closeCursor();
        // The first screen small, then batches that keep a slice's round trips few.
        batch_ = batches_.later > 0 ? batches_.later : std::min(std::max(batch_, firstBatch) * 4, largestBatch);
        return r;
    }

    void closeCursor()
    {
        cursorOpen_ = active_ = false;
        ended_ = true;
        if (!session_ || PQstatus(session_) != CONNECTION_OK)
            return;
        const PGTransactionStatusType status = PQtransactionStatus(session_);
        if (ownTransaction_ && status != PQTRANS_IDLE)
            command(status == PQTRANS_INTRANS ? "COMMIT" : "ROLLBACK");
        else if (!ownTransaction_ && status == PQTRANS_INTRANS)
            command("CLOSE " + name_);
    }

    bool command(const QByteArray& sql)
    {
        PGresult* r = PQexec(session_, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok)
            error_ = errorOf(session_, r);
        PQclear(r);
        return ok;
    }

    void dropParked()
    {
        for (PGresult* r : parked_)
            PQclear(r);
        parked_.clear();
    }

    const Engine& engine_;
    PGconn* session_;
    QByteArray sql_;
    QByteArray name_; // of the prepared statement, and of the cursor
    bool selects_;    // a query, which may be read through a cursor
    bool prepared_ = false;
    bool cursorOpen_ = false;
    bool ownTransaction_ = false; // the cursor's transaction began with it
    static constexpr int firstBatch = 200;
    static constexpr int largestBatch = 3200;
    int batch_ = firstBatch;
    Batches batches_;
    bool active_ = false; // results of the last run still come from the session
    bool ended_ = false;  // the last run's end (or its error) has come
    bool lost_ = false;   // the results stopped before their end
    bool cancellable_ = false; // the last run began outside a transaction
    std::deque<PGresult*> parked_;
    PGresult* result_ = nullptr;
    int row_ = -1;
    int fields_ = 0;
    QSqlError error_;
};

bool PgRows::next()
{
    return statement_.nextRow();
}

QVariant PgRows::value(int column) const
{
    if (statement_.isNull(column))
        return QVariant();
    const char* s = statement_.text(column);
    const int n = statement_.length(column);
    const ColumnInfo& c = columns_[column];
    QVariant raw;
    switch (c.type) {
    case FieldType::Boolean: raw = s[0] == 't'; break;
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Decimal:
    case FieldType::Float: raw = QString::fromLatin1(s, n); break;
    case FieldType::Blob: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &size);
        raw = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        break;
    }
    case FieldType::DateTime: {
        qint64 day = 0;
        int ms = 0;
        if (parseWallClock(s, n, day, ms))
            return wallClock(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(ms));
        raw = QString::fromLatin1(s, n);
        break;
    }
    default:
        if (integerOid(statement_.oid(column)))
            return std::atoi(s);
        raw = QString::fromUtf8(s, n);
        break;
    }
    return engine_.fromDb(raw, c);
}

void PgRows::fill(RowStore& store, quint32 row) const
{
    for (int i = 0, n = int(columns_.size()); i < n; ++i) {
        if (statement_.isNull(i))
            continue;
        const char* s = statement_.text(i);
        const int size = statement_.length(i);
        const ColumnInfo& c = columns_[i];
        switch (c.type) {
        case FieldType::Integer:
        case FieldType::LargeInt: {
            qint64 v = 0;
            const auto [end, ec] = std::from_chars(s, s + size, v);
            if (ec != std::errc() || end != s + size)
                break;
            store.setInteger(row, i, v);
            continue;
        }
        case FieldType::Boolean: store.setBool(row, i, s[0] == 't'); continue;
        case FieldType::Decimal:
        case FieldType::Float: {
            double v = 0;
            const auto [end, ec] = std::from_chars(s, s + size, v);
            if (ec != std::errc() || end != s + size)
                break;
            store.setDouble(row, i, c.type == FieldType::Decimal ? roundToScale(v, c.scale) : v);
            continue;
        }
        case FieldType::DateTime: {
            qint64 day = 0;
            int ms = 0;
            if (!parseWallClock(s, size, day, ms))
                break;
            store.setWallClock(row, i, day, ms);
            continue;
        }
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::Memo: store.setTextUtf8(row, i, s, size); continue;
        default: break;
        }
        store.set(row, i, value(i));
    }
}

class PostgresEngine final : public Engine {
public:
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    QString driverName() const override { return QStringLiteral("QPSQL"); }

    void configure(QSqlDatabase& db, const DataLink& link, bool) const override
    {
        const QString database = link.value(QStringLiteral("Initial Catalog"));
        if (database.trimmed().isEmpty())
            throw ConnectionError(QStringLiteral("数据连接文件没有指定数据库（Initial Catalog）"));
        QString options = QStringLiteral("connect_timeout=15;application_name=goods");
        const QString sslMode = link.value(QStringLiteral("SSL Mode")).trimmed().toLower();
        if (!sslMode.isEmpty()) {
            static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"),
                                              QStringLiteral("prefer"), QStringLiteral("require"),
                                              QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
            if (!modes.contains(sslMode))
                throw ConnectionError(QStringLiteral("数据连接文件的 SSL Mode 无效：%1（可用的值：%2）")
                                          .arg(link.value(QStringLiteral("SSL Mode")).trimmed(), modes.join(u", ")));
            options += QStringLiteral(";sslmode=") + sslMode;
        }
        db.setHostName(link.value(QStringLiteral("Data Source")).trimmed());
        const QString port = link.value(QStringLiteral("Port")).trimmed();
        if (!port.isEmpty())
            db.setPort(port.toInt());
        db.setDatabaseName(database.trimmed());
        db.setUserName(link.value(QStringLiteral("User ID")).trimmed());
        // Without a password the server's own means apply: peer authentication, a password file.
        if (link.contains(QStringLiteral("Password")))
            db.setPassword(link.value(QStringLiteral("Password")));
        db.setConnectOptions(options);
    }

    void prepareSession(QSqlDatabase& db, bool) const override
    {
        // Statements are prepared once per session; a plan made without the values would take a
        // report's period for a thousand rows and sort a year of lines before the first one comes,
        // where the plan for the values reads them in order from the date index.
        // No JIT: compiling a report's statement held its first rows back by 0.2–0.3 s, and the
        // largest aggregation ran no faster with it.
        for (const QString& sql : {QStringLiteral("SET client_encoding = 'UTF8'"), QStringLiteral("SET datestyle = 'ISO, YMD'"),
                                   QStringLiteral("SET plan_cache_mode = force_custom_plan"), QStringLiteral("SET jit = off")}) {
            QSqlQuery q(db);
            if (!q.exec(sql)) {
                const QList<DbError> errors = errorsOf(q.lastError());
                throw ConnectionError(
                    QStringLiteral("无法设置数据库连接（%1）：%2").arg(sql, errors.value(0).description), errors);
            }
        }
    }

    // Class 08 (connection exception) and 57P (server shutting down, backend ended) name a lost
    // session; the driver's own "server closed the connection" carries no code, so a probe decides.
    bool sessionLost(QSqlDatabase& db, const QSqlError& error) const override
    {
        const QString code = error.nativeErrorCode();
        if (!code.isEmpty() && !code.startsWith(QLatin1String("08")) && !code.startsWith(QLatin1String("57P")))
            return false;
        QSqlQuery probe(db);
        return !probe.exec(QStringLiteral("SELECT 1"));
    }

    // The library's own words for a server it cannot reach: they come without a code (a refused
    // log-in does not read like them).
    static bool serverGone(const QSqlError& error)
    {
        if (!error.nativeErrorCode().isEmpty())
            return false;
        const QString text = error.databaseText() + u' ' + error.driverText();
        for (const char* words : {"Connection refused", "No such file or directory", "server closed the connection",
                                  "no connection to the server", "could not connect", "timeout expired"})
            if (text.contains(QLatin1String(words), Qt::CaseInsensitive))
                return true;
        return false;
    }

    QList<DbError> errorsOf(const QSqlError& error) const override
    {
        QList<DbError> errors = Engine::errorsOf(error);
        if (errors.isEmpty())
            return errors;
        const QString code = error.nativeErrorCode();
        if (code == QLatin1String("23505"))
            errors.first().kind = ErrorKind::DuplicateKey;
        else if (code == QLatin1String("25006"))
            explainError(errors.first(), ErrorKind::ReadOnly);
        else if (code == QLatin1String("53100"))
            explainError(errors.first(), ErrorKind::DiskFull);
        else if (code == QLatin1String("55P03") || code == QLatin1String("40P01"))
            explainError(errors.first(), ErrorKind::Busy);
        else if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")) || serverGone(error))
            explainError(errors.first(), ErrorKind::ServerGone);
        return errors;
    }

    // The server compares text case-insensitively in LIKE, as the windows expect.
    QString translate(const QString& sql) const override
    {
        return sql::replaceKeyword(sql, QStringLiteral("like"), QStringLiteral("ILIKE"));
    }

    void setupQuery(QSqlQuery& query) const override
    {
        query.setForwardOnly(true);
        query.setNumericalPrecisionPolicy(QSql::HighPrecision); // numeric arrives as exact text
    }
    QString beginSql() const override { return QStringLiteral("BEGIN"); }
    bool statementSavepoints() const override { return true; }

    QVector<ColumnInfo> describe(const QSqlQuery& query) const override
    {
        const QSqlRecord rec = query.record();
        QVector<ColumnInfo> cols;
        cols.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            const QSqlField f = rec.field(i);
            cols << columnOf(f.name(), f.typeID(), f.length(), f.precision(), f.metaType().id() == QMetaType::QString);
        }
        return cols;
    }

    std::unique_ptr<NativeStatement> nativeStatement(QSqlDatabase& db, const QString& sql) const override;

    QVariant toDb(const QVariant& value, FieldType type) const override
    {
        if (value.isNull() || !value.isValid())
            return QVariant(QMetaType::fromType<QString>());
        switch (value.typeId()) {
        case QMetaType::QDateTime: // as local wall time: the columns are timestamps without zone
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        case QMetaType::QDate:
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::Double:
        case QMetaType::Float:
            // The shortest text that reads back as the same double: 7.77, not 7.7699999999999996.
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        default:
            break;
        }
        if (type == FieldType::Boolean)
            return value.toBool();
        return value;
    }

    QString columnType(const ColumnDef& c) const override
    {
        switch (c.type) {
        case ColType::Identity: return QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        case ColType::Integer: return QStringLiteral("INTEGER");
        case ColType::Text: return QStringLiteral("VARCHAR(%1)").arg(c.size > 0 ? c.size : 20);
        case ColType::Memo: return QStringLiteral("TEXT");
        case ColType::FixedChar: return QStringLiteral("CHAR(%1)").arg(c.size > 0 ? c.size : 1);
        case ColType::Decimal: return QStringLiteral("NUMERIC(%1,%2)").arg(c.size).arg(c.scale);
        case ColType::Money: return QStringLiteral("NUMERIC(19,4)");
        case ColType::Boolean: return QStringLiteral("BOOLEAN");
        case ColType::DateTime: return QStringLiteral("TIMESTAMP");
        case ColType::Blob: return QStringLiteral("BYTEA");
        }
        return {};
    }

    QString booleanLiteral(bool value) const override { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

    bool hasRelation(QSqlDatabase& db, const QString& name) const override
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                 "WHERE n.nspname = current_schema() AND c.relname = lower(?)"));
        q.addBindValue(name);
        return q.exec() && q.next();
    }
};

std::unique_ptr<NativeStatement> PostgresEngine::nativeStatement(QSqlDatabase& db, const QString& sql) const
{
    PGconn* session = sessionOf(db);
    if (!session)
        return nullptr;
    return std::make_unique<PgStatement>(*this, session, sql);
}

} // namespace

std::unique_ptr<Engine> makePostgresEngine()
{
    return std::make_unique<PostgresEngine>();
}

} // namespace db
