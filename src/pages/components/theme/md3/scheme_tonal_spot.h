// The Tonal Spot scheme (the default Material You scheme) at standard contrast: every role is a
// fixed tone of one of six palettes built from the seed's hue and chroma. At contrast 0 every
// pair already meets its contrast curve and tone delta, so the contrast adjustment never moves a
// tone and is not implemented here.
#pragma once

#include "pages/components/theme/md3/color_utils.h"
#include "pages/components/theme/md3/tonal_palette.h"

namespace dormelo::md3 {

struct SchemeTonalSpot {
    Argb primary = 0, onPrimary = 0, primaryContainer = 0, onPrimaryContainer = 0;
    Argb secondary = 0, onSecondary = 0, secondaryContainer = 0, onSecondaryContainer = 0;
    Argb tertiary = 0, onTertiary = 0, tertiaryContainer = 0, onTertiaryContainer = 0;
    Argb error = 0, onError = 0, errorContainer = 0, onErrorContainer = 0;
    Argb background = 0, onBackground = 0;
    Argb surface = 0, onSurface = 0, surfaceVariant = 0, onSurfaceVariant = 0;
    Argb surfaceDim = 0, surfaceBright = 0;
    Argb surfaceContainerLowest = 0, surfaceContainerLow = 0, surfaceContainer = 0;
    Argb surfaceContainerHigh = 0, surfaceContainerHighest = 0;
    Argb outline = 0, outlineVariant = 0, shadow = 0, scrim = 0;
    Argb inverseSurface = 0, inverseOnSurface = 0, inversePrimary = 0, surfaceTint = 0;
    Argb primaryFixed = 0, primaryFixedDim = 0, onPrimaryFixed = 0, onPrimaryFixedVariant = 0;
    Argb secondaryFixed = 0, secondaryFixedDim = 0, onSecondaryFixed = 0, onSecondaryFixedVariant = 0;
    Argb tertiaryFixed = 0, tertiaryFixedDim = 0, onTertiaryFixed = 0, onTertiaryFixedVariant = 0;

    [[nodiscard]] static SchemeTonalSpot make(Argb seed, bool dark);
};

struct TonalSpotPalettes {
    TonalPalette primary;
    TonalPalette secondary;
    TonalPalette tertiary;
    TonalPalette neutral;
    TonalPalette neutralVariant;
    TonalPalette error;

    [[nodiscard]] static TonalSpotPalettes fromSeed(Argb seed);
};

} // namespace dormelo::md3
