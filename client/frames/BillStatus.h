#pragma once

#include <QString>
#include <QVariant>

namespace db {
class Connection;
class DataSet;
} // namespace db

// What a bill's sign-back flag (fSubmitFlag) and void flag (fCancelFlag) allow. The window's
// enabling, the re-checks against the stored row before 修改, 删除, 签回 and 作废, and the lock
// taken at the commit all ask here.
class BillStatus {
public:
    BillStatus(bool submitted, bool cancelled) : submitted_(submitted), cancelled_(cancelled) {}
    // The flags of the current row; both clear while the dataset is closed.
    static BillStatus of(const db::DataSet& bills);

    bool submitted() const { return submitted_; }
    bool cancelled() const { return cancelled_; }

    // 修改 and 删除: a bill signed back is no longer changed.
    bool allowsChange() const { return !submitted_; }
    // 签回 and 反签回: never of a voided bill.
    bool allowsSigning() const { return !cancelled_; }
    // Signing (true) or taking the signature back (false): the flag must stand the other way.
    bool allowsSigning(bool signing) const { return allowsSigning() && submitted_ != signing; }
    // 作废: a bill signed back and not voided yet.
    bool allowsVoid() const { return submitted_ && !cancelled_; }

    // Locks the stored row id of relation for the rest of the transaction if its flags are still
    // these; false when they changed meanwhile or the row is gone.
    bool lockIfUnchanged(db::Connection& connection, const QString& relation, const QVariant& id) const;

private:
    bool submitted_;
    bool cancelled_;
};
