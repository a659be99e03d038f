#include "core/run_in_background.h"

#include <QThread>
#include <QThreadPool>
#include <openssl/crypto.h>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace dormelo {
namespace {

class BackgroundPool : public QThreadPool {
public:
    // Takes effect where Qt's priorities do (Windows); Linux needs the nice value below.
    BackgroundPool() { setThreadPriority(QThread::LowPriority); }
};

} // namespace

QThreadPool& backgroundPool() {
    // Set up before the pool, OpenSSL's own clean-up at exit comes after the pool has waited for
    // its tasks, so a task still running at exit does not find OpenSSL gone.
    [[maybe_unused]] static const bool opensslFirst = OPENSSL_init_crypto(0, nullptr) == 1;
    static BackgroundPool pool;
    return pool;
}

void lowerThisThreadsPriority() {
#ifdef Q_OS_LINUX
    // On Linux the nice value is a thread's own; QThread priorities do nothing under SCHED_OTHER.
    constexpr int backgroundNice = 10;
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0 && now < backgroundNice) {
        ::setpriority(PRIO_PROCESS, thread, backgroundNice);
    }
#else
    if (QThread* current = QThread::currentThread()) {
        current->setPriority(QThread::LowPriority);
    }
#endif
}

void releaseThisThreadsCryptoState() {
    OPENSSL_thread_stop();
}

QThreadPool& poolFor(BackgroundPriority priority) {
    return priority == BackgroundPriority::low ? backgroundPool() : *QThreadPool::globalInstance();
}

} // namespace dormelo
