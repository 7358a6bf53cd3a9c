#include "ListGridModel.h"

#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "ListGridColors.h"

#include <QHash>
#include <cstring>
#include <algorithm>
#include <malloc.h>
#include <numeric>

namespace ui {

namespace {

using Cell = db::RowStore::Cell;

// A summed cell as an exact decimal: what the store keeps unboxed without a variant, the rest as
// the dataset reads it. Not a number counts as 0.
db::Decimal decimalAt(const db::DataSet& set, int record, int fieldIndex)
{
    const Cell cell = set.storedAt(record, fieldIndex);
    switch (cell.kind) {
    case Cell::Kind::Null:
        return db::Decimal();
    case Cell::Kind::Integer:
        return db::Decimal(cell.integer);
    case Cell::Kind::Double:
        return db::Decimal::fromDouble(cell.number).value_or(db::Decimal());
    default:
        return db::Decimal::fromVariant(set.valueAt(record, fieldIndex)).value_or(db::Decimal());
    }
}

} // namespace

// One key column of the sort or the grouping, read once per rebuild as dense ranks: 0 for null
// (nulls first, as the grids of the field do), then 1, 2, ... in the values' order, equal values
// one rank. Texts are ranked among the column's distinct texts, so a million rows cost a million
// integers and the distinct texts once; the rows are then put in order by counting. The cells are
// read as the store keeps them: a number unboxed, a text by its code in the store, made a string
// only the first time its code is met.
struct ListGridModel::Keys {
    db::ColumnBuffer<int> ranks; // mapped zeroed, in huge pages where the system has them
    int distinct = 1; // ranks run from 0 to distinct - 1

    void read(const db::DataSet& set, const db::Field& field, int count)
    {
        const db::FieldType type = field.type();
        const int column = field.index();
        const bool numeric = db::isNumberType(type) || type == db::FieldType::DateTime || type == db::FieldType::Boolean;
        ranks = db::ColumnBuffer<int>();
        ranks.resize(size_t(count));
        if (numeric) {
            std::vector<double> numbers(size_t(count), 0.0);
            std::vector<int> byValue;
            byValue.reserve(size_t(count));
            for (int r = 0; r < count; ++r) {
                const Cell cell = set.storedAt(r, column);
                double& number = numbers[size_t(r)];
                if (cell.kind == Cell::Kind::Null)
                    continue;
                if (cell.kind == Cell::Kind::Integer) {
                    number = double(cell.integer);
                } else if (cell.kind == Cell::Kind::Double) {
                    number = cell.number;
                } else {
                    const QVariant v = set.valueAt(r, column);
                    if (v.isNull())
                        continue;
                    if (type == db::FieldType::DateTime)
                        number = double(v.toDateTime().toMSecsSinceEpoch());
                    else if (type == db::FieldType::Boolean)
                        number = v.toBool() ? 1 : 0;
                    else
                        number = v.toDouble();
                }
                byValue.push_back(r);
            }
            std::stable_sort(byValue.begin(), byValue.end(),
                             [&](int a, int b) { return numbers[size_t(a)] < numbers[size_t(b)]; });
            int rank = 0;
            for (size_t i = 0; i < byValue.size(); ++i) {
                if (i == 0 || numbers[size_t(byValue[i - 1])] < numbers[size_t(byValue[i])])
                    ++rank;
                ranks[size_t(byValue[i])] = rank;
            }
            distinct = rank + 1;
            return;
        }
        QHash<QString, int> ids;
        std::vector<QString> texts;
        auto idOf = [&](const QString& text) {
            auto it = ids.constFind(text);
            if (it == ids.constEnd()) {
                it = ids.insert(text, int(texts.size()));
                texts.push_back(text);
            }
            return it.value() + 1;
        };
        std::vector<int> idOfCode; // a store code's text id + 1, 0 while not met
        for (int r = 0; r < count; ++r) {
            const Cell cell = set.storedAt(r, column);
            if (cell.kind == Cell::Kind::Null)
                continue;
            if (cell.kind == Cell::Kind::Text) {
                if (cell.code >= idOfCode.size())
                    idOfCode.resize(std::max<size_t>(size_t(cell.code) + 1, idOfCode.size() * 2));
                int& id = idOfCode[cell.code];
                if (id == 0)
                    id = idOf(set.valueAt(r, column).toString());
                ranks[size_t(r)] = id;
                continue;
            }
            const QVariant v = set.valueAt(r, column);
            if (!v.isNull())
                ranks[size_t(r)] = idOf(v.toString());
        }
        std::vector<int>().swap(idOfCode);
        std::vector<int> byText(texts.size());
        std::iota(byText.begin(), byText.end(), 0);
        std::sort(byText.begin(), byText.end(), [&](int a, int b) { return texts[size_t(a)] < texts[size_t(b)]; });
        std::vector<int> rankOf(texts.size() + 1, 0);
        for (size_t i = 0; i < byText.size(); ++i)
            rankOf[size_t(byText[i]) + 1] = int(i) + 1;
        for (size_t r = 0; r < size_t(count); ++r)
            ranks[r] = rankOf[size_t(ranks[r])];
        distinct = int(texts.size()) + 1;
    }
};

ListGridModel::ListGridModel(QObject* parent) : QAbstractTableModel(parent) {}

db::DataSet* ListGridModel::dataSet() const
{
    return source_ ? source_->dataSet() : nullptr;
}

db::Field* ListGridModel::fieldOf(int column) const
{
    return columnField(dataSet(), columns_, column);
}

void ListGridModel::setDataSource(db::DataSource* source)
{
    if (source_ == source)
        return;
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &db::DataSource::stateChanged, this, [this] { sync(true); });
        connect(source_, &db::DataSource::dataChanged, this, [this](db::Field* f) {
            if (!f) {
                sync(true);
                return;
            }
            const int row = rowOfRecord(dataSet() ? dataSet()->recNo() : -1);
            if (row >= 0 && !columns_.isEmpty())
                emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
        });
        connect(source_, &db::DataSource::rowsAppended, this, &ListGridModel::appendRecords);
        connect(source_, &db::DataSource::readFinished, this, &ListGridModel::readFinished);
    }
    rebuild();
}

