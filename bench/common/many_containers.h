// Many public-key containers as the exporting app writes them, all for one 4096-bit pair, in a
// temporary folder that goes with the object: what a physician drops at once. With a birth date,
// every second one is a password container for that date instead.
#pragma once

#include "container/writer/nocta_writer.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstddef>
#include <string_view>

namespace dormelo::bench {

class ManyContainers {
public:
    // `count` containers of `size` bytes of spreadsheet each, named "Tagebuch <i>.nocta"; the even
    // <i> are password containers for `birthDate` where one is given.
    ManyContainers(const RsaKeyPair& pair, std::size_t count, std::size_t size,
                   std::string_view birthDate = {});

    [[nodiscard]] const QStringList& paths() const { return m_paths; }
    [[nodiscard]] QString folder() const { return m_folder.path(); }
    // A folder for what is saved from them; created empty.
    [[nodiscard]] QString exportFolder() const;
    // The pair as a key backup file, for the nocta tool.
    [[nodiscard]] QString keyBackupPath() const;

private:
    QTemporaryDir m_folder;
    QStringList m_paths;
    QString m_keyBackup;
};

} // namespace dormelo::bench
