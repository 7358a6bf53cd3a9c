#pragma once

#include "Params.h"
#include "ProcContext.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {

class Connection;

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
