#include "KeyPages.h"

#include "Connection.h"
#include "Engine.h"
#include "Errors.h"

#include <QRegularExpression>

namespace db {

namespace {

// Later pages grow to this many rows: few statements for a long read, and a page that another
// statement makes the session take in at once stays short.
constexpr int kLargestPage = 4096;
const QString kBefore = QStringLiteral("keypage_before");
const QString kRows = QStringLiteral("keypage_rows");

QString checkedKey(const QString& key)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!name.match(key).hasMatch())
        throw Exception(QStringLiteral("分页读取的键列名无效：%1").arg(key));
    return key;
}

} // namespace

QString KeyPages::firstPageSql(const QString& sql, const QString& key)
{
    return QStringLiteral("select * from (%1) keypage order by %2 desc limit :%3").arg(sql, checkedKey(key), kRows);
}

QString KeyPages::laterPageSql(const QString& sql, const QString& key)
{
    return QStringLiteral("select * from (%1) keypage where %2 < :%3 order by %2 desc limit :%4")
        .arg(sql, checkedKey(key), kBefore, kRows);
}

KeyPages::KeyPages(Connection& connection, const QString& sql, const Params& params, const QString& key,
                   int firstPage)
    : connection_(connection), firstSql_(firstPageSql(sql, key)), laterSql_(laterPageSql(sql, key)), params_(params)
{
    pageRows_ = firstPage > 0 ? firstPage : kLargestPage;
    run(QVariant());
    columns_ = page_->columns();
    for (int i = 0; i < columns_.size() && keyColumn_ < 0; ++i)
        if (columns_[i].name.compare(key, Qt::CaseInsensitive) == 0)
            keyColumn_ = i;
    if (keyColumn_ < 0)
        throw Exception(QStringLiteral("分页读取的键列不在结果中：%1").arg(key));
}

KeyPages::~KeyPages() = default;

void KeyPages::run(const QVariant& before)
{
    // The page before ends its statement first: one statement of this reader at a time.
    page_.reset();
    readRows_ = 0;
    params_[kRows].value = pageRows_;
    if (before.isValid())
        params_[kBefore].value = before;
    page_ = connection_.select(before.isValid() ? laterSql_ : firstSql_, params_);
}

bool KeyPages::next()
{
    for (;;) {
        if (!page_) {
            if (ended_)
                return false;
            run(lastKey_);
        }
        if (page_->next()) {
            ++readRows_;
            lastKey_ = page_->value(keyColumn_);
            return true;
        }
        pageEnded();
    }
}

void KeyPages::pageEnded()
{
    ended_ = readRows_ < pageRows_;
    page_.reset();
    pageRows_ = std::min(pageRows_ * 2, std::max(pageRows_, kLargestPage));
}

void KeyPages::pause()
{
    if (!page_)
        return;
    // A page read to its limit ends by itself, which costs less than stopping it.
    if (readRows_ >= pageRows_ && !page_->next()) {
        pageEnded();
        return;
    }
    // Where an open read holds no snapshot the page stays open: another statement on the session
    // takes in the rest of it (one page at most), which costs less than stopping it on the server.
    if (!connection_.engine().openReadHoldsSnapshot())
        return;
    // The rows after the last key read come again in a page of their own.
    page_.reset();
}

QVariant KeyPages::value(int column) const
{
    return page_ ? page_->value(column) : QVariant();
}

void KeyPages::fill(RowStore& store, quint32 row) const
{
    if (page_)
        page_->fill(store, row);
}

void KeyPages::readAll(RowStore& store)
{
    for (;;) {
        if (!page_) {
            if (ended_)
                return;
            run(lastKey_);
        }
        const quint32 before = store.rowCount();
        page_->readAll(store);
        const quint32 read = store.rowCount() - before;
        readRows_ += int(read);
        if (read > 0)
            lastKey_ = store.value(store.rowCount() - 1, keyColumn_);
        pageEnded();
    }
}

} // namespace db
