#pragma once

#include "app/AppFixture.h"
#include "Params.h"

#include <QDate>
#include <QString>
#include <memory>

namespace db {
class Connection;
}
class TfrmCustomerOut;

namespace billstest {

// The program on a fresh database with both connections open, an operator named, and the search
// and import plugged into the note window. Rows are seeded through a connection of its own.
class Session {
public:
    Session();
    ~Session();

    apptest::App& app() { return *app_; }
    ui::ScriptedMessages& messages() { return app_->messages(); }

    int addCustomer(const QString& code, const QString& name);
    int addStorage(const QString& code, const QString& name);
    int addProduct(const QString& code, const QString& name);

    struct Note {
        int id;
        QString no;
        QVariant handNo; // null: no order number
        int customer;
        int storage;
        QDate date;
        QString maker;
        QDate submitDate{};
        QString submitUser{};
    };
    void addNote(const Note& note);

    struct OrderLine {
        int product;
        double qty;
        double price;
    };
    // A sales order with its lines; returns its fID.
    int addOrder(const QString& no, int customer, const QList<OrderLine>& lines, bool signed_ = true,
                 bool voided = false, bool finished = false);

    // A note window as the 送货单 command opens it.
    TfrmCustomerOut* openNote();

    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return app_->scalar(sql, values); }

private:
    int insert(const QString& sql, const db::Params& params, const QString& idSql, const QVariant& key);

    std::unique_ptr<apptest::App> app_;
    std::unique_ptr<db::Connection> seed_;
};

} // namespace billstest
