#pragma once

#include "Connection.h"
#include "TestDatabase.h"

#include <memory>

namespace erptest {

// The ERP tables and columns the delivery import reads, on the engine under test.
void createErpTables(db::Connection& erp);
// Vouchers of several sources and warehouses in March 2024 (one in April), some verified, one
// already marked done and one half done; their lines; customers with classes; products with
// classes and units. See ErpFixture.cpp for the rows.
void seedErp(db::Connection& erp);

// A database of its own holding the ERP fixture.
class ErpDatabase {
public:
    ErpDatabase();
    db::Connection& connection() { return *connection_; }
    // Writes a data-link file naming this database (usable from any folder).
    void writeLink(const QString& path) const;

private:
    testsupport::TestDatabase database_{false};
    std::unique_ptr<db::Connection> connection_;
};

} // namespace erptest
