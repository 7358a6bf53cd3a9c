/*
 * Test support for the customer out note. NoteSession starts the program with its main window
 * hidden, opens both connections, sets the operator name and keeps a seed connection for writing
 * rows directly. It installs a modal runner that hands each modal window, of any type, to the next
 * queued script and returns the window's modalResult property. The add methods insert master data,
 * notes and orders and return ids read back by code or number. seedBasics builds a standard set of
 * rows, and addLine adds one detail row through the note's own action. The destructor clears the
 * runner and the globals the session set.
 */
#include "NoteFixture.h"

#include "ActionList.h"
#include "Connection.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "bills/CustomerOut.h"
#include "frames/PickDialog.h"

#include <QPointer>
#include <QWidget>

namespace notetest {

NoteSession::NoteSession() : app_(std::make_unique<apptest::App>())
{
    // Opens adocnClothing as after a log-in; the main window's activation event has already opened
    // the first connection.
    app_->connectBoth();
    OperatorName = QStringLiteral("张三");
    seed_ = app_->database().connect();
    // The runner takes any modal window; with no script queued, the window is not shown and 0 is
    // returned.
    setModalRunner([this](QWidget& window) {
        if (scripts_.isEmpty())
            return 0;
        ++showings_;
        // A guarded pointer, because a script may delete the window.
        QPointer<QWidget> w(&window);
        // The result is reset to 0 first, so a script that never sets it gives 0.
        window.setProperty("modalResult", 0);
        window.show();
        scripts_.takeFirst()(window);
        // A window deleted by its script gives 0.
        if (!w)
            return 0;
        const int result = w->property("modalResult").toInt();
        // Hidden only if the script left it visible.
        if (w->isVisible())
            w->hide();
        return result;
    });
}

NoteSession::~NoteSession()
{
    // The runner captures `this`, so it is cleared first; the globals the session set are reset
    // afterwards.
    setModalRunner({});
    seed_.reset();
    app_.reset();
    OperatorName.clear();
    SelectedID = 0;
}

// Runs the insert and returns max(fID) for the code, so the newest row wins when a code repeats.
int NoteSession::insert(const QString& sql, const db::Params& params, const QString& table, const QString& code)
{
    seed_->execute(sql, params);
    return seed_->scalar(QStringLiteral("select max(fID) from %1 where fCode = :code").arg(table), {{"code", code}})
        .toInt();
}

int NoteSession::addArea(const QString& code, const QString& name, int parent)
{
    return insert(QStringLiteral("insert into tArea (fParentID, fCode, fName) values (:parent, :code, :name)"),
                  {{"parent", parent}, {"code", code}, {"name", name}}, QStringLiteral("tArea"), code);
}

int NoteSession::addProductType(const QString& code, const QString& name, int parent)
{
    return insert(QStringLiteral("insert into tProductType (fParentID, fCode, fName) values (:parent, :code, :name)"),
                  {{"parent", parent}, {"code", code}, {"name", name}}, QStringLiteral("tProductType"), code);
}

int NoteSession::addCustomer(const QString& code, const QString& name, const QString& areaCode,
                             const QString& address, const QString& tel)
{
    return insert(QStringLiteral("insert into tcustomer (fCode, fName, fAreaCode, fAddress, fTel) "
                                 "values (:code, :name, :area, :address, :tel)"),
                  {{"code", code}, {"name", name}, {"area", areaCode}, {"address", address}, {"tel", tel}},
                  QStringLiteral("tcustomer"), code);
}

// An account row has no code to look up, so no id is returned.
void NoteSession::addAccount(int customer, double paySum, double remain)
{
    seed_->execute(QStringLiteral("insert into tAccountC (fCustomerID, fPaySum, fRemain) values (:c, :p, :r)"),
                   {{"c", customer}, {"p", paySum}, {"r", remain}});
}

int NoteSession::addProduct(const QString& code, const QString& name, const QString& typeCode)
{
    // Every product gets colour 红 and unit 个, and a spec built from its code; for example P01 gets
    // 规格P01.
    return insert(QStringLiteral("insert into tProduct (fCode, fName, fTypeCode, fSpec, fColor, fUnitsName) "
                                 "values (:code, :name, :type, :size, :color, :unit)"),
                  {{"code", code},
                   {"name", name},
                   {"type", typeCode},
                   {"size", QStringLiteral("规格") + code},
                   {"color", QStringLiteral("红")},
                   {"unit", QStringLiteral("个")}},
                  QStringLiteral("tProduct"), code);
}

int NoteSession::addStorage(const QString& code, const QString& name)
{
    return insert(QStringLiteral("insert into tStorage (fCode, fName) values (:code, :name)"),
                  {{"code", code}, {"name", name}}, QStringLiteral("tStorage"), code);
}

void NoteSession::addSeller(const QString& code, const QString& name)
{
    seed_->execute(QStringLiteral("insert into tseller (fCode, fName) values (:code, :name)"),
                   {{"code", code}, {"name", name}});
}

// The note's fID is given explicitly and fOutType is fixed to '1'. The submitted flag follows
// whether submitDate is valid, and an empty submitUser is stored as NULL.
void NoteSession::addNote(const Note& n)
{
    seed_->execute(
        QStringLiteral("insert into tSellOut (fID, fNO, fHandWorkNO, fCustomerID, fOutDepot, fOutType, fDate, fMaker, "
                       "fSubmitFlag, fSubmitDate, fSubmitUser) values (:id, :no, :hand, :customer, :storage, '1', "
                       ":date, :maker, :submitted, :submitDate, :submitUser)"),
        {{"id", n.id},
         {"no", n.no},
         {"hand", n.handNo},
         {"customer", n.customer},
         {"storage", n.storage},
         {"date", n.date},
         {"maker", n.maker},
         {"submitted", n.submitDate.isValid()},
         {"submitDate", n.submitDate.isValid() ? QVariant(n.submitDate) : QVariant()},
         {"submitUser", n.submitUser.isEmpty() ? QVariant() : QVariant(n.submitUser)}});
}

// Orders are dated 1 March with shipping on 20 March; each line has fPQty 1 and nothing shipped or
// returned yet.
int NoteSession::addOrder(const QString& no, int customer, const QList<OrderLine>& lines, bool signed_, bool voided,
                          bool finished)
{
    seed_->execute(QStringLiteral("insert into tSellOrder (fNO, fCustomerID, fDate, fShipDate, fSubmitFlag, "
                                  "fCancelFlag, fFinishFlag) values (:no, :customer, :date, :ship, :signed, :voided, "
                                  ":finished)"),
                   {{"no", no},
                    {"customer", customer},
                    {"date", QDate(2024, 3, 1)},
                    {"ship", QDate(2024, 3, 20)},
                    {"signed", signed_},
                    {"voided", voided},
                    {"finished", finished}});
    // The order's id is read back by its number before its lines are inserted.
    const int id = seed_->scalar(QStringLiteral("select fID from tSellOrder where fNO = :no"), {{"no", no}}).toInt();
    for (const OrderLine& line : lines)
        seed_->execute(QStringLiteral("insert into tSellOrdersub (fID, fResID, fPQty, fQty, fOutQty, fBackQty, "
                                      "fUnitPrice) values (:id, :product, 1, :qty, 0, 0, :price)"),
                       {{"id", id}, {"product", line.product}, {"qty", line.qty}, {"price", line.price}});
    return id;
}

// The window's slot is set before it is shown, as a menu item would set it.
TfrmCustomerOut* NoteSession::openNote()
{
    auto* note = new TfrmCustomerOut;
    frmmain->windowSlot("frmCustomerOut") = note;
    note->showForm();
    return note;
}

// Seeds area 01, type 01 and customer C01 with an account of 1200.5 paid and 300.25 remaining. It
// also adds C02 with no account, storage 01 and seven products P01–P07.
Basics seedBasics(NoteSession& s)
{
    Basics b;
    s.addArea(QStringLiteral("01"), QStringLiteral("华东"));
    s.addProductType(QStringLiteral("01"), QStringLiteral("服装"));
    b.customer = s.addCustomer(QStringLiteral("C01"), QStringLiteral("东方商行"), QStringLiteral("01"),
                               QStringLiteral("江南路8号"), QStringLiteral("0571-123"));
    s.addAccount(b.customer, 1200.5, 300.25);
    b.bare = s.addCustomer(QStringLiteral("C02"), QStringLiteral("西山布庄"), QStringLiteral("01"));
    b.storage = s.addStorage(QStringLiteral("01"), QStringLiteral("成品仓"));
    const QStringList names{QStringLiteral("衬衫"), QStringLiteral("长裤")};
    // P01 and P02 take the two names; P03–P07 are named 产品3 to 产品7.
    for (int i = 1; i <= 7; ++i)
        b.products << s.addProduct(QStringLiteral("P0%1").arg(i),
                                   i <= names.size() ? names.at(i - 1) : QStringLiteral("产品%1").arg(i),
                                   QStringLiteral("01"));
    b.product1 = b.products.at(0);
    b.product2 = b.products.at(1);
    return b;
}

// The line is added through the note's own action, filled in field by field and posted to the
// detail dataset.
void addLine(TfrmCustomerOut* note, int product, double qty, double price)
{
    note->acAddLine->trigger();
    note->QDetail->field(QStringLiteral("fResID")).setValue(product);
    note->QDetail->field(QStringLiteral("fQty")).setValue(qty);
    note->QDetail->field(QStringLiteral("fUnitPrice")).setValue(price);
    note->QDetail->post();
}

} // namespace notetest
