/*
 * Containers are opened in two background steps: the file is read and parsed into a reader, then a
 * public-key container is decrypted with every key pair at hand. The prepared keys are cached
 * between openings. That cache and a counter of stored pairs are shared between the coroutines and
 * a listener on the key store: the listener empties the cache and raises the counter, and a lookup
 * that was suspended compares the counter to see whether a pair arrived meanwhile. No lock guards
 * either of them.
 */
#include "repositories/container_repository.h"

#include "core/errors.h"
#include "core/run_in_background.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <span>

namespace dormelo {
namespace {

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemException(file.errorString().toStdString());
    }
    QByteArray bytes = file.readAll();
    // readAll has no error result of its own and may return a short or empty array, so only the
    // error state tells a failed read from a complete one.
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemException(file.errorString().toStdString());
    }
    return bytes;
}

// A view without a copy: it is valid only while the array lives unchanged.
std::span<const std::uint8_t> asBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

QByteArray toByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Made outside the coroutines (see core/run_in_background.h).
ContainerRepository::Opened openedAs(std::shared_ptr<const NoctaReader> reader,
                                     std::optional<QByteArray> spreadsheet, bool keyMissing) {
    ContainerRepository::Opened opened;
    opened.reader = std::move(reader);
    opened.spreadsheet = std::move(spreadsheet);
    opened.keyMissing = keyMissing;
    return opened;
}

} // namespace

// The listener captures this, so its registration must end with the object; the destructor sees to
// that.
ContainerRepository::ContainerRepository(std::shared_ptr<KeyManagementRepository> keys)
    : m_keys(std::move(keys)) {
    // The key store outlives this repository.
    m_keysListener = m_keys->addKeysStoredListener([this] {
        // Raised even when nothing is cached, because a lookup in progress has no cache entry yet
        // and notices the new pair only by this number.
        ++m_keyStores;
        m_decryptionKeys.reset();
    });
}

ContainerRepository::~ContainerRepository() {
    m_keys->removeKeysStoredListener(m_keysListener);
}

void ContainerRepository::forgetKeys() {
    m_decryptionKeys.reset();
}

QCoro::Task<ContainerRepository::Opened> ContainerRepository::open(QString path) {
    // Read once: the hull tells the kind, and the reader keeps the payload for the next step.
    auto work = [path] {
        const QByteArray bytes = readWholeFile(path);
        return std::make_shared<const NoctaReader>(asBytes(bytes));
    };
    auto reading = runInBackground(BackgroundPriority::low, std::move(work));
    BackgroundOutcome<std::shared_ptr<const NoctaReader>> read = co_await reading;
    std::shared_ptr<const NoctaReader> reader = read.take();
    if (!reader->isPublicKeyContainer()) {
        co_return openedAs(std::move(reader), std::nullopt, false);
    }
    auto opening = open(std::move(reader));
    co_return co_await opening;
}

// Without keys the reader goes back to the caller with keyMissing set, so the same reader can be
// passed in again once a pair is stored, without reading the file a second time.
QCoro::Task<ContainerRepository::Opened>
ContainerRepository::open(std::shared_ptr<const NoctaReader> reader) {
    std::vector<AsymmetricEncryption> keys = co_await _decryptionKeys();
    if (keys.empty()) {
        co_return openedAs(std::move(reader), std::nullopt, true);
    }
    // The reader is copied into the work, not moved: the background task shares ownership while it
    // decrypts, and the result below still needs it.
    auto work = [reader, keys = std::move(keys)] {
        return toByteArray(reader->decryptWithAnyPrivateKey(keys));
    };
    auto decrypting = runInBackground(BackgroundPriority::low, std::move(work));
    BackgroundOutcome<QByteArray> decrypted = co_await decrypting;
    co_return openedAs(std::move(reader), decrypted.take(), false);
}

QCoro::Task<QByteArray> ContainerRepository::decryptWithPassword(std::shared_ptr<const NoctaReader> reader,
                                                                 QString password) {
    auto work = [reader = std::move(reader), password = password.toStdString()] {
        return toByteArray(reader->decryptWithPassword(password));
    };
    auto decrypting = runInBackground(BackgroundPriority::low, std::move(work));
    BackgroundOutcome<QByteArray> decrypted = co_await decrypting;
    co_return decrypted.take();
}

QCoro::Task<std::vector<AsymmetricEncryption>> ContainerRepository::_decryptionKeys() {
    if (m_decryptionKeys) {
        // A copy before co_return (see core/run_in_background.h).
        std::vector<AsymmetricEncryption> kept = *m_decryptionKeys;
        co_return kept;
    }
    // The current key first; a container made before the pair was replaced opens with an older one.
    // A pair stored while the lookup ran may not be in its answer: then it is asked again.
    std::vector<RsaPrivateKey> keys;
    // Covers an empty answer: if the counter was 0 before the lookup and a store made it 1, the
    // keys are asked for again. An empty answer with an unchanged counter ends the loop and means
    // that no pair is stored.
    for (;;) {
        const int storesBefore = m_keyStores;
        keys = co_await m_keys->getDecryptionKeys();
        if (!keys.empty() || storesBefore == m_keyStores) {
            break;
        }
    }
    const int stores = m_keyStores;
    // Building these objects is the costly part, so it runs in the background; the order of the
    // keys is kept.
    auto work = [keys = std::move(keys)] {
        return std::vector<AsymmetricEncryption>(keys.begin(), keys.end());
    };
    auto preparing = runInBackground(BackgroundPriority::low, std::move(work));
    BackgroundOutcome<std::vector<AsymmetricEncryption>> prepared = co_await preparing;
    std::vector<AsymmetricEncryption> ready = prepared.take();
    // Kept unless a pair was stored meanwhile.
    if (stores == m_keyStores) {
        // The cache gets a copy because open moves the returned vector into its own background
        // work. When the counter has changed, the keys still serve this opening but are not kept.
        m_decryptionKeys = ready;
    }
    co_return ready;
}

} // namespace dormelo
