#pragma once

#include <QList>
#include <QPointer>

namespace db {

class DataSet;
class DataSource;
class Field;
class Params;

// The master/detail link of one dataset, both ways: up to the master's data source it follows
// (its parameters are filled from the master's fields of the same name, and it reopens when the
// master's current row changes or the master opens), and down to the details that follow it
// (they are reopened, closed or asked for cached changes when it moves). A detail in batch mode
// holding changes refuses every move of its master that would reopen it.
class MasterLink {
public:
    explicit MasterLink(DataSet& owner) : owner_(owner) {}
    ~MasterLink();
    MasterLink(const MasterLink&) = delete;
    MasterLink& operator=(const MasterLink&) = delete;

    // Up: the master this dataset follows.
    // Links (or, with nullptr, unlinks and freezes) the dataset; linking reopens it for the master's
    // current row when it is open, or was ever opened and the master is open.
    void setSource(DataSource* source);
    DataSource* source() const { return source_; }
    DataSet* master() const;
    // Each parameter takes the master's field of the same name (null while the master is closed
    // or lacks the field). Nothing when not linked.
    void fillParams(Params& params) const;
    // Whether a change of this master field (nullptr: any move of the master) reopens the dataset.
    bool follows(const Field* field) const;

    // Down: the details following this dataset.
    const QList<QPointer<DataSet>>& details() const { return details_; }
    // The current row changed (field nullptr) or a field the details may follow changed.
    void masterChanged(const Field* field);
    // This dataset opened or was requeried: a detail that was ever open follows it again, whatever
    // closed it meanwhile.
    void masterOpened();
    void masterClosed();
    // A data source of this dataset is going away: details linked through it are unlinked.
    void sourceRemoved(const DataSource* source);
    // Whether a move (field nullptr) or a change of the field would reopen a detail that holds
    // cached changes, its own details included.
    bool pending(const Field* field) const;
    // Throws when pending(field).
    void guard(const Field* field) const;
    static QString pendingText();

private:
    void reopen();

    DataSet& owner_;
    QPointer<DataSource> source_;
    QList<QPointer<DataSet>> details_;
};

} // namespace db
