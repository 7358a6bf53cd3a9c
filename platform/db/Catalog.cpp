/*
 * Keeps one process-wide set of lookup tables for database objects: procedures, relation keys,
 * column-name spellings and text-column sizes. Each table is keyed by the lowered name, so lookups
 * ignore case. Registering the same key again replaces the earlier entry. When nothing is
 * registered, a lookup returns null, the name itself, or 0.
 */
#include "Catalog.h"

#include "Errors.h"

namespace db {

namespace {
// Trims the name and cuts it at the first ';', so " Foo;1" and "foo" share the key "foo".
QString procKey(const QString& name)
{
    QString n = name.trimmed();
    const int semi = n.indexOf(u';');
    if (semi >= 0)
        n = n.left(semi);
    return n.toLower();
}
} // namespace

Catalog& Catalog::instance()
{
    static Catalog catalog;
    return catalog;
}

void Catalog::addProcedure(ProcedureDef def)
{
    const QString key = procKey(def.name);
    procedures_.insert(key, std::move(def));
}

const ProcedureDef* Catalog::procedure(const QString& name) const
{
    auto it = procedures_.constFind(procKey(name));
    return it == procedures_.constEnd() ? nullptr : &*it;
}

void Catalog::setKey(const QString& relation, RelationKey key)
{
    keys_.insert(relation.toLower(), std::move(key));
}

const RelationKey* Catalog::key(const QString& relation) const
{
    auto it = keys_.constFind(relation.toLower());
    return it == keys_.constEnd() ? nullptr : &*it;
}

void Catalog::addNames(const QStringList& names)
{
    for (const QString& n : names)
        names_.insert(n.toLower(), n);
}

QString Catalog::spelling(const QString& name) const
{
    return names_.value(name.toLower(), name);
}

void Catalog::setTextSize(const QString& table, const QString& column, int size)
{
    // The key joins table and column with a dot, so "Goods" and "Name" become "goods.name".
    textSizes_.insert(table.toLower() + u'.' + column.toLower(), size);
}

int Catalog::textSize(const QString& table, const QString& column) const
{
    return textSizes_.value(table.toLower() + u'.' + column.toLower(), 0);
}

} // namespace db
