/*
 * Runs a procedure defined in the catalog as a DataSet. setProcedureName looks up the definition
 * and rebuilds the parameter list, with the return value first and then the definition's
 * parameters. execProc and runSelect each build a ProcContext over the connection and those
 * parameters, run the procedure body, and store its return value back into the parameters.
 * runSelect also requires the body to leave a result query, whose rows it then selects.
 */
#include "StoredProc.h"

#include "RowReader.h"

namespace db {

namespace {
const QString returnValueName = QStringLiteral("RETURN_VALUE");
}

StoredProc::StoredProc(Connection* connection, QObject* parent) : DataSet(connection, parent)
{
}

void StoredProc::setProcedureName(const QString& name)
{
    close();
    const ProcedureDef* def = Catalog::instance().procedure(name);
    // An unknown name throws after close() but before any member changes, so the previous name and
    // definition stay.
    if (!def)
        throw DatabaseError(QStringLiteral("找不到存储过程：%1").arg(name));
    name_ = name;
    def_ = def;
    Params list;
    Param ret;
    ret.name = returnValueName;
    ret.direction = ParamDirection::ReturnValue;
    ret.type = FieldType::Integer;
    list.add(ret);
    for (const ProcParamDef& d : def->params) {
        Param p;
        p.name = d.name;
        p.direction = d.direction;
        p.type = d.type;
        p.size = d.size;
        list.add(p);
    }
    // The whole list is replaced, so parameter values set before this call are gone.
    params() = list;
}

void StoredProc::run(ProcContext& ctx)
{
    if (!def_)
        throw DatabaseError(QStringLiteral("没有指定存储过程"));
    ensureConnection();
    connection()->ensureOpen();
    def_->body(ctx);
    // The return value is copied only after the body has finished without throwing.
    params()[returnValueName].value = ctx.returnValue();
}

void StoredProc::execProc()
{
    ProcContext ctx(*connection(), params());
    run(ctx);
}

int StoredProc::returnValue() const
{
    return params().value(returnValueName).toInt();
}

std::unique_ptr<RowReader> StoredProc::runSelect()
{
    // The connection is ensured before the context is built on it.
    ensureConnection();
    ProcContext ctx(*connection(), params());
    run(ctx);
    if (!ctx.hasResult())
        throw DatabaseError(QStringLiteral("存储过程 %1 不返回记录").arg(name_));
    return selectRows(ctx.resultSql(), ctx.resultParams());
}

} // namespace db
