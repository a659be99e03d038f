// A URL launcher that records what was asked and opened instead of starting a browser or another
// program; canLaunch and openLocalFile answer what the test set.
#pragma once

#include "platform/url_launcher.h"

#include <QList>
#include <QUrl>

namespace dormelo {

class RecordingUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> canLaunch(QUrl url) override;
    bool launch(const QUrl& url) override;
    bool openLocalFile(const QUrl& url) override;

    void setCanLaunch(bool canLaunch) { m_canLaunch = canLaunch; }
    [[nodiscard]] const QList<QUrl>& asked() const { return m_asked; }
    [[nodiscard]] const QList<QUrl>& launched() const { return m_launched; }
    [[nodiscard]] const QList<QUrl>& openedFiles() const { return m_openedFiles; }

private:
    bool m_canLaunch = true;
    QList<QUrl> m_asked;
    QList<QUrl> m_launched;
    QList<QUrl> m_openedFiles;
};

} // namespace dormelo
