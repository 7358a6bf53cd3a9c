#include "NotePrinting.h"

#include "CustomerOut.h"

#include "Connection.h"
#include "Messages.h"
#include "ReportEngine.h"
#include "WindowHost.h"

#include <QCheckBox>

namespace {

const QString kConfirm = QStringLiteral("您确定要打印吗!");
const QString kTag = QStringLiteral("XSFH");
constexpr int kRows = 6;

// The note's own rows, never another tag's or another note's; the id is bound.
const QString kDeleteSql = QStringLiteral("delete from print_temp where RTRIM(ftag) = :tag AND fID = :fid");
const QString kInsertSql = QStringLiteral(
    "insert into print_temp (fID, fName, fSpec, fColor, fdw, fxh, fQty, fprice, fje, ftag) "
    "values (:fid, :fname, :fspec, :fcolor, :fdw, :fxh, :fqty, :fprice, :fje, :ftag)");
const QString kSelectSql =
    QStringLiteral("select * from print_temp where RTRIM(ftag) = :tag AND fID = :fid order by fxh, fLineID");
// Locks the stored note for the rest of the preparation, so that two workstations printing it
// at once take turns instead of deleting and adding each other's rows.
const QString kLockSql = QStringLiteral("UPDATE tSellOut SET fID = fID WHERE fID = :fid");

QVariant text(db::DataSet* set, const char* field)
{
    const QVariant v = set->field(QLatin1String(field)).value();
    return v.isValid() && !v.isNull() ? QVariant(v.toString()) : QVariant();
}

} // namespace

NotePrinting::NotePrinting(TfrmCustomerOut& note) : note_(note) {}

QString NotePrinting::templatePath()
{
    return windowHost().programFolder() + QStringLiteral("/report/shd.rmf");
}

void NotePrinting::print()
{
    if (note_.QMaster->isEmpty())
        return;
    if (ui::Messages::instance().dialog(&note_, kConfirm, ui::Icon::Warning, ui::Button::Ok | ui::Button::Cancel)
        != ui::Button::Ok)
        return;
    if (!prepare())
        return;
    if (note_.CheckBox1->isChecked()) {
        note_.grpt->showReport(&note_);
    } else {
        note_.grpt->showPrintDialog = false;
        note_.grpt->printReport(&note_);
    }
}

void NotePrinting::design()
{
    prepare();
    note_.grpt->designReport(&note_);
}

bool NotePrinting::prepare()
{
    if (note_.QMaster->isEmpty())
        return false;
    // The id as the window holds it; a note whose numbering failed has none and prints no rows.
    const QVariant id = note_.QMaster->field(QStringLiteral("fID")).value();
    db::Connection& connection = *note_.Qprint->connection();
    note_.Qprint->close();
    {
        db::TransactionScope scope(connection);
        // Rows without a note id could never be told apart or deleted again: none are written.
        if (!id.isNull()) {
            connection.execute(kLockSql, {{"fid", id}});
            connection.execute(kDeleteSql, {{"tag", kTag}, {"fid", id}});
            writeRows(id);
        }
        note_.Qprint->setSql(kSelectSql);
        note_.Qprint->param(QStringLiteral("tag")).value = kTag;
        note_.Qprint->param(QStringLiteral("fid")).value = id;
        note_.Qprint->open();
        scope.commit();
    }
    note_.grpt->loadFromFile(templatePath(), &note_);
    note_.grpt->setDocumentName(QStringLiteral("送货单 ") + note_.QMaster->field(QStringLiteral("fNO")).asString().trimmed());
    return true;
}

void NotePrinting::writeRows(const QVariant& id)
{
    db::Connection& connection = *note_.Qprint->connection();
    db::DataSet* lines = note_.QDetail;
    // As any move of the lines does: a line being edited goes into the cache first.
    lines->checkBrowseMode();
    int row = 0;
    lines->first();
    while (!lines->eof() && !lines->isEmpty()) {
        ++row;
        connection.execute(kInsertSql, {{"fid", id},
                                        {"fname", text(lines, "sName")},
                                        {"fspec", text(lines, "sSpec")},
                                        {"fcolor", text(lines, "sColor")},
                                        {"fdw", text(lines, "sUnitsName")},
                                        {"fxh", row},
                                        {"fqty", lines->field(QStringLiteral("fQty")).asFloat()},
                                        {"fprice", lines->field(QStringLiteral("fUnitPrice")).value()},
                                        {"fje", lines->field(QStringLiteral("rSumPrice")).asFloat()},
                                        {"ftag", kTag}});
        lines->next();
    }
    for (++row; row <= kRows; ++row)
        connection.execute(kInsertSql, {{"fid", id},
                                        {"fname", QVariant()},
                                        {"fspec", QVariant()},
                                        {"fcolor", QVariant()},
                                        {"fdw", QVariant()},
                                        {"fxh", row},
                                        {"fqty", 0},
                                        {"fprice", QVariant()},
                                        {"fje", 0},
                                        {"ftag", kTag}});
}
