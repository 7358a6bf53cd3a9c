#pragma once

#include "Params.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {

class Connection;

// What a procedure body gets: the caller's connection and the parameters (inputs filled in;
// the body fills outputs, the return value and, for procedures that return rows, the result).
class ProcContext {
public:
    ProcContext(Connection& connection, Params& params) : connection_(connection), params_(params) {}
    Connection& connection() const { return connection_; }
    Params& params() const { return params_; }
    QVariant in(const QString& name) const { return params_.value(name); }
    QString text(const QString& name) const;
    void setOut(const QString& name, const QVariant& value);
    void setReturnValue(int value) { returnValue_ = value; }
    int returnValue() const { return returnValue_; }
    // The rows of a procedure are the rows of one SELECT with bound parameters.
    void setResult(const QString& sql, const Params& binds = {});
    bool hasResult() const { return !resultSql_.isEmpty(); }
    const QString& resultSql() const { return resultSql_; }
    const Params& resultParams() const { return resultParams_; }

private:
    Connection& connection_;
    Params& params_;
    int returnValue_ = 0;
    QString resultSql_;
    Params resultParams_;
};

struct ProcParamDef {
    QString name; // with or without '@'
    ParamDirection direction = ParamDirection::Input;
    FieldType type = FieldType::String;
    int size = 0;
};

struct ProcedureDef {
    QString name;
    QList<ProcParamDef> params; // a return value parameter "RETURN_VALUE" is added by itself
    std::function<void(ProcContext&)> body;
};

// Key of a relation (table or updatable view) for writing rows back, and its generated column.
struct RelationKey {
    QStringList fields;
    QString identity;  // empty when the key is not generated
    QString baseTable; // for a view: the table its rows are written to (empty: the relation itself)
};

// The names the database objects are known by: procedures, relation keys and the spelling of
// column names (PostgreSQL returns unquoted names in lower case).
class Catalog {
public:
    static Catalog& instance();

    void addProcedure(ProcedureDef def);
    const ProcedureDef* procedure(const QString& name) const; // ";1" suffix and case ignored

    void setKey(const QString& relation, RelationKey key);
    const RelationKey* key(const QString& relation) const;

    void addNames(const QStringList& names);
    QString spelling(const QString& name) const; // the registered spelling, else name itself

    // The length a text column holds; 0 for a column that is unknown or holds no text.
    void setTextSize(const QString& table, const QString& column, int size);
    int textSize(const QString& table, const QString& column) const;

    // A relation every database of the system holds: a database file without it is refused at
    // connect. Empty (the default): no check.
    void setSignatureRelation(const QString& relation) { signature_ = relation; }
    QString signatureRelation() const { return signature_; }

private:
    QString signature_;
    QHash<QString, ProcedureDef> procedures_;
    QHash<QString, RelationKey> keys_;
    QHash<QString, QString> names_;
    QHash<QString, int> textSizes_;
};

} // namespace db
