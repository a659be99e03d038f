/*
 * Finds Qt's German catalogues by trying each folder in turn, and within a folder the separate
 * module files before the merged one. The first attempt that loads anything wins.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

namespace dormelo {

QStringList qtTranslationFolders() {
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
}

std::vector<std::unique_ptr<QTranslator>> loadQtTranslations(const QStringList& folders) {
    static const QStringList moduleCatalogues = {QStringLiteral("qtbase_de"),
                                                 QStringLiteral("qtdeclarative_de")};
    static const QStringList mergedCatalogue = {QStringLiteral("qt_de")};
    for (const QString& folder : folders) {
        for (const QStringList* catalogues : {&moduleCatalogues, &mergedCatalogue}) {
            // Starts empty for each set, so module files and the merged file are never mixed. One
            // of the two module files is enough to end the search.
            std::vector<std::unique_ptr<QTranslator>> loaded;
            for (const QString& catalogue : *catalogues) {
                auto translator = std::make_unique<QTranslator>();
                if (translator->load(catalogue, folder)) {
                    loaded.push_back(std::move(translator));
                }
            }
            if (!loaded.empty()) {
                return loaded;
            }
        }
    }
    // Nothing found is no error: the caller gets an empty list.
    return {};
}

} // namespace dormelo
