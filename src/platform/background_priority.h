// Background work gives way to the window. It runs on a pool of its own whose threads run at a lower
// scheduling priority, so that the UI thread gets a processor as soon as it has something to do,
// even while every core decodes. Threads that background work starts keep that priority (the
// decoder's helpers: Linux threads inherit it, on Windows the decoder hands it on). Work the
// physician waits for (key generation, the handout) runs on Qt's global pool at normal priority.
#pragma once

class QThreadPool;

namespace dormelo {

// The pool for background work; startInBackground() is the way onto it.
[[nodiscard]] QThreadPool& backgroundPool();

// Lowers the calling thread for good; pool threads call it at the start of each task. (An
// unprivileged Linux process could not raise the nice value again anyway.)
void lowerThisThreadsPriority();

// Frees what OpenSSL keeps for the calling thread (its random generators, its error queue); pool
// threads call it at the end of each task. OpenSSL would free it when the thread ends, but a pool
// thread can end after OpenSSL's own clean-up at exit, and then it is left behind.
void releaseThisThreadsCryptoState();

} // namespace dormelo
