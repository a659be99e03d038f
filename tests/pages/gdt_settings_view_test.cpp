// The practice-software dialog with its real holder over a real preferences file.
#include "gdt_settings_fixture.h"
#include "pages/main_window/state/gdt_settings_view_model.h"
#include "repositories/repository_registry.h"
#include "support/qml_harness.h"
#include "support/run_task.h"
#include "support/wait.h"

#include <QAccessible>
#include <QSet>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

using test::QmlHarness;
using test::runTask;
using test::waitUntil;

// The source directory macro is a string literal that the compiler joins with the rest of the
// path, so the page is read from the source tree.
const QString pageUrl =
    QUrl::fromLocalFile(QStringLiteral(DORMELO_SOURCE_DIR "/tests/pages/qml/GdtSettingsOnPage.qml"))
        .toString();

// Gives an empty string for a missing item or one without an accessible interface, so a comparison
// with the expected name fails instead of crashing.
QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return face ? face->text(QAccessible::Name) : QString();
}

// Opens the dialog in a QML window whose registry holds the fixture's repository and dialogs.
// Input goes through the harness, and results are read either from the controls on screen or with
// stored() from the preferences file. Settings must be saved to the repository before open(),
// since the dialog shows what it finds there.
class GdtSettingsViewTest : public ::testing::Test, public test::GdtSettingsFixture {
protected:
    // Returns false at once when the page fails to load. Otherwise it waits for the tool ID field
    // to show, so that a test does not press controls that are not there yet.
    bool open(QmlHarness& harness) {
        if (harness.load(pageUrl) == nullptr) {
            return false;
        }
        return waitUntil([&] { return harness.isShown("gdtSettingsToolId"); });
    }
    // The dialog counts as closed once its title is no longer shown; a timeout gives false.
    bool closed(QmlHarness& harness) {
        return waitUntil([&] { return !harness.isShown("gdtSettingsTitle"); });
    }

    // Only the folder dialogs and the settings repository are filled in; the null entries are
    // services this page is run without.
    RepositoryRegistry registry{
        nullptr, nullptr, nullptr, nullptr, {nullptr, dialogs, nullptr, nullptr, repository}};
};

TEST_F(GdtSettingsViewTest, TypedValuesAreStoredByEnterAndEveryControlIsReachableAndNamed) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Both rounds share one preferences file. Without this reset the dark round would open
        // with the folder saved by the light one, and the "Kein Austauschordner" check would fail.
        runTask(repository->save({}));
        QmlHarness harness(registry, dark);
        ASSERT_TRUE(open(harness));
        EXPECT_EQ(harness.text("gdtSettingsTitle"), "Praxissoftware (GDT)");
        EXPECT_EQ(harness.text("gdtSettingsFolder"), "Kein Austauschordner festgelegt");

        const QList<std::pair<QString, QString>> controls{
            {"gdtSettingsSelectFolder", "Ordner auswählen"},
            {"gdtSettingsSelectSpreadsheetFolder", "Ablageordner auswählen"},
            {"gdtSettingsToolId", "GDT-ID dieses Programms"},
            {"gdtSettingsPvsId", "GDT-ID der Praxissoftware"},
            {"gdtSettingsToolAbbreviation", "Kürzel dieses Programms"},
            {"gdtSettingsPvsAbbreviation", "Kürzel der Praxissoftware"},
            {"gdtSettingsAnsi", "Ergebnisse in ANSI (ISO 8859-1) statt IBM-PC (437)"},
            {"gdtSettingsCancel", "Abbrechen"},
            {"gdtSettingsSave", "Speichern"},
        };
        QSet<QString> reached;
        // Nine controls give 18 Tab presses, which leaves room for stops that are not in the list
        // and for a start in the middle of the order.
        for (int i = 0; i < 2 * int(controls.size()); ++i) {
            QQuickItem* focused = harness.window()->activeFocusItem();
            // Remembers names already seen, so the focus ring is checked only on the first visit
            // to a control.
            if (focused != nullptr && !reached.contains(focused->objectName())) {
                reached << focused->objectName();
                // One text field and one button stand for their kinds in the ring check.
                if (focused->objectName() == "gdtSettingsToolId" ||
                    focused->objectName() == "gdtSettingsSave") {
                    harness.expectFocusRing(focused);
                }
            }
            harness.pressKey(Qt::Key_Tab);
        }
        for (const auto& [objectName, name] : controls) {
            EXPECT_TRUE(reached.contains(objectName)) << objectName.toStdString();
            EXPECT_EQ(accessibleName(harness.item(objectName)), name) << objectName.toStdString();
        }

        dialogs->answerNext(exchange.path());
        harness.click("gdtSettingsSelectFolder");
        EXPECT_TRUE(waitUntil([&] {
            return harness.text("gdtSettingsFolder") ==
                   "Austauschordner: " + QDir::toNativeSeparators(exchange.path());
        }));
        EXPECT_TRUE(harness.typeText("gdtSettingsToolId", "SCHLAFTB"));
        EXPECT_TRUE(harness.typeText("gdtSettingsPvsId", "PRAX_EDV"));
        EXPECT_TRUE(harness.typeText("gdtSettingsToolAbbreviation", "SLTBX"))
            << "the fifth letter is refused";
        EXPECT_TRUE(harness.typeText("gdtSettingsPvsAbbreviation", "PRAX"));
        harness.click("gdtSettingsAnsi");
        harness.screenshot(QStringLiteral("gdt-settings"));
        EXPECT_FALSE(stored().active());

        // Return is pressed in a text field, because the last click left the check box as the
        // control in use.
        harness.item("gdtSettingsPvsAbbreviation")->forceActiveFocus();
        harness.pressKey(Qt::Key_Return);
        EXPECT_TRUE(closed(harness));
        // The fifth letter of "SLTBX" never got into the field, so "SLTB" is stored. The
        // spreadsheet folder was not chosen and keeps its default.
        EXPECT_EQ(stored(), (GdtSettings{.exchangeFolder = exchange.path(),
                                         .toolId = "SCHLAFTB",
                                         .pvsId = "PRAX_EDV",
                                         .toolAbbreviation = "SLTB",
                                         .pvsAbbreviation = "PRAX",
                                         .resultCharset = gdt::Charset::iso8859_1}));
    }
}

