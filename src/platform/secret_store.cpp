/*
 * Keeps named text secrets in a keyring whose entries hold limited text, by storing a long value
 * as several part entries behind one header entry. Reads, writes and removals start from the entry
 * under the prefixed name: its text is either the value itself or a header from which the part
 * names are computed. That text also decides where the next write puts its parts and which old
 * ones it clears away. Nothing is cached between calls, so each one reads the entry anew. Results
 * pass upwards as plain values, with "no answer" kept apart from "no entry" throughout.
 */
#include "platform/secret_store.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace dormelo {
namespace {

// Runs a keychain job to its end; the job may finish before start() returns.
QCoro::Task<void> runJob(QKeychain::Job& job) {
    // The callers own the job through a unique_ptr and still read its error and text after it has
    // finished, so it must not delete itself.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    // Set by the handler when the signal comes during start(); awaiting the signal after that
    // would wait for one that has already passed.
    bool finished = false;
    const auto connection =
        QObject::connect(&job, &QKeychain::Job::finished, [&finished] { finished = true; });
    job.start();
    if (!finished) {
        co_await qCoro(&job, &QKeychain::Job::finished);
    }
    // The handler refers to a local of this coroutine, while the job lives on in the caller.
    QObject::disconnect(connection);
}

// Part numbers start at 1: entry "s/key" with slot "a" and index 2 gives "s/key.a.part2", and with
// an empty slot "s/key.part2".
QString partName(const QString& entry, const QString& slot, int index) {
    const QString prefix = slot.isEmpty() ? entry : entry + u'.' + slot;
    return prefix + QStringLiteral(".part") + QString::number(index);
}

} // namespace

QtKeychainEntries::QtKeychainEntries(QString service)
    : m_service(std::move(service)) {}

QCoro::Task<KeyringEntries::ReadResult> QtKeychainEntries::read(QString name) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(name);
    co_await runJob(*job);
    if (job->error() == QKeychain::NoError) {
        co_return ReadResult{job->textData(), false};
    }
    // A missing entry is a valid answer; every other error sets failed, so that callers do not
    // take an unanswered read for an absent secret.
    co_return ReadResult{std::nullopt, job->error() != QKeychain::EntryNotFound};
}

QCoro::Task<bool> QtKeychainEntries::write(QString name, QString value) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(name);
    job->setTextData(value);
    co_await runJob(*job);
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<bool> QtKeychainEntries::remove(QString name) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(name);
    co_await runJob(*job);
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

KeychainSecretStore::KeychainSecretStore(QString service)
    : KeychainSecretStore(std::make_shared<QtKeychainEntries>(service), service) {}

KeychainSecretStore::KeychainSecretStore(std::shared_ptr<KeyringEntries> entries, QString service,
                                         BareNames bareNames)
    : m_entries(std::move(entries))
    , m_service(std::move(service))
    , m_bareNames(bareNames) {}

QString KeychainSecretStore::entryName(const QString& name) const {
    return m_service + u'/' + name;
}

// Adds whole characters to the current part until the next one would exceed maxBytes. With
// maxBytes 4, "aé€" (1, 2 and 3 bytes) becomes "aé" and "€", since 3 + 3 is over 4. A single
// character larger than maxBytes still gets a part of its own, and an empty value gives one empty
// part.
QStringList KeychainSecretStore::splitIntoParts(const QString& value, int maxBytes) {
    QStringList parts;
    QString current;
    int currentBytes = 0;
    for (qsizetype i = 0; i < value.size();) {
        // A surrogate pair is one character: four bytes in UTF-8.
        const qsizetype length = value.at(i).isHighSurrogate() && i + 1 < value.size() ? 2 : 1;
        const QString character = value.mid(i, length);
        const int bytes = int(character.toUtf8().size());
        if (currentBytes + bytes > maxBytes && !current.isEmpty()) {
            parts.append(current);
            current.clear();
            currentBytes = 0;
        }
        current += character;
        currentBytes += bytes;
        i += length;
    }
    if (!current.isEmpty() || parts.isEmpty()) {
        parts.append(current);
    }
    return parts;
}