void ListGridModel::setColumns(const QList<GridColumn>& columns)
{
    columns_ = columns;
    summed_.clear();
    summedList_.clear();
    groupBy_.clear();
    sortColumn_ = -1;
    rebuild();
}

void ListGridModel::setSummed(int column, bool on)
{
    if (on)
        summed_.insert(column);
    else
        summed_.remove(column);
    rebuild();
}

db::Decimal ListGridModel::total(int column) const
{
    const int k = int(summedList_.indexOf(column));
    return k < 0 || size_t(k) >= totals_.size() ? db::Decimal() : totals_[size_t(k)];
}

bool ListGridModel::isComplete() const
{
    const db::DataSet* set = dataSet();
    return !set || set->isComplete();
}

QString ListGridModel::totalText(int column) const
{
    if (!summed_.contains(column) || !active_)
        return QString();
    return isComplete() ? sumText(column, total(column)) : stillComing();
}

QString ListGridModel::stillComing()
{
    return QStringLiteral("…");
}

// More rows read at the end. Shown at once in the dataset's order; sorted or grouped rows wait for
// the last one, as do the sums.
void ListGridModel::appendRecords(int first, int count)
{
    if (!active_ || first != records_ || count <= 0 || !groupBy_.isEmpty() || sortColumn_ >= 0)
        return;
    const int end = first + count;
    beginInsertRows(QModelIndex(), int(flat_.size()), int(flat_.size()) + count - 1);
    for (int p = first; p < end; ++p) {
        order_.push_back(p);
        positionOf_.push_back(p);
        flatOfPosition_.push_back(int(flat_.size()));
        flat_.push_back(ViewRow::of(ListGridGroups::Kind::Data, p));
    }
    records_ = end;
    addToTotals(first, end);
    endInsertRows();
}

void ListGridModel::readFinished()
{
    const db::DataSet* set = dataSet();
    const bool active = set && set->isActive();
    if (active != active_ || (active && set->recordCount() != records_))
        rebuild();
    else
        emit rebuilt();
    if (set && !set->readError().isEmpty())
        emit readFailed(set->readError());
}

QString ListGridModel::sumText(int column, const db::Decimal& value) const
{
    const db::Field* f = fieldOf(column);
    QString format = columns_.value(column).displayFormat;
    if (format.isEmpty() && f)
        format = f->displayFormat;
    if (f && db::isNumberType(f->type()))
        return value.format(format.isEmpty() ? QStringLiteral("0.00") : format);
    int decimals = 2;
    const int dot = int(format.indexOf(QLatin1Char('.')));
    if (dot >= 0)
        decimals = int(format.size()) - dot - 1;
    return value.rounded(decimals).toString();
}

