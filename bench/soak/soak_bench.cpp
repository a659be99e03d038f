// A day's work: one workflow holder, left open, opens a container, saves its spreadsheet into the
// default export folder with "Alle speichern" and closes it, one container after another. Public-key
// containers (1 MiB, the physician's own 4096-bit pair) and password containers take turns; a few
// files are opened again and again, each save removed before the next.
//   soak_bench [--containers N] [--size BYTES]      (defaults: 1000, 1048576)
// prints
//   soak: memory after 50 <MiB>, after <N> <MiB> (each with its peak), growth <percent> %
//   event-loop gap max: soak-<N> <ms> ms (UI thread's own work at most <ms> ms)
// Memory after N within 10 % of memory after 50 and gaps of at most 16 ms are the goal.
#include "common/batch_drop.h"
#include "common/bench_main.h"
#include "common/event_loop_gap.h"
#include "common/many_containers.h"
#include "common/process_memory.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace dormelo {
namespace {

constexpr std::string_view birthDate = "01.02.1990";
constexpr std::size_t measuredFirst = 50;
// Files opened in turn: four of each kind, each with a spreadsheet of its own.
constexpr std::size_t distinctFiles = 8;

struct Options {
    std::size_t containers = 1000;
    std::size_t size = std::size_t{1} << 20;
};

Options parse(const std::vector<std::string>& args) {
    Options options;
    if (args.size() % 2 != 0) {
        throw std::invalid_argument("option without value: " + args.back());
    }
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (args[i] == "--containers") {
            options.containers = std::stoul(args[i + 1]);
        } else if (args[i] == "--size") {
            options.size = std::stoul(args[i + 1]);
        } else {
            throw std::invalid_argument("unknown option " + args[i]);
        }
    }
    if (options.containers < measuredFirst) {
        throw std::invalid_argument("at least " + std::to_string(measuredFirst) + " containers");
    }
    return options;
}

// Opens, saves and closes one container through the holder's public operations.
QCoro::Task<void> openSaveClose(std::shared_ptr<WorkflowCubit> workflow, QString path, QString saved) {
    auto opening = workflow->setFilePath(path);
    co_await opening;
    const std::shared_ptr<ContainerCubit> container = workflow->state().selected;
    if (container == nullptr) {
        throw std::runtime_error(path.toStdString() + " not opened");
    }
    if (std::holds_alternative<WorkflowNoctaV3>(container->state())) {
        container->setPassword(QString::fromUtf8(birthDate.data(), qsizetype(birthDate.size())));
        auto decrypting = container->decrypt();
        co_await decrypting;
    }
    auto saving = workflow->saveAll();
    co_await saving;
    if (statusOf(container->state()) != EntryStatus::saved) {
        throw std::runtime_error(path.toStdString() +
                                 " not saved: " + fieldsOf(container->state()).message.toStdString());
    }
    workflow->closeContainer(container);
    // Saved again in its next turn, which would otherwise stop to ask about replacing it.
    if (!QFile::remove(saved)) {
        throw std::runtime_error("no file " + saved.toStdString());
    }
}

// What the day's run tells, filled in as it goes.
struct Day {
    bench::ProcessMemory afterFirst;
    bool finished = false;
    std::exception_ptr failure;
};

QCoro::Task<void> work(std::shared_ptr<WorkflowCubit> workflow, QStringList paths, QDir exportFolder,
                       std::size_t count, std::shared_ptr<Day> day) {
    try {
        for (std::size_t i = 0; i < count; ++i) {
            const QString& path = paths[qsizetype(i % std::size_t(paths.size()))];
            const QString saved =
                exportFolder.filePath(ContainerCubit::_outputFileName(path) + QStringLiteral(".xlsx"));
            co_await openSaveClose(workflow, path, saved);
            if (i + 1 == measuredFirst) {
                day->afterFirst = bench::processMemory();
            }
        }
    } catch (...) {
        day->failure = std::current_exception();
    }
    day->finished = true;
}

int soak(const Options& options) {
    bench::Store store;
    const RsaKeyPair pair = generateTestKeyPair(4096);
    if (!test::runTask(store.keys->saveKeys(pair.privateKey, pair.publicKey))) {
        throw std::runtime_error("key pair not stored");
    }
    const bench::ManyContainers files(pair, distinctFiles, options.size, birthDate);
    bench::setDefaultExportFolder(store.settings, files.exportFolder());
    auto workflow = store.workflow();

    auto day = std::make_shared<Day>();
    // About a second of processor time for each public-key container, spread over the cores.
    const bench::Gaps gaps = bench::longestGap(
        [&] { return work(workflow, files.paths(), QDir(files.exportFolder()), options.containers, day); },
        [&] { return day->finished; }, std::chrono::hours(4));
    if (day->failure) {
        std::rethrow_exception(day->failure);
    }
    const bench::ProcessMemory afterAll = bench::processMemory();
    workflow->close();

    const double growth =
        100.0 * (afterAll.residentMiB - day->afterFirst.residentMiB) / day->afterFirst.residentMiB;
    std::printf("soak: memory after %zu %s, after %zu %s, growth %.1f %%\n", measuredFirst,
                bench::describe(day->afterFirst).c_str(), options.containers,
                bench::describe(afterAll).c_str(), growth);
    const std::string name = "soak-" + std::to_string(options.containers);
    bench::report(name.c_str(), gaps);
    return 0;
}

} // namespace
} // namespace dormelo

int main(int argc, char** argv) {
    return dormelo::bench::benchMain(argc, argv, "soak_bench", [](const std::vector<std::string>& args) {
        return dormelo::soak(dormelo::parse(args));
    });
}
