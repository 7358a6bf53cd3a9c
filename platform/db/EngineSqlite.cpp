#include "DataLink.h"
#include "Engine.h"
#include "RowReader.h"
#include "WallClock.h"
#include "SqlText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>
#include <map>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_DECLARE_OPAQUE_POINTER(sqlite3_stmt*)
Q_DECLARE_METATYPE(sqlite3_stmt*)

namespace db {

namespace {

// The name of the check that a number column holds numbers ends in this.
const QString kNumberCheck = QStringLiteral("_is_number");

constexpr int busyTimeoutMs = 3000;

QString refusedText(const QString& file, const QString& reason)
{
    return QStringLiteral("不能使用数据库文件 %1：%2").arg(QDir::toNativeSeparators(file), reason);
}

ConnectionError refused(const QString& file, const QString& reason)
{
    const QString text = refusedText(file, reason);
    return ConnectionError(text, {DbError{text, QString()}});
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(h.constData());
    return nullptr;
}

#ifdef Q_OS_UNIX
// The default VFS with one addition: each database file and write-ahead log remembers the device
// and inode it had when SQLite opened it, so that a log deleted or replaced by another program
// under a live connection can be told from the one on disk (nothing else says which file a
// descriptor of SQLite's is).
struct OpenedAs {
    const char* path; // SQLite keeps the name until the file is closed
    dev_t device;
    ino_t inode;
    bool known;
    bool log; // the write-ahead log (the session is in WAL mode while it has one open)
};

sqlite3_vfs* underlying = nullptr;
sqlite3_vfs identifying;

int offsetOfOpenedAs()
{
    return (underlying->szOsFile + int(alignof(OpenedAs)) - 1) / int(alignof(OpenedAs)) * int(alignof(OpenedAs));
}

OpenedAs& openedAs(sqlite3_file* file)
{
    return *reinterpret_cast<OpenedAs*>(reinterpret_cast<char*>(file) + offsetOfOpenedAs());
}

int openIdentified(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    OpenedAs& as = openedAs(file);
    as = OpenedAs{name, 0, 0, false, (flags & SQLITE_OPEN_WAL) != 0};
    const int rc = underlying->xOpen(underlying, name, file, flags, outFlags);
    struct stat info;
    if (rc == SQLITE_OK && name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)) && ::stat(name, &info) == 0) {
        as.device = info.st_dev;
        as.inode = info.st_ino;
        as.known = true;
    }
    return rc;
}

// Installed as the default before the first connection opens; Qt's driver opens with the default.
sqlite3_vfs* identifyingVfs()
{
    static sqlite3_vfs* installed = [] {
        sqlite3_initialize();
        underlying = sqlite3_vfs_find(nullptr);
        if (!underlying)
            return static_cast<sqlite3_vfs*>(nullptr);
        identifying = *underlying;
        identifying.zName = "goods-unix";
        identifying.szOsFile = offsetOfOpenedAs() + int(sizeof(OpenedAs));
        identifying.xOpen = openIdentified;
        identifying.pNext = nullptr;
        return sqlite3_vfs_register(&identifying, 1) == SQLITE_OK ? &identifying : nullptr;
    }();
    return installed;
}

// The write-ahead log the session holds open, when it is no longer the file under its name.
QString replacedLog(sqlite3* handle)
{
    sqlite3_vfs* vfs = nullptr;
    if (!handle || !identifyingVfs() || sqlite3_file_control(handle, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK
        || vfs != identifyingVfs())
        return {};
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log || !log->pMethods)
        return {};
    const OpenedAs& as = openedAs(log);
    if (!as.known)
        return {};
    struct stat info;
    if (::stat(as.path, &info) == 0 && info.st_dev == as.device && info.st_ino == as.inode)
        return {};
    return QFile::decodeName(as.path);
}

