#include "common/many_containers.h"

#include "repositories/key_record.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace dormelo::bench {
namespace {

void writeFile(const QString& path, const void* data, std::size_t size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(static_cast<const char*>(data), qint64(size)) != qint64(size)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

// A spreadsheet-sized payload that does not repeat within a block.
Bytes payloadOf(std::size_t size, std::size_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i + seed) * 2654435761U >> 24);
    }
    return bytes;
}

} // namespace

ManyContainers::ManyContainers(const RsaKeyPair& pair, std::size_t count, std::size_t size,
                               std::string_view birthDate) {
    if (!m_folder.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const QDir folder(m_folder.path());
    m_keyBackup = folder.filePath(QStringLiteral("schluessel.noctaKey"));
    const std::string backup =
        keyBackupText(encodeKeyRecord(pair.privateKey), encodeKeyRecord(pair.publicKey));
    writeFile(m_keyBackup, backup.data(), backup.size());
    for (std::size_t i = 0; i < count; ++i) {
        m_paths.push_back(folder.filePath(QStringLiteral("Tagebuch %1.nocta").arg(i + 1)));
        const Bytes payload = payloadOf(size, i);
        const Bytes container = !birthDate.empty() && i % 2 == 1
                                    ? writePasswordContainer(payload, birthDate)
                                    : writePublicKeyContainer(payload, pair.publicKey);
        writeFile(m_paths.back(), container.data(), container.size());
    }
    if (!folder.mkpath(exportFolder())) {
        throw std::runtime_error("no export folder");
    }
}

QString ManyContainers::exportFolder() const {
    return QDir(m_folder.path()).filePath(QStringLiteral("Export"));
}

QString ManyContainers::keyBackupPath() const {
    return m_keyBackup;
}

} // namespace dormelo::bench
