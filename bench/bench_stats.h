#pragma once
// The middle of several timings, as most benchmark sets report them.
#include <algorithm>
#include <vector>

namespace cuivrane::bench {

// The value at index size / 2 once sorted: the upper middle for an even count.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace cuivrane::bench
