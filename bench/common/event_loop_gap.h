// How long the window would stand still while an operation runs: a 1 ms timer records the longest
// time between two turns of the event loop. Over 16 ms the window misses a frame at 60 Hz.
#pragma once

#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>

namespace dormelo::bench {

// The longest time between two turns of the loop, and the most the UI thread itself worked between
// two turns; apart they tell the holders' work from a loaded machine keeping the thread off a core.
struct Gaps {
    double longestMs = -1; // negative: done() did not come in time
    double mostWorkMs = -1;
};

// Starts the operation from inside the event loop (so that what it does before its first wait is
// measured too) and turns the loop until done() holds.
Gaps longestGap(const std::function<QCoro::Task<void>()>& operation, const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::minutes(5));

// "event-loop gap max: <name> <ms> ms (UI thread's own work at most <ms> ms)", or that it did not
// finish.
void report(const char* name, const Gaps& gaps);

} // namespace dormelo::bench
