/*
 * Releases the group arrays, folds every group at once, chooses which groups keep stored sums, and
 * turns the groups into view rows. Whenever the expanded bit of a flag byte changes, the level
 * bits are kept.
 */
#include "ListGridGroups.h"

namespace ui {

void ListGridGroups::clear()
{
    levels_ = 0;
    sumColumns_ = 0;
    // Released, not kept: a million groups are megabytes.
    ranges_ = db::ColumnBuffer<Range>();
    flags_ = db::ColumnBuffer<quint8>();
    std::vector<int>().swap(kept_);
    std::vector<Sum>().swap(sums_);
}

void ListGridGroups::setAllExpanded(bool expanded)
{
    for (size_t g = 0; g < flags_.size(); ++g)
        flags_[g] = quint8(expanded ? flags_[g] | expandedBit : flags_[g] & levelBits);
}

void ListGridGroups::setSumColumns(int columns)
{
    // Negative counts become 0. kept_ is counted first so its reserve is exact: groups of 20, 3
    // and 9 rows keep {0, 2}, and two columns make four zeroed sums.
    sumColumns_ = std::max(columns, 0);
    std::vector<int>().swap(kept_);
    if (sumColumns_ > 0) {
        size_t count = 0;
        for (size_t g = 0; g < ranges_.size(); ++g)
            count += ranges_[g].count > keptAbove ? 1 : 0;
        kept_.reserve(count);
        for (int g = 0; g < size(); ++g)
            if (ranges_[size_t(g)].count > keptAbove)
                kept_.push_back(g);
    }
    sums_.assign(kept_.size() * size_t(sumColumns_), Sum());
}

void ListGridGroups::flatten(bool footers, db::ColumnBuffer<Row>& rows, std::vector<int>& rowOfPosition) const
{
    std::fill(rowOfPosition.begin(), rowOfPosition.end(), -1);
    // The old rows go before the new are allocated.
    rows = db::ColumnBuffer<Row>();
    const int n = size();
    std::vector<int> open; // expanded groups above the current one, awaiting their footers
    // Emits footers, innermost first, for the open groups at this level or deeper before the next
    // header is added.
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
            // A collapsed group skips its subgroups, which are all the following groups deeper
            // than it.
            while (g < n && level(g) > group.level)
                ++g;
            continue;
        }
        // Only the innermost level holds data rows, and its footer follows them at once.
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
    // Closes the groups still open at the end.
    closeTo(0);
}

} // namespace ui
