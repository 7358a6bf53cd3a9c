#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace db {
class Connection;
}

// Copies the ERP's delivery vouchers of one period into the local rdrecord/rdrecords and creates
// the customers, areas, products, product types and unit rates they name. Every voucher is copied
// in a local transaction of its own and marked done in the ERP only after that commit, and a
// voucher or line already held locally is never copied again: a run that stopped half-way can
// simply be run again. Every ERP text reaches SQL as a bound parameter. Runs take turns: while one
// is under way on the database, another (from any workstation) is refused before it reads anything.
class ErpImport {
public:
    ErpImport(db::Connection& erp, db::Connection& local) : erp_(erp), local_(local) {}

    // Called once per row handled, for the progress bar.
    std::function<void()> onStep;
    // Test seam: called before each voucher is copied, with its ERP id; may throw to stop the run.
    std::function<void(int id)> beforeVoucher;

    // verifiedOnly: only vouchers with a verification date (审核单据).
    void run(const QDate& from, const QDate& to, bool verifiedOnly);

private:
    void copyVouchers(const QDate& from, const QDate& to, bool verifiedOnly);
    void createCustomers();
    void createAreas();
    void createProducts();
    void takeUnitRates();
    void createProductTypes();
    void step()
    {
        if (onStep)
            onStep();
    }

    db::Connection& erp_;
    db::Connection& local_;
};
