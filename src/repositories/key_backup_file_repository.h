// Key backup files ("noctaKey"): reading a chosen file into a key pair, writing a backup text.
#pragma once

#include "container/rsa_key.h"
#include "platform/atomic_file.h"
#include "repositories/key_record.h"

#include <QString>
#include <optional>

namespace dormelo {

class KeyBackupFileRepository {
public:
    // A key backup is a few kilobytes; anything far larger is not one.
    static constexpr qint64 maxBackupBytes = 1024 * 1024;

    enum class Outcome {
        pair,       // a backup whose two halves belong together (with its older keys, if any)
        empty,      // a file of 0 bytes: nothing to import, nothing to tell
        unreadable, // no file, no UTF-8, no backup, or halves of different pairs
    };
    struct ReadResult {
        Outcome outcome = Outcome::unreadable;
        std::optional<KeyBackup> backup;
    };

    [[nodiscard]] static ReadResult read(const QString& path);
    // The backup holds the private key: readable by its owner only, where the medium allows it.
    [[nodiscard]] static FileWriteFailure write(const QString& path, const QString& backupText);
};

} // namespace dormelo
