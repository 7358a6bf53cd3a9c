#include "ListGridGroups.h"

namespace ui {

void ListGridGroups::clear()
{
    levels_ = 0;
    sumColumns_ = 0;
    // Released, not kept: a million groups are megabytes.
    std::vector<Range>().swap(ranges_);
    std::vector<quint8>().swap(flags_);
    std::vector<int>().swap(kept_);
    std::vector<Sum>().swap(sums_);
}

void ListGridGroups::setAllExpanded(bool expanded)
{
    for (quint8& f : flags_)
        f = quint8(expanded ? f | expandedBit : f & levelBits);
}

void ListGridGroups::setSumColumns(int columns)
{
    sumColumns_ = std::max(columns, 0);
    std::vector<int>().swap(kept_);
    if (sumColumns_ > 0) {
        size_t count = 0;
        for (const Range& r : ranges_)
            count += r.count > keptAbove ? 1 : 0;
        kept_.reserve(count);
        for (int g = 0; g < size(); ++g)
            if (ranges_[size_t(g)].count > keptAbove)
                kept_.push_back(g);
    }
    sums_.assign(kept_.size() * size_t(sumColumns_), Sum());
}

void ListGridGroups::flatten(bool footers, std::vector<Row>& rows, std::vector<int>& rowOfPosition) const
{
    std::fill(rowOfPosition.begin(), rowOfPosition.end(), -1);
    // The old rows go before the new are allocated, at their size when every group is expanded.
    std::vector<Row>().swap(rows);
    const int n = size();
    rows.reserve(size_t(n) * (footers ? 2 : 1) + rowOfPosition.size());
    std::vector<int> open; // expanded groups above the current one, awaiting their footers
    auto closeTo = [&](int level) {
        while (!open.empty() && this->level(open.back()) >= level) {
            if (footers)
                rows.push_back(Row::of(Kind::Footer, open.back()));
            open.pop_back();
        }
    };
    int g = 0;
    while (g < n) {
        const Group group = (*this)[g];
        closeTo(group.level);
        rows.push_back(Row::of(Kind::Header, g));
        if (!group.expanded) {
            ++g;
            while (g < n && level(g) > group.level)
                ++g;
            continue;
        }
        if (group.level + 1 == levels_) {
            for (int p = group.first; p < group.first + group.count; ++p) {
                rowOfPosition[size_t(p)] = int(rows.size());
                rows.push_back(Row::of(Kind::Data, p));
            }
            if (footers)
                rows.push_back(Row::of(Kind::Footer, g));
        } else {
            open.push_back(g);
        }
        ++g;
    }
    closeTo(0);
}

} // namespace ui
