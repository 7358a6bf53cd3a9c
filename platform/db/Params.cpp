/*
 * Keeps parameters in insertion order in one list, with each name normalised on the way in so
 * look-ups need only a case-insensitive compare. find is a linear scan. operator[] and add update
 * an existing entry instead of appending a second one. byName throws for a missing name.
 */
#include "Params.h"

#include "Errors.h"

namespace db {

Params::Params(std::initializer_list<std::pair<QString, QVariant>> values)
{
    // No duplicate check here: {{"a",1},{"A",2}} keeps both, and find returns the first.
    for (const auto& [name, value] : values) {
        Param p;
        p.name = normalise(name);
        p.value = value;
        list_ << p;
    }
}

QString Params::normalise(const QString& name)
{
    QString n = name.trimmed();
    // Only leading marks go, after trimming: " ::id" becomes "id", "a:b" stays as it is.
    while (n.startsWith(u':') || n.startsWith(u'@'))
        n.remove(0, 1);
    return n;
}

Param* Params::find(const QString& name)
{
    const QString n = normalise(name);
    for (Param& p : list_)
        if (p.name.compare(n, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const Param* Params::find(const QString& name) const
{
    // find does not change the list, so the const versions reuse the non-const ones.
    return const_cast<Params*>(this)->find(name);
}

Param& Params::operator[](const QString& name)
{
    if (Param* p = find(name))
        return *p;
    Param p;
    p.name = normalise(name);
    list_ << p;
    // The reference points into list_ and lasts only until the list next grows.
    return list_.last();
}

Param& Params::byName(const QString& name)
{
    if (Param* p = find(name))
        return *p;
    throw Exception(QStringLiteral("参数不存在：%1").arg(name));
}

const Param& Params::byName(const QString& name) const
{
    return const_cast<Params*>(this)->byName(name);
}

QVariant Params::value(const QString& name) const
{
    const Param* p = find(name);
    return p ? p->value : QVariant();
}

void Params::add(Param p)
{
    p.name = normalise(p.name);
    // A replaced parameter keeps its place in the list.
    if (Param* existing = find(p.name))
        *existing = std::move(p);
    else
        list_ << std::move(p);
}

} // namespace db
