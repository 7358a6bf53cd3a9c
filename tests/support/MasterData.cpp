/*
 * Master-data test support: Fixture starts the program with its main window shown, opens both of
 * its connections, and keeps a further connection, other_, for direct reads and writes. The add
 * methods insert rows through other_ and read the new fID back by code. The free functions read
 * codes or a column out of a dataset, type text key by key, and give the engine's code for a
 * unique-key violation.
 */
#include "MasterData.h"

#include "TestDatabase.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "app/Main.h"
#include "frames/FormBase.h"

#include <QApplication>
#include <QTest>

namespace mdtest {

// The shown main window's activation has opened the first connection; connectBoth adds
// adocnClothing, and other_ is opened separately on the same database.
Fixture::Fixture() : app_(std::make_unique<apptest::App>(apptest::App::MainWindow::Shown))
{
    app_->connectBoth();
    other_ = app_->database().connect();
}

Fixture::~Fixture()
{
    // The direct connection is closed before the app, which owns the test database.
    other_.reset();
    app_.reset();
}

// The table name is put into the SQL as given; the name defaults to the code when empty.
int Fixture::addNode(const QString& table, const QString& code, int parentId, const QString& parentCode,
                     const QString& name)
{
    other_->execute(QStringLiteral("INSERT INTO ") + table
                        + QStringLiteral(" (fParentID, fCode, fParentCode, fName) VALUES (:p, :c, :pc, :n)"),
                    {{QStringLiteral("p"), parentId},
                     {QStringLiteral("c"), code},
                     {QStringLiteral("pc"), parentCode},
                     {QStringLiteral("n"), name.isEmpty() ? code : name}});
    // The new node's id is read back by its code.
    return other_->scalar(QStringLiteral("SELECT fID FROM ") + table + QStringLiteral(" WHERE fCode = :c"),
                          {{QStringLiteral("c"), code}})
        .toInt();
}

int Fixture::addArea(const QString& code, int parentId, const QString& parentCode, const QString& name)
{
    return addNode(QStringLiteral("tArea"), code, parentId, parentCode, name);
}

int Fixture::addProductType(const QString& code, int parentId, const QString& parentCode, const QString& name)
{
    return addNode(QStringLiteral("tProductType"), code, parentId, parentCode, name);
}

void Fixture::addUnit(const QString& name)
{
    other_->execute(QStringLiteral("INSERT INTO tUnits (fName) VALUES (:n)"), {{QStringLiteral("n"), name}});
}

int Fixture::addCustomer(const QString& code, const QString& name, const QString& areaCode, int areaId)
{
    other_->execute(QStringLiteral("INSERT INTO tcustomer (fCode, fName, fAreaCode, fAreaID) VALUES (:c, :n, :a, :i)"),
                    {{QStringLiteral("c"), code},
                     {QStringLiteral("n"), name},
                     {QStringLiteral("a"), areaCode},
                     {QStringLiteral("i"), areaId}});
    // scalar() runs on other_ as well, so the id is read on the connection that wrote the row.
    return scalar(QStringLiteral("SELECT fID FROM tcustomer WHERE fCode = :c"), {{QStringLiteral("c"), code}}).toInt();
}

int Fixture::addProduct(const QString& code, const QString& name, const QString& typeCode, int typeId)
{
    // Every product gets unit 个 and fIsPackage TRUE.
    other_->execute(QStringLiteral("INSERT INTO tProduct (fCode, fName, fTypeCode, fTypeID, fUnitsName, fIsPackage)"
                                   " VALUES (:c, :n, :tc, :t, '个', TRUE)"),
                    {{QStringLiteral("c"), code},
                     {QStringLiteral("n"), name},
                     {QStringLiteral("tc"), typeCode},
                     {QStringLiteral("t"), typeId}});
    // max(fID) means that when several products share a code, the newest one is returned.
    return scalar(QStringLiteral("SELECT max(fID) FROM tProduct WHERE fCode = :c"), {{QStringLiteral("c"), code}}).toInt();
}

int Fixture::count(const QString& table, const QString& where, const db::Params& params)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table;
    // `where` is appended as raw SQL; only the values in `params` are bound.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return other_->scalar(sql, params).toInt();
}

void Fixture::show(QWidget* window)
{
    // Forms derived from TfrmBase are shown through showForm; any other widget is shown plainly.
    if (auto* form = qobject_cast<TfrmBase*>(window))
        form->showForm();
    else
        window->show();
    // A window that is not exposed in time only raises a warning; pending events are processed
    // either way.
    if (!QTest::qWaitForWindowExposed(window))
        qWarning("the window was not shown");
    QApplication::processEvents();
}

QStringList codes(const db::DataSet* set)
{
    QStringList out;
    // The field index is looked up once. The result is sorted, so the dataset's row order does not
    // matter.
    const int code = set->field(QStringLiteral("fCode")).index();
    for (int r = 0; r < set->recordCount(); ++r)
        out << set->valueAt(r, code).toString();
    out.sort();
    return out;
}

QStringList column(const db::DataSet* set, const char* field)
{
    QStringList out;
    // A closed dataset gives an empty list rather than a read of its fields.
    if (!set->isActive())
        return out;
    for (int r = 0; r < set->recordCount(); ++r)
        out << set->valueAt(r, set->field(QString::fromUtf8(field)).index()).toString().trimmed();
    return out;
}

void type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QString uniqueViolationCode()
{
    // 23505 is the PostgreSQL SQLSTATE for unique_violation and 2067 is SQLite's extended result
    // code SQLITE_CONSTRAINT_UNIQUE.
    return testsupport::onPostgres() ? QStringLiteral("23505") : QStringLiteral("2067");
}

} // namespace mdtest
