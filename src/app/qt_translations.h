// Qt's own German texts (dialog buttons, context menus, Qt Quick's messages).
#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>
#include <memory>
#include <vector>

namespace dormelo {

// Where Qt's catalogues may lie: Qt's translations folder, then translations/ beside the program.
// In a program deployed by windeployqt both are that folder beside the program.
QStringList qtTranslationFolders();

// Qt's German catalogues from the first folder that has them: one per module (qtbase_de and
// qtdeclarative_de, as Debian ships them), else the one catalogue that windeployqt merges them
// into (qt_de). The modules come first: Debian's qt_de is a small catalogue that only refers to
// qtbase_de and qtmultimedia_de, and would leave Qt Quick's texts in English.
std::vector<std::unique_ptr<QTranslator>> loadQtTranslations(const QStringList& folders);

} // namespace dormelo
