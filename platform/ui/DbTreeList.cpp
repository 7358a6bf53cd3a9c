#include "DbTreeList.h"

#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "Messages.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>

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

// ---- DbTreeModel -------------------------------------------------------------------------------

DbTreeModel::DbTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
}

db::DataSet* DbTreeModel::dataSet() const
{
    return source_ ? source_->dataSet() : nullptr;
}

void DbTreeModel::setDataSource(db::DataSource* source)
{
    if (source_ == source)
        return;
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &db::DataSource::stateChanged, this, &DbTreeModel::sync);
        connect(source_, &db::DataSource::dataChanged, this, [this](db::Field* f) {
            if (f)
                fieldChanged(f);
            else
                sync();
        });
    }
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
    beginResetModel();
    columns_ = columns;
    endResetModel();
    emit synced();
}

DbTreeModel::Shape DbTreeModel::readShape() const
{
    Shape shape;
    const db::DataSet* set = dataSet();
    if (!set || !set->isActive())
        return shape;
    shape.active = true;
    const db::Field* key = set->findField(keyField_);
    const db::Field* parent = set->findField(parentField_);
    const int rows = set->recordCount();
    shape.keys.reserve(rows);
    shape.parents.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        shape.keys << (key ? keyText(set->valueAt(r, key->index())) : QString());
        shape.parents << (parent ? keyText(set->valueAt(r, parent->index())) : QString());
    }
    return shape;
}

void DbTreeModel::build(const Shape& shape)
{
    shape_ = shape;
    const int n = int(shape.keys.size());
    nodes_.assign(size_t(n), Node{});
    roots_.clear();
    nodeOfRow_.clear();
    QHash<QString, int> byKey;
    for (int i = 0; i < n; ++i) {
        nodes_[size_t(i)].row = i;
        nodeOfRow_ << i;
        if (!shape.keys.at(i).isNull() && !byKey.contains(shape.keys.at(i)))
            byKey.insert(shape.keys.at(i), i);
    }
    for (int i = 0; i < n; ++i) {
        const QString& p = shape.parents.at(i);
        const int parent = p.isNull() ? -1 : byKey.value(p, -1);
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
            stack << children[size_t(i)];
        }
    };
    for (int i = 0; i < n; ++i)
        if (nodes_[size_t(i)].parent < 0)
            reach(i);
    for (int i = 0; i < n; ++i)
        if (!reached[size_t(i)]) {
            nodes_[size_t(i)].parent = -1;
            reach(i);
        }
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
            const QModelIndex parent = createIndex(node.position, 0, quintptr(i));
            emit dataChanged(index(0, 0, parent), index(int(node.children.size()) - 1, last, parent));
        }
    }
    emit synced();
}

void DbTreeModel::fieldChanged(db::Field* field)
{
    const db::DataSet* set = dataSet();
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
    if (dataSetRow < 0 || dataSetRow >= nodeOfRow_.size() || column < 0 || column >= columns_.size())
        return {};
    const int i = nodeOfRow_.at(dataSetRow);
    return createIndex(nodes_[size_t(i)].position, column, quintptr(i));
}

const DbTreeModel::Node* DbTreeModel::nodeOf(const QModelIndex& index) const
{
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
    if (!key || row < 0 || row >= set->recordCount())
        return {};
    return set->valueAt(row, key->index());
}

QString DbTreeModel::keyTextOf(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    return node && node->row < shape_.keys.size() ? shape_.keys.at(node->row) : QString();
}

QModelIndex DbTreeModel::index(int row, int column, const QModelIndex& parent) const
{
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
    return createIndex(row, column, quintptr(list->at(row)));
}

QModelIndex DbTreeModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeOf(child);
    if (!node || node->parent < 0)
        return {};
    return createIndex(nodes_[size_t(node->parent)].position, 0, quintptr(node->parent));
}

int DbTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(roots_.size());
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
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- DbTreeList --------------------------------------------------------------------------------

