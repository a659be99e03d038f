// Whole-file reads and writes that never leave a half-written file behind.
#pragma once

#include "container/rsa_key.h"

#include <optional>
#include <span>
#include <string>
#include <sys/types.h>

namespace nocta {

// The whole file; Failure(exitFailed) with a German message when it cannot be read.
[[nodiscard]] dormelo::Bytes readFile(const std::string& path);

struct WriteOptions {
    // Permissions of the new file; nullopt: what the process's umask leaves of 0666.
    std::optional<mode_t> mode;
    // false: refuse when the file exists (checked atomically at the moment it is put in place).
    bool replace = true;
};

// Writes into a temporary file next to `path`, flushes it to disk and then puts it in place in one
// step: `path` holds either its earlier content or all of the new one. Failure(exitFailed) with a
// German message otherwise; the temporary file is removed.
void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         const WriteOptions& options = {});

} // namespace nocta
