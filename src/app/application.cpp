#include "app/application.h"

#include "app/main_window.h"
#include "app/qt_translations.h"
#include "app/startup.h"
#include "core/build_settings_qt.h"
#include "core/fire_and_forget.h"
#include "data_providers/local_storage.h"
#include "data_providers/package_info_provider.h"
#include "pages/components/patient_data.h"
#include "platform/crash_reporter.h"
#include "platform/single_instance.h"
#include "platform/updater.h"

#include <QApplication>
#include <QDebug>
#include <QLocale>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <exception>
#include <memory>

namespace dormelo {

int runApplication(int& argc, char** argv, const ApplicationSettings& settings) {
    QApplication::setOrganizationName(QStringLiteral("Halvren GmbH"));
    QApplication::setApplicationName(QStringLiteral("Dormelo Decoder Tool"));
    QApplication::setApplicationVersion(dormelo::build::text(dormelo::build::versionText));
    // The compact density of desktop Material.
    qputenv("QT_QUICK_CONTROLS_MATERIAL_VARIANT", "Dense");
    QApplication app(argc, argv);

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const std::optional<QString> filePath = dormelo::startupFilePath(arguments);
    // A second start gives its container to the window that is open already and ends. The one that
    // listens does so before its window is built: what later starts hand over waits, unanswered,
    // until the window takes it.
    dormelo::SingleInstance instance(dormelo::SingleInstance::defaultName());
    if (instance.start(filePath) == dormelo::SingleInstance::Start::handedOver) {
        return 0;
    }

    dormelo::registerService("Paketinformationen", [] { dormelo::PackageInfoProvider::instance(); });
    dormelo::registerService("Standardordner", [] {
        if (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).isEmpty()) {
            throw std::runtime_error("kein Ordner für Anwendungsdaten");
        }
    });
    dormelo::registerService("Einstellungsspeicher", [] { dormelo::LocalStorage::instance(); });

    auto& crashReporter = dormelo::CrashReporter::instance();
    crashReporter.start(settings.crashReportDsn);

    std::unique_ptr<dormelo::MainWindow> window;
    try {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        for (std::unique_ptr<QTranslator>& translator :
             dormelo::loadQtTranslations(dormelo::qtTranslationFolders())) {
            QApplication::installTranslator(translator.get());
            translator.release()->setParent(&app);
        }
        QQuickStyle::setStyle(QStringLiteral("Material"));

        auto& updater = dormelo::Updater::instance();
        dormelo::fireAndForget([](dormelo::Updater& u) -> QCoro::Task<void> {
            co_await u.setFeedUrl(dormelo::build::url(dormelo::build::updateFeedUrl));
            co_await u.checkForUpdatesInBackground();
        }(updater));

        qDebug().noquote() << dormelo::argumentsLine(arguments);

        window = std::make_unique<dormelo::MainWindow>(filePath, createSharedRepositories(),
                                                       std::make_unique<ThemeController>(true),
                                                       settings.windowRoot);
        crashReporter.setWindow(window->window(), &dormelo::PatientData::isShownBy);
        dormelo::MainWindow* shown = window.get();
        // The debug line names no path: a container's name often carries the patient's.
        QObject::connect(&instance, &dormelo::SingleInstance::openRequested, window->window(),
                         [shown](const QString& path) {
                             qDebug("handed over: container");
                             shown->openFile(path);
                         });
        QObject::connect(&instance, &dormelo::SingleInstance::raiseRequested, window->window(), [shown] {
            qDebug("handed over: raise");
            shown->raise();
        });
        // What later starts handed over while the window was built is answered only now.
        instance.takeHandOvers();
    } catch (...) {
        // The starts waiting for this one go on by themselves while it reports its failure.
        instance.close();
        return dormelo::failStartup(std::current_exception(), settings.tellFailedStart);
    }
    return QApplication::exec();
}

} // namespace dormelo
