#pragma once

#include "Engine.h"
#include "Params.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

namespace db {

class Connection;

// Writes one row back to its table: INSERT (and the stored row read back with RETURNING *),
// UPDATE of the changed columns and DELETE, each finding the stored row by its key and by the
// values as read of the columns it compares, so that a row another workstation changed or
// deleted meanwhile is not overwritten. Without a usable key the row is found by all its values
// and the write must reach exactly one row.
class RowWriter {
public:
    using Values = QVector<QVariant>;

    // One value of the rows handed in; only data columns of the written relation are written.
    struct Column {
        ColumnInfo info;
        bool data = true; // false: calculated or looked up, never written
    };

    // A statement and its parameters, as it would be run.
    struct Statement {
        QString sql;
        Params binds;
    };

    RowWriter(Connection& connection, const QString& relation, const QVector<Column>& columns);

    // The generated column: never written, read back after an insert.
    void setIdentity(const QString& column) { identity_ = column; }
    // Columns finding the stored row; when one is missing from the row the row is found by its values.
    void setKeyFields(const QStringList& fields) { keyFields_ = fields; }
    // Columns whose value as read joins every UPDATE's condition, changed or not.
    void setUpdateCheckFields(const QStringList& fields) { checkFields_ = fields; }

    // Inserts the row's non-null values; the stored row (generated key, defaults) becomes its values.
    void insert(Values& values);
    // Writes the columns that differ from the row as read. Without the row as read (nullptr), every
    // column is written and the row is found by its key alone. Throws the conflict text when no row matched.
    void update(const Values& values, const Values* original);
    // Deletes the row as read (or, without it, by the key in values).
    void remove(const Values& row, bool asRead);
    // Reads the stored row by key into values; false when it is gone.
    bool reread(const Values& row, Values& values);

    // The statements, for those who want to see them; empty SQL when there is nothing to write.
    Statement updateStatement(const Values& values, const Values* original);
    Statement deleteStatement(const Values& row, bool asRead);

    // The text of a write that found no row: another workstation changed or deleted it.
    static QString conflictText();

private:
    int indexOf(const QString& name) const;
    const QStringList& relationColumns();
    bool stored(const Column& column);
    QStringList comparableColumns();
    QString rowCondition(const Values& row, Params& binds, const QStringList& compared);
    QString condition(const QStringList& names, const Values& row, Params& binds);
    void runChecked(const Statement& statement);
    void takeStored(Values& values, const class QSqlQuery& query) const;

    Connection& connection_;
    QString relation_;
    QVector<Column> columns_;
    QString identity_;
    QStringList keyFields_;
    QStringList checkFields_;
    QStringList relationColumns_;
    bool haveRelationColumns_ = false;
    bool byValues_ = false; // the last row condition matched values, not a key
};

} // namespace db