// The main database file of a session, when it was opened through the identifying VFS.
sqlite3_file* mainFile(sqlite3* handle)
{
    sqlite3_vfs* vfs = nullptr;
    sqlite3_file* file = nullptr;
    if (!handle || !identifyingVfs() || sqlite3_file_control(handle, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK
        || vfs != identifyingVfs() || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK
        || !file || !file->pMethods || !openedAs(file).known)
        return nullptr;
    return file;
}

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

bool identityOf(const QByteArray& path, Identity& identity, struct stat* info = nullptr)
{
    struct stat own;
    struct stat* at = info ? info : &own;
    if (::stat(path.constData(), at) != 0)
        return false;
    identity = Identity{at->st_dev, at->st_ino};
    return true;
}

// The database file as the log index explains it. A file changes only through a checkpoint, which
// also moves the index on (frames written back, or a new log begun): a file that changed while the
// index stayed where it was was written by someone else.
struct Stamp {
    QByteArray file;  // size, modification time and the header's first 100 bytes
    QByteArray index; // the log's salts and the frames written back
};

struct Watched {
    QByteArray name;  // the file's name as the connections gave it
    QByteArray path;  // as SQLite names it (its log and index are this name with -wal and -shm)
    Identity log;
    Identity index;
    bool logKnown = false;
    bool indexKnown = false;
    Stamp base;
    bool stamped = false;
    int sessions = 0;
};

QMutex watchMutex;

std::map<std::pair<dev_t, ino_t>, Watched>& watchedFiles()
{
    static std::map<std::pair<dev_t, ino_t>, Watched> files;
    return files;
}

std::pair<dev_t, ino_t> keyOf(sqlite3_file* file)
{
    const OpenedAs& as = openedAs(file);
    return {as.device, as.inode};
}

template <typename T>
QByteArray bytesOf(const T& value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

bool inWalMode(sqlite3* handle)
{
    sqlite3_file* log = nullptr;
    return sqlite3_file_control(handle, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log && log->pMethods
           && openedAs(log).log;
}

// Taken under the log's checkpoint lock, so that no checkpoint is half-way through the file.
// Only in WAL mode: the index would be made anew for a file in another mode.
std::optional<Stamp> stampOf(sqlite3* handle, sqlite3_file* file)
{
    if (!inWalMode(handle))
        return std::nullopt;
    const sqlite3_io_methods* io = file->pMethods;
    if (io->iVersion < 2 || !io->xShmMap || !io->xShmLock)
        return std::nullopt;
    volatile void* region = nullptr;
    if (io->xShmMap(file, 0, 32768, 0, &region) != SQLITE_OK || !region)
        return std::nullopt;
    constexpr int checkpointLock = 1;
    if (io->xShmLock(file, checkpointLock, 1, SQLITE_SHM_LOCK | SQLITE_SHM_SHARED) != SQLITE_OK)
        return std::nullopt;
    std::optional<Stamp> stamp;
    struct stat info;
    char header[100];
    if (::stat(openedAs(file).path, &info) == 0) {
        const int read = io->xRead(file, header, int(sizeof header), 0); // a short file reads as zeros
        if (read == SQLITE_OK || read == SQLITE_IOERR_SHORT_READ) {
            io->xShmBarrier(file);
            const auto* index = reinterpret_cast<const volatile char*>(region);
            char salts[8];
            char backfilled[4];
            for (int i = 0; i < 8; ++i)
                salts[i] = index[32 + i];
            for (int i = 0; i < 4; ++i)
                backfilled[i] = index[96 + i];
            stamp = Stamp{QByteArray(header, sizeof header) + bytesOf(info.st_size) + bytesOf(info.st_mtim.tv_sec)
                              + bytesOf(info.st_mtim.tv_nsec),
                          QByteArray(salts, sizeof salts) + QByteArray(backfilled, sizeof backfilled)};
        }
    }
    io->xShmLock(file, checkpointLock, 1, SQLITE_SHM_UNLOCK | SQLITE_SHM_SHARED);
    return stamp;
}

void removeStale(const Watched& watched)
{
    const std::pair<QByteArray, std::pair<bool, Identity>> files[] = {
        {watched.path + "-wal", {watched.logKnown, watched.log}},
        {watched.path + "-shm", {watched.indexKnown, watched.index}},
    };
    for (const auto& [path, known] : files) {
        Identity now;
        if (known.first && identityOf(path, now) && now == known.second)
            ::unlink(path.constData());
    }
}

void watchFile(sqlite3* handle, const QString& name)
{
    sqlite3_file* file = mainFile(handle);
    if (!file)
        return;
    const OpenedAs& as = openedAs(file);
    QMutexLocker lock(&watchMutex);
    Watched& watched = watchedFiles()[keyOf(file)];
    if (watched.sessions++ > 0)
        return;
    watched.name = QFile::encodeName(name);
    watched.path = QByteArray(as.path);
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log && log->pMethods
        && openedAs(log).known) {
        watched.log = Identity{openedAs(log).device, openedAs(log).inode};
        watched.logKnown = true;
    }
    watched.indexKnown = identityOf(watched.path + "-shm", watched.index);
    lock.unlock();
    if (std::optional<Stamp> stamp = stampOf(handle, file)) {
        lock.relock();
        watched.base = *stamp;
        watched.stamped = true;
    }
}

void unwatchFile(sqlite3* handle)
{
    sqlite3_file* file = mainFile(handle);
    if (!file)
        return;
    QMutexLocker lock(&watchMutex);
    auto it = watchedFiles().find(keyOf(file));
    if (it != watchedFiles().end() && --it->second.sessions <= 0)
        watchedFiles().erase(it);
}

Engine::FileFate fileFate(sqlite3* handle)
{
    sqlite3_file* file = mainFile(handle);
    if (!file)
        return Engine::FileFate::Kept;
    const OpenedAs& as = openedAs(file);
    Identity now;
    if (!identityOf(QByteArray(as.path), now) || now != Identity{as.device, as.inode})
        return Engine::FileFate::Replaced;
    {
        QMutexLocker lock(&watchMutex);
        const auto it = watchedFiles().find(keyOf(file));
        if (it == watchedFiles().end() || !it->second.stamped)
            return Engine::FileFate::Kept;
    }
    const std::optional<Stamp> stamp = stampOf(handle, file);
    if (!stamp)
        return Engine::FileFate::Kept; // a checkpoint is running: the next look tells
    QMutexLocker lock(&watchMutex);
    const auto it = watchedFiles().find(keyOf(file));
    if (it == watchedFiles().end())
        return Engine::FileFate::Kept;
    Stamp& base = it->second.base;
    if (stamp->file == base.file) {
        base.index = stamp->index;
        return Engine::FileFate::Kept;
    }
    if (stamp->index != base.index) {
        base = *stamp;
        return Engine::FileFate::Kept;
    }
    return Engine::FileFate::Overwritten;
}

bool replacedWhileOpen(const QString& name)
{
    const QByteArray wanted = QFile::encodeName(name);
    Identity now;
    const bool exists = identityOf(wanted, now);
    bool replaced = false;
    QMutexLocker lock(&watchMutex);
    for (const auto& [key, watched] : watchedFiles()) {
        if (watched.name != wanted || (exists && now == Identity{key.first, key.second}))
            continue;
        removeStale(watched);
        replaced = true;
    }
    return replaced;
}

void abandonFile(sqlite3* handle, Engine::FileFate fate)
{
    if (!handle)
        return;
    // The file that left the name may have been moved, not deleted: it keeps what its log holds.
    if (fate == Engine::FileFate::Replaced)
        sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Closing the last session would otherwise write the log into the file under its name.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_file* file = mainFile(handle);
    if (!file)
        return;
    QMutexLocker lock(&watchMutex);
    const auto it = watchedFiles().find(keyOf(file));
    if (it != watchedFiles().end())
        removeStale(it->second);
}
#else
void identifyingVfs() {}
QString replacedLog(sqlite3*) { return {}; }
void watchFile(sqlite3*, const QString&) {}
void unwatchFile(sqlite3*) {}
Engine::FileFate fileFate(sqlite3*) { return Engine::FileFate::Kept; }
bool replacedWhileOpen(const QString&) { return false; }
void abandonFile(sqlite3* handle, Engine::FileFate)
{
    if (handle)
        sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}
#endif

// Column type from the declared type ("DECIMAL(10,2)", "VARCHAR(50)", "BOOLEAN" ...).
ColumnInfo fromDeclared(const QString& declared, ColumnInfo c)
{
    const QString t = declared.trimmed().toLower();
    static const QRegularExpression args(QStringLiteral(R"(\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))"));
    const auto m = args.match(t);
    const int a = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int b = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toInt() : 0;
    if (t.startsWith(u"bool") || t == u"bit") {
        c.type = FieldType::Boolean;
    } else if (t.contains(u"date") || t.contains(u"time")) {
        c.type = FieldType::DateTime;
    } else if (t.startsWith(u"bigint")) {
        c.type = FieldType::LargeInt;
    } else if (t.contains(u"int")) {
        c.type = FieldType::Integer;
    } else if (t.startsWith(u"decimal") || t.startsWith(u"numeric")) {
        c.type = FieldType::Decimal;
        c.precision = a ? a : 18;
        c.scale = m.hasMatch() ? b : 0;
    } else if (t.startsWith(u"money")) {
        c.type = FieldType::Decimal;
        c.precision = 19;
        c.scale = 4;
    } else if (t.startsWith(u"real") || t.startsWith(u"float") || t.startsWith(u"double")) {
        c.type = FieldType::Float;
    } else if (t.startsWith(u"char") || t.startsWith(u"nchar")) {
        c.type = FieldType::FixedChar;
        c.size = a;
    } else if (t.contains(u"char")) {
        c.type = FieldType::String;
        c.size = a;
    } else if (t.startsWith(u"text") || t.contains(u"clob")) {
        c.type = FieldType::Memo;
    } else if (t.startsWith(u"blob") || t.contains(u"binary") || t == u"image") {
        c.type = FieldType::Blob;
    }
    return c;
}

// One value of a row as the statement handed it out; text and blob bytes stay where SQLite keeps
// them until the next step.
struct Cell {
    int type;
    int size;
    union {
        qint64 integer;
        double real;
        quintptr bytes;
    };
};

// Steps the query's statement itself: through the driver every value is copied twice and its text
// converted to UTF-16 by SQLite first. The driver has read the first row already while executing,
// so that one comes from the query.
class SqliteRows final : public RowReader {
public:
    SqliteRows(const Engine& engine, QSqlQuery& query, sqlite3_stmt* statement, const QVector<ColumnInfo>& columns)
        : engine_(engine), query_(query), statement_(statement), columns_(columns)
    {
    }
    const QVector<ColumnInfo>& columns() const override { return columns_; }

    bool next() override
    {
        if (!started_) {
            started_ = true;
            fromQuery_ = query_.next();
            return fromQuery_;
        }
        if (done_)
            return false;
        fromQuery_ = false;
        const int status = sqlite3_step(statement_);
        if (status == SQLITE_ROW)
            return true;
        done_ = true;
        if (status != SQLITE_DONE) {
            sqlite3* handle = sqlite3_db_handle(statement_);
            const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
            throw DatabaseError(text, {DbError{text, QString::number(sqlite3_extended_errcode(handle))}});
        }
        return false;
    }

    QVariant value(int column) const override
    {
        if (fromQuery_)
            return engine_.fromDb(query_.value(column), columns_[column]);
        Cell cell;
        pack(column, cell);
        return engine_.fromDb(raw(cell), columns_[column]);
    }

    void fill(RowStore& store, quint32 row) const override
    {
        if (fromQuery_)
            return RowReader::fill(store, row);
        const size_t n = size_t(columns_.size());
        cells_.resize(n);
        hashes_.resize(n);
        for (size_t i = 0; i < n; ++i)
            pack(int(i), cells_[i]);
        storeRow(store, row, cells_.data(), hashes_.data());
    }


    // The current row's value of a column as it stands in the statement.
    void pack(int column, Cell& cell) const
    {
        cell.type = sqlite3_column_type(statement_, column);
        cell.size = 0;
        switch (cell.type) {
        case SQLITE_INTEGER:
            cell.integer = sqlite3_column_int64(statement_, column);
            return;
        case SQLITE_FLOAT:
            cell.real = sqlite3_column_double(statement_, column);
            return;
        case SQLITE_NULL:
            cell.integer = 0;
            return;
        default:
            break;
        }
        const void* data = cell.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(statement_, column))
                                                    : sqlite3_column_blob(statement_, column);
        cell.size = sqlite3_column_bytes(statement_, column);
        if (!data) {
            data = "";
            cell.size = 0;
        }
        cell.bytes = quintptr(data);
    }

    // A row's values into a row of the store that is still all nulls: straight into its columns, no
    // variant, dates parsed from their UTF-8 text. Anything not in the usual form of its column goes
    // the way value() takes. Touches nothing but the
    // store, the cells and hashes.
    void storeRow(RowStore& store, quint32 row, const Cell* cells, size_t* hashes) const
    {
        const int n = int(columns_.size());
        // The texts' index look-ups are started first and finished below, so that their cache
        // misses overlap with the work on the other columns.
        for (int i = 0; i < n; ++i) {
            const Cell& c = cells[i];
            hashes[i] = c.type == SQLITE_TEXT && isTextType(columns_[i].type)
                            ? store.prepareTextUtf8(i, text(c), c.size)
                            : 0;
        }
        for (int i = 0; i < n; ++i) {
            const Cell& cell = cells[i];
            const int type = cell.type;
            if (type == SQLITE_NULL)
                continue;
            const ColumnInfo& c = columns_[i];
            switch (c.type) {
            case FieldType::Integer:
            case FieldType::LargeInt:
                if (type != SQLITE_INTEGER)
                    break;
                store.setInteger(row, i, cell.integer);
                continue;
            case FieldType::Boolean:
                if (type != SQLITE_INTEGER)
                    break;
                store.setBool(row, i, cell.integer != 0);
                continue;
            case FieldType::Decimal:
            case FieldType::Float: {
                if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
                    break;
                const double v = type == SQLITE_INTEGER ? double(cell.integer) : cell.real;
                store.setDouble(row, i, c.type == FieldType::Decimal ? roundToScale(v, c.scale) : v);
                continue;
            }
            case FieldType::DateTime: {
                if (type != SQLITE_TEXT)
                    break;
                qint64 day = 0;
                int ms = 0;
                if (!parseWallClock(text(cell), cell.size, day, ms))
                    break;
                store.setWallClock(row, i, day, ms);
                continue;
            }
            case FieldType::String:
            case FieldType::FixedChar:
            case FieldType::Memo:
                if (type != SQLITE_TEXT)
                    break;
                store.setTextUtf8(row, i, text(cell), cell.size, hashes[i]);
                continue;
            default:
                break;
            }
            store.set(row, i, engine_.fromDb(raw(cell), c));
        }
    }

private:
    static const char* text(const Cell& cell) { return reinterpret_cast<const char*>(cell.bytes); }

    // A value as the driver would give it, for the general conversion.
    static QVariant raw(const Cell& cell)
    {
        switch (cell.type) {
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_INTEGER:
            return qlonglong(cell.integer);
        case SQLITE_FLOAT:
            return cell.real;
        case SQLITE_BLOB:
            return QByteArray(text(cell), cell.size);
        default:
            return QString::fromUtf8(text(cell), cell.size);
        }
    }

    mutable std::vector<Cell> cells_; // the current row, for fill()
    mutable std::vector<size_t> hashes_;

    const Engine& engine_;
    QSqlQuery& query_;
    sqlite3_stmt* statement_;
    const QVector<ColumnInfo>& columns_;
    bool started_ = false;
    bool fromQuery_ = false;
    bool done_ = false;
};

sqlite3_stmt* statementOf(const QSqlQuery& query)
{
    const QVariant h = query.result() ? query.result()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt* const*>(h.constData());
    return nullptr;
}

class SqliteEngine final : public Engine {
public:
    QString name() const override { return QStringLiteral("SQLite"); }
    QString driverName() const override { return QStringLiteral("QSQLITE"); }

    void configure(QSqlDatabase& db, const DataLink& link, bool acceptNew) const override
    {
        QString file = link.value(QStringLiteral("Data Source"));
        if (file.trimmed().isEmpty())
            throw ConnectionError(QStringLiteral("数据连接文件没有指定数据库文件（Data Source）"));
        file = QDir::fromNativeSeparators(file.trimmed());
        if (QFileInfo(file).isRelative())
            file = QDir(link.folder().isEmpty() ? QDir::currentPath() : link.folder()).absoluteFilePath(file);
        // Opening a missing file would silently create an empty database.
        if (!QFileInfo(file).isFile())
            throw ConnectionError(QStringLiteral("数据库文件不存在：%1").arg(QDir::toNativeSeparators(file)));
        // The file itself is never opened here: closing any descriptor of a database file drops
        // every lock this process holds on it (POSIX), and another program would then take the
        // write-ahead log of a live connection for an orphan and delete it. An empty file would
        // become a new database; anything else SQLite reads itself (checkDatabase).
        if (QFileInfo(file).size() == 0 && !acceptNew)
            throw refused(file, QStringLiteral("文件为空"));
        identifyingVfs();
        db.setDatabaseName(file);
        // A lock held by another program is reported after a few seconds instead of freezing the window.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    }

    // Only reads: the file must not change before it is known to be ours (journal_mode=WAL would
    // convert a foreign file for good).
    void checkDatabase(QSqlDatabase& db, const QString& signature) const override
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            const QList<DbError> errors = errorsOf(q.lastError());
            bool numeric = false;
            const int code = q.lastError().nativeErrorCode().toInt(&numeric) & 0xff;
            const QString reason = numeric && code == SQLITE_NOTADB
                                       ? QStringLiteral("不是本系统的数据库文件（不是 SQLite 数据库）")
                                       : errors.value(0).description;
            throw ConnectionError(refusedText(db.databaseName(), reason), errors);
        }
        if (signature.isEmpty())
            return;
        q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE lower(name) = lower(?)"));
        q.addBindValue(signature);
        if (!q.exec()) {
            const QList<DbError> errors = errorsOf(q.lastError());
            throw ConnectionError(refusedText(db.databaseName(), errors.value(0).description), errors);
        }
        if (!q.next())
            throw refused(db.databaseName(), QStringLiteral("不是本系统的数据库文件"));
    }

    void prepareSession(QSqlDatabase& db, bool foreign) const override
    {
        auto setting = [&](const QString& sql) {
            QSqlQuery q(db);
            if (!q.exec(sql)) {
                const QList<DbError> errors = errorsOf(q.lastError());
                throw ConnectionError(
                    QStringLiteral("无法设置数据库连接（%1）：%2").arg(sql, errors.value(0).description), errors);
            }
            return q.next() ? q.value(0).toString() : QString();
        };
        setting(QStringLiteral("PRAGMA foreign_keys = ON"));
        if (setting(QStringLiteral("PRAGMA foreign_keys")) != u"1")
            throw ConnectionError(QStringLiteral("无法设置数据库连接：外键检查没有打开"));
        // The journal mode is kept in the file: another program's database keeps its own.
        if (!foreign) {
            const QString mode = setting(QStringLiteral("PRAGMA journal_mode = WAL"));
            if (mode.compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0)
                throw ConnectionError(QStringLiteral("无法设置数据库连接：日志模式是 %1 而不是 WAL").arg(mode));
        }
        setting(QStringLiteral("PRAGMA synchronous = NORMAL"));
        // Sorts and groupings of the reports spill to temporary files otherwise.
        setting(QStringLiteral("PRAGMA temp_store = MEMORY"));
        // The default 2 MB of page cache is re-read from the file over and over by a report over
        // every line; the pages are taken only as they are used.
        setting(QStringLiteral("PRAGMA cache_size = -65536"));
    }

    bool holdsWriteLock(QSqlDatabase& db) const override
    {
        sqlite3* handle = handleOf(db);
        return handle && sqlite3_txn_state(handle, nullptr) == SQLITE_TXN_WRITE;
    }

    qint64 changesMade(QSqlDatabase& db) const override
    {
        sqlite3* handle = handleOf(db);
        return handle ? qint64(sqlite3_total_changes64(handle)) : 0;
    }

    QString databaseFile(const QSqlDatabase& db) const override { return db.databaseName(); }

    QString replacedLog(QSqlDatabase& db) const override { return db::replacedLog(handleOf(db)); }

    void watchFile(QSqlDatabase& db) const override
    {
        // The log and its index are opened with the first read.
        QSqlQuery(db).exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        db::watchFile(handleOf(db), db.databaseName());
    }
    void unwatchFile(QSqlDatabase& db) const override { db::unwatchFile(handleOf(db)); }
    FileFate fileFate(QSqlDatabase& db) const override { return db::fileFate(handleOf(db)); }
    bool replacedWhileOpen(const QString& file) const override { return db::replacedWhileOpen(file); }
    void abandonFile(QSqlDatabase& db, FileFate fate) const override { db::abandonFile(handleOf(db), fate); }

    QList<DbError> errorsOf(const QSqlError& error) const override
    {
        QList<DbError> errors = Engine::errorsOf(error);
        bool numeric = false;
        const int extended = error.nativeErrorCode().toInt(&numeric);
        const int code = extended & 0xff;
        if (numeric && !errors.isEmpty()) {
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
                explainError(errors.first(), ErrorKind::Busy);
            else if (code == SQLITE_READONLY)
                explainError(errors.first(), ErrorKind::ReadOnly);
            else if (code == SQLITE_FULL)
                explainError(errors.first(), ErrorKind::DiskFull);
        }
        if (numeric && (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY) && !errors.isEmpty())
            errors.first().kind = ErrorKind::DuplicateKey;
        if (numeric && extended == SQLITE_CONSTRAINT_CHECK && !errors.isEmpty()) {
            static const QRegularExpression named(QStringLiteral("(\\w+)%1").arg(kNumberCheck));
            const auto m = named.match(errors.first().description);
            if (m.hasMatch())
                errors.first().description = QStringLiteral("数值字段 %1 只能写入数值").arg(m.captured(1));
        }
        return errors;
    }

    QString translate(const QString& sql) const override { return sql; }
    void setupQuery(QSqlQuery& query) const override { query.setForwardOnly(true); }
    // One writer at a time: the transaction takes the write lock with its first statement and a
    // second writer waits there (busy timeout); until then a second connection may still write.
    QString beginSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    bool lateBegin() const override { return true; }
    bool openReadHoldsSnapshot() const override { return true; }
    bool statementSavepoints() const override { return false; }

    QVector<ColumnInfo> describe(const QSqlQuery& query) const override
    {
        const QSqlRecord rec = query.record();
        sqlite3_stmt* stmt = statementOf(query);
        QVector<ColumnInfo> cols;
        cols.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            ColumnInfo c;
            c.name = rec.fieldName(i);
            const char* declared = stmt ? sqlite3_column_decltype(stmt, i) : nullptr;
            if (declared && *declared) {
                c = fromDeclared(QString::fromUtf8(declared), c);
            } else {
                switch (rec.field(i).metaType().id()) {
                case QMetaType::Int: c.type = FieldType::Integer; break;
                case QMetaType::LongLong: c.type = FieldType::LargeInt; break;
                case QMetaType::Double: c.type = FieldType::Float; break;
                case QMetaType::QByteArray: c.type = FieldType::Blob; break;
                case QMetaType::QString: c.type = FieldType::String; break;
                default: break;
                }
            }
            cols << c;
        }
        return cols;
    }

    int columnCount(const QSqlQuery& query) const override
    {
        sqlite3_stmt* statement = statementOf(query);
        return statement ? sqlite3_column_count(statement) : Engine::columnCount(query);
    }

    bool readsOnly(const QSqlQuery& query) const override
    {
        sqlite3_stmt* statement = statementOf(query);
        return statement && sqlite3_stmt_readonly(statement) != 0;
    }

    std::unique_ptr<RowReader> rowsOf(QSqlQuery& query, const QVector<ColumnInfo>& columns) const override
    {
        sqlite3_stmt* statement = statementOf(query);
        if (!statement || !query.isForwardOnly() || sqlite3_column_count(statement) != columns.size())
            return Engine::rowsOf(query, columns);
        return std::make_unique<SqliteRows>(*this, query, statement, columns);
    }

    QVariant toDb(const QVariant& value, FieldType type) const override
    {
        if (value.isNull() || !value.isValid())
            return QVariant(QMetaType::fromType<QString>());
        switch (value.typeId()) {
        case QMetaType::QDateTime:
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case QMetaType::QDate:
            return value.toDate().startOfDay().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case QMetaType::Bool:
            return value.toBool() ? 1 : 0;
        default:
            break;
        }
        if (type == FieldType::Boolean)
            return value.toBool() ? 1 : 0;
        return value;
    }

    QString columnType(const ColumnDef& c) const override
    {
        switch (c.type) {
        case ColType::Identity: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case ColType::Integer: return QStringLiteral("INTEGER");
        case ColType::Text: return QStringLiteral("VARCHAR(%1)").arg(c.size > 0 ? c.size : 20);
        case ColType::Memo: return QStringLiteral("TEXT");
        case ColType::FixedChar: return QStringLiteral("CHAR(%1)").arg(c.size > 0 ? c.size : 1);
        // A number column keeps any text that is no number as text, which reads back as 0: the
        // check refuses it at the write.
        case ColType::Decimal: return QStringLiteral("DECIMAL(%1,%2)").arg(c.size).arg(c.scale) + numberCheck(c.name);
        case ColType::Money: return QStringLiteral("DECIMAL(19,4)") + numberCheck(c.name);
        case ColType::Boolean: return QStringLiteral("BOOLEAN");
        case ColType::DateTime: return QStringLiteral("DATETIME");
        case ColType::Blob: return QStringLiteral("BLOB");
        }
        return {};
    }

    static QString numberCheck(const QString& column)
    {
        return QStringLiteral(" CONSTRAINT %1%2 CHECK (typeof(%1) IN ('integer', 'real', 'null'))").arg(column, kNumberCheck);
    }

    QString booleanLiteral(bool value) const override { return value ? QStringLiteral("1") : QStringLiteral("0"); }

    bool hasRelation(QSqlDatabase& db, const QString& name) const override
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE lower(name) = lower(?)"));
        q.addBindValue(name);
        return q.exec() && q.next();
    }
};

} // namespace

std::unique_ptr<Engine> makeSqliteEngine()
{
    return std::make_unique<SqliteEngine>();
}

} // namespace db
