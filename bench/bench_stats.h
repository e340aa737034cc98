#pragma once
// The middle of several timings, as most benchmark sets report them.
#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace cuivrane::bench {

// The value at index size / 2 once sorted: the upper middle for an even count.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds one call of `fn` takes.
inline double time_ms(const std::function<void()>& fn) {
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

}  // namespace cuivrane::bench
