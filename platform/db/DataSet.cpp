#include "DataSet.h"

#include "Catalog.h"
#include "DataSource.h"
#include "RowReader.h"
#include "SqlText.h"

namespace db {

DataSet::DataSet(Connection* connection, QObject* parent) : QObject(parent)
{
    setConnection(connection);
}

DataSet::~DataSet()
{
    pending_.reset();
    for (DataSource* s : std::as_const(sources_))
        s->set_ = nullptr;
    link_.setSource(nullptr);
    if (connection_)
        connection_->detach(this);
}

void DataSet::setConnection(Connection* connection)
{
    if (connection_ == connection)
        return;
    if (connection_) {
        close();
        connection_->detach(this);
    }
    connection_ = connection;
    if (connection_)
        connection_->attach(this);
}

QString DataSet::notEditingText()
{
    return QStringLiteral("数据集不在编辑或新增状态");
}

void DataSet::ensureConnection() const
{
    if (!connection_)
        throw DatabaseError(QStringLiteral("数据集没有指定数据库连接"));
}

void DataSet::setSql(const QString& sql)
{
    close();
    sql_ = sql;
    backwardsKey_.clear();
    Params rebuilt;
    for (const QString& name : sql::parameterNames(sql)) {
        Param p;
        if (const Param* old = params_.find(name))
            p = *old;
        p.name = Params::normalise(name);
        rebuilt.add(p);
    }
    params_ = rebuilt;
}

QString DataSet::updateRelation() const
{
    QString relation = sql::singleRelation(sql_);
    if (const RelationKey* key = Catalog::instance().key(relation); key && !key->baseTable.isEmpty())
        relation = key->baseTable;
    return relation;
}

QStringList DataSet::keyFields() const
{
    if (!keyFields_.isEmpty())
        return keyFields_;
    const QString relation = sql::singleRelation(sql_);
    if (const RelationKey* key = Catalog::instance().key(relation))
        return key->fields;
    if (const RelationKey* key = Catalog::instance().key(updateRelation()))
        return key->fields;
    return {};
}

void DataSet::addSource(DataSource* source)
{
    if (!sources_.contains(source))
        sources_ << source;
}

void DataSet::removeSource(DataSource* source)
{
    sources_.removeAll(source);
    link_.sourceRemoved(source);
}

void DataSet::notifyState()
{
    if (controlsDisabled_ > 0) {
        pendingStateNotice_ = true;
        return;
    }
    const auto sources = sources_;
    for (DataSource* s : sources)
        emit s->stateChanged();
}

void DataSet::notifyData(Field* field)
{
    if (controlsDisabled_ > 0) {
        pendingDataNotice_ = true;
        return;
    }
    const auto sources = sources_;
    for (DataSource* s : sources)
        emit s->dataChanged(field);
}

void DataSet::enableControls()
{
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0) {
        if (pendingStateNotice_) {
            pendingStateNotice_ = false;
            notifyState();
        }
        if (pendingDataNotice_) {
            pendingDataNotice_ = false;
            notifyData(nullptr);
        }
    }
}

void DataSet::updateControls()
{
    const auto sources = sources_;
    for (DataSource* s : sources)
        s->updateRecord();
}

DataSet::Snapshot DataSet::snapshot() const
{
    const_cast<DataSet*>(this)->fetchAll();
    Snapshot s;
    s.valid_ = true;
    for (const auto& f : fields_)
        s.fieldNames << f->name();
    s.state = state_;
    s.store = store_;
    s.rows = rows_;
    s.deleted = deleted_;
    s.cur = cur_;
    s.bof = bof_;
    s.eof = eof_;
    s.editRow = editRow_;
    s.editValues = editValues_;
    s.modified = modified_;
    s.insertedAt = insertedAt_;
    s.beforeInsert = beforeInsert_;
    s.sequence = sequence_;
    return s;
}

void DataSet::restore(const Snapshot& s)
{
    if (!s.valid_)
        throw Exception(QStringLiteral("无效的数据集快照"));
    QStringList names;
    for (const auto& f : fields_)
        names << f->name();
    if (names != s.fieldNames)
        throw Exception(QStringLiteral("数据集的字段已经改变，无法恢复快照"));
    const bool stateChanged = state_ != s.state;
    state_ = s.state;
    store_ = s.store;
    rows_ = s.rows;
    deleted_ = s.deleted;
    cur_ = s.cur;
    bof_ = s.bof;
    eof_ = s.eof;
    editRow_ = s.editRow;
    editValues_ = s.editValues;
    modified_ = s.modified;
    insertedAt_ = s.insertedAt;
    beforeInsert_ = s.beforeInsert;
    sequence_ = std::max(sequence_, s.sequence); // cached changes keep their order
    rowsChanged();
    if (stateChanged)
        notifyState();
    notifyData(nullptr);
}

} // namespace db
