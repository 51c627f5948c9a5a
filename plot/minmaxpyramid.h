#pragma once

#include <vector>

// The lowest and the highest of any run of a series, in a number of steps
// that grows with the logarithm of the run's length: blocks of the series
// hold the places of their extremes, and so do pairs of blocks, pairs of
// pairs, and so on. Built once over a series and brought up to date from the
// first place a change touched. The time series draws a million samples
// through it as one envelope per pixel column.
class MinMaxPyramid
{
public:
    // The places of the extremes of a run; -1 when it holds no finite value.
    struct Extremes
    {
        int lowest = -1;
        int highest = -1;
    };

    // Over `values`, which must outlive the pyramid's use or be given again.
    void build(const std::vector<double> &values) { update(values, 0); }
    // After values changed from place `from` on (values before it kept).
    void update(const std::vector<double> &values, int from);
    // The extremes of values [begin, end), the first place of equal ones.
    Extremes extremes(const std::vector<double> &values, int begin, int end) const;
    int size() const { return m_size; }

    // The extremes of a block (or of blocks), with their values.
    struct Node
    {
        double low = 0, high = 0;
        int lowest = -1, highest = -1;
    };

private:
    // Values per block of the lowest level.
    static constexpr int kBlock = 8;
    // Level k holds one node per kBlock * 2^k values.
    std::vector<std::vector<Node>> m_levels;
    int m_size = 0;
};
