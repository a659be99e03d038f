#include "files.h"

#include "failure.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace nocta {
namespace {

// German wording for the causes a user can act on.
std::string reason(int error) {
    switch (error) {
    case ENOENT:
        return "Datei oder Ordner nicht vorhanden";
    case EACCES:
    case EPERM:
        return "keine Berechtigung";
    case EISDIR:
        return "das ist ein Ordner";
    case ENOTDIR:
        return "ein Teil des Pfads ist kein Ordner";
    case ENOSPC:
    case EDQUOT:
        return "kein Speicherplatz frei";
    case EROFS:
        return "das Dateisystem ist schreibgeschützt";
    case EEXIST:
        return "die Datei existiert bereits";
    default:
        return "Systemfehler " + std::to_string(error);
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    [[nodiscard]] int get() const { return m_fd; }
    // close() reports failed delayed writes (NFS, quotas), so its result counts.
    [[nodiscard]] bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Removes the temporary file unless it was put in place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path)
        : m_path(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!m_path.empty()) {
            ::unlink(m_path.c_str());
        }
    }
    [[nodiscard]] const std::string& path() const { return m_path; }
    void release() { m_path.clear(); }

private:
    std::string m_path;
};

mode_t defaultMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

dormelo::Bytes readFile(const std::string& path) {
    const auto failure = [&path](int error) {
        return Failure(exitFailed,
                       "Die Datei " + quoted(path) + " kann nicht gelesen werden: " + reason(error) + ".");
    };
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        throw failure(errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        throw failure(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw failure(EISDIR);
    }
    dormelo::Bytes bytes;
    if (S_ISREG(info.st_mode)) {
        bytes.reserve(std::size_t(info.st_size));
    }
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw failure(errno);
        }
        if (count == 0) {
            return bytes;
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
}

void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         const WriteOptions& options) {
    const auto failure = [&path](int error) {
        return Failure(exitFailed, "Die Datei " + quoted(path) +
                                       " kann nicht geschrieben werden: " + reason(error) + ".");
    };
    const std::filesystem::path target(path);
    if (!target.has_filename()) {
        throw failure(EISDIR);
    }
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // A hidden name next to the target keeps the rename on one file system. (A stream: see quoted().)
    std::ostringstream name;
    name << '.' << target.filename().string() << ".XXXXXX";
    std::string pattern = (folder / name.str()).string();
    Descriptor file(::mkostemp(pattern.data(), O_CLOEXEC));
    if (file.get() < 0) {
        throw failure(errno);
    }
    TemporaryFile temporary(pattern);
    // mkostemp creates the file with 0600; widen it only where asked.
    if (::fchmod(file.get(), options.mode.value_or(defaultMode())) != 0) {
        throw failure(errno);
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw failure(errno);
        }
        written += std::size_t(count);
    }
    if (::fsync(file.get()) != 0 || !file.close()) {
        throw failure(errno);
    }
    if (options.replace) {
        if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
            throw failure(errno);
        }
        temporary.release();
    } else if (::link(temporary.path().c_str(), path.c_str()) != 0) {
        // link() never replaces: an existing file, even one created a moment ago, stays.
        throw failure(errno);
    }
    // Make the new directory entry itself durable; the content is already on disk.
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
}

} // namespace nocta