TEST_F(GdtSettingsViewTest, EveryButtonAnswersThePressActionAndTheKeys) {
    // The lambdas below capture this by reference and so see the value set just before each press.
    // With 3 requests so far, they wait for the fourth.
    qsizetype asked = 0;
    const struct {
        const char* button;
        std::function<bool(QmlHarness&)> happened;
    } buttons[] = {
        {"gdtSettingsSave", [&](QmlHarness& harness) { return closed(harness) && stored().active(); }},
        {"gdtSettingsCancel", [&](QmlHarness& harness) { return closed(harness); }},
        {"gdtSettingsSelectFolder",
         [&](QmlHarness&) {
             return waitUntil([&] { return dialogs->folderRequests().size() == asked + 1; });
         }},
        {"gdtSettingsSelectSpreadsheetFolder",
         [&](QmlHarness&) {
             return waitUntil([&] { return dialogs->folderRequests().size() == asked + 1; });
         }},
        {"gdtSettingsClearSpreadsheetFolder",
         [&](QmlHarness& harness) {
             return waitUntil([&] { return !harness.isShown("gdtSettingsClearSpreadsheetFolder"); });
         }},
        {"gdtSettingsClearFolder",
         [&](QmlHarness& harness) {
             return waitUntil([&] { return !harness.isShown("gdtSettingsClearFolder"); });
         }},
        {"gdtSettingsAnsi",
         [&](QmlHarness& harness) {
             // The stored charset ticks the box at the start, so one press must untick it. A press
             // that counted twice would leave it ticked.
             return waitUntil([&] { return !harness.item("gdtSettingsAnsi")->property("checked").toBool(); });
         }},
    };
    for (const auto& row : buttons) {
        for (const auto way : test::QuickDriver::everyPress) {
            SCOPED_TRACE(std::string(row.button) + ", " + test::QuickDriver::name(way));
            // Restores the start for each press: both folders are set so that their clear buttons
            // show, the abbreviations are valid so that saving succeeds, and the ANSI box is
            // ticked.
            runTask(repository->save({.exchangeFolder = exchange.path(),
                                      .toolAbbreviation = "SLTB",
                                      .pvsAbbreviation = "PRAX",
                                      .spreadsheetFolder = exchange.path(),
                                      .resultCharset = gdt::Charset::iso8859_1}));
            // Gives the two folder buttons an answer to receive. A cancelled dialog is still
            // recorded as a request, which is what those rows count.
            dialogs->cancelNext();
            asked = dialogs->folderRequests().size();
            QmlHarness harness(registry);
            ASSERT_TRUE(open(harness));
            QQuickItem* button = harness.item(QString::fromLatin1(row.button));
            ASSERT_NE(button, nullptr);
            // press() returns the number of clicks the button reported, so both a missed and a
            // doubled activation fail.
            EXPECT_EQ(harness.press(button, way), 1);
            EXPECT_TRUE(row.happened(harness));
        }
    }
}

TEST_F(GdtSettingsViewTest, AFolderWithoutAbbreviationsIsRefusedWithALine) {
    // Writes straight to the repository, so the dialog opens with a folder but without
    // abbreviations, and its own check at saving is what is tested.
    runTask(repository->save({.exchangeFolder = exchange.path()}));
    QmlHarness harness(registry);
    ASSERT_TRUE(open(harness));
    harness.click("gdtSettingsSave");
    EXPECT_TRUE(waitUntil([&] {
        return harness.text("gdtSettingsProblem") ==
               "Mit einem Austauschordner braucht es beide Kürzel: sie bilden die Dateinamen.";
    }));
    // The line's accessible name must be its text, or a screen reader would not read out why
    // saving was refused.
    EXPECT_EQ(accessibleName(harness.item("gdtSettingsProblem")), harness.text("gdtSettingsProblem"));
    EXPECT_TRUE(harness.isShown("gdtSettingsTitle"));
}

} // namespace
} // namespace dormelo
