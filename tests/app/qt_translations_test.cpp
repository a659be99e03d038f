// Qt's own German texts are found where Debian installs them and where windeployqt puts them.
#include "app/qt_translations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace dormelo {
namespace {

struct Text {
    const char* context;
    const char* source;
    const char* german;
};
// One text of each module the program uses: Qt's dialogs (qtbase) and Qt Quick's (qtdeclarative).
constexpr Text baseText{"QPlatformTheme", "Cancel", "Abbrechen"};
constexpr Text quickText{"MessageDialog", "Show Details...", "Details einblenden..."};

std::string translated(const std::vector<std::unique_ptr<QTranslator>>& loaded, const Text& text) {
    for (const auto& translator : loaded) {
        const QString result = translator->translate(text.context, text.source);
        if (!result.isEmpty()) {
            return result.toStdString();
        }
    }
    return {};
}

std::vector<std::string> fileNames(const std::vector<std::unique_ptr<QTranslator>>& loaded) {
    std::vector<std::string> names;
    for (const auto& translator : loaded) {
        names.push_back(QFileInfo(translator->filePath()).fileName().toStdString());
    }
    return names;
}

TEST(QtTranslations, TheModuleCataloguesOrElseWindeployqtsMergedOneAreLoaded) {
    // The catalogues of the Qt this was built with: Debian's (with its qt_de that only refers to
    // qtbase_de and qtmultimedia_de), or vcpkg's.
    const QString installed = QStringLiteral(DORMELO_QT_TRANSLATIONS_DIR);
    ASSERT_TRUE(QFileInfo::exists(installed + QStringLiteral("/qtdeclarative_de.qm")))
        << installed.toStdString();
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("leer"));
    // What windeployqt leaves beside the program: one catalogue named qt_de; a real one stands in.
    const QString deployed = dir.filePath(QStringLiteral("translations"));
    ASSERT_TRUE(QDir().mkpath(empty) && QDir().mkpath(deployed));
    ASSERT_TRUE(QFile::copy(installed + QStringLiteral("/qtdeclarative_de.qm"),
                            deployed + QStringLiteral("/qt_de.qm")));

    const struct {
        const char* name;
        QStringList folders;
        std::vector<std::string> files;
        std::vector<Text> germanTexts;
    } cases[] = {
        {"Qt's own folder", {installed}, {"qtbase_de.qm", "qtdeclarative_de.qm"}, {baseText, quickText}},
        {"the merged catalogue beside the program", {empty, deployed}, {"qt_de.qm"}, {quickText}},
        {"the first folder that has them",
         {installed, deployed},
         {"qtbase_de.qm", "qtdeclarative_de.qm"},
         {baseText, quickText}},
        {"none anywhere", {empty, dir.filePath(QStringLiteral("fehlt"))}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = loadQtTranslations(c.folders);
        EXPECT_EQ(fileNames(loaded), c.files);
        for (const Text& text : c.germanTexts) {
            EXPECT_EQ(translated(loaded, text), text.german) << text.source;
        }
    }
}

} // namespace
} // namespace dormelo
