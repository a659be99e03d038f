// The practice-software settings holder over a real preferences file and scripted folder dialogs.
#include "gdt_settings_fixture.h"
#include "pages/main_window/state/gdt_settings_cubit.h"
#include "pages/main_window/state/gdt_settings_view_model.h"
#include "support/wait.h"

#include <QDir>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

using test::runTask;

// Inherits the repository, the scripted dialogs and the two temporary folders, and adds one holder
// on top of them. Edits go into the holder's form, saving carries them to the repository, and
// stored() reads the repository back, so a test can tell typed values from stored ones.
class GdtSettingsTest : public ::testing::Test, protected test::GdtSettingsFixture {
protected:
    // std::get throws std::bad_variant_access when the state is not a form, so each test loads the
    // holder before it calls this.
    const GdtSettingsForm& form() const { return std::get<GdtSettingsForm>(cubit->state()); }

    // Base classes are constructed before members, so repository and dialogs already exist when
    // they are passed in here.
    std::shared_ptr<GdtSettingsCubit> cubit = std::make_shared<GdtSettingsCubit>(repository, dialogs);
};

TEST_F(GdtSettingsTest, TheFormIsStoredOnlyBySaving) {
    runTask(cubit->load());
    GdtSettingsViewModel viewModel;
    viewModel.bindCubit(cubit);
    // The answer is queued before the dialog is asked for, as the scripted dialog has no user to
    // wait for.
    dialogs->answerNext(exchange.path());
    viewModel.selectFolder();
    ASSERT_TRUE(test::waitUntil([&] { return viewModel.exchangeFolder() != ""; }));
    EXPECT_EQ(dialogs->folderRequests().at(0).title, "Austauschordner auswählen");
    // This folder does not exist yet. Choosing it is accepted, but it has to be created before
    // save(), which refuses missing folders.
    dialogs->answerNext(exchange.path() + "/Tabellen");
    viewModel.selectSpreadsheetFolder();
    ASSERT_TRUE(test::waitUntil([&] { return viewModel.spreadsheetFolder() != ""; }));
    EXPECT_EQ(dialogs->folderRequests().at(1).title, "Ablageordner für Tabellen auswählen");
    ASSERT_TRUE(QDir(exchange.path()).mkdir("Tabellen"));
    viewModel.setToolId("SCHLAFTB");
    viewModel.setPvsId("PRAX_EDV");
    viewModel.setToolAbbreviation("SLTB");
    viewModel.setPvsAbbreviation("PRAX");
    viewModel.setAnsiResults(true);
    EXPECT_FALSE(stored().active()) << "nothing stored while editing";

    runTask(cubit->save());
    EXPECT_TRUE(viewModel.saved());
    const GdtSettings expected{.exchangeFolder = exchange.path(),
                               .toolId = "SCHLAFTB",
                               .pvsId = "PRAX_EDV",
                               .toolAbbreviation = "SLTB",
                               .pvsAbbreviation = "PRAX",
                               .spreadsheetFolder = exchange.path() + "/Tabellen",
                               .resultCharset = gdt::Charset::iso8859_1};
    EXPECT_EQ(stored(), expected);

    // A new opening shows what was stored; clearing the folder switches the connection off.
    const auto next = std::make_shared<GdtSettingsCubit>(repository, dialogs);
    // Loads before binding, so the view model takes over a form that is already filled from the
    // preferences file.
    runTask(next->load());
    viewModel.bindCubit(next);
    EXPECT_EQ(viewModel.toolId(), "SCHLAFTB");
    EXPECT_TRUE(viewModel.ansiResults());
    viewModel.clearFolder();
    runTask(next->save());
    EXPECT_FALSE(stored().active());
}

TEST_F(GdtSettingsTest, WhatCannotBeStoredIsNamedAndNothingIsStored) {
    runTask(cubit->load());
    // Each row breaks one rule and keeps the others: "fehlt" is never created, and "SLTBX" has
    // five characters where four are allowed.
    const struct {
        const char* name;
        GdtSettings settings;
        QString problem;
    } cases[] = {
        {"folder missing",
         {.exchangeFolder = exchange.path() + "/fehlt",
          .toolAbbreviation = "SLTB",
          .pvsAbbreviation = "PRAX"},
         "Den Austauschordner „" + QDir::toNativeSeparators(exchange.path() + "/fehlt") + "“ gibt es nicht."},
        {"spreadsheet folder missing",
         {.exchangeFolder = exchange.path(),
          .toolAbbreviation = "SLTB",
          .pvsAbbreviation = "PRAX",
          .spreadsheetFolder = exchange.path() + "/fehlt"},
         "Den Ablageordner „" + QDir::toNativeSeparators(exchange.path() + "/fehlt") + "“ gibt es nicht."},
        {"abbreviation too long",
         {.exchangeFolder = exchange.path(), .toolAbbreviation = "SLTBX", .pvsAbbreviation = "PRAX"},
         "Ein Kürzel hat höchstens 4 Zeichen: Buchstaben ohne Umlaute, Ziffern oder \"_\"."},
    };
    for (const auto& c : cases) {
        cubit->edit(c.settings);
        runTask(cubit->save());
        EXPECT_EQ(form().problem, c.problem) << c.name;
        EXPECT_FALSE(form().saved) << c.name;
        // The preferences start out empty and each row is refused, so the stored value must still
        // equal the defaults.
        EXPECT_EQ(stored(), GdtSettings{}) << c.name;
        // Editing again takes the line away.
        cubit->edit(GdtSettings{});
        EXPECT_EQ(form().problem, "") << c.name;
    }
}

TEST_F(GdtSettingsTest, ACancelledFolderDialogKeepsTheForm) {
    runTask(cubit->load());
    cubit->edit({.toolId = "SCHLAFTB"});
    dialogs->cancelNext();
    runTask(cubit->selectFolder());
    // Compares the whole struct, so a cancelled dialog that changed a folder would fail here too.
    EXPECT_EQ(form().settings, GdtSettings{.toolId = "SCHLAFTB"});
}

} // namespace
} // namespace dormelo
