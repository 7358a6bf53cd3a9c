/*
 * Prepares the database side: registerCatalog fills the process-wide db::Catalog once with
 * procedures, reports, row keys, name spellings and text sizes, and createObjects builds an empty
 * database's tables, views, first user and finished-goods warehouse in one transaction. Passwords
 * are hashed and checked with libsodium's argon2 string form, at the cost held in the shared
 * atomic hashCost. verifyPassword refuses stored hashes whose own settings exceed fixed bounds
 * before running them. parseShortDate reads the workstation's short date format, then three
 * year-first forms.
 */
#include "Database.h"

#include "Catalog.h"
#include "Connection.h"
#include "Errors.h"
#include "Internal.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <mutex>

#include <sodium.h>

namespace database {

namespace {

// The user named by the log-in dialog's hint.
const QString kInitialUserCode = QStringLiteral("001");
const QString kInitialUserName = QStringLiteral("系统管理员");
const QString kInitialUserPassword = QStringLiteral("639");

// Serves as tStorage's fID and, as text, its fCode.
const int kFinishedGoodsStorage = 31;

// Read at every hash and written by setPasswordHashCost; being atomic, either may happen on any
// thread.
std::atomic<HashCost> hashCost{HashCost::Interactive};
const QString kFinishedGoodsStorageName = QStringLiteral("成品库");

// sodium_init may be called more than once and is negative only on failure, so every hash and
// check calls it first.
void ensureSodium()
{
    if (sodium_init() < 0)
        throw db::Exception(QStringLiteral("密码库初始化失败"));
}

// Relations that the data layer writes rows back to, with their keys.
void registerKeys(db::Catalog& catalog)
{
    // An identity column becomes the sole key field and the identity (the last one wins if there
    // are several); otherwise the primary key is used, and a table with neither gets no key.
    for (const db::TableDef& t : tables()) {
        db::RelationKey key;
        for (const db::ColumnDef& c : t.columns) {
            if (c.type == db::ColType::Identity) {
                key.fields = {c.name};
                key.identity = c.name;
            }
        }
        if (key.fields.isEmpty())
            key.fields = t.primaryKey;
        if (!key.fields.isEmpty())
            catalog.setKey(t.name, key);
    }
    catalog.setKey(QStringLiteral("vCustomerOut"), {{QStringLiteral("fID")}, {}, QStringLiteral("tSellOut")});
    catalog.setKey(QStringLiteral("view_rdrecord2"), {{QStringLiteral("id")}, {}, QStringLiteral("rdrecord")});
    catalog.setKey(QStringLiteral("rdrecord"), {{QStringLiteral("id")}, {}, {}});
    catalog.setKey(QStringLiteral("rdrecords"), {{QStringLiteral("autoid")}, {}, {}});
}

// One spelling per name: the tables' (each name has one across the schema), then the names only
// the views and the procedures' results bring.
QStringList spellings()
{
    // Names are compared lowercased and the first spelling seen is kept: tables come before views
    // and results, so a later "fid" never replaces a table's "fID".
    const QList<db::TableDef> all = tables();
    QStringList names;
    QSet<QString> seen;
    auto add = [&](const QString& n) {
        if (!seen.contains(n.toLower())) {
            seen.insert(n.toLower());
            names << n;
        }
    };
    for (const db::TableDef& t : all) {
        add(t.name);
        for (const db::ColumnDef& c : t.columns)
            add(c.name);
    }
    for (const QString& n : detail::viewAndResultNames())
        add(n);
    return names;
}

} // namespace

// Once per process: procedure objects that are open keep pointing at the registered definitions.
void registerCatalog()
{
    // call_once makes concurrent first calls wait for the single registration; if the lambda
    // throws, a later call runs it again.
    static std::once_flag once;
    std::call_once(once, [] {
        db::Catalog& catalog = db::Catalog::instance();
        detail::registerProcedures(catalog);
        detail::registerReports(catalog);
        registerKeys(catalog);
        catalog.addNames(spellings());
        for (const db::TableDef& t : tables())
            for (const db::ColumnDef& c : t.columns)
                if (c.type == db::ColType::Text || c.type == db::ColType::FixedChar)
                    catalog.setTextSize(t.name, c.name, c.size);
        catalog.setSignatureRelation(QStringLiteral("tuser"));
    });
}

void createObjects(db::Connection& c)
{
    db::TransactionScope scope(c);
    for (const db::TableDef& t : tables())
        for (const QString& statement : c.engine().tableDdl(t))
            c.execute(statement);
    for (const QString& statement : detail::viewStatements(c.engine().name()))
        c.execute(statement);
    c.execute(QStringLiteral("INSERT INTO tuser (fCode, fName, fpwd) VALUES (:code, :name, :pwd)"),
              {{"code", kInitialUserCode}, {"name", kInitialUserName}, {"pwd", hashPassword(kInitialUserPassword)}});
    // New notes ship from warehouse 31, and no window maintains warehouses.
    c.execute(QStringLiteral("INSERT INTO tStorage (fID, fCode, fName) VALUES (:id, :code, :name)"),
              {{"id", kFinishedGoodsStorage}, {"code", QString::number(kFinishedGoodsStorage)},
               {"name", kFinishedGoodsStorageName}});
    // An identity given by hand leaves PostgreSQL's sequence behind; SQLite moves on by itself.
    if (c.engine().name() == QLatin1String("PostgreSQL"))
        c.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('tstorage', 'fid'), :last)"),
                 {{"last", kFinishedGoodsStorage}});
    // Recorded inside the same transaction, so the version is written only together with the
    // objects.
    detail::recordCurrentSchemaVersion(c);
    scope.commit();
}

