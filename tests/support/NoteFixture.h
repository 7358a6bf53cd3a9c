#pragma once

#include "AppFixture.h"
#include "Params.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace db {
class Connection;
}
class TfrmCustomerOut;
class QWidget;

namespace notetest {

// The program on a fresh database with both connections open and an operator named. Rows are
// seeded through a connection of its own; modal windows run the scripts queued for them.
class NoteSession {
public:
    NoteSession();
    ~NoteSession();

    apptest::App& app() { return *app_; }
    ui::ScriptedMessages& messages() { return app_->messages(); }
    db::Connection& seed() { return *seed_; }

    int addArea(const QString& code, const QString& name, int parent = 0);
    int addProductType(const QString& code, const QString& name, int parent = 0);
    int addCustomer(const QString& code, const QString& name, const QString& areaCode = {},
                    const QString& address = {}, const QString& tel = {});
    void addAccount(int customer, double paySum, double remain);
    int addProduct(const QString& code, const QString& name, const QString& typeCode = {});
    int addStorage(const QString& code, const QString& name);
    void addSeller(const QString& code, const QString& name);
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
    // A stored note header, written straight into the table.
    void addNote(const Note& note);

    struct OrderLine {
        int product;
        double qty;
        double price;
    };
    // A sales order (signed unless told otherwise) with its lines; returns its fID.
    int addOrder(const QString& no, int customer, const QList<OrderLine>& lines = {}, bool signed_ = true,
                 bool voided = false, bool finished = false);

    // A note window as the 送货单 command shows it.
    TfrmCustomerOut* openNote();

    // The next modal showing runs this script (the window is shown; the script closes it or not).
    void onModal(std::function<void(QWidget&)> script) { scripts_ << std::move(script); }
    int modalShowings() const { return showings_; }

    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return app_->scalar(sql, values); }
    int count(const QString& sql, const QVariantList& values = {}) { return scalar(sql, values).toInt(); }

private:
    int insert(const QString& sql, const db::Params& params, const QString& table, const QString& code);

    std::unique_ptr<apptest::App> app_;
    std::unique_ptr<db::Connection> seed_;
    QList<std::function<void(QWidget&)>> scripts_;
    int showings_ = 0;
};

// The rows most note tests start from: area and product type 01; customer C01 东方商行 (area 01,
// address and telephone, account 1200.5 paid, 300.25 owed) and C02 西山布庄 without an account;
// storage 01 成品仓; products P01 衬衫, P02 长裤, P03…P07 产品3…产品7 of type 01.
struct Basics {
    int customer;
    int bare;
    int storage;
    QList<int> products;
    int product1;
    int product2;
};
Basics seedBasics(NoteSession& s);

// Appends a line through 增加 and posts it into the note's line cache.
void addLine(TfrmCustomerOut* note, int product, double qty = 1, double price = 1);

} // namespace notetest
