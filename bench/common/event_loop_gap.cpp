/*
 * Times the turns of the event loop while a coroutine runs on it. A zero-delay shot sets the
 * baselines and starts the ticker, the deadline and the operation; each tick then measures wall
 * time and thread processor time since the tick before, keeps the two maxima and polls done().
 * Completion and deadline both quit the same loop, so a flag set by the tick tells them apart.
 */
#include "common/event_loop_gap.h"

#include "core/fire_and_forget.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace dormelo::bench {
namespace {

// The UI thread's own processor time so far, in ns: what it worked, not what it waited for a core.
qint64 uiThreadWork() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

Gaps longestGap(const std::function<QCoro::Task<void>()>& operation, const std::function<bool()>& done,
                std::chrono::milliseconds timeout) {
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    qint64 lastWork = 0;
    qint64 mostWork = 0;
    bool finished = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 work = uiThreadWork();
        // Ticks at 5 ms and 30 ms make a gap of 25 ms, the ticker's own interval included. The two
        // maxima are kept independently and may come from different turns.
        longest = std::max(longest, now - last);
        mostWork = std::max(mostWork, work - lastWork);
        last = now;
        lastWork = work;
        // Polled after the maxima are updated, so the stretch of work that finished the operation
        // still counts.
        if (done()) {
            finished = true;
            loop.quit();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer::singleShot(0, &loop, [&] {
        clock.start();
        lastWork = uiThreadWork();
        ticker.start();
        deadline.start(timeout);
        fireAndForget(operation());
    });
    loop.exec();
    if (!finished) {
        // The defaults of -1 stay in place, which report() takes as not finished.
        return {};
    }
    return {double(longest) / 1e6, double(mostWork) / 1e6};
}

void report(const char* name, const Gaps& gaps) {
    if (gaps.longestMs < 0) {
        std::printf("event-loop gap max: %s did not finish\n", name);
    } else {
        std::printf("event-loop gap max: %s %.1f ms (UI thread's own work at most %.1f ms)\n", name,
                    gaps.longestMs, gaps.mostWorkMs);
    }
    std::fflush(stdout);
}

} // namespace dormelo::bench
