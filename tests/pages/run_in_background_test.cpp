// Background work (decoding, file reading and writing) runs below the window; the work the
// physician waits for (key generation, the handout, on Qt's global pool) never does, however much
// background work ran before it.
#include "pages/decrypt_workflow/state/run_in_background.h"

#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dormelo {
namespace {

struct ThreadPriority {
    int nice = 0;
    QThread::Priority qt = QThread::InheritPriority; // what Windows applies
};

ThreadPriority ofThisThread() {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    EXPECT_EQ(errno, 0);
    return {nice, QThread::currentThread()->priority()};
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
        return [running = startInBackground(task)] {
            BackgroundOutcome<ThreadPriority> outcome = running.result();
            return outcome.take();
        };
    });
}

TEST(RunInBackground, BackgroundWorkRunsBelowTheWindowOnEveryThreadOfItsPool) {
    const int windowNice = ofThisThread().nice;
    for (const ThreadPriority& seen : seenByBackgroundWork()) {
        EXPECT_GT(seen.nice, windowNice);
        EXPECT_EQ(seen.qt, QThread::LowPriority);
    }
    EXPECT_EQ(ofThisThread().nice, windowNice);
}

TEST(RunInBackground, WorkThePhysicianWaitsForKeepsTheWindowsPriorityAfterBackgroundWork) {
    const int windowNice = ofThisThread().nice;
    static_cast<void>(seenByBackgroundWork());
    QThreadPool& global = *QThreadPool::globalInstance();
    const auto seen = seenByTasksAtOnce(global.maxThreadCount(), [&global](auto task) {
        return [running = QtConcurrent::run(&global, task)] { return running.result(); };
    });
    for (const ThreadPriority& priority : seen) {
        EXPECT_EQ(priority.nice, windowNice);
        EXPECT_NE(priority.qt, QThread::LowPriority);
    }
}

} // namespace
} // namespace dormelo