// After the prefix, "2:a" gives two parts in slot "a", and "3" alone gives three parts with an
// empty slot. A count that is not a positive number makes the whole text count as a plain value.
std::optional<KeychainSecretStore::Parts>
KeychainSecretStore::parseHeader(const std::optional<QString>& head) {
    const QString header = QLatin1String(partHeader);
    if (!head || !head->startsWith(header)) {
        return std::nullopt;
    }
    const QString rest = head->mid(header.size());
    bool ok = false;
    const int count = rest.section(u':', 0, 0).toInt(&ok);
    if (!ok || count <= 0) {
        return std::nullopt;
    }
    return Parts{count, rest.section(u':', 1)};
}

QStringList KeychainSecretStore::partNames(const QString& entry, const std::optional<Parts>& parts) {
    QStringList names;
    for (int index = 1; parts && index <= parts->count; ++index) {
        names.append(partName(entry, parts->slot, index));
    }
    return names;
}

// Three outcomes besides a whole value: failed when the keyring did not answer, no head when the
// entry is missing, and a head without a value when a part is missing.
QCoro::Task<KeychainSecretStore::StoredValue> KeychainSecretStore::readValue(QString entry) {
    const KeyringEntries::ReadResult head = co_await m_entries->read(entry);
    if (head.failed) {
        co_return StoredValue{std::nullopt, std::nullopt, true};
    }
    const std::optional<Parts> parts = parseHeader(head.value);
    if (!parts) {
        co_return StoredValue{head.value, head.value, false};
    }
    const QStringList names = partNames(entry, parts);
    QString value;
    for (const QString& name : names) {
        const KeyringEntries::ReadResult part = co_await m_entries->read(name);
        // An incomplete value is worth nothing.
        if (!part.value) {
            co_return StoredValue{head.value, std::nullopt, part.failed};
        }
        value += *part.value;
    }
    co_return StoredValue{head.value, value, false};
}

// With a header naming slot "a", a 5,000-byte ASCII value is written as parts of 2,560 and 2,440
// bytes in slot "b", then the header changes to "2:b", and only then are the parts in "a" removed.
// A short value replaces the entry in a single write.
QCoro::Task<bool> KeychainSecretStore::writeValue(QString entry, QString value, std::optional<QString> head) {
    const std::optional<Parts> currentParts = parseHeader(head);

    const QString header = QLatin1String(partHeader);
    // A short value that begins with the header text is split too; stored plainly, it could be
    // read back as a header.
    const bool fits = value.toUtf8().size() <= maxPartBytes && !value.startsWith(header);
    // Each awaited result is taken into a variable before it is tested (see core/run_in_background.h).
    if (fits) {
        const bool written = co_await m_entries->write(entry, value);
        if (!written) {
            co_return false;
        }
    } else {
        // The slot that the current header does not name: until the header switches, nothing
        // points to these parts.
        const QString slot =
            currentParts && currentParts->slot == u"a" ? QStringLiteral("b") : QStringLiteral("a");
        const QStringList pieces = splitIntoParts(value, maxPartBytes);
        const QStringList names = partNames(entry, Parts{int(pieces.size()), slot});
        for (qsizetype index = 0; index < pieces.size(); ++index) {
            const bool written = co_await m_entries->write(names.at(index), pieces.at(index));
            if (!written) {
                // Includes the part whose write was just refused, as the keyring may hold it
                // nevertheless.
                co_await removeEntries(names.mid(0, index + 1));
                co_return false;
            }
        }
        // Its parts stay even when this write reports a failure: the keyring may have kept it.
        const bool committed =
            co_await m_entries->write(entry, header + QString::number(pieces.size()) + u':' + slot);
        if (!committed) {
            co_return false;
        }
    }
    // The new value is whole: left-over parts of the old one are no failure of the write.
    co_await removeEntries(partNames(entry, currentParts));
    co_return true;
}

