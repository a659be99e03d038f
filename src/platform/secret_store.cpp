#include "platform/secret_store.h"

#include <QCoro/QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace dormelo {
namespace {

// Runs a keychain job to its end; the job may finish before start() returns.
QCoro::Task<void> runJob(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    bool finished = false;
    const auto connection =
        QObject::connect(&job, &QKeychain::Job::finished, [&finished] { finished = true; });
    job.start();
    if (!finished) {
        co_await qCoro(&job, &QKeychain::Job::finished);
    }
    QObject::disconnect(connection);
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service)
    : m_service(std::move(service)) {}

QString KeychainSecretStore::partName(const QString& name, int index) {
    return name + QStringLiteral(".part") + QString::number(index);
}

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

int KeychainSecretStore::partCount(const std::optional<QString>& entry) {
    const QString header = QLatin1String(partHeader);
    if (!entry || !entry->startsWith(header)) {
        return 0;
    }
    bool ok = false;
    const int count = entry->mid(header.size()).toInt(&ok);
    return ok && count > 0 ? count : 0;
}

QCoro::Task<KeychainSecretStore::ReadResult> KeychainSecretStore::readEntry(QString name) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(name);
    co_await runJob(*job);
    if (job->error() == QKeychain::NoError) {
        co_return ReadResult{job->textData(), false};
    }
    co_return ReadResult{std::nullopt, job->error() != QKeychain::EntryNotFound};
}

QCoro::Task<bool> KeychainSecretStore::writeEntry(QString name, QString value) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(name);
    job->setTextData(value);
    co_await runJob(*job);
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<bool> KeychainSecretStore::removeEntry(QString name) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(name);
    co_await runJob(*job);
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

QCoro::Task<bool> KeychainSecretStore::removeParts(QString name, int from, int to) {
    bool ok = true;
    for (int index = from; index <= to; ++index) {
        ok = co_await removeEntry(partName(name, index)) && ok;
    }
    co_return ok;
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString name) {
    const ReadResult head = co_await readEntry(name);
    const int count = partCount(head.value);
    if (count == 0) {
        co_return head.value;
    }
    QString value;
    for (int index = 1; index <= count; ++index) {
        const ReadResult part = co_await readEntry(partName(name, index));
        // An incomplete value is worth nothing.
        if (!part.value) {
            co_return std::nullopt;
        }
        value += *part.value;
    }
    co_return value;
}

QCoro::Task<bool> KeychainSecretStore::write(QString name, QString value) {
    const ReadResult previous = co_await readEntry(name);
    if (previous.failed) {
        co_return false;
    }
    const int previousCount = partCount(previous.value);

    const QString header = QLatin1String(partHeader);
    const bool fits = value.toUtf8().size() <= maxPartBytes && !value.startsWith(header);
    // Each awaited result is taken into a variable before it is tested: GCC 12 destroys the
    // awaited task a second time when an `if` whose condition suspended is left by co_return.
    if (fits) {
        const bool written = co_await writeEntry(name, value);
        if (!written) {
            co_return false;
        }
        co_return co_await removeParts(name, 1, previousCount);
    }

    // Parts first, header last: a reader never meets a header whose parts are not written yet.
    const QStringList parts = splitIntoParts(value, maxPartBytes);
    for (int index = 1; index <= parts.size(); ++index) {
        const bool written = co_await writeEntry(partName(name, index), parts.at(index - 1));
        if (!written) {
            co_return false;
        }
    }
    const bool headerWritten = co_await writeEntry(name, header + QString::number(parts.size()));
    if (!headerWritten) {
        co_return false;
    }
    co_return co_await removeParts(name, int(parts.size()) + 1, previousCount);
}

QCoro::Task<bool> KeychainSecretStore::remove(QString name) {
    const ReadResult previous = co_await readEntry(name);
    if (previous.failed) {
        co_return false;
    }
    const bool removed = co_await removeEntry(name);
    if (!removed) {
        co_return false;
    }
    co_return co_await removeParts(name, 1, partCount(previous.value));
}

} // namespace dormelo
