#pragma once

#include "Connection.h"
#include "DataSource.h"
#include "Field.h"
#include "MasterLink.h"
#include "Params.h"
#include "RowStore.h"
#include "RowWriter.h"

#include <QObject>
#include <QTimer>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class DataSource;

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };
enum class ErrorAction { Fail, Abort, Retry };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

// The rows of a query with one current row, a state and the classic events (see DATASET.md).
// Rows are read completely at open into a typed column store (variants are made only when a
// field is read); changes go back to the query's table by its key and the values
// as read (a row changed meanwhile by another workstation is not overwritten), at once or,
// in batch mode, when applyBatch() runs.
class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(Connection* connection = nullptr, QObject* parent = nullptr);
    ~DataSet() override;

    void setConnection(Connection* connection);
    Connection* connection() const { return connection_; }

    // SQL with :name parameters. Setting it closes the dataset and rebuilds the parameter list
    // (values of parameters that keep their name are kept).
    void setSql(const QString& sql);
    const QString& sql() const { return sql_; }
    Params& params() { return params_; }
    const Params& params() const { return params_; }
    Param& param(const QString& name) { return params_.byName(name); }

    // Where posted rows go: the single table or view the SQL reads from (a view's base table when
    // the catalog names one).
    QString updateRelation() const;
    void setKeyFields(const QStringList& fields) { keyFields_ = fields; }
    QStringList keyFields() const;
    // Columns whose value as read is part of every UPDATE's condition, changed or not: a flag a
    // rule depends on, so that an edit of a row changed meanwhile cannot pass.
    void setUpdateCheckFields(const QStringList& fields) { updateCheckFields_ = fields; }

    // The text of a write that found no row: another workstation changed or deleted it.
    static QString conflictText();

    // Lifecycle
    void open();
    void close();
    void requery();

    // Reading in slices, for read-only lists: open() reads the first firstRows rows and returns;
    // the rest are read from the event loop a slice at a time (sliceRows rows, or about 25 ms when
    // 0), the sources told of every slice (rowsAppended) and of the end (readFinished). The
    // statement stays leased meanwhile and is finished by close() or the end. Whatever needs every
    // row (last, locate, lookup, editing, a snapshot) reads the rest first. 0 reads everything at open.
    void setReadInSlices(int firstRows, int sliceRows = 0);
    int firstSliceRows() const { return firstRows_; }
    int sliceRows() const { return sliceRows_; }
    // Every row of the open result is read (always so when not reading in slices).
    bool isComplete() const { return !pending_; }
    // While held, the event loop reads no slice (a window lets its first paint go first); what
    // needs every row still reads the rest. Letting go goes on with the read.
    void holdSlices(bool hold);
    // Reads the rest of a result still coming. progress(rows read so far) is asked between
    // slices and stops the read where it is when it says false. Returns whether every row is read.
    bool fetchAll(const std::function<bool(int)>& progress = {});
    // For a window that opens at the last of many rows: the rows, in the order of keyField (unique,
    // never null; the SQL orders nothing itself), are read last first, a page at a time, each page
    // a statement of its own (KeyPages), the earlier rows going in front of those read (the
    // sources hear of them as a data change). last() reads nothing more; first(), prior() from the
    // first row read and whatever needs every row read the rest first. setSql() ends it.
    void setReadBackwards(const QString& keyField) { backwardsKey_ = keyField; }
    bool readsBackwards() const { return !backwardsKey_.isEmpty(); }
    // How many rows the open result has in all. A result still coming is counted by the engine,
    // with the statement and values it was run with, beside it (the rows still to come are not
    // read); a complete one is its rows.
    qint64 countRows();
    // The text of the error that ended a read in slices early (empty when none).
    const QString& readError() const { return readError_; }
    bool isActive() const { return state_ != DataSetState::Inactive; }
    DataSetState state() const { return state_; }
    bool isEditing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }

    // Navigation
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool isEmpty() const { return rows_.empty(); }
    int recordCount() const { return int(rows_.size()); }
    int recNo() const { return cur_; } // 0-based; -1 when empty
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row); // 0-based; clears BOF/EOF like a successful move
    bool locate(const QString& fields, const QVariantList& values, LocateOptions options = {});
    bool locate(const QString& field, const QVariant& value, LocateOptions options = {})
    {
        return locate(field, QVariantList{value}, options);
    }
    QVariant lookup(const QString& keyFields, const QVariantList& values, const QString& resultField) const;

    // Editing
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void remove(); // the classic Delete
    void checkBrowseMode(); // settle a pending edit: post if changed, else cancel
    bool isModified() const { return modified_; }

    // Reads the current row again from its table by key and takes the stored values as its own
    // (values and originals; calculated and look-up fields recomputed). False when the row is gone
    // (it stays on screen). Only in Browse state.
    bool refreshCurrent();
    // The same under an edit of a stored row (not in batch mode): the stored values become the
    // values as read, and every field the edit has not changed shows its stored value, while the
    // edit's own changes stay. Saving then writes those changes over the row as now stored. False
    // when the row is gone (nothing changes).
    bool refreshEditing();

    // Everything a window shows of this dataset: rows with their cached changes and originals,
    // deleted rows of the batch, cursor, BOF/EOF, state and the edit buffer (modified flag, the
    // position of a row being inserted). A save takes one before it writes and restores it when
    // its transaction does not commit, so the user's values and cached lines are back as they were.
    class Snapshot;   // copyable value type, defined in the header
    Snapshot snapshot() const;
    void restore(const Snapshot& snapshot); // no dataset events except the state and data notifications to the data sources; does not touch the database, the master link or the details

    // Fields
    const std::vector<std::unique_ptr<Field>>& fields() const { return fields_; }
    int fieldCount() const { return int(fields_.size()); }
    Field& field(const QString& name) const;    // throws when missing
    Field* findField(const QString& name) const;
    Field& field(int index) const { return *fields_.at(size_t(index)); }
    Field& operator[](const QString& name) const { return field(name); }
    // Calculated and look-up fields may be declared before open; every field object survives
    // reopening as long as its column does (handlers and formats stay set).
    Field& addCalculatedField(const QString& name, FieldType type, int size = 0, int scale = -1);
    Field& addLookupField(const QString& name, DataSet* lookupSet, const QString& keyFields,
                          const QString& lookupKeyFields, const QString& resultField);
    // Value of any row (grids); calculated and look-up values included.
    QVariant valueAt(int row, int fieldIndex) const;
    // A data field's value in any row as the store keeps it, for a pass over every row (see
    // RowStore::Cell); Other, as for the row being edited or a computed field, says to ask valueAt().
    RowStore::Cell storedAt(int row, int fieldIndex) const
    {
        if (row < 0 || row >= int(rows_.size()) || fieldIndex < 0 || fieldIndex >= fieldCount()
            || fields_[size_t(fieldIndex)]->kind() != FieldKind::Data || (row == cur_ && isEditing()))
            return {RowStore::Cell::Kind::Other};
        return store_->cell(rows_[size_t(row)].values, fieldIndex);
    }
    UpdateStatus updateStatus() const;

    // Batch mode (cached updates)
    void setBatchMode(bool on) { batchMode_ = on; }
    bool batchMode() const { return batchMode_; }
    bool hasPendingUpdates() const;
    void applyBatch();
    void cancelBatch();

    // Master/detail: parameters filled from the master's fields of the same name.
    void setMasterSource(DataSource* source) { link_.setSource(source); }
    DataSource* masterSource() const { return link_.source(); }
    MasterLink& masterLink() { return link_; }
    const MasterLink& masterLink() const { return link_; }

    // Notifications to the data sources are held while disabled (nested).
    void disableControls() { ++controlsDisabled_; }
    void enableControls();

    // Events (one handler each, like the classic component events).
    using Event = std::function<void(DataSet&)>;
    using ErrorEvent = std::function<void(DataSet&, const DatabaseError&, ErrorAction&)>;
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, onNewRecord;
    Event beforeEdit, afterEdit;
    Event beforePost, afterPost;
    Event beforeCancel, afterCancel;
    Event beforeDelete, afterDelete;
    Event beforeScroll, afterScroll;
    Event onCalcFields;
    ErrorEvent onPostError, onDeleteError;

    // For the data sources and fields.
    void addSource(DataSource* source);
    void removeSource(DataSource* source);
    void fieldChanged(Field& field);
    QVariant currentValue(int fieldIndex) const;
    void storeValue(int fieldIndex, const QVariant& value);

    // The error in Chinese that an assignment outside editing raises.
    static QString notEditingText();

