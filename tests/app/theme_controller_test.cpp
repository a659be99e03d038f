// The colours QML draws with: the change between light and dark passes through blends and ends on
// the target scheme after the 200 ms change.
#include "pages/components/theme_controller.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace dormelo {
namespace {

TEST(ThemeController, SwitchesWithABlendThatEndsOnTheTargetScheme) {
    ThemeController theme(false);
    const ColorScheme light = AppTheme::getLightTheme().colors;
    const ColorScheme dark = AppTheme::getDarkTheme().colors;
    EXPECT_FALSE(theme.dark());
    EXPECT_EQ(theme.colors(), light);

    QSignalSpy changes(&theme, &ThemeController::colorsChanged);
    theme.setDark(true);
    EXPECT_TRUE(theme.dark());
    ASSERT_TRUE(test::waitUntil([&] { return theme.colors() == dark; }, 2000));
    EXPECT_GT(changes.count(), 2) << "the change should pass through intermediate colours";

    theme.setDark(false, false);
    EXPECT_EQ(theme.colors(), light);
}

TEST(ThemeController, BlendsEveryRole) {
    const ColorScheme light = AppTheme::getLightTheme().colors;
    const ColorScheme dark = AppTheme::getDarkTheme().colors;
    EXPECT_EQ(blendSchemes(light, dark, 0.0), light);
    EXPECT_EQ(blendSchemes(light, dark, 1.0), dark);
    const ColorScheme half = blendSchemes(light, dark, 0.5);
    EXPECT_NEAR(half.surface.redF(), (light.surface.redF() + dark.surface.redF()) / 2, 0.01);
    EXPECT_NEAR(half.primary.greenF(), (light.primary.greenF() + dark.primary.greenF()) / 2, 0.01);
}

} // namespace
} // namespace dormelo
