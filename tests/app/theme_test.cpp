// The colour pipeline checked layer by layer against the published Material colour vectors, then
// the two themes generated from our seed.
#include "pages/components/theme/app_theme.h"
#include "pages/components/theme/md3/cam16.h"
#include "pages/components/theme/md3/color_utils.h"
#include "pages/components/theme/md3/hct.h"
#include "pages/components/theme/md3/scheme_tonal_spot.h"
#include "pages/components/theme/md3/tonal_palette.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMetaProperty>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace dormelo::md3 {
namespace {

// Both sides of a colour comparison go through this, so a mismatch prints as aarrggbb digits
// instead of a decimal number, and literals written in either letter case compare alike. The eight
// digits and the terminating null fit in the 11 characters; %08x keeps leading zeros.
std::string hex(Argb argb) {
    char text[11];
    std::snprintf(text, sizeof text, "%08x", argb);
    return text;
}

TEST(ColorUtils, LinearizationAndDelinearization) {
    // Linear light runs from 0 to 100 here, not 0 to 1. Up to code 9 the curve is a straight line
    // of about 0.03035 per step (8 gives 0.242822); by code 16 the power curve has taken over, so
    // the table covers both branches.
    const std::vector<std::pair<int, double>> cases = {
        {0, 0.0},       {1, 0.0303527}, {2, 0.0607054}, {8, 0.242822},  {9, 0.273174},
        {16, 0.518152}, {32, 1.44438},  {64, 5.12695},  {128, 21.5861}, {255, 100.0},
    };
    for (const auto& [code, linear] : cases) {
        EXPECT_NEAR(linearized(code), linear, 1e-4) << code;
        // The table's linear values are rounded, so the way back has to round to the nearest code
        // to hit each one exactly.
        EXPECT_EQ(delinearized(linear), code) << code;
    }
    // The first three values lie between codes and check the rounding; the rest lie outside 0 to
    // 100 or on its lower end and must stop at 0 or 255 instead of wrapping around in the
    // channel's byte.
    const std::vector<std::pair<double, int>> clamped = {{25, 137},   {50, 188},  {75, 225},   {-1, 0},
                                                         {-10000, 0}, {101, 255}, {10000, 255}};
    for (const auto& [linear, code] : clamped) {
        EXPECT_EQ(delinearized(linear), code) << linear;
    }
    // These are the three in-range values of the table above, now packed as red, green and blue:
    // 137, 188 and 225 are 0x89, 0xbc and 0xe1.
    EXPECT_EQ(argbFromLinrgb({25, 50, 75}), 0xff89bce1u);
    // Close to black a whole code is only about 0.03035 wide: 0.03, 0.06 and 0.12 come to 0.99,
    // 1.98 and 3.95 codes, so rounding gives 1, 2 and 4 where cutting off would give 0, 1 and 3.
    EXPECT_EQ(argbFromLinrgb({0.03, 0.06, 0.12}), 0xff010204u);
    EXPECT_NEAR(lstarFromArgb(0xff89bce1), 74.011, 1e-3);
    EXPECT_NEAR(lstarFromArgb(0xff010204), 0.529651, 1e-4);
}

TEST(ColorUtils, LstarAndY) {
    // L* 8 is where the straight toe of the curve meets its cubic part: up to there Y is 0.1107056
    // times L*, and 8 times that is 0.8856451. The rows on both sides keep either branch from
    // being checked alone.
    const std::vector<std::pair<double, double>> lstarToY = {
        {0.1, 0.0110705}, {1, 0.1107056},   {8, 0.8856451},   {10, 1.1260199},
        {25, 4.4154767},  {40, 11.2509737}, {50, 18.4186518}, {60, 28.1233342},
        {80, 56.6812907}, {90, 76.3033539}, {99, 97.4360239}, {100, 100},
    };
    for (const auto& [lstar, y] : lstarToY) {
        EXPECT_NEAR(yFromLstar(lstar), y, 1e-5) << lstar;
    }
    // The inverse has its joint at Y 0.8856451, which must come back as L* 8. An inverse that
    // switched branches at another place would go wrong around this row.
    const std::vector<std::pair<double, double>> yToLstar = {
        {0.1, 0.9032962}, {0.8856451, 8.0}, {1, 8.9914424},   {5, 26.7347653},  {10, 37.8424304},
        {20, 51.8372115}, {50, 76.0692610}, {90, 95.9967686}, {99, 99.6120372},
    };
    for (const auto& [y, lstar] : yToLstar) {
        EXPECT_NEAR(lstarFromY(y), lstar, 1e-5) << y;
    }
    // One variable serves as Y in the first check and as L* in the second, since both scales run
    // from 0 to 100. The bound is tighter than for the tables because nothing here is rounded to
    // printed digits. Adding 0.1 repeatedly drifts a little, which does no harm: each result is
    // compared with the same v.
    for (double v = 0; v <= 100; v += 0.1) {
        EXPECT_NEAR(yFromLstar(lstarFromY(v)), v, 1e-8);
        EXPECT_NEAR(lstarFromY(yFromLstar(v)), v, 1e-8);
    }
    // A grey has three equal channels, so L* is only met to the nearest 8-bit code: L* 50 is Y
    // 18.42, which lands on 0x77 (119). The last two rows lie outside the scale and must give
    // plain black and white.
    const std::vector<std::pair<double, Argb>> greys = {
        {0, 0xff000000},  {0.25, 0xff010101}, {0.5, 0xff020202}, {1, 0xff040404},   {2, 0xff070707},
        {4, 0xff0e0e0e},  {8, 0xff181818},    {25, 0xff3b3b3b},  {50, 0xff777777},  {75, 0xffb9b9b9},
        {99, 0xfffcfcfc}, {100, 0xffffffff},  {-5, 0xff000000},  {105, 0xffffffff},
    };
    for (const auto& [lstar, argb] : greys) {
        EXPECT_EQ(hex(argbFromLstar(lstar)), hex(argb)) << lstar;
    }
}

TEST(Cam16, DefaultViewingConditions) {
    const ViewingConditions& vc = ViewingConditions::standard();
    // The constants are compared almost to double precision, while the colours in the next test
    // are only held to 1.5e-3. A small slip in a constant therefore shows here, where its source
    // is plain.
    EXPECT_NEAR(vc.n, 0.18418651851244416, 1e-12);
    EXPECT_NEAR(vc.aw, 29.980997194447333, 1e-10);
    EXPECT_NEAR(vc.nbb, 1.0169191804458755, 1e-12);
    EXPECT_NEAR(vc.c, 0.69, 1e-12);
    EXPECT_NEAR(vc.fl, 0.3884814537800353, 1e-12);
    EXPECT_NEAR(vc.z, 1.909169568483652, 1e-12);
    EXPECT_NEAR(vc.rgbD[0], 1.02117770275752, 1e-12);
}

TEST(Cam16, PublishedColours) {
    struct Case {
        const char* name;
        Argb argb;
        double hue, chroma, j, m, s, q;
    };
    // The expected figures are given to three decimals, hence the bound of 1.5e-3 below. Black
    // must give six zeros: a NaN from dividing by its zero lightness would fail EXPECT_NEAR, as
    // NaN is near nothing.
    const std::vector<Case> cases = {
        {"red", 0xffff0000, 27.408, 113.358, 46.445, 89.494, 91.890, 105.989},
        {"green", 0xff00ff00, 142.140, 108.410, 79.332, 85.588, 78.605, 138.520},
        {"blue", 0xff0000ff, 282.788, 87.231, 25.466, 68.867, 93.675, 78.481},
        {"white", 0xffffffff, 209.492, 2.869, 100.0, 2.265, 12.068, 155.521},
        {"black", 0xff000000, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Cam16 cam = Cam16::fromArgb(c.argb);
        EXPECT_NEAR(cam.hue, c.hue, 1.5e-3) << c.name;
        EXPECT_NEAR(cam.chroma, c.chroma, 1.5e-3) << c.name;
        EXPECT_NEAR(cam.j, c.j, 1.5e-3) << c.name;
        EXPECT_NEAR(cam.m, c.m, 1.5e-3) << c.name;
        EXPECT_NEAR(cam.s, c.s, 1.5e-3) << c.name;
        EXPECT_NEAR(cam.q, c.q, 1.5e-3) << c.name;
        // White and black are checked in the forward direction only; the way back to ARGB is
        // required bit for bit for the three saturated colours.
        if (c.argb != 0xffffffff && c.argb != 0xff000000) {
            EXPECT_EQ(hex(cam.toArgb()), hex(c.argb)) << c.name;
        }
    }
}

TEST(Hct, PublishedValues) {
    struct Case {
        const char* name;
        Hct hct;
        double hue, chroma, tone;
    };
    // An Hct made by from() reports the colour that was reached, not the one asked for. At tone 90
    // sRGB has no blue of chroma 87.230, so the row expects 19.144, and hue and tone move slightly
    // (282.239 and 90.035) because they are read back from 8-bit channels.
    const std::vector<Case> cases = {
        {"green", Hct::fromArgb(0xff00ff00), 142.139, 108.410, 87.737},
        {"blue", Hct::fromArgb(0xff0000ff), 282.788, 87.230, 32.302},
        {"blue at T90", Hct::from(282.788, 87.230, 90.0), 282.239, 19.144, 90.035},
        {"#ff6600", Hct::fromArgb(0xffff6600), 42.39, 79.39, 62.31},
        {"our seed", Hct::fromArgb(AppTheme::seedColor), 179.106, 37.104, 48.99},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.hct.hue(), c.hue, 0.01) << c.name;
        EXPECT_NEAR(c.hct.chroma(), c.chroma, 0.01) << c.name;
        EXPECT_NEAR(c.hct.tone(), c.tone, 0.01) << c.name;
    }
    // Chroma 200 is far beyond what sRGB can show, so this colour has been clipped. Reading it
    // back and converting it again must not move it a second time.
    const Hct vivid = Hct::from(120, 200, 50);
    EXPECT_EQ(Hct::fromArgb(vivid.toArgb()).toArgb(), vivid.toArgb());
}

// The solver must give back every sRGB colour from its own hue, chroma and tone.
TEST(Hct, SolverRoundTripsEveryGridColour) {
    std::vector<Argb> colours = {0xFFFE0315, 0xFF15FE03, 0xFF0315FE};
    // Steps of 37 give 0, 37 and so on to 222, then 259, which min() turns into 255. That is eight
    // values per channel and 512 colours, with black, white and the fully saturated corners among
    // them; the three colours above lie just beside such corners.
    for (int r = 0; r < 296; r += 37) {
        for (int g = 0; g < 296; g += 37) {
            for (int b = 0; b < 296; b += 37) {
                colours.push_back(argbFromRgb(std::min(r, 255), std::min(g, 255), std::min(b, 255)));
            }
        }
    }
    for (const Argb argb : colours) {
        const Hct hct = Hct::fromArgb(argb);
        EXPECT_EQ(hex(solveToArgb(hct.hue(), hct.chroma(), hct.tone())), hex(argb));
    }
}

TEST(Hct, SolverKeepsHueAndToneAndClipsChromaOnlyAtTheGamutEdge) {
    for (int hue = 15; hue < 360; hue += 30) {
        for (int chroma = 0; chroma <= 100; chroma += 10) {
            for (int tone = 20; tone <= 80; tone += 10) {
                const Hct hct = Hct::from(hue, chroma, tone);
                const std::string where =
                    std::to_string(hue) + "/" + std::to_string(chroma) + "/" + std::to_string(tone);
                // At chroma 0 the colour is a grey, whose hue is only rounding noise, so there is
                // nothing to compare.
                if (chroma > 0) {
                    EXPECT_LE(std::abs(hct.hue() - hue), 4.0) << where;
                }
                EXPECT_GE(hct.chroma(), 0.0) << where;
                // The result may exceed the request only by what rounding to 8-bit channels can
                // add; clipping may lower chroma but must not raise it.
                EXPECT_LE(hct.chroma(), chroma + 2.5) << where;
                // A clear shortfall is allowed only if sRGB really ends there. At that edge at
                // least one channel is 0 or 255, the only two channel values divisible by 255; a
                // solver that gave up early would leave all three in between.
                if (hct.chroma() < chroma - 2.5) {
                    const Argb c = hct.toArgb();
                    const bool onEdge = redFromArgb(c) % 255 == 0 || greenFromArgb(c) % 255 == 0 ||
                                        blueFromArgb(c) % 255 == 0;
                    EXPECT_TRUE(onEdge) << where;
                }
                // Tone is checked for clipped colours too: when a request cannot be met, chroma
                // has to give way, not lightness.
                EXPECT_LE(std::abs(hct.tone() - tone), 0.5) << where;
            }
        }
    }
}

TEST(TonalPalette, PublishedTones) {
    const TonalPalette blue = TonalPalette::fromArgb(0xff0000ff);
    // The palette keeps hue and chroma while the tone changes. The blue it was made from has tone
    // 32.3, so it falls between the rows for 30 and 40 and is not listed itself. Tones 100 and 0
    // are white and black whatever the hue.
    const std::vector<std::pair<int, Argb>> blueTones = {
        {100, 0xffffffff}, {99, 0xfffffbff}, {95, 0xfff1efff}, {90, 0xffe0e0ff}, {80, 0xffbec2ff},
        {70, 0xff9da3ff},  {60, 0xff7c84ff}, {50, 0xff5a64ff}, {40, 0xff343dff}, {30, 0xff0000ef},
        {20, 0xff0001ac},  {10, 0xff00006e}, {3, 0xff00003c},  {0, 0xff000000},
    };
    for (const auto& [tone, argb] : blueTones) {
        EXPECT_EQ(hex(blue.tone(tone)), hex(argb)) << "blue T" << tone;
    }
    // The same hue at low chroma gives greyer colours, such as c5c4dd instead of bec2ff at tone
    // 80. At tone 95 both tables hold f1efff: the blue channel is already full, so even chroma 16
    // is clipped there.
    const TonalPalette blueSecondary = TonalPalette::fromHueAndChroma(blue.hue(), 16);
    const std::vector<std::pair<int, Argb>> secondaryTones = {
        {100, 0xffffffff}, {95, 0xfff1efff}, {90, 0xffe1e0f9}, {80, 0xffc5c4dd},
        {70, 0xffa9a9c1},  {60, 0xff8f8fa6}, {50, 0xff75758b}, {40, 0xff5c5d72},
        {30, 0xff444559},  {20, 0xff2e2f42}, {10, 0xff191a2c}, {0, 0xff000000},
    };
    for (const auto& [tone, argb] : secondaryTones) {
        EXPECT_EQ(hex(blueSecondary.tone(tone)), hex(argb)) << "blue a2 T" << tone;
    }
}

TEST(SchemeTonalSpot, AllRolesOfPublishedSeed) {
    const SchemeTonalSpot light = SchemeTonalSpot::make(0xfffa2bec, false);
    const SchemeTonalSpot dark = SchemeTonalSpot::make(0xfffa2bec, true);
    // The pointer to member lets one row read the same role from the light and the dark scheme.
    // The role's name is used only in the failure message, so it has to be kept in step with the
    // pointer by hand.
    struct Row {
        const char* role;
        Argb SchemeTonalSpot::*member;
        Argb light, dark;
    };
    using S = SchemeTonalSpot;
    const std::vector<Row> rows = {
        {"primary", &S::primary, 0xff814c77, 0xfff3b2e4},
        {"onPrimary", &S::onPrimary, 0xffffffff, 0xff4d1f47},
        {"primaryContainer", &S::primaryContainer, 0xffffd7f3, 0xff67355e},
        {"onPrimaryContainer", &S::onPrimaryContainer, 0xff67355e, 0xffffd7f3},
        {"secondary", &S::secondary, 0xff6e5868, 0xffdbbed1},
        {"onSecondary", &S::onSecondary, 0xffffffff, 0xff3e2a39},
        {"secondaryContainer", &S::secondaryContainer, 0xfff8daee, 0xff554050},
        {"onSecondaryContainer", &S::onSecondaryContainer, 0xff554050, 0xfff8daee},
        {"tertiary", &S::tertiary, 0xff815343, 0xfff5b9a5},
        {"onTertiary", &S::onTertiary, 0xffffffff, 0xff4c2619},
        {"tertiaryContainer", &S::tertiaryContainer, 0xffffdbd0, 0xff663c2d},
        {"onTertiaryContainer", &S::onTertiaryContainer, 0xff663c2d, 0xffffdbd0},
        {"error", &S::error, 0xffba1a1a, 0xffffb4ab},
        {"onError", &S::onError, 0xffffffff, 0xff690005},
        {"errorContainer", &S::errorContainer, 0xffffdad6, 0xff93000a},
        {"onErrorContainer", &S::onErrorContainer, 0xff93000a, 0xffffdad6},
        {"background", &S::background, 0xfffff7f9, 0xff181216},
        {"surface", &S::surface, 0xfffff7f9, 0xff181216},
        {"onBackground", &S::onBackground, 0xff201a1e, 0xffecdfe5},
        {"onSurface", &S::onSurface, 0xff201a1e, 0xffecdfe5},
        {"surfaceVariant", &S::surfaceVariant, 0xffeedee7, 0xff4e444b},
        {"onSurfaceVariant", &S::onSurfaceVariant, 0xff4e444b, 0xffd2c2cb},
        {"outline", &S::outline, 0xff80747b, 0xff9a8d95},
        {"outlineVariant", &S::outlineVariant, 0xffd2c2cb, 0xff4e444b},
        {"shadow", &S::shadow, 0xff000000, 0xff000000},
        {"scrim", &S::scrim, 0xff000000, 0xff000000},
        {"inverseSurface", &S::inverseSurface, 0xff362e33, 0xffecdfe5},
        {"inverseOnSurface", &S::inverseOnSurface, 0xfffaedf3, 0xff362e33},
        {"inversePrimary", &S::inversePrimary, 0xfff3b2e4, 0xff814c77},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(hex(light.*row.member), hex(row.light)) << "light " << row.role;
        EXPECT_EQ(hex(dark.*row.member), hex(row.dark)) << "dark " << row.role;
    }
}

TEST(SchemeTonalSpot, OtherPublishedSeeds) {
    // Unlike the rows above, these hold the colour already read from its scheme, because the seed
    // and the mode change from row to row.
    struct Row {
        const char* what;
        Argb actual, expected;
    };
    const SchemeTonalSpot violetLight = SchemeTonalSpot::make(0xff6750a4, false);
    const SchemeTonalSpot violetDark = SchemeTonalSpot::make(0xff6750a4, true);
    const SchemeTonalSpot redDark = SchemeTonalSpot::make(0xffff0000, true);
    const std::vector<Row> rows = {
        {"blue light primary", SchemeTonalSpot::make(0xff0000ff, false).primary, 0xff555992},
        {"blue dark primary", SchemeTonalSpot::make(0xff0000ff, true).primary, 0xffbec2ff},
        {"violet light primary", violetLight.primary, 0xff65558f},
        {"violet light secondary", violetLight.secondary, 0xff625b71},
        {"violet light tertiary", violetLight.tertiary, 0xff7e5260},
        {"violet light surface", violetLight.surface, 0xfffdf7ff},
        {"violet light onSurface", violetLight.onSurface, 0xff1d1b20},
        {"violet dark primary", violetDark.primary, 0xffcfbdfe},
        {"violet dark secondary", violetDark.secondary, 0xffcbc2db},
        {"violet dark tertiary", violetDark.tertiary, 0xffefb8c8},
        {"violet dark surface", violetDark.surface, 0xff141218},
        {"violet dark onSurface", violetDark.onSurface, 0xffe6e0e9},
        {"red dark primaryFixed", redDark.primaryFixed, 0xFFFFDAD4},
        {"red dark primaryFixedDim", redDark.primaryFixedDim, 0xFFFFB4A8},
        {"red dark onPrimaryFixed", redDark.onPrimaryFixed, 0xFF3A0905},
        {"red dark onPrimaryFixedVariant", redDark.onPrimaryFixedVariant, 0xFF73342A},
        {"red dark secondaryFixed", redDark.secondaryFixed, 0xFFFFDAD4},
        {"red dark secondaryFixedDim", redDark.secondaryFixedDim, 0xFFE7BDB6},
        {"red dark onSecondaryFixed", redDark.onSecondaryFixed, 0xFF2C1512},
        {"red dark onSecondaryFixedVariant", redDark.onSecondaryFixedVariant, 0xFF5D3F3B},
        {"red dark tertiaryFixed", redDark.tertiaryFixed, 0xFFFBDFA6},
        {"red dark tertiaryFixedDim", redDark.tertiaryFixedDim, 0xFFDEC48C},
        {"red dark onTertiaryFixed", redDark.onTertiaryFixed, 0xFF251A00},
        {"red dark onTertiaryFixedVariant", redDark.onTertiaryFixedVariant, 0xFF564419},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(hex(row.actual), hex(row.expected)) << row.what;
    }
}

} // namespace
} // namespace dormelo::md3