DbTreeList::DbTreeList(QWidget* parent) : QTreeView(parent), model_(new DbTreeModel(this))
{
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &DbTreeList::rememberExpansion);
    connect(model_, &QAbstractItemModel::modelReset, this, &DbTreeList::restoreExpansion);
    connect(model_, &DbTreeModel::synced, this, &DbTreeList::followDataSet);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { nodeChosen(current); });
}

DbTreeList::DbTreeList(db::DataSource* source, const QString& keyField, const QString& parentField,
                       const QList<GridColumn>& columns, QWidget* parent)
    : DbTreeList(parent)
{
    model_->setKeyField(keyField);
    model_->setParentField(parentField);
    setColumns(columns);
    model_->setDataSource(source);
}

void DbTreeList::setColumns(const QList<GridColumn>& columns)
{
    model_->setColumns(columns);
    applyWidths();
}

void DbTreeList::applyWidths()
{
    const QList<GridColumn>& columns = model_->columns();
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).width > 0)
            setColumnWidth(c, columns.at(c).width);
}

QModelIndex DbTreeList::focusedNode() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.siblingAtColumn(0) : QModelIndex();
}

QVariant DbTreeList::focusedKey() const
{
    return model_->keyOf(focusedNode());
}

int DbTreeList::childCount() const
{
    const QModelIndex node = focusedNode();
    return node.isValid() ? model_->rowCount(node) : 0;
}

// A closed dataset leaves nothing to remember; what was open before comes back when it reopens.
void DbTreeList::rememberExpansion()
{
    if (model_->rowCount() == 0)
        return;
    expanded_.clear();
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        for (int r = 0; r < model_->rowCount(parent); ++r) {
            const QModelIndex child = model_->index(r, 0, parent);
            if (isExpanded(child)) {
                if (const QString key = model_->keyTextOf(child); !key.isNull())
                    expanded_ << key;
                pending << child;
            }
        }
    }
}

void DbTreeList::restoreExpansion()
{
    const db::DataSet* set = model_->dataSet();
    const int rows = set && set->isActive() ? set->recordCount() : 0;
    if (expanded_.isEmpty() || rows == 0)
        return;
    const QSet<QString> keys(expanded_.cbegin(), expanded_.cend());
    for (int r = 0; r < rows; ++r) {
        const QModelIndex node = model_->indexOfRow(r);
        if (node.isValid() && keys.contains(model_->keyTextOf(node)))
            expand(node);
    }
}

void DbTreeList::followDataSet()
{
    const db::DataSet* set = model_->dataSet();
    const QModelIndex target = set && set->isActive() ? model_->indexOfRow(set->recNo()) : QModelIndex();
    following_ = true;
    if (!target.isValid()) {
        selectionModel()->clear();
    } else if (focusedNode() != target || !selectionModel()->isSelected(target)) {
        for (QModelIndex p = target.parent(); p.isValid(); p = p.parent())
            expand(p);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target);
    }
    following_ = false;
}

void DbTreeList::nodeChosen(const QModelIndex& current)
{
    db::DataSet* set = model_->dataSet();
    if (following_ || !navigation_ || !current.isValid() || !set || !set->isActive())
        return;
    const int row = model_->rowOf(current);
    if (row == set->recNo())
        return;
    const QString keyField = model_->keyField();
    const QVariant key = model_->keyOf(current);
    // Leaving the row may post it and fail; the tree then goes back to the dataset's row.
    guarded(window(), [set, row, key, &keyField] {
        if (!key.isNull() && key.isValid()) {
            // Settling an edit may drop or add rows, so the node is found again by its key.
            set->locate(keyField, key);
            return;
        }
        moveToChosenRow(*set, row);
    });
    if (model_->rowOf(focusedNode()) != set->recNo())
        QMetaObject::invokeMethod(this, &DbTreeList::followDataSet, Qt::QueuedConnection);
}

} // namespace ui