void ListGridModel::groupBy(int column, int level)
{
    if (column < 0 || column >= columns_.size())
        return;
    groupBy_.removeAll(column);
    if (level < 0 || level > groupBy_.size())
        groupBy_.append(column);
    else
        groupBy_.insert(level, column);
    rebuild();
}

void ListGridModel::ungroup(int column)
{
    if (groupBy_.removeAll(column) > 0)
        rebuild();
}

void ListGridModel::clearGrouping()
{
    if (groupBy_.isEmpty())
        return;
    groupBy_.clear();
    rebuild();
}

void ListGridModel::sort(int column, Qt::SortOrder order)
{
    sortColumn_ = column >= 0 && column < columns_.size() ? column : -1;
    sortOrder_ = order;
    rebuild();
}

void ListGridModel::setAllExpanded(bool expanded)
{
    groups_.setAllExpanded(expanded);
    beginResetModel();
    flatten();
    endResetModel();
    emit currentMoved();
}

bool ListGridModel::isExpanded(int row) const
{
    if (kind(row) != RowKind::GroupHeader)
        return false;
    return groups_[flat_[size_t(row)].index()].expanded;
}

void ListGridModel::setExpanded(int row, bool expanded)
{
    if (kind(row) != RowKind::GroupHeader)
        return;
    const int group = flat_[size_t(row)].index();
    if (groups_[group].expanded == expanded)
        return;
    groups_.setExpanded(group, expanded);
    beginResetModel();
    flatten();
    endResetModel();
    emit currentMoved();
}

ListGridModel::RowKind ListGridModel::kind(int row) const
{
    if (row < 0 || size_t(row) >= flat_.size())
        return RowKind::Data;
    switch (flat_[size_t(row)].kind()) {
    case ListGridGroups::Kind::Header:
        return RowKind::GroupHeader;
    case ListGridGroups::Kind::Footer:
        return RowKind::GroupFooter;
    default:
        return RowKind::Data;
    }
}

int ListGridModel::recordAt(int row) const
{
    if (row < 0 || size_t(row) >= flat_.size() || flat_[size_t(row)].kind() != ListGridGroups::Kind::Data)
        return -1;
    return order_[size_t(flat_[size_t(row)].index())];
}

int ListGridModel::rowOfRecord(int record) const
{
    if (record < 0 || size_t(record) >= positionOf_.size())
        return -1;
    return flatOfPosition_[size_t(positionOf_[size_t(record)])];
}

// A new row count, a reopened dataset or the first rows: everything again; else the current row moved.
void ListGridModel::sync(bool)
{
    const db::DataSet* set = dataSet();
    const bool active = set && set->isActive();
    const int records = active ? set->recordCount() : 0;
    if (active != active_ || records != records_) {
        rebuild();
        return;
    }
    emit currentMoved();
    moveIndicator();
}

