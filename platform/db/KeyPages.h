#pragma once

#include "Params.h"
#include "RowReader.h"

#include <QString>
#include <memory>

namespace db {

class Connection;

// The rows of a query from the last by a key column, one page of rows at a time, each page a
// statement of its own: between pages nothing stays open on the session, so another statement
// on it never has to take in a large result first, and a page left halfway is short. The key must
// be unique and never null; the query must not order its rows itself. Rows another workstation
// adds or removes meanwhile are seen or not as their page finds them.
class KeyPages : public RowReader {
public:
    KeyPages(Connection& connection, const QString& sql, const Params& params, const QString& key, int firstPage);
    ~KeyPages() override;

    const QVector<ColumnInfo>& columns() const override { return columns_; }
    bool next() override;
    QVariant value(int column) const override;
    void fill(RowStore& store, quint32 row) const override;
    void readAll(RowStore& store) override;
    void pause() override;

    // The statements of the first page and of the later ones (:before, the last key read; :rows).
    static QString firstPageSql(const QString& sql, const QString& key);
    static QString laterPageSql(const QString& sql, const QString& key);

private:
    // The page after lastKey_ (the first while none is read).
    void run(const QVariant& before);
    void pageEnded();

    Connection& connection_;
    QString firstSql_;
    QString laterSql_;
    Params params_;
    QVector<ColumnInfo> columns_;
    int keyColumn_ = -1;
    std::unique_ptr<RowReader> page_;
    int pageRows_ = 0;  // rows asked of the current page
    int readRows_ = 0;  // rows of it read so far
    QVariant lastKey_;
    bool ended_ = false; // a page came back short: no more rows
};

} // namespace db
