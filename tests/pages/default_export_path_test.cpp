// The default export folder holder over a real settings record and scripted folder dialogs.
#include "core/errors.h"
#include "pages/main_window/state/default_export_path_cubit.h"
#include "pages/main_window/state/default_export_path_view_model.h"
#include "support/in_memory_secret_store.h"
#include "support/run_task.h"
#include "support/scripted_file_dialogs.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace dormelo {
namespace {

using test::runTask;

// Gives each test a store in its own temporary folder, with the cubit on top. The members are
// initialised in the order they are declared, and each is built from those above it, so the order
// must stay: folder, storage, repository and dialogs, then the cubit.
class DefaultExportPathTest : public ::testing::Test {
protected:
    // Listens before a test calls load(), so published holds the changes from the first one on.
    // The initial loading state is not among them.
    DefaultExportPathTest() {
        cubit->listen([this](const DefaultExportPathState& state) { published.push_back(state); });
    }

    // Writes the raw text past the repository, which also allows text that is not valid JSON.
    void storeSettingsText(const QString& text) { runTask(storage.set("settings", text)); }
    Settings storedSettings() { return runTask(settings->get()); }

    QTemporaryDir dir;
    LocalStorage storage{std::make_shared<PreferencesStore>(dir.path()),
                         std::make_shared<InMemorySecretStore>()};
    std::shared_ptr<SettingsRepository> settings = std::make_shared<SettingsRepository>(storage);
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<DefaultExportPathCubit> cubit =
        std::make_shared<DefaultExportPathCubit>(settings, dialogs);
    std::vector<DefaultExportPathState> published;
};

TEST_F(DefaultExportPathTest, LoadShowsTheStoredFolderOrNone) {
    const struct {
        const char* name;
        std::optional<QString> stored; // the settings text, nothing for no record
        QString shown;
    } cases[] = {
        {"no record", std::nullopt, ""},
        {"folder absent", R"({"defaultExportFilePath":null})", ""},
        {"folder empty", R"({"defaultExportFilePath":""})", ""},
        {"folder set", R"({"defaultExportFilePath":"/home/praxis/Export"})", "/home/praxis/Export"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own per case keeps the record of one row from being found by the next.
        QTemporaryDir caseDir;
        LocalStorage caseStorage{std::make_shared<PreferencesStore>(caseDir.path()),
                                 std::make_shared<InMemorySecretStore>()};
        if (c.stored) {
            runTask(caseStorage.set("settings", *c.stored));
        }
        // A new holder is needed as well, because each case must begin in the loading state.
        const auto holder = std::make_shared<DefaultExportPathCubit>(
            std::make_shared<SettingsRepository>(caseStorage), dialogs);
        EXPECT_EQ(holder->state(), DefaultExportPathState(DefaultExportPathLoading{}));
        runTask(holder->load());
        // A missing record, a null and an empty text all lead to the same loaded state with an
        // empty path.
        EXPECT_EQ(holder->state(), DefaultExportPathState(DefaultExportPathLoaded{c.shown}));
    }
}

TEST_F(DefaultExportPathTest, AChosenFolderIsStoredAndShownAtOnce) {
    runTask(cubit->load());
    // The answer has to be queued before the selection starts, since the dialog takes it while the
    // task runs.
    dialogs->answerNext(QStringLiteral("/home/praxis/Auswertungen"));
    runTask(cubit->selectDefaultPath());

    // Stops the test if no dialog was opened; the lines below index the first request.
    ASSERT_EQ(dialogs->folderRequests().size(), 1);
    EXPECT_EQ(dialogs->folderRequests()[0].title, "Speicherort auswählen");
    EXPECT_EQ(dialogs->folderRequests()[0].initialFolder, "");
    EXPECT_EQ(storedSettings().defaultExportFilePath, "/home/praxis/Auswertungen");
    // One state comes from load() and one from the choice.
    EXPECT_EQ(published,
              (std::vector<DefaultExportPathState>{DefaultExportPathLoaded{""},
                                                   DefaultExportPathLoaded{"/home/praxis/Auswertungen"}}));

    // The same folder again is stored again; the display does not change.
    storeSettingsText(R"({"defaultExportFilePath":"/anderswo"})");
    dialogs->answerNext(QStringLiteral("/home/praxis/Auswertungen"));
    runTask(cubit->selectDefaultPath());
    // The record was changed to another folder behind the cubit's back, so finding the chosen one
    // here proves that a write took place although the cubit already showed that folder.
    EXPECT_EQ(storedSettings().defaultExportFilePath, "/home/praxis/Auswertungen");
    EXPECT_EQ(published.size(), 2u);
}

TEST_F(DefaultExportPathTest, CancellingChangesNothing) {
    storeSettingsText(R"({"defaultExportFilePath":"/home/praxis/Export"})");
    runTask(cubit->load());
    dialogs->cancelNext();
    runTask(cubit->selectDefaultPath());
    EXPECT_EQ(storedSettings().defaultExportFilePath, "/home/praxis/Export");
    // The one state is that of load(); a cancelled dialog publishes nothing.
    EXPECT_EQ(published,
              (std::vector<DefaultExportPathState>{DefaultExportPathLoaded{"/home/praxis/Export"}}));
}

// Neither the failed load nor the failed save may replace the text in the store, so a record that
// cannot be parsed is not overwritten with fresh settings.
TEST_F(DefaultExportPathTest, UnreadableSettingsKeepTheSpinnerAndStoreNothing) {
    storeSettingsText(QStringLiteral("kein JSON"));
    EXPECT_THROW(runTask(cubit->load()), FormatException);
    EXPECT_EQ(cubit->state(), DefaultExportPathState(DefaultExportPathLoading{}));

    // The button still opens the dialog, but the save fails at reading the settings.
    dialogs->answerNext(QStringLiteral("/home/praxis/Export"));
    EXPECT_THROW(runTask(cubit->selectDefaultPath()), FormatException);
    EXPECT_EQ(dialogs->folderRequests().size(), 1);
    EXPECT_EQ(runTask(storage.get("settings")), "kein JSON");
    // The listener stayed silent through both failures, so the chosen folder was not shown either.
    EXPECT_TRUE(published.empty());
}

TEST_F(DefaultExportPathTest, ABrokenFolderDialogPassesItsErrorOnAndStoresNothing) {
    runTask(cubit->load());
    dialogs->failNext();
    // The failure leaves the task as an exception instead of being treated like a cancelled
    // dialog.
    EXPECT_THROW(runTask(cubit->selectDefaultPath()), Error);
    EXPECT_EQ(storedSettings().defaultExportFilePath, std::nullopt);
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(DefaultExportPathTest, AFolderThatCannotBeWrittenToTheStoreHoldsForTheRun) {
    // A preferences store without a folder reports every write as failed.
    LocalStorage unwritable{std::make_shared<PreferencesStore>(QString()),
                            std::make_shared<InMemorySecretStore>()};
    // Kept in a variable because the last check must read through the same repository; a new one
    // over this store would have no file to read the folder from.
    const auto unwritableSettings = std::make_shared<SettingsRepository>(unwritable);
    const auto holder = std::make_shared<DefaultExportPathCubit>(unwritableSettings, dialogs);
    runTask(holder->load());
    dialogs->answerNext(QStringLiteral("/home/praxis/Export"));
    // The failed write does not surface as an exception; the choice is taken over nevertheless.
    runTask(holder->selectDefaultPath());
    EXPECT_EQ(holder->state(), DefaultExportPathState(DefaultExportPathLoaded{"/home/praxis/Export"}));
    EXPECT_EQ(runTask(unwritableSettings->get()).defaultExportFilePath, "/home/praxis/Export");
}

// Folder dialogs give "C:/Daten/Export" on Windows too; the physician reads C:\Daten\Export.
TEST_F(DefaultExportPathTest, TheFolderIsShownWithThePlatformsSeparatorsAndStoredAsChosen) {
    DefaultExportPathViewModel viewModel;
    // Bound before load(), so the view model follows both changes below.
    viewModel.bindCubit(cubit);
    runTask(cubit->load());
    EXPECT_EQ(viewModel.path(), "");
    const QString chosen = QStringLiteral("C:/Daten/Export");
    dialogs->answerNext(chosen);
    runTask(cubit->selectDefaultPath());
    // On Windows the expected text has backslashes; elsewhere the conversion leaves it as it is.
    // Computing it here lets the test hold on both.
    EXPECT_EQ(viewModel.path(), QDir::toNativeSeparators(chosen));
    // The stored text keeps the forward slashes: the conversion concerns the display and must not
    // reach the settings.
    EXPECT_EQ(storedSettings().defaultExportFilePath, chosen);
}

} // namespace
} // namespace dormelo