void ListGridModel::rebuild()
{
    beginResetModel();
    const db::DataSet* set = dataSet();
    active_ = set && set->isActive();
    records_ = active_ ? set->recordCount() : 0;
    const int n = records_;
    summedList_ = QList<int>(summed_.begin(), summed_.end());
    std::sort(summedList_.begin(), summedList_.end());

    order_.resize(size_t(n));
    std::iota(order_.begin(), order_.end(), 0);
    std::vector<Keys> keys;
    QList<int> keyColumns = groupBy_;
    if (active_) {
        for (int c : groupBy_) {
            keys.emplace_back();
            if (const db::Field* f = fieldOf(c))
                keys.back().read(*set, *f, n);
            else
                keys.back().ranks.resize(size_t(n));
        }
        if (sortColumn_ >= 0 && !groupBy_.contains(sortColumn_) && fieldOf(sortColumn_)) {
            keys.emplace_back();
            keys.back().read(*set, *fieldOf(sortColumn_), n);
            keyColumns << sortColumn_;
        }
    }
    // By the last key first, each pass stable: the groups' keys ascending (or as the sort asks
    // when the sort column is one of them), the sort column within the groups.
    const bool inReadOrder = keys.empty();
    if (!keys.empty()) {
        // The passes' second array is the old positions' one, worked out again below.
        std::vector<int> sorted;
        sorted.swap(positionOf_);
        sorted.resize(size_t(n));
        std::vector<int> start;
        for (size_t k = keys.size(); k-- > 0;) {
            const Keys& key = keys[k];
            const bool descending = keyColumns[int(k)] == sortColumn_ && sortOrder_ == Qt::DescendingOrder;
            auto rankOf = [&](int record) {
                const int rank = key.ranks[size_t(record)];
                return descending ? key.distinct - 1 - rank : rank;
            };
            start.assign(size_t(key.distinct) + 1, 0);
            for (int r : order_)
                ++start[size_t(rankOf(r)) + 1];
            std::partial_sum(start.begin(), start.end(), start.begin());
            for (int r : order_)
                sorted[size_t(start[size_t(rankOf(r))]++)] = r;
            order_.swap(sorted);
        }
        positionOf_.swap(sorted);
    }
    positionOf_.resize(size_t(n)); // every entry written: the order holds each row once
    for (int p = 0; p < n; ++p)
        positionOf_[size_t(order_[size_t(p)])] = p;

    // Where each level's key changes along the rows, then the groups from that alone.
    groups_.clear();
    const int levels = int(groupBy_.size());
    if (active_ && levels > 0 && n > 0) {
        const int built = std::min(levels, ListGridGroups::maxLevels);
        db::ColumnBuffer<quint8> newAt;
        newAt.resize(size_t(n));
        std::memset(newAt.data(), built, size_t(n));
        for (int level = built - 1; level >= 0; --level) {
            const db::ColumnBuffer<int>& ranks = keys[size_t(level)].ranks;
            for (int p = 1; p < n; ++p)
                if (ranks[size_t(order_[size_t(p)])] != ranks[size_t(order_[size_t(p - 1)])])
                    newAt[size_t(p)] = quint8(level);
        }
        std::vector<Keys>().swap(keys);
        groups_.build(built, n, [&](int p) { return int(newAt[size_t(p)]); });
    }
    std::vector<Keys>().swap(keys);

    // Each summed column added up exactly in the grid's order, for the total and the groups at once:
    // a column of amounts sums to what the database's SUM gives. The values are read where the store
    // keeps them, without a copy of the column.
    const int summed = int(summedList_.size());
    totals_.assign(size_t(summed), db::Decimal());
    groups_.setSumColumns(summed);
    if (active_ && n > 0) {
        PackedDecimals values;
        for (int k = 0; k < summed; ++k) {
            const db::Field* f = fieldOf(summedList_[k]);
            if (!f)
                continue;
            const int column = f->index();
            ListGridGroups::Sum total;
            if (inReadOrder) {
                // The rows as read: straight from the store, in the order they lie there.
                for (int r = 0; r < n; ++r)
                    total.add(decimalAt(*set, r, column));
                totals_[size_t(k)] = total.value();
                continue;
            }
            // Read in the dataset's order (the rows lie so in memory), then added up in the
            // grid's order.
            values.assign(size_t(n));
            for (int r = 0; r < n; ++r)
                values.set(size_t(r), decimalAt(*set, r, column));
            auto value = [&](int p) {
                if (p + 16 < n)
                    values.prefetch(size_t(order_[size_t(p) + 16]));
                const db::Decimal v = values[size_t(order_[size_t(p)])];
                total.add(v);
                return v;
            };
            if (groups_.isEmpty()) {
                for (int p = 0; p < n; ++p)
                    value(p);
            } else {
                groups_.addColumn(k, value); // every row once, in order
            }
            totals_[size_t(k)] = total.value();
        }
    }
    flatten();
#ifdef __GLIBC__
    // The keys, the values read and the old view rows are freed by now; their memory goes back to
    // the system before the view sizes itself for the new rows, else a regrouped million rows keep
    // tens of megabytes.
    malloc_trim(0);
#endif
    endResetModel();
    indicatorRow_ = -1;
    emit rebuilt();
    emit currentMoved();
    moveIndicator();
}

// The rows at these positions into the totals (an ungrouped list growing at its end).
void ListGridModel::addToTotals(int from, int to)
{
    const db::DataSet* set = dataSet();
    for (int k = 0; k < summedList_.size(); ++k) {
        const db::Field* f = fieldOf(summedList_[k]);
        if (!f)
            continue;
        db::DecimalSum sum;
        sum.add(totals_[size_t(k)]);
        for (int p = from; p < to; ++p)
            sum.add(decimalAt(*set, order_[size_t(p)], f->index()));
        totals_[size_t(k)] = sum.value();
    }
}

