/*
 * Builds a tree from a Shape, which is a snapshot of each dataset row's key text and parent text.
 * Node i stands for dataset row i, and its place in nodes_ is the internal id of its model
 * indexes. sync reads the shape again: a different shape resets and rebuilds the model, and the
 * same shape only repaints it. fieldChanged repaints just the current record unless the key, the
 * parent or the row count changed. Each change of data ends with synced, which the view follows.
 */
#include "DbTreeModel.h"

#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"

namespace ui {

namespace {

// Keys compare as text, so that 1, 1L and 1.0 from different engines meet; null stays apart.
QString keyText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    return QStringLiteral("=") + v.toString();
}

} // namespace

DbTreeModel::DbTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
}

db::DataSet* DbTreeModel::dataSet() const
{
    return source_ ? source_->dataSet() : nullptr;
}

void DbTreeModel::setDataSource(db::DataSource* source)
{
    // Setting the same source again neither rebuilds nor connects twice.
    if (source_ == source)
        return;
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &db::DataSource::stateChanged, this, &DbTreeModel::sync);
        // A null field means more than one field changed, so the whole shape is checked again.
        connect(source_, &db::DataSource::dataChanged, this, [this](db::Field* f) {
            if (f)
                fieldChanged(f);
            else
                sync();
        });
    }
    // Also runs for a null source, which leaves an empty model.
    rebuild();
}

void DbTreeModel::setKeyField(const QString& name)
{
    keyField_ = name;
    rebuild();
}

void DbTreeModel::setParentField(const QString& name)
{
    parentField_ = name;
    rebuild();
}

void DbTreeModel::setColumns(const QList<GridColumn>& columns)
{
    // A reset, because the number of columns changes every index.
    beginResetModel();
    columns_ = columns;
    endResetModel();
    emit synced();
}

DbTreeModel::Shape DbTreeModel::readShape() const
{
    Shape shape;
    const db::DataSet* set = dataSet();
    // Without an active dataset the shape is inactive and empty, so the model has no rows.
    if (!set || !set->isActive())
        return shape;
    shape.active = true;
    const db::Field* key = set->findField(keyField_);
    const db::Field* parent = set->findField(parentField_);
    const int rows = set->recordCount();
    shape.keys.reserve(rows);
    shape.parents.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        // A missing key or parent field gives null texts for every row, which puts every row at
        // the top.
        shape.keys << (key ? keyText(set->valueAt(r, key->index())) : QString());
        shape.parents << (parent ? keyText(set->valueAt(r, parent->index())) : QString());
    }
    return shape;
}

void DbTreeModel::build(const Shape& shape)
{
    shape_ = shape;
    const int n = int(shape.keys.size());
    // Node i stands for dataset row i, so nodeOfRow_ maps each row to the node with the same
    // number.
    nodes_.assign(size_t(n), Node{});
    roots_.clear();
    nodeOfRow_.clear();
    QHash<QString, int> byKey;
    for (int i = 0; i < n; ++i) {
        nodes_[size_t(i)].row = i;
        nodeOfRow_ << i;
        // With duplicate keys the first row wins; later rows with the same key never become
        // parents.
        if (!shape.keys.at(i).isNull() && !byKey.contains(shape.keys.at(i)))
            byKey.insert(shape.keys.at(i), i);
    }
    for (int i = 0; i < n; ++i) {
        const QString& p = shape.parents.at(i);
        // A parent text that matches no key, or a null one, puts the row at the top.
        const int parent = p.isNull() ? -1 : byKey.value(p, -1);
        // A row whose parent is itself also goes to the top.
        nodes_[size_t(i)].parent = parent == i ? -1 : parent;
    }
    // A row on (or below) a cycle of parents is reachable from no top node: it goes to the top,
    // first come first served, until every row is reachable.
    std::vector<QList<int>> children(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        if (nodes_[size_t(i)].parent >= 0)
            children[size_t(nodes_[size_t(i)].parent)] << i;
    std::vector<bool> reached(size_t(n), false);
    auto reach = [&](int top) {
        QList<int> stack{top};
        while (!stack.isEmpty()) {
            const int i = stack.takeLast();
            if (reached[size_t(i)])
                continue;
            reached[size_t(i)] = true;
            // A node may be pushed more than once; the reached check above skips it the second
            // time.
            stack << children[size_t(i)];
        }
    };
    for (int i = 0; i < n; ++i)
        if (nodes_[size_t(i)].parent < 0)
            reach(i);
    // Example: row 0's parent is row 1 and row 1's parent is row 0, so neither is reached from a
    // top node. Row 0, the first one left, goes to the top, and reach(0) then takes in row 1 as
    // its child.
    for (int i = 0; i < n; ++i)
        if (!reached[size_t(i)]) {
            nodes_[size_t(i)].parent = -1;
            reach(i);
        }
    // Rows are added in dataset order, so siblings keep that order, and position is the row a node
    // has under its parent.
    for (int i = 0; i < n; ++i) {
        Node& node = nodes_[size_t(i)];
        QList<int>& siblings = node.parent < 0 ? roots_ : nodes_[size_t(node.parent)].children;
        node.position = int(siblings.size());
        siblings << i;
    }
}

void DbTreeModel::rebuild()
{
    beginResetModel();
    build(readShape());
    endResetModel();
    emit synced();
}

// A move or a reopening with the same keys and parents only repaints; anything else rebuilds.
void DbTreeModel::sync()
{
    Shape shape = readShape();
    // Equality compares active, keys and parents, so a move or a reopen with the same rows does
    // not reset the model.
    if (shape != shape_) {
        beginResetModel();
        build(shape);
        endResetModel();
    } else if (!columns_.isEmpty() && !nodes_.empty()) {
        const int last = int(columns_.size()) - 1;
        if (!roots_.isEmpty())
            emit dataChanged(index(0, 0), index(int(roots_.size()) - 1, last));
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const Node& node = nodes_[i];
            if (node.children.isEmpty())
                continue;
            // Builds the parent index the same way index() does: the row is its position among its
            // siblings, and the id is its node.
            const QModelIndex parent = createIndex(node.position, 0, quintptr(i));
            emit dataChanged(index(0, 0, parent), index(int(node.children.size()) - 1, last, parent));
        }
    }
    emit synced();
}

