// Many public-key containers at once. Writes the containers (1 MiB of spreadsheet each) and one
// 4096-bit key backup into a temporary folder, then times the nocta tool decrypting them one after
// another, one process per container: the figure that the window's batch is held against.
//   batch_bench [--containers N] [--size BYTES]     (defaults: 50 and 1048576)
// prints "nocta one after another: <N> containers <s> s".
#include "container/writer/nocta_writer.h"
#include "repositories/key_record.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace dormelo {
namespace {

namespace fs = std::filesystem;

struct Options {
    std::size_t containers = 50;
    std::size_t size = std::size_t{1} << 20;
};

Options parse(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--containers") {
            options.containers = std::stoul(args[i + 1]);
        } else if (args[i] == "--size") {
            options.size = std::stoul(args[i + 1]);
        } else {
            throw std::invalid_argument("unknown option " + args[i]);
        }
    }
    return options;
}

void writeFile(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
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

// Runs the program with the arguments and waits for it; throws unless it ends with 0.
void run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The tool's line per file would drown the figure.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        throw std::runtime_error("cannot start " + arguments.front());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(arguments.front() + " failed");
    }
}

// A folder of its own, removed with everything in it at the end.
class TemporaryFolder {
public:
    TemporaryFolder()
        : m_path(fs::temp_directory_path() / ("dormelo-batch-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(m_path);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    [[nodiscard]] const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

int benchmarkBatch(const Options& options) {
    const TemporaryFolder temporary;
    const fs::path& folder = temporary.path();
    const RsaKeyPair pair = generateTestKeyPair(4096);
    const std::string backup =
        keyBackupText(encodeKeyRecord(pair.privateKey), encodeKeyRecord(pair.publicKey));
    const fs::path backupPath = folder / "schluessel.noctaKey";
    writeFile(backupPath, backup.data(), backup.size());
    std::vector<fs::path> containers;
    for (std::size_t i = 0; i < options.containers; ++i) {
        containers.push_back(folder / ("Tagebuch " + std::to_string(i + 1) + ".nocta"));
        const Bytes container = writePublicKeyContainer(payloadOf(options.size, i), pair.publicKey);
        writeFile(containers.back(), container.data(), container.size());
    }

    const auto begin = std::chrono::steady_clock::now();
    for (const fs::path& container : containers) {
        fs::path output = container;
        output.replace_extension(".xlsx");
        run({DORMELO_NOCTA_PATH, "decrypt", "--key-backup", backupPath.string(), container.string(), "-o",
             output.string()});
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - begin;
    std::printf("nocta one after another: %zu containers %.2f s\n", options.containers, seconds.count());
    return 0;
}

} // namespace
} // namespace dormelo

int main(int argc, char** argv) {
    try {
        return dormelo::benchmarkBatch(dormelo::parse({argv + 1, argv + argc}));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "batch_bench: %s\n", failure.what());
        return 1;
    }
}
