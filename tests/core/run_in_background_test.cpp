// Background work (decoding, file reading and writing) runs below the window; the work the
// physician waits for (key generation, the handout) never does, however much background work ran
// before it.
#include "core/run_in_background.h"

#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace dormelo {
namespace {

struct ThreadPriority {
    int level = 0;                                   // higher gets the processor sooner
    QThread::Priority qt = QThread::InheritPriority; // what Qt applies on Windows
};

ThreadPriority ofThisThread() {
#ifdef Q_OS_WIN
    const int level = ::GetThreadPriority(::GetCurrentThread());
#else
    // The nice value is a thread's own on Linux.
    errno = 0;
    const int level = -::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    EXPECT_EQ(errno, 0);
#endif
    return {level, QThread::currentThread()->priority()};
}

// Runs `count` tasks at once, each waiting until all have begun, so that each holds a thread of its
// own; the priority each one saw. start(task) returns what waits for the task's result.
template <typename Start>
std::vector<ThreadPriority> seenByTasksAtOnce(int count, Start start) {
    std::atomic<int> begun{0};
    const auto task = [&begun, count] {
        ++begun;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (begun < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ofThisThread();
    };
    std::vector<std::function<ThreadPriority()>> running;
    for (int i = 0; i < count; ++i) {
        running.push_back(start(task));
    }
    std::vector<ThreadPriority> seen;
    for (const auto& result : running) {
        seen.push_back(result());
    }
    EXPECT_EQ(begun, count) << "the tasks did not run side by side";
    return seen;
}

std::vector<ThreadPriority> seenByBackgroundWork() {
    return seenByTasksAtOnce(backgroundPool().maxThreadCount(), [](auto task) {
        return [running = runInBackground(BackgroundPriority::low, task)] {
            BackgroundOutcome<ThreadPriority> outcome = running.result();
            return outcome.take();
        };
    });
}

TEST(RunInBackground, BackgroundWorkRunsBelowTheWindowOnEveryThreadOfItsPool) {
    const int window = ofThisThread().level;
    for (const ThreadPriority& seen : seenByBackgroundWork()) {
        EXPECT_LT(seen.level, window);
        EXPECT_EQ(seen.qt, QThread::LowPriority);
    }
    EXPECT_EQ(ofThisThread().level, window);
}

TEST(RunInBackground, WorkThePhysicianWaitsForKeepsTheWindowsPriorityAfterBackgroundWork) {
    const int window = ofThisThread().level;
    static_cast<void>(seenByBackgroundWork());
    const auto seen = seenByTasksAtOnce(poolFor(BackgroundPriority::normal).maxThreadCount(), [](auto task) {
        return [running = runInBackground(BackgroundPriority::normal, task)] {
            BackgroundOutcome<ThreadPriority> outcome = running.result();
            return outcome.take();
        };
    });
    for (const ThreadPriority& priority : seen) {
        EXPECT_EQ(priority.level, window);
        EXPECT_NE(priority.qt, QThread::LowPriority);
    }
}

} // namespace
} // namespace dormelo
