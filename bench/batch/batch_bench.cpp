// Many public-key containers at once. Writes the containers (1 MiB of spreadsheet each) and one
// 4096-bit key pair into a temporary folder, then
//  - drops them all on the workflow's holder and saves them all into the default export folder,
//  - times the nocta tool decrypting them one after another, one process per container,
// both decrypting the RSA blocks of a container on every core.
//   batch_bench [--containers N] [--size BYTES] [--only batch|nocta]    (defaults: 50, 1048576, both)
// (At full size each half takes minutes; --only runs one of them and prints its figure alone.)
// prints
//   batch: <N> containers <s> s, nocta one after another <s> s, ratio <r>
//   memory: set up <MiB>, one container open <MiB>, batch-<N> open <MiB>   (each with its peak)
#include "common/batch_drop.h"
#include "common/bench_main.h"
#include "common/many_containers.h"
#include "common/process_memory.h"
#include "pages/decrypt_workflow/state/workflow_cubit.h"
#include "support/run_task.h"

#include <QDir>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace dormelo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Options {
    std::size_t containers = 50;
    std::size_t size = std::size_t{1} << 20;
    bool batch = true;
    bool nocta = true;
};

Options parse(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--containers") {
            options.containers = std::stoul(args[i + 1]);
        } else if (args[i] == "--size") {
            options.size = std::stoul(args[i + 1]);
        } else if (args[i] == "--only" && (args[i + 1] == "batch" || args[i + 1] == "nocta")) {
            options.batch = args[i + 1] == "batch";
            options.nocta = !options.batch;
        } else {
            throw std::invalid_argument("unknown option " + args[i]);
        }
    }
    if (args.size() % 2 != 0) {
        throw std::invalid_argument("option without value: " + args.back());
    }
    return options;
}

double secondsSince(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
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

double noctaOneAfterAnother(const bench::ManyContainers& containers) {
    // Apart from what the holder saved: the same names there would make the tool refuse or replace.
    const QDir output(QDir(containers.folder()).filePath(QStringLiteral("nocta")));
    if (!output.mkpath(QStringLiteral("."))) {
        throw std::runtime_error("no folder for the tool's output");
    }
    const auto begin = Clock::now();
    for (const QString& container : containers.paths()) {
        const QString name = ContainerCubit::_outputFileName(container) + QStringLiteral(".xlsx");
        run({DORMELO_NOCTA_PATH, "decrypt", "--key-backup", containers.keyBackupPath().toStdString(),
             container.toStdString(), "-o", output.filePath(name).toStdString()});
    }
    return secondsSince(begin);
}

// The containers dropped at once and saved with "Alle speichern", left open; the seconds from the
// drop to the last file written.
double dropAndSaveAll(const std::shared_ptr<WorkflowCubit>& workflow, const QStringList& paths) {
    const auto begin = Clock::now();
    // Each 1 MiB container is a few thousand 4096-bit RSA operations: minutes on a small machine.
    const int saved = test::runTask(bench::dropAndSaveAll(workflow, paths), std::chrono::hours(2));
    const double seconds = secondsSince(begin);
    if (saved != paths.size()) {
        throw std::runtime_error(std::to_string(saved) + " of " + std::to_string(paths.size()) +
                                 " containers saved");
    }
    return seconds;
}

int benchmarkBatch(const Options& options) {
    bench::Store store;
    const RsaKeyPair pair = generateTestKeyPair(4096);
    if (!test::runTask(store.keys->saveKeys(pair.privateKey, pair.publicKey))) {
        throw std::runtime_error("key pair not stored");
    }
    const bench::ManyContainers containers(pair, options.containers, options.size);
    bench::setDefaultExportFolder(store.settings, containers.exportFolder());
    if (!options.batch) {
        const double nocta = noctaOneAfterAnother(containers);
        std::printf("nocta one after another: %zu containers %.2f s\n", options.containers, nocta);
        return 0;
    }

    const bench::ProcessMemory setUp = bench::processMemory();
    bench::ProcessMemory oneOpen;
    {
        auto one = store.workflow();
        dropAndSaveAll(one, containers.paths().mid(0, 1));
        oneOpen = bench::processMemory();
        one->close();
        // Written again by the batch, which would otherwise stop to ask about replacing it.
        QDir(containers.exportFolder()).removeRecursively();
        QDir().mkpath(containers.exportFolder());
    }
    auto workflow = store.workflow();
    const double batch = dropAndSaveAll(workflow, containers.paths());
    const bench::ProcessMemory batchOpen = bench::processMemory();

    if (options.nocta) {
        const double nocta = noctaOneAfterAnother(containers);
        std::printf("batch: %zu containers %.2f s, nocta one after another %.2f s, ratio %.2f\n",
                    options.containers, batch, nocta, batch / nocta);
    } else {
        std::printf("batch: %zu containers %.2f s\n", options.containers, batch);
    }
    std::printf("memory: set up %s, one container open %s, batch-%zu open %s\n",
                bench::describe(setUp).c_str(), bench::describe(oneOpen).c_str(), options.containers,
                bench::describe(batchOpen).c_str());
    return 0;
}

} // namespace
} // namespace dormelo

int main(int argc, char** argv) {
    return dormelo::bench::benchMain(argc, argv, "batch_bench", [](const std::vector<std::string>& args) {
        return dormelo::benchmarkBatch(dormelo::parse(args));
    });
}
