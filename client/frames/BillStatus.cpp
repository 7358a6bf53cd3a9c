/*
 * Reads a bill's sign-back and void flags from a dataset's current row and, inside a transaction,
 * locks the stored row only while its flags still match.
 */
#include "BillStatus.h"

#include "Connection.h"
#include "DataSet.h"

namespace {

bool flag(const db::DataSet& set, const QString& name)
{
    // A closed dataset reads as both flags clear.
    if (!set.isActive())
        return false;
    // A missing field also counts as clear.
    const db::Field* f = set.findField(name);
    return f && f->asBoolean();
}

} // namespace

BillStatus BillStatus::of(const db::DataSet& bills)
{
    return {flag(bills, QStringLiteral("fSubmitFlag")), flag(bills, QStringLiteral("fCancelFlag"))};
}

// One statement locks the row and checks its flags.
bool BillStatus::lockIfUnchanged(db::Connection& connection, const QString& relation, const QVariant& id) const
{
    // The no-op update takes the row lock. COALESCE makes a null flag equal false. Exactly one
    // affected row means the row exists with unchanged flags, and zero means it is gone or
    // changed.
    return connection.execute(QStringLiteral("UPDATE %1 SET fID = fID WHERE fID = :id"
                                             " AND COALESCE(fSubmitFlag, FALSE) = :submitted"
                                             " AND COALESCE(fCancelFlag, FALSE) = :cancelled")
                                  .arg(relation),
                              {{"id", id}, {"submitted", submitted_}, {"cancelled", cancelled_}})
           == 1;
}
