#pragma once

#include "Catalog.h"
#include "DataSet.h"

namespace db {

// A stored procedure by name ("pGetInNumber" or "pGetInNumber;1"). Its parameters come from the
// catalog with '@' names; execProc() fills outputs and the return value, open() also gives rows.
class StoredProc : public DataSet {
    Q_OBJECT
public:
    explicit StoredProc(Connection* connection = nullptr, QObject* parent = nullptr);

    void setProcedureName(const QString& name); // throws when no such procedure
    void execProc();
    int returnValue() const;

protected:
    std::unique_ptr<RowReader> runSelect() override;

private:
    void run(ProcContext& ctx);
    QString name_;
    const ProcedureDef* def_ = nullptr;
};

} // namespace db