void ListGridModel::flatten()
{
    const size_t n = order_.size();
    if (groups_.isEmpty()) {
        flatOfPosition_.resize(n);
        flat_.resize(n);
        for (size_t p = 0; p < n; ++p) {
            flat_[p] = ViewRow::of(ListGridGroups::Kind::Data, int(p));
            flatOfPosition_[p] = int(p);
        }
        return;
    }
    flatOfPosition_.resize(n);
    groups_.flatten(!summedList_.isEmpty(), flat_, flatOfPosition_);
}

db::Decimal ListGridModel::groupSum(int group, int k) const
{
    const db::Field* f = fieldOf(summedList_.value(k, -1));
    if (!f)
        return db::Decimal();
    return groups_
        .sum(group, k,
             [&](int p) {
                 return decimalAt(*dataSet(), order_[size_t(p)], f->index());
             })
        .value();
}

QString ListGridModel::groupText(int index) const
{
    const ListGridGroups::Group group = groups_[index];
    const int column = groupBy_.value(group.level, -1);
    const db::Field* f = fieldOf(column);
    QString title = columnTitle(columns_, column, f).toString();
    QString value;
    if (f && group.count > 0) {
        const QVariant v = dataSet()->valueAt(order_[size_t(group.first)], f->index());
        value = f->textOf(v, columns_[column].displayFormat);
    }
    return QStringLiteral("%1 : %2 (%3)").arg(title, value).arg(group.count);
}

QVariant ListGridModel::cellData(int record, int column, int role) const
{
    const db::Field* f = fieldOf(column);
    if (!f)
        return {};
    const GridColumn& c = columns_[column];
    switch (role) {
    case Qt::DisplayRole: {
        if (c.checkBox)
            return {};
        return f->textOf(dataSet()->valueAt(record, f->index()), c.displayFormat);
    }
    case Qt::CheckStateRole:
        if (!c.checkBox)
            return {};
        return db::Field::readsTrue(dataSet()->valueAt(record, f->index())) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (c.align)
            return int(c.align | Qt::AlignVCenter);
        return int((db::isNumberType(f->type()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}

int ListGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(flat_.size());
}

int ListGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant ListGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= flat_.size() || index.column() >= columns_.size())
        return {};
    const ViewRow e = flat_[size_t(index.row())];
    const RowKind rowKind = kind(index.row());
    if (role == KindRole)
        return int(rowKind);
    if (role == RecordRole)
        return rowKind == RowKind::Data ? order_[size_t(e.index())] : -1;
    if (role == LevelRole)
        return rowKind == RowKind::Data ? int(groupBy_.size()) : int(groups_[e.index()].level);
    switch (rowKind) {
    case RowKind::Data:
        return cellData(order_[size_t(e.index())], index.column(), role);
    case RowKind::GroupHeader:
        if (role == Qt::DisplayRole)
            return groupText(e.index());
        if (role == Qt::BackgroundRole)
            return groupBackground;
        return {};
    case RowKind::GroupFooter: {
        const int k = int(summedList_.indexOf(index.column()));
        if (role == Qt::DisplayRole && k >= 0)
            return isComplete() ? sumText(index.column(), groupSum(e.index(), k)) : stillComing();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::BackgroundRole)
            return footerBackground;
        return {};
    }
    }
    return {};
}

QVariant ListGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The row indicator: a mark on the dataset's current row, nothing else.
        if (role == Qt::DisplayRole)
            return section == indicatorRow_ ? QStringLiteral("▶") : QString();
        return {};
    }
    if (section < 0 || section >= columns_.size())
        return {};
    if (role == Qt::DisplayRole)
        return columnTitle(columns_, section, fieldOf(section));
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags ListGridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ListGridModel::moveIndicator()
{
    const db::DataSet* set = dataSet();
    const int row = set && set->isActive() ? rowOfRecord(set->recNo()) : -1;
    if (row == indicatorRow_)
        return;
    const int old = indicatorRow_;
    indicatorRow_ = row;
    if (old >= 0 && old < rowCount())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0)
        emit headerDataChanged(Qt::Vertical, row, row);
}

} // namespace ui