namespace dormelo {
namespace {

// Every role of our themes must be its palette's colour at the role's tone: a role wired to the
// wrong member or the wrong mode shows up as a hue or tone that does not fit.
TEST(AppTheme, BothThemesFollowTheSeed) {
    // The rows below point into this object, so it has to outlive them and must not be moved or
    // replaced while they are in use.
    const md3::TonalSpotPalettes palettes = md3::TonalSpotPalettes::fromSeed(AppTheme::seedColor);
    struct Row {
        const char* role;
        QColor ColorScheme::*member;
        const md3::TonalPalette* palette;
        int light, dark;
    };
    const auto* p = &palettes.primary;
    const auto* s = &palettes.secondary;
    const auto* t = &palettes.tertiary;
    const auto* e = &palettes.error;
    const auto* n = &palettes.neutral;
    const auto* nv = &palettes.neutralVariant;
    using C = ColorScheme;
    // A row gives the palette and its tone in light and in dark: primary must be the primary
    // palette's tone 40 in the light theme and 80 in the dark one, and inversePrimary the same two
    // the other way round.
    const std::vector<Row> rows = {
        {"primary", &C::primary, p, 40, 80},
        {"onPrimary", &C::onPrimary, p, 100, 20},
        {"primaryContainer", &C::primaryContainer, p, 90, 30},
        {"onPrimaryContainer", &C::onPrimaryContainer, p, 30, 90},
        {"secondary", &C::secondary, s, 40, 80},
        {"onSecondary", &C::onSecondary, s, 100, 20},
        {"secondaryContainer", &C::secondaryContainer, s, 90, 30},
        {"onSecondaryContainer", &C::onSecondaryContainer, s, 30, 90},
        {"tertiary", &C::tertiary, t, 40, 80},
        {"onTertiary", &C::onTertiary, t, 100, 20},
        {"tertiaryContainer", &C::tertiaryContainer, t, 90, 30},
        {"onTertiaryContainer", &C::onTertiaryContainer, t, 30, 90},
        {"error", &C::error, e, 40, 80},
        {"onError", &C::onError, e, 100, 20},
        {"errorContainer", &C::errorContainer, e, 90, 30},
        {"onErrorContainer", &C::onErrorContainer, e, 30, 90},
        {"background", &C::background, n, 98, 6},
        {"onBackground", &C::onBackground, n, 10, 90},
        {"surface", &C::surface, n, 98, 6},
        {"onSurface", &C::onSurface, n, 10, 90},
        {"surfaceVariant", &C::surfaceVariant, nv, 90, 30},
        {"onSurfaceVariant", &C::onSurfaceVariant, nv, 30, 80},
        {"outline", &C::outline, nv, 50, 60},
        {"outlineVariant", &C::outlineVariant, nv, 80, 30},
        {"shadow", &C::shadow, n, 0, 0},
        {"scrim", &C::scrim, n, 0, 0},
        {"inverseSurface", &C::inverseSurface, n, 20, 90},
        {"inverseOnSurface", &C::inverseOnSurface, n, 95, 20},
        {"inversePrimary", &C::inversePrimary, p, 80, 40},
        {"surfaceTint", &C::surfaceTint, p, 40, 80},
        {"surfaceDim", &C::surfaceDim, n, 87, 6},
        {"surfaceBright", &C::surfaceBright, n, 98, 24},
        {"surfaceContainerLowest", &C::surfaceContainerLowest, n, 100, 4},
        {"surfaceContainerLow", &C::surfaceContainerLow, n, 96, 10},
        {"surfaceContainer", &C::surfaceContainer, n, 94, 12},
        {"surfaceContainerHigh", &C::surfaceContainerHigh, n, 92, 17},
        {"surfaceContainerHighest", &C::surfaceContainerHighest, n, 90, 22},
    };
    const AppThemeData light = AppTheme::getLightTheme();
    const AppThemeData dark = AppTheme::getDarkTheme();
    for (const Row& row : rows) {
        // QColor::rgba() packs alpha, red, green and blue in the same order as Argb, so the
        // comparison is exact and also demands full opacity.
        EXPECT_EQ((light.colors.*row.member).rgba(), row.palette->tone(row.light)) << "light " << row.role;
        EXPECT_EQ((dark.colors.*row.member).rgba(), row.palette->tone(row.dark)) << "dark " << row.role;
        // This measures the lightness of the finished colour without asking the palette, so a
        // tone() that returned the wrong lightness would not pass by agreeing with itself. Half a
        // tone is left for the rounding to 8 bits.
        EXPECT_NEAR(md3::lstarFromArgb((light.colors.*row.member).rgba()), row.light, 0.5) << row.role;
    }
    // The seed's hue carries into the primary palette.
    EXPECT_NEAR(md3::Hct::fromArgb(light.colors.primary.rgba()).hue(), 179.1, 1.5);
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
    EXPECT_TRUE(light.compactDensity);
    EXPECT_TRUE(dark.compactDensity);
}

TEST(AppTheme, RolesReachQmlThroughTheGadget) {
    const AppThemeData light = AppTheme::getLightTheme();
    const QMetaObject& meta = ColorScheme::staticMetaObject;
    const int index = meta.indexOfProperty("onPrimaryContainer");
    // indexOfProperty gives -1 for a name the meta-object does not know, and the read below would
    // then yield an invalid value, so the test stops here.
    ASSERT_GE(index, 0);
    // A gadget is no QObject; its property is read through the meta-object and a plain pointer to
    // the value.
    EXPECT_EQ(meta.property(index).readOnGadget(&light.colors).value<QColor>(),
              light.colors.onPrimaryContainer);
    // The table in the test above has 37 rows as well. A role added to ColorScheme as a property
    // changes this count and needs a row there, or its palette and tones go unchecked.
    EXPECT_EQ(meta.propertyCount(), 37);
}

// The pages' text is set in the system's default face: the platform the tests run on must find the
// system's fonts (on Windows the offscreen platform looks only in QT_QPA_FONTDIR).
TEST(AppTheme, TheSystemsFontsAreThereForTheText) {
    // The font database can only be asked once a QGuiApplication exists, so the program running
    // these tests has to create one first.
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
    // A list of families does not yet show that the default font can be used; a width above zero
    // shows that it yields measurable glyphs for a real word.
    EXPECT_GT(QFontMetrics(QGuiApplication::font()).horizontalAdvance(QStringLiteral("Entschlüsseln")), 0);
}

} // namespace
} // namespace dormelo
