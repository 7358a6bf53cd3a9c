#pragma once

#include "Params.h"

#include <QString>
#include <QVariant>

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

} // namespace db