protected:
    // Runs the statement that delivers the rows. A stored procedure replaces it.
    virtual std::unique_ptr<RowReader> runSelect();
    // Runs the statement whose rows the dataset reads (and keeps it for countRows()).
    std::unique_ptr<RowReader> selectRows(const QString& sql, const Params& params);
    void ensureConnection() const;

private:
    // A row's values live in the store; an edit stores them again as a new store row, so the row
    // as read stays where original points.
    struct Row {
        quint32 values = RowStore::none;
        quint32 original = RowStore::none; // as last read from or written to the database; none for
                                           // a row inserted in batch mode and not yet written
        quint32 sequence = 0;              // order of cached changes
        UpdateStatus status = UpdateStatus::Unmodified;
        double order = 0;                  // place among the rows as read, so undone deletes go back there
    };
    using Values = QVector<QVariant>;
    // Where the cursor was before an append/insert, for a cancel to go back to.
    struct Cursor {
        int row = -1;
        bool bof = true;
        bool eof = true;
    };
    // Key → rows of one look-up key list, built on first use and dropped whenever the rows change.
    struct LookupIndex {
        QVector<int> fields;
        QHash<size_t, QVector<int>> buckets;
        QVector<int> unhashed; // rows whose values the index cannot hash: always checked
    };

    void buildFields(const QVector<ColumnInfo>& columns);
    void loadRows(RowReader& rows);
    // Rows of the pending reader up to limit or, with budgetMs >= 0, about that long; the reader
    // goes when it has no more.
    void readRows(int limit, int budgetMs);
    void listRows(quint32 from);
    void listEarlierRows(quint32 from);
    void readSlice();
    void rowsArrived(int first, bool failed);
    void dropPending();
    void newStore();
    QVariant cell(const Row& row, int fieldIndex) const
    {
        if (store_->uncomputed(row.values) && fields_[size_t(fieldIndex)]->kind() != FieldKind::Data)
            const_cast<DataSet*>(this)->computeStoreRow(row.values);
        return store_->value(row.values, fieldIndex);
    }
    void computeRow(Row& row) { computeStoreRow(row.values); }
    void computeStoreRow(quint32 storeRow);
    void computeValues(Values& values);
    void computeCurrent();
    bool hasComputedFields() const;
    void notifyData(Field* field);
    void notifyState();
    void updateControls();
    void doScroll(const std::function<void()>& move);
    void refreshDetails() { link_.masterChanged(nullptr); }
    void guardDetails(const Field* field) const { link_.guard(field); }
    void beginInsert(bool atEnd);
    RowWriter writer() const;
    void writeRow(Values& values, const Row& row, UpdateStatus what);
    void writeDelete(const Row& row);
    void fireError(const ErrorEvent& handler, const DatabaseError& error, bool& retry);
    int fieldIndexOf(const QString& name) const;
    void rowsChanged();
    void renumber();
    const LookupIndex* lookupIndex(const QString& keyFields) const;
    const QVector<int>& indexesOf(const QString& names) const;

    friend class Field;
    friend class MasterLink;

    Connection* connection_ = nullptr;
    QString sql_;
    Params params_;
    QStringList keyFields_;
    QStringList updateCheckFields_;

    DataSetState state_ = DataSetState::Inactive;
    std::vector<std::unique_ptr<Field>> fields_;
    std::shared_ptr<RowStore> store_; // shared with snapshots
    std::vector<Row> rows_;
    std::vector<Row> deleted_; // batch mode
    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    Row editRow_;          // the row being edited
    Values editValues_;    // its values until post
    Values* calcRow_ = nullptr; // the values whose calculated fields are being computed
    bool modified_ = false;
    int insertedAt_ = -1;  // position of the row being inserted
    Cursor beforeInsert_;  // where a cancelled insert goes back to
    bool batchMode_ = false;
    bool opened_ = false;   // opened at least once: a master's open reopens it
    quint32 sequence_ = 0;
    int controlsDisabled_ = 0;
    bool pendingDataNotice_ = false;
    bool pendingStateNotice_ = false;
    mutable QHash<QString, LookupIndex> lookupIndexes_;
    QVector<ColumnInfo> builtFrom_; // the columns the data fields were last built from
    // Field indexes of "a;b" name lists, for look-ups run once a row; cleared when the fields change.
    mutable QHash<QString, QVector<int>> indexesOf_;

    QList<DataSource*> sources_;
    MasterLink link_{*this};

    std::unique_ptr<RowReader> pending_; // the result still being read in slices
    QString readSql_;                    // the statement it comes from, with its values
    Params readParams_;
    int firstRows_ = 0;
    int sliceRows_ = 0;
    bool slicing_ = false; // a slice is being read (no second one from a nested event loop)
    QTimer* sliceTimer_ = nullptr;
    bool slicesHeld_ = false;
    QString readError_;
    QString backwardsKey_;
};

// A copy of what a window shows of a dataset; restore() puts it back.
class DataSet::Snapshot {
public:
    Snapshot() = default;
    bool isValid() const { return valid_; }

private:
    friend class DataSet;
    bool valid_ = false;
    QStringList fieldNames; // the field list it belongs to
    DataSetState state = DataSetState::Inactive;
    std::shared_ptr<RowStore> store;
    std::vector<Row> rows;
    std::vector<Row> deleted;
    int cur = -1;
    bool bof = true;
    bool eof = true;
    Row editRow;
    Values editValues;
    bool modified = false;
    int insertedAt = -1;
    Cursor beforeInsert;
    quint32 sequence = 0;
};

} // namespace db
