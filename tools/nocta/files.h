// Whole-file reads and writes that never leave a half-written file behind.
#pragma once

#include "container/rsa_key.h"

#include <filesystem>
#include <span>
#include <string>

namespace nocta {

// A path as the tool holds it, in UTF-8 (from a std::string, Windows would read the ANSI code page).
[[nodiscard]] std::filesystem::path pathOf(const std::string& utf8);

// The whole file; Failure(exitFailed) with a German message when it cannot be read.
[[nodiscard]] dormelo::Bytes readFile(const std::string& path);

struct WriteOptions {
    // Readable and writable by the owner only: mode 0600, on Windows an access list that grants the
    // current user alone. Otherwise what the process's umask leaves of 0666 (on Windows what the
    // folder passes on).
    bool ownerOnly = false;
    // false: refuse when the file exists (checked atomically at the moment it is put in place).
    bool replace = true;
};

// Writes into a temporary file next to `path`, flushes it to disk and then puts it in place in one
// step: `path` holds either its earlier content or all of the new one. Failure(exitFailed) with a
// German message otherwise; the temporary file is removed.
void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         const WriteOptions& options = {});

} // namespace nocta
