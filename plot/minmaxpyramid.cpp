/*
 * Keeps, level by level, the places of the lowest and the highest finite values. Level 0 scans
 * blocks of kBlock values, and each node above merges the two nodes beneath it; update()
 * recomputes only the nodes from the block holding `from` onwards. extremes() scans the partial
 * blocks at both ends value by value and covers the whole blocks between them by climbing the
 * levels. Non-finite values are skipped, and at every merge a tie goes to the earlier place.
 */
#include "plot/minmaxpyramid.h"

#include <algorithm>
#include <cmath>

namespace {

// Adds place i of value v to the extremes found so far; earlier places win ties.
inline void takeLow(double v, int i, MinMaxPyramid::Node &e)
{
    // A negative place marks an empty node, so the first value taken is always kept.
    if (e.lowest < 0 || v < e.low || (v == e.low && i < e.lowest)) {
        e.low = v;
        e.lowest = i;
    }
}

inline void takeHigh(double v, int i, MinMaxPyramid::Node &e)
{
    if (e.highest < 0 || v > e.high || (v == e.high && i < e.highest)) {
        e.high = v;
        e.highest = i;
    }
}

inline void takeValue(const std::vector<double> &values, int i, MinMaxPyramid::Node &e)
{
    const double v = values[size_t(i)];
    if (!std::isfinite(v))
        return;
    takeLow(v, i, e);
    takeHigh(v, i, e);
}

inline void takeNode(const MinMaxPyramid::Node &node, MinMaxPyramid::Node &e)
{
    if (node.lowest >= 0)
        takeLow(node.low, node.lowest, e);
    if (node.highest >= 0)
        takeHigh(node.high, node.highest, e);
}

} // namespace

void MinMaxPyramid::update(const std::vector<double> &values, int from)
{
    m_size = int(values.size());
    // Starting at the block of `from` recomputes that whole block: from 20 starts at block 2
    // (places 16..23), since a node can only be rebuilt from all of its members.
    from = std::clamp(from, 0, m_size);
    // The number of blocks, rounded up: 17 values give 3 blocks, then 2 nodes on the next level,
    // then 1.
    int count = (m_size + kBlock - 1) / kBlock;
    int first = from / kBlock;
    size_t level = 0;
    while (count > 0) {
        if (m_levels.size() <= level)
            m_levels.emplace_back();
        std::vector<Node> &nodes = m_levels[level];
        nodes.resize(size_t(count));
        for (int j = first; j < count; ++j) {
            Node e;
            if (level == 0) {
                const int end = std::min(m_size, (j + 1) * kBlock);
                for (int i = j * kBlock; i < end; ++i)
                    takeValue(values, i, e);
            } else {
                const std::vector<Node> &below = m_levels[level - 1];
                takeNode(below[size_t(2 * j)], e);
                // The last node of a level of odd length has no partner and goes up alone.
                if (size_t(2 * j + 1) < below.size())
                    takeNode(below[size_t(2 * j + 1)], e);
            }
            nodes[size_t(j)] = e;
        }
        // The level with a single node is the top.
        if (count == 1)
            break;
        count = (count + 1) / 2;
        first /= 2;
        ++level;
    }
    // Drops levels left over from a longer earlier series; an empty series keeps none.
    m_levels.resize(level + 1);
    if (m_size == 0)
        m_levels.clear();
}

MinMaxPyramid::Extremes MinMaxPyramid::extremes(const std::vector<double> &values, int begin, int end) const
{
    Node e;
    begin = std::max(begin, 0);
    end = std::min(end, m_size);
    if (begin < end) {
        // The ragged ends one by one, whole blocks through the levels.
        int lo = (begin + kBlock - 1) / kBlock;
        int hi = end / kBlock;
        if (lo >= hi) {
            for (int i = begin; i < end; ++i)
                takeValue(values, i, e);
        } else {
            for (int i = begin; i < lo * kBlock; ++i)
                takeValue(values, i, e);
            for (int i = hi * kBlock; i < end; ++i)
                takeValue(values, i, e);
            for (size_t level = 0; lo < hi && level < m_levels.size(); ++level) {
                const std::vector<Node> &nodes = m_levels[level];
                // An odd lo is a right child whose parent would reach before the range, so it is
                // taken alone and lo steps past it. An odd hi leaves node hi - 1 as a left child
                // without its partner, taken the same way. Halving then moves both bounds up one
                // level.
                if (lo & 1)
                    takeNode(nodes[size_t(lo++)], e);
                if (hi & 1)
                    takeNode(nodes[size_t(--hi)], e);
                lo /= 2;
                hi /= 2;
            }
        }
    }
    return Extremes{e.lowest, e.highest};
}
