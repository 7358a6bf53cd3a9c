/*
 * Reads and writes the caller's parameters through the reference held by the context.
 */
#include "ProcContext.h"

namespace db {

QString ProcContext::text(const QString& name) const
{
    return params_.value(name).toString();
}

void ProcContext::setOut(const QString& name, const QVariant& value)
{
    // operator[] adds an output the caller did not declare.
    params_[name].value = value;
}

void ProcContext::setResult(const QString& sql, const Params& binds)
{
    resultSql_ = sql;
    resultParams_ = binds;
}

} // namespace db
