#pragma once

#include "ColumnBuffer.h"
#include "Decimal.h"

#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace ui {

// A column of decimals at 8 bytes a row (a row's Decimal takes 32): a value of at most 6 decimals
// whose units fit 60 bits is kept in place with its scale, any other in a list beside. The column
// is mapped zeroed, in huge pages where the system has them: a million rows fault in a few pages.
class PackedDecimals {
public:
    void assign(size_t count)
    {
        packed_ = db::ColumnBuffer<qint64>();
        packed_.resize(count);
        std::vector<db::Decimal>().swap(wide_);
    }
    void set(size_t i, const db::Decimal& value)
    {
        const db::Decimal::Units units = value.units();
        if (value.scale() < wideScale && units < limit && units > -limit) {
            packed_[i] = qint64(units) * 8 + value.scale();
        } else {
            packed_[i] = qint64(wide_.size()) * 8 + wideScale;
            wide_.push_back(value);
        }
    }
    void prefetch(size_t i) const { __builtin_prefetch(packed_.data() + i); }
    db::Decimal operator[](size_t i) const
    {
        const qint64 p = packed_[i];
        const int scale = int(p & 7);
        return scale == wideScale ? wide_[size_t(p >> 3)] : db::Decimal::fromUnits(p >> 3, scale);
    }

private:
    static constexpr int wideScale = 7;
    static constexpr qint64 limit = qint64(1) << 59;
    db::ColumnBuffer<qint64> packed_;
    std::vector<db::Decimal> wide_;
};

// The groups of a grouped list grid over rows already in the grid's order, in flat arrays: a
// group's first row and row count, its level and whether it is expanded (one byte), and the sums
// of the groups that keep them in one block, group after group. Groups are numbered in the order
// their headers show (a group before its subgroups), so the structure is built in one pass over
// the rows and rebuilt from scratch whenever the rows or the grouping change; nothing is
// allocated a group.
class ListGridGroups {
public:
    using Sum = db::DecimalSum;

    struct Group {
        int first = 0; // first of its rows, a position in the grid's order
        int count = 0;
        int level = 0; // 0 outermost
        bool expanded = true;
    };
    static constexpr int maxLevels = 127;

    // One view row: a data row (its position in the grid's order) or a group's header or footer.
    enum class Kind : quint32 { Data = 0, Header = 1, Footer = 2 };
    struct Row {
        quint32 bits = 0;
        Kind kind() const { return Kind(bits & 3u); }
        int index() const { return int(bits >> 2); } // position of a data row, else the group
        static Row of(Kind kind, int index) { return {quint32(index) << 2 | quint32(kind)}; }
    };

    void clear();
    bool isEmpty() const { return ranges_.size() == 0; }
    int size() const { return int(ranges_.size()); }
    int levels() const { return levels_; }
    Group operator[](int group) const
    {
        const Range& r = ranges_[size_t(group)];
        return {r.first, r.count, level(group), (flags_[size_t(group)] & expandedBit) != 0};
    }
    int level(int group) const { return flags_[size_t(group)] & levelBits; }
    void setExpanded(int group, bool expanded)
    {
        quint8& f = flags_[size_t(group)];
        f = quint8(expanded ? f | expandedBit : f & levelBits);
    }
    void setAllExpanded(bool expanded);

    // The groups of rows positions in levels levels (at most maxLevels). newAt(position) is the
    // outermost level whose key changes from the row before (levels when none does); the first
    // row opens every level.
    template <class NewAt>
    void build(int levels, int rows, NewAt newAt);

    // Sums: a group of more than a few rows keeps its sums; a smaller one's are added up from its
    // rows when its footer shows, in the same order, so they come out the same (with nearly one
    // group a row, most groups keep nothing). setSumColumns makes room, addColumn adds
    // value(position) of every row, in order.
    void setSumColumns(int columns);
    int sumColumns() const { return sumColumns_; }
    template <class Value>
    void addColumn(int column, Value value);
    template <class Value>
    Sum sum(int group, int column, Value value) const;

    // The view rows: every group's header, then (when expanded) its subgroups or its data rows and
    // its footer (with footers). rowOfPosition (one entry a row) gets each data row's view row, -1
    // when it is hidden in a collapsed group.
    void flatten(bool footers, db::ColumnBuffer<Row>& rows, std::vector<int>& rowOfPosition) const;

private:
    struct Range {
        int first;
        int count;
    };
    static constexpr quint8 levelBits = 0x7f;
    static constexpr quint8 expandedBit = 0x80;
    static constexpr int keptAbove = 8; // rows

    int levels_ = 0;
    int sumColumns_ = 0;
    // Mapped zeroed blocks, as the view rows: a million groups fault in a few huge pages.
    db::ColumnBuffer<Range> ranges_;
    db::ColumnBuffer<quint8> flags_; // level, expanded
    std::vector<int> kept_;   // groups that keep their sums, ascending
    std::vector<Sum> sums_;   // kept_.size() x sumColumns_
};

template <class NewAt>
void ListGridGroups::build(int levels, int rows, NewAt newAt)
{
    clear();
    levels = std::min(levels, maxLevels);
    levels_ = levels;
    if (levels <= 0 || rows <= 0)
        return;
    std::vector<int> open(size_t(levels), 0);
    auto start = [&](int from, int first) {
        for (int level = from; level < levels; ++level) {
            open[size_t(level)] = size();
            ranges_.push_back({first, 0});
            flags_.push_back(quint8(level | expandedBit));
        }
    };
    auto end = [&](int from, int stop) {
        for (int level = from; level < levels; ++level) {
            Range& r = ranges_[size_t(open[size_t(level)])];
            r.count = stop - r.first;
        }
    };
    start(0, 0);
    for (int p = 1; p < rows; ++p) {
        const int level = newAt(p);
        if (level < levels) {
            end(level, p);
            start(level, p);
        }
    }
    end(0, rows);
}

template <class Value>
void ListGridGroups::addColumn(int column, Value value)
{
    // Each row is added to its own group and to every group around it that keeps its sums, in
    // the rows' order: the sums the footers show are added up as they always were.
    std::vector<int> slotAt(size_t(levels_), -1); // kept slot of the open group of each level
    size_t nextKept = 0;
    for (int g = 0; g < size(); ++g) {
        int slot = -1;
        if (nextKept < kept_.size() && kept_[nextKept] == g)
            slot = int(nextKept++);
        slotAt[size_t(level(g))] = slot;
        if (level(g) + 1 != levels_)
            continue;
        const Range& r = ranges_[size_t(g)];
        for (int p = r.first; p < r.first + r.count; ++p) {
            const db::Decimal v = value(p);
            for (int level = 0; level < levels_; ++level)
                if (slotAt[size_t(level)] >= 0)
                    sums_[size_t(slotAt[size_t(level)]) * size_t(sumColumns_) + size_t(column)].add(v);
        }
    }
}

template <class Value>
ListGridGroups::Sum ListGridGroups::sum(int group, int column, Value value) const
{
    const auto kept = std::lower_bound(kept_.begin(), kept_.end(), group);
    if (kept != kept_.end() && *kept == group)
        return sums_[size_t(kept - kept_.begin()) * size_t(sumColumns_) + size_t(column)];
    const Range& r = ranges_[size_t(group)];
    Sum total = Sum();
    for (int p = r.first; p < r.first + r.count; ++p)
        total.add(value(p));
    return total;
}

} // namespace ui
