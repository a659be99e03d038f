// Opens ".nocta" containers from their files, off the UI thread: the file is read and its hull
// decrypted; a public-key container is decrypted with the current key pair, else with an older one.
// The workflow holder has one of its own.
#pragma once

#include "container/asymmetric_encryption.h"
#include "container/nocta_reader.h"
#include "repositories/key_management_repository.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace dormelo {

class ContainerRepository {
public:
    // What opening found. The reader is kept for the next step: the birth date of a password
    // container, or a key pair for a public-key container that found none.
    struct Opened {
        std::shared_ptr<const NoctaReader> reader;
        // The spreadsheet of a public-key container that opened.
        std::optional<QByteArray> spreadsheet;
        // A public-key container, and no key pair is stored.
        bool keyMissing = false;

        [[nodiscard]] bool isPasswordContainer() const { return !reader->isPublicKeyContainer(); }
    };

    explicit ContainerRepository(std::shared_ptr<KeyManagementRepository> keys);
    ~ContainerRepository();
    ContainerRepository(const ContainerRepository&) = delete;
    ContainerRepository& operator=(const ContainerRepository&) = delete;

    // Reads the container at path and, for a public-key container, decrypts it. Only a public-key
    // container asks the keyring, so a password container opens without a key pair. Throws
    // FileSystemException, NoctaDecodingException, and what the key store raises.
    QCoro::Task<Opened> open(QString path);
    // The same for a public-key container read before (one that waited for a key pair).
    QCoro::Task<Opened> open(std::shared_ptr<const NoctaReader> reader);
    // The spreadsheet of a password container read before. Throws NoctaDecodingException, also for
    // a wrong password.
    QCoro::Task<QByteArray> decryptWithPassword(std::shared_ptr<const NoctaReader> reader, QString password);

    // The keys are read, and their CRT values computed, at the first public-key container and kept
    // for the next ones until a pair is stored or this is called (a run of openings is over).
    void forgetKeys();

private:
    QCoro::Task<std::vector<AsymmetricEncryption>> _decryptionKeys();

    std::shared_ptr<KeyManagementRepository> m_keys;
    int m_keysListener = 0;
    // Counts the key pairs stored while this repository runs: a lookup that started before a store
    // answered with what was there before it.
    int m_keyStores = 0;
    std::optional<std::vector<AsymmetricEncryption>> m_decryptionKeys;
};

} // namespace dormelo
