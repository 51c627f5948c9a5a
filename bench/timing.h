#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

// Small helpers shared by the timing programs.
namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename F> double timeIt(F &&f)
{
    const auto start = Clock::now();
    f();
    return secondsSince(start);
}

// p in [0, 1]; the vector is sorted in place.
inline double percentile(std::vector<double> &v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace bench