void DbTreeModel::fieldChanged(db::Field* field)
{
    const db::DataSet* set = dataSet();
    // A changed row count, or a change to the key or parent field (names compared without case),
    // may change the tree, so the whole shape is checked.
    if (!set || set->recordCount() != int(nodes_.size()) || field->name().compare(keyField_, Qt::CaseInsensitive) == 0
        || field->name().compare(parentField_, Qt::CaseInsensitive) == 0) {
        sync();
        return;
    }
    // Calculated and look-up columns may follow any field, so the whole node is repainted.
    const QModelIndex first = indexOfRow(set->recNo());
    if (first.isValid() && !columns_.isEmpty())
        emit dataChanged(first, first.siblingAtColumn(int(columns_.size()) - 1));
}

QModelIndex DbTreeModel::indexOfRow(int dataSetRow, int column) const
{
    // With no columns every index is invalid, even for a row that exists.
    if (dataSetRow < 0 || dataSetRow >= nodeOfRow_.size() || column < 0 || column >= columns_.size())
        return {};
    const int i = nodeOfRow_.at(dataSetRow);
    return createIndex(nodes_[size_t(i)].position, column, quintptr(i));
}

const DbTreeModel::Node* DbTreeModel::nodeOf(const QModelIndex& index) const
{
    // Rejects indexes from other models and ids outside the current nodes, for example ids left
    // from before a rebuild.
    if (!index.isValid() || index.model() != this || index.internalId() >= nodes_.size())
        return nullptr;
    return &nodes_[size_t(index.internalId())];
}

int DbTreeModel::rowOf(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    return node ? node->row : -1;
}

QVariant DbTreeModel::keyOf(const QModelIndex& index) const
{
    const db::DataSet* set = dataSet();
    const int row = rowOf(index);
    const db::Field* key = set ? set->findField(keyField_) : nullptr;
    // Reads the live value from the dataset, unlike keyTextOf, which reads the snapshot.
    if (!key || row < 0 || row >= set->recordCount())
        return {};
    return set->valueAt(row, key->index());
}

QString DbTreeModel::keyTextOf(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    // Reads the text of the last build, bounded by its size, so it still answers while the dataset
    // is closed.
    return node && node->row < shape_.keys.size() ? shape_.keys.at(node->row) : QString();
}

QModelIndex DbTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 items are parents; an index under another column is invalid.
    if (row < 0 || column < 0 || column >= columns_.size() || (parent.isValid() && parent.column() != 0))
        return {};
    const QList<int>* list = &roots_;
    if (parent.isValid()) {
        const Node* p = nodeOf(parent);
        if (!p)
            return {};
        list = &p->children;
    }
    if (row >= list->size())
        return {};
    // The internal id is the node's place in nodes_, taken from the parent's list of children.
    return createIndex(row, column, quintptr(list->at(row)));
}

QModelIndex DbTreeModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeOf(child);
    if (!node || node->parent < 0)
        return {};
    // The parent's row is its own position among its siblings, at column 0.
    return createIndex(nodes_[size_t(node->parent)].position, 0, quintptr(node->parent));
}

int DbTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(roots_.size());
    // Items in other columns have no children, matching index().
    if (parent.column() != 0)
        return 0;
    const Node* node = nodeOf(parent);
    return node ? int(node->children.size()) : 0;
}

int DbTreeModel::columnCount(const QModelIndex&) const
{
    return int(columns_.size());
}

bool DbTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

db::Field* DbTreeModel::fieldOf(int column) const
{
    return columnField(dataSet(), columns_, column);
}

QVariant DbTreeModel::data(const QModelIndex& index, int role) const
{
    const Node* node = nodeOf(index);
    if (!node || role != Qt::DisplayRole)
        return {};
    const db::Field* field = fieldOf(index.column());
    // While notifications are held the dataset may hold fewer rows than the view knows.
    if (!field || node->row >= field->dataSet().recordCount())
        return {};
    return field->textOf(field->dataSet().valueAt(node->row, field->index()),
                                     columns_.at(index.column()).displayFormat);
}

QVariant DbTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractItemModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole)
        return {};
    return columnTitle(columns_, section, fieldOf(section));
}

Qt::ItemFlags DbTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid item can be selected, and no item is editable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace ui
