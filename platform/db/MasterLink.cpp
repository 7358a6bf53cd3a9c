/*
 * Keeps both directions of a master/detail link. setSource registers the owning dataset in its
 * master's details_ list and removes it from any previous master, and the destructor removes it
 * again. The master then walks that list to reopen, close, unlink or query its details when its
 * row moves, it opens, it closes or a data source goes. pending follows the same list down through
 * every level of details.
 */
#include "MasterLink.h"

#include "DataSet.h"
#include "DataSource.h"

namespace db {

MasterLink::~MasterLink()
{
    // Only the entry for this dataset is removed, so the master's other details stay registered.
    if (DataSet* m = master())
        m->link_.details_.removeAll(QPointer<DataSet>(&owner_));
}

DataSet* MasterLink::master() const
{
    return source_ ? source_->dataSet() : nullptr;
}

void MasterLink::setSource(DataSource* source)
{
    if (source_ == source)
        return;
    // Leaves the old master's list before switching, so one dataset is never registered with two
    // masters.
    if (DataSet* m = master())
        m->link_.details_.removeAll(QPointer<DataSet>(&owner_));
    source_ = source;
    if (!source)
        return;
    DataSet* m = source->dataSet();
    if (m)
        m->link_.details_ << QPointer<DataSet>(&owner_);
    // A detail that was never opened stays closed on linking; one opened before reopens only if
    // the new master is active.
    if (owner_.isActive() || (owner_.opened_ && m && m->isActive()))
        reopen();
}

void MasterLink::fillParams(Params& params) const
{
    DataSet* m = master();
    if (!m)
        return;
    for (Param& p : params.list()) {
        const Field* f = m->isActive() ? m->findField(p.name) : nullptr;
        // Every parameter is overwritten: with params customer and day and a master having only a
        // customer field, day becomes null.
        p.value = f ? f->value() : QVariant();
    }
}

bool MasterLink::follows(const Field* field) const
{
    // With field nullptr any linked detail follows; otherwise only one that has a parameter named
    // like the field.
    return source_ && (!field || owner_.params().find(field->name()));
}

void MasterLink::reopen()
{
    owner_.checkBrowseMode();
    owner_.close();
    owner_.open();
}

void MasterLink::masterChanged(const Field* field)
{
    for (const auto& d : std::as_const(details_))
        if (d && d->isActive() && d->link_.follows(field))
            d->link_.reopen();
}

void MasterLink::masterOpened()
{
    // Unlike masterChanged this does not ask follows: every linked detail that is active or was
    // ever opened reopens.
    for (const auto& d : std::as_const(details_))
        if (d && d->link_.source_ && (d->isActive() || d->opened_))
            d->link_.reopen();
}

void MasterLink::masterClosed()
{
    for (const auto& d : std::as_const(details_))
        if (d)
            d->close();
}

void MasterLink::sourceRemoved(const DataSource* source)
{
    for (auto& d : details_)
        if (d && d->link_.source_ == source)
            d->link_.source_ = nullptr;
}

bool MasterLink::pending(const Field* field) const
{
    for (const auto& d : details_) {
        if (!d || !d->isActive() || !d->link_.follows(field))
            continue;
        // A reopen of d moves d, so d's own details are checked as if d moved.
        if ((d->batchMode() && d->hasPendingUpdates()) || d->link_.pending(nullptr))
            return true;
    }
    return false;
}

QString MasterLink::pendingText()
{
    return QStringLiteral("明细数据有未保存的修改，请先保存或取消");
}

void MasterLink::guard(const Field* field) const
{
    if (pending(field))
        throw Exception(pendingText());
}

} // namespace db
