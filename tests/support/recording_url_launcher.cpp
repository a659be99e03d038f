/*
 * Appends each URL to the list of its own call; launch returns true even after
 * setCanLaunch(false).
 */
#include "support/recording_url_launcher.h"

namespace dormelo {

QCoro::Task<bool> RecordingUrlLauncher::canLaunch(QUrl url) {
    m_asked.append(url);
    co_return m_canLaunch;
}

bool RecordingUrlLauncher::launch(const QUrl& url) {
    m_launched.append(url);
    return true;
}

bool RecordingUrlLauncher::openLocalFile(const QUrl& url) {
    m_openedFiles.append(url);
    return m_canLaunch;
}

} // namespace dormelo
