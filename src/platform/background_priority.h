// Background work gives way to the window: the calling thread runs at a lower scheduling priority
// from now on, so that the UI thread gets a processor as soon as it has something to do, even while
// every core decodes. Threads the work starts inherit it on Linux. Pool threads only ever do
// background work, and an unprivileged process could not raise the priority again anyway, so it is
// never restored.
#pragma once

namespace dormelo {

void lowerThisThreadsPriority();

} // namespace dormelo
