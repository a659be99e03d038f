// Start-up: platform services, crash reporting, the update check, the optional container path,
// and the one window.
#include "app/main_window.h"
#include "app/startup.h"
#include "core/build_settings_qt.h"
#include "core/fire_and_forget.h"
#include "data_providers/local_storage.h"
#include "data_providers/package_info_provider.h"
#include "platform/crash_reporter.h"
#include "platform/updater.h"

#include <QApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QTranslator>
#include <exception>
#include <memory>

namespace {

void loadGermanTranslations(QApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qtbase_de", "qtdeclarative_de"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(catalogue), folder)) {
            QApplication::installTranslator(translator);
        } else {
            delete translator;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication::setOrganizationName(QStringLiteral("Halvren GmbH"));
    QApplication::setApplicationName(QStringLiteral("Dormelo Decoder Tool"));
    QApplication::setApplicationVersion(dormelo::build::text(dormelo::build::versionText));
    // The compact density of desktop Material.
    qputenv("QT_QUICK_CONTROLS_MATERIAL_VARIANT", "Dense");
    QApplication app(argc, argv);

    dormelo::registerService("Paketinformationen", [] { dormelo::PackageInfoProvider::instance(); });
    dormelo::registerService("Standardordner", [] {
        if (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).isEmpty()) {
            throw std::runtime_error("kein Ordner für Anwendungsdaten");
        }
    });
    dormelo::registerService("Einstellungsspeicher", [] { dormelo::LocalStorage::instance(); });

    auto& crashReporter = dormelo::CrashReporter::instance();
    crashReporter.start();

    std::unique_ptr<dormelo::MainWindow> window;
    try {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        loadGermanTranslations(app);
        QQuickStyle::setStyle(QStringLiteral("Material"));

        auto& updater = dormelo::Updater::instance();
        dormelo::fireAndForget([](dormelo::Updater& u) -> QCoro::Task<void> {
            co_await u.setFeedUrl(dormelo::build::url(dormelo::build::updateFeedUrl));
            co_await u.checkForUpdatesInBackground();
        }(updater));

        QStringList arguments = QApplication::arguments();
        arguments.removeFirst();
        qDebug().noquote() << dormelo::argumentsLine(arguments);

        window = std::make_unique<dormelo::MainWindow>(dormelo::startupFilePath(arguments));
        crashReporter.setWindow(window->window());
    } catch (...) {
        return dormelo::failStartup(std::current_exception());
    }
    return QApplication::exec();
}
