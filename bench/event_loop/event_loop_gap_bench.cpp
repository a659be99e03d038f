// How long the window would stand still: the real state holders do their heaviest work while a
// 1 ms timer records the longest time between two turns of the event loop. One line per case:
//   event-loop gap max: <case> <ms> ms (UI thread's own work at most <ms> ms)
// Over 16 ms the window misses a frame at 60 Hz. The second figure is the most processor time the
// UI thread itself used between two turns: on a loaded machine the first can be far larger, the
// thread waiting for a core while it had nothing to do.
#include "common/batch_drop.h"
#include "common/event_loop_gap.h"
#include "common/many_containers.h"
#include "pages/decrypt_workflow/state/workflow_cubit.h"
#include "pages/main_window/state/menu_cubit.h"
#include "repositories/key_management_repository.h"
#include "support/account_fixture.h"
#include "support/recording_url_launcher.h"
#include "support/scripted_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace dormelo {
namespace {

void decodeContainer(test::AccountFixture& account, const RsaKeyPair& pair) {
    const bench::ManyContainers containers(pair, 1, 1024 * 1024);
    auto cubit = std::make_shared<WorkflowCubit>(account.settingsRepository, account.keyRepository,
                                                 std::make_shared<ScriptedFileDialogs>(),
                                                 std::make_shared<RecordingUrlLauncher>());
    // The opening publishes its loading state before the first tick.
    const bench::Gaps gap = bench::longestGap([&] { return cubit->setFilePath(containers.paths().front()); },
                                              [&] { return !fieldsOf(cubit->shown()).loading; });
    if (!std::holds_alternative<WorkflowNoctaV4>(cubit->shown())) {
        std::printf("event-loop gap max: decode-1MiB not decoded: %s\n",
                    fieldsOf(cubit->shown()).message.toStdString().c_str());
        return;
    }
    bench::report("decode-1MiB", gap);
}

// Fifty containers of 1 MiB dropped at once, then all saved into the default export folder.
void batchCase(test::AccountFixture& account, const RsaKeyPair& pair) {
    constexpr int count = 50;
    const bench::ManyContainers containers(pair, count, 1024 * 1024);
    bench::setDefaultExportFolder(account.settingsRepository, containers.exportFolder());
    auto cubit = std::make_shared<WorkflowCubit>(account.settingsRepository, account.keyRepository,
                                                 std::make_shared<ScriptedFileDialogs>(),
                                                 std::make_shared<RecordingUrlLauncher>());
    // Shared with the run, which goes on should the deadline pass first.
    auto saved = std::make_shared<std::optional<int>>();
    const auto run = [](std::shared_ptr<WorkflowCubit> c, QStringList paths,
                        std::shared_ptr<std::optional<int>> out) -> QCoro::Task<void> {
        const int done = co_await bench::dropAndSaveAll(std::move(c), std::move(paths));
        *out = done;
    };
    // Each 1 MiB container is a few thousand 4096-bit RSA operations: minutes on a small machine.
    const bench::Gaps gap = bench::longestGap([&] { return run(cubit, containers.paths(), saved); },
                                              [&] { return saved->has_value(); }, std::chrono::hours(2));
    cubit->close();
    if (*saved != count) {
        std::printf("event-loop gap max: batch-50 saved %d of %d\n", saved->value_or(0), count);
        return;
    }
    bench::report("batch-50", gap);
}

void menuCases(test::AccountFixture& account, const QTemporaryDir& files) {
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    auto keys = std::make_shared<KeyManagementRepository>(account.storage,
                                                          KeyManagementRepository::_getSecureRandom());
    // No pair yet and none on the account: generating asks nothing first.
    test::runTask(keys->deleteKeys());
    auto cubit = std::make_shared<MenuCubit>(MenuCubit::Dependencies{account.appInfoRepository,
                                                                     nullptr,
                                                                     account.clientRepository,
                                                                     keys,
                                                                     account.keyBackupLedger,
                                                                     dialogs,
                                                                     std::make_shared<RecordingUrlLauncher>(),
                                                                     {}});
    account.signedInAccount();
    test::runTask(cubit->load());
    cubit->back();

    const auto messageIs = [&](MenuMessageType type) {
        const auto* message = std::get_if<MenuMessage>(&cubit->state());
        return message != nullptr && message->messageType == type;
    };
    const auto settled = [&] {
        return std::holds_alternative<MenuMessage>(cubit->state()) ||
               std::holds_alternative<MenuClientLoaded>(cubit->state());
    };

    bool working = false;
    cubit->listen(
        [&](const MenuState& state) { working = working || std::holds_alternative<MenuWorking>(state); });
    const bench::Gaps generation =
        bench::longestGap([&] { return cubit->generateKeys(); }, [&] { return working && settled(); });
    if (!messageIs(MenuMessageType::generateDone)) {
        std::printf("event-loop gap max: generate-keys did not end with a new pair\n");
    } else {
        bench::report("generate-keys", generation);
    }
    cubit->back();

    dialogs->answerNext(QDir(files.path()).filePath(QStringLiteral("patienten_anleitung.pdf")));
    const bench::Gaps handout = bench::longestGap([&] { return cubit->createHandout(); },
                                                  [&] {
                                                      return messageIs(MenuMessageType::handoutCreated) ||
                                                             messageIs(MenuMessageType::handoutFailed);
                                                  });
    if (!messageIs(MenuMessageType::handoutCreated)) {
        std::printf("event-loop gap max: handout not created\n");
    } else {
        bench::report("handout", handout);
    }
}

} // namespace
} // namespace dormelo

// event_loop_gap_bench [case...]: the cases named (decode-1MiB, batch-50, menu), or all of them.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList chosen = app.arguments().mid(1);
    const auto wanted = [&](const QString& name) { return chosen.isEmpty() || chosen.contains(name); };
    dormelo::test::AccountFixture account;
    account.installProcessWide();
    QTemporaryDir files;
    // The physician's own 4096-bit pair, stored where the workflow looks for it.
    const dormelo::RsaKeyPair pair = dormelo::generateTestKeyPair(4096);
    if (!dormelo::test::runTask(account.keyRepository->saveKeys(pair.privateKey, pair.publicKey))) {
        std::printf("event-loop gap max: key pair not stored\n");
        return 1;
    }
    if (wanted(QStringLiteral("decode-1MiB"))) {
        dormelo::decodeContainer(account, pair);
    }
    if (wanted(QStringLiteral("batch-50"))) {
        dormelo::batchCase(account, pair);
    }
    // Last: it removes the pair.
    if (wanted(QStringLiteral("menu"))) {
        dormelo::menuCases(account, files);
    }
    return 0;
}