QString hashPassword(const QString& plain)
{
    ensureSodium();
    const QByteArray utf8 = plain.toUtf8();
    // Minimum picks libsodium's lowest passes and memory; interactive otherwise.
    const bool minimum = hashCost.load() == HashCost::Minimum;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw db::Exception(QStringLiteral("密码加密失败"));
    // crypto_pwhash_str writes a NUL-terminated ASCII string within crypto_pwhash_STRBYTES, so
    // reading it as Latin-1 keeps it intact.
    return QString::fromLatin1(out);
}

void setPasswordHashCost(HashCost cost)
{
    hashCost = cost;
}

bool isSanePasswordHash(const QString& hash)
{
    // Near the program's own cost: at most twice its memory, twice its passes and twice its work.
    // Even libsodium's sensitive level (1 GiB) would freeze the window for seconds at every check.
    constexpr quint64 ownMemoryKiB = crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024;
    constexpr quint64 ownPasses = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    constexpr quint64 maxMemoryKiB = 2 * ownMemoryKiB;
    constexpr quint64 maxPasses = 2 * ownPasses;
    // With libsodium's interactive level of 64 MiB and 2 passes: at most 131072 KiB, 4 passes and
    // 262144 KiB-passes, so m=65536,t=4 passes but m=131072,t=4 (524288) is refused.
    constexpr quint64 maxWork = 2 * ownMemoryKiB * ownPasses;
    constexpr quint64 maxLanes = 16;
    // Accepts argon2i or argon2id, version 19, then salt and hash in unpadded base64; the digit
    // caps keep each number well inside quint64.
    static const QRegularExpression form(QStringLiteral(
        R"(^\$argon2id?\$v=19\$m=([0-9]{1,10}),t=([0-9]{1,10}),p=([0-9]{1,3})\$[A-Za-z0-9+/]+\$[A-Za-z0-9+/]+$)"));
    const QRegularExpressionMatch m = form.match(hash);
    if (!m.hasMatch() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const quint64 memory = m.captured(1).toULongLong();
    const quint64 passes = m.captured(2).toULongLong();
    const quint64 lanes = m.captured(3).toULongLong();
    // Argon2 needs at least 8 KiB per lane; the product check keeps total work bounded even when
    // memory and passes are each within range.
    return lanes >= 1 && lanes <= maxLanes && passes >= 1 && passes <= maxPasses && memory >= 8 * lanes
        && memory <= maxMemoryKiB && memory * passes <= maxWork;
}

bool verifyPassword(const QString& hash, const QString& plain)
{
    ensureSodium();
    if (!isSanePasswordHash(hash))
        return false;
    const QByteArray stored = hash.toLatin1();
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = plain.toUtf8();
    // A return of 0 means the password matches the stored hash.
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size()))
        == 0;
}

QDate parseShortDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QString shortFormat = QLocale::system().dateFormat(QLocale::ShortFormat);
    QDate d = QLocale::system().toDate(t, shortFormat);
    // Two-digit years read as 19xx; the workstation means this century.
    if (d.isValid() && !shortFormat.contains(QLatin1String("yyyy")) && d.year() < 2000)
        d = d.addYears(100);
    if (d.isValid())
        return d;
    // Tried in order; single-letter M and d accept one or two digits.
    for (const char* format : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d"}) {
        d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}

} // namespace database