// Goes on after a failure, so that one stubborn entry does not keep the others in place; the
// result is true only if all were removed.
QCoro::Task<bool> KeychainSecretStore::removeEntries(QStringList names) {
    bool ok = true;
    for (const QString& name : names) {
        const bool removed = co_await m_entries->remove(name);
        ok = removed && ok;
    }
    co_return ok;
}

QCoro::Task<bool> KeychainSecretStore::removeValue(QString entry) {
    // The header has to be read before it is deleted, because the part names can be derived from
    // nothing else.
    const KeyringEntries::ReadResult current = co_await m_entries->read(entry);
    if (current.failed) {
        co_return false;
    }
    if (!current.value) {
        co_return true;
    }
    // The header first: until it is gone the value stays whole.
    const bool removed = co_await m_entries->remove(entry);
    if (!removed) {
        co_return false;
    }
    co_return co_await removeEntries(partNames(entry, parseHeader(current.value)));
}

// Needs old.value to be set and the name's own entry to be absent, which is why writeValue gets no
// head. The old entry is deleted only after the copy has been read back and found equal.
QCoro::Task<void> KeychainSecretStore::moveFromBareName(QString name, StoredValue old) {
    const QString entry = entryName(name);
    const bool written = co_await writeValue(entry, *old.value, std::nullopt);
    if (!written) {
        co_return;
    }
    const StoredValue copy = co_await readValue(entry);
    if (copy.failed || copy.value != old.value) {
        // The old entry stays the one to read; the move is tried again at the next read.
        co_await removeValue(entry);
        co_return;
    }
    const bool removed = co_await m_entries->remove(name);
    if (removed) {
        co_await removeEntries(partNames(name, parseHeader(old.head)));
    }
}

QCoro::Task<SecretStore::CheckedRead> SecretStore::readChecked(QString name) {
    std::optional<QString> value = co_await read(std::move(name));
    co_return CheckedRead{std::move(value), false};
}

// Here read relies on readChecked, the reverse of the base class; without the override below, the
// two would call each other endlessly.
QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString name) {
    const CheckedRead result = co_await readChecked(std::move(name));
    co_return result.value;
}

QCoro::Task<SecretStore::CheckedRead> KeychainSecretStore::readChecked(QString name) {
    const StoredValue stored = co_await readValue(entryName(name));
    // Tests the head, not the value: an own entry with missing parts still counts as present and
    // is not replaced by an older value.
    if (stored.failed || stored.head || m_bareNames == BareNames::notTheTools) {
        co_return CheckedRead{stored.value, stored.failed};
    }
    // Installed versions wrote under the bare name.
    StoredValue old = co_await readValue(name);
    if (!old.value) {
        co_return CheckedRead{std::nullopt, old.failed};
    }
    // Copied before old is handed over, so the caller gets the value whether or not the move
    // succeeds.
    const std::optional<QString> value = old.value;
    co_await moveFromBareName(name, std::move(old));
    co_return CheckedRead{value, false};
}

QCoro::Task<bool> KeychainSecretStore::write(QString name, QString value) {
    const QString entry = entryName(name);
    const KeyringEntries::ReadResult current = co_await m_entries->read(entry);
    // Without the current head the slot in use is unknown, and new parts could overwrite those of
    // the live value.
    if (current.failed) {
        co_return false;
    }
    const bool written = co_await writeValue(entry, value, current.value);
    if (!written) {
        co_return false;
    }
    // An entry of an installed version that was never moved holds the replaced value.
    if (!current.value && m_bareNames == BareNames::ofInstalledVersions) {
        co_await removeValue(name);
    }
    co_return true;
}

QCoro::Task<bool> KeychainSecretStore::remove(QString name) {
    // The bare name first: once the own entry is gone, a read would move an old value back.
    if (m_bareNames == BareNames::ofInstalledVersions) {
        const bool oldRemoved = co_await removeValue(name);
        if (!oldRemoved) {
            co_return false;
        }
    }
    co_return co_await removeValue(entryName(name));
}

} // namespace dormelo
