/*
 * Seeds a test database and opens customer delivery notes for billing tests. Construction starts
 * an application, reconnects, sets the operator name and opens a seeding connection that every add
 * method uses. Each add method inserts one row with SQL and reads back its fID by a unique column,
 * so callers get ids to assert against. Orders can carry line rows and signed, voided and finished
 * flags; notes are inserted with an explicit id.
 */
#include "SearchImportFixture.h"

#include "Connection.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "bills/CustomerOut.h"
#include "bills/ImportSellOut.h"
#include "bills/LookupCustomerOut.h"

namespace billstest {

// The operator name is a global set for the session's lifetime, cleared again by the destructor.
Session::Session() : app_(std::make_unique<apptest::App>())
{
    reconnectBoth();
    OperatorName = QStringLiteral("张三");
    seed_ = app_->database().connect();
}

Session::~Session()
{
    // The seeding connection came from the app's database, so it is released before the app.
    seed_.reset();
    app_.reset();
    OperatorName.clear();
}

// Runs the insert, then looks the new id up by key; if no row matches, the null result converts to
// 0.
int Session::insert(const QString& sql, const db::Params& params, const QString& idSql, const QVariant& key)
{
    seed_->execute(sql, params);
    return seed_->scalar(idSql, {{QStringLiteral("key"), key}}).toInt();
}

int Session::addCustomer(const QString& code, const QString& name)
{
    return insert(QStringLiteral("insert into tcustomer (fCode, fName) values (:code, :name)"),
                  {{QStringLiteral("code"), code}, {QStringLiteral("name"), name}},
                  QStringLiteral("select fID from tcustomer where fCode = :key"), code);
}

int Session::addStorage(const QString& code, const QString& name)
{
    return insert(QStringLiteral("insert into tStorage (fCode, fName) values (:code, :name)"),
                  {{QStringLiteral("code"), code}, {QStringLiteral("name"), name}},
                  QStringLiteral("select fID from tStorage where fCode = :key"), code);
}

int Session::addProduct(const QString& code, const QString& name)
{
    // Every product gets the same unit, 个.
    return insert(QStringLiteral("insert into tProduct (fCode, fName, fUnitsName) values (:code, :name, :unit)"),
                  {{QStringLiteral("code"), code}, {QStringLiteral("name"), name},
                   {QStringLiteral("unit"), QStringLiteral("个")}},
                  QStringLiteral("select fID from tProduct where fCode = :key"), code);
}

void Session::addNote(const Note& n)
{
    // fOutType is fixed at '1'; an invalid submitDate gives a false submit flag and a null date,
    // and an empty submitUser is stored as null.
    seed_->execute(
        QStringLiteral("insert into tSellOut (fID, fNO, fHandWorkNO, fCustomerID, fOutDepot, fOutType, fDate, fMaker, "
                       "fSubmitFlag, fSubmitDate, fSubmitUser) values (:id, :no, :hand, :customer, :storage, '1', "
                       ":date, :maker, :submitted, :submitDate, :submitUser)"),
        {{QStringLiteral("id"), n.id},
         {QStringLiteral("no"), n.no},
         {QStringLiteral("hand"), n.handNo},
         {QStringLiteral("customer"), n.customer},
         {QStringLiteral("storage"), n.storage},
         {QStringLiteral("date"), n.date},
         {QStringLiteral("maker"), n.maker},
         {QStringLiteral("submitted"), n.submitDate.isValid()},
         {QStringLiteral("submitDate"), n.submitDate.isValid() ? QVariant(n.submitDate) : QVariant()},
         {QStringLiteral("submitUser"), n.submitUser.isEmpty() ? QVariant() : QVariant(n.submitUser)}});
}

int Session::addOrder(const QString& no, int customer, const QList<OrderLine>& lines, bool signed_, bool voided,
                      bool finished)
{
    // Order and ship dates are fixed, so only the flags and lines tell seeded orders apart; the id
    // is found by order number.
    const int id = insert(
        QStringLiteral("insert into tSellOrder (fNO, fCustomerID, fDate, fShipDate, fSubmitFlag, fCancelFlag, "
                       "fFinishFlag) values (:no, :customer, :date, :ship, :signed, :voided, :finished)"),
        {{QStringLiteral("no"), no},
         {QStringLiteral("customer"), customer},
         {QStringLiteral("date"), QDate(2024, 3, 1)},
         {QStringLiteral("ship"), QDate(2024, 3, 20)},
         {QStringLiteral("signed"), signed_},
         {QStringLiteral("voided"), voided},
         {QStringLiteral("finished"), finished}},
        QStringLiteral("select fID from tSellOrder where fNO = :key"), no);
    // Each line gets one package, no shipped or returned quantity; an empty list leaves the order
    // without lines.
    for (const OrderLine& line : lines)
        seed_->execute(QStringLiteral("insert into tSellOrdersub (fID, fResID, fPQty, fQty, fOutQty, fBackQty, "
                                      "fUnitPrice) values (:id, :product, 1, :qty, 0, 0, :price)"),
                       {{QStringLiteral("id"), id},
                        {QStringLiteral("product"), line.product},
                        {QStringLiteral("qty"), line.qty},
                        {QStringLiteral("price"), line.price}});
    return id;
}

TfrmCustomerOut* Session::openNote()
{
    // The fixture keeps no pointer to the note it opens.
    auto* note = new TfrmCustomerOut;
    note->showForm();
    return note;
}

} // namespace billstest
