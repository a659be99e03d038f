/*
 * Derives a full colour scheme from a single seed. The seed's hue feeds six tonal palettes of
 * fixed chroma, and each role is then a palette read at a tone chosen for light or dark. The tone
 * pairs set the lightness contrast between a colour and the content drawn on it, so they should be
 * changed together.
 */
#include "pages/components/theme/md3/scheme_tonal_spot.h"

#include "pages/components/theme/md3/hct.h"

namespace dormelo::md3 {

// Only the hue of the seed is used; its chroma and tone have no influence, so seeds of equal hue
// give the same palettes.
TonalSpotPalettes TonalSpotPalettes::fromSeed(Argb seed) {
    const Hct source = Hct::fromArgb(seed);
    const double hue = source.hue();
    // Filled by position, so the order must match the member order of TonalSpotPalettes.
    return {TonalPalette::fromHueAndChroma(hue, 36.0),
            TonalPalette::fromHueAndChroma(hue, 16.0),
            TonalPalette::fromHueAndChroma(sanitizeDegrees(hue + 60.0), 24.0),
            TonalPalette::fromHueAndChroma(hue, 6.0),
            TonalPalette::fromHueAndChroma(hue, 8.0),
            TonalPalette::fromHueAndChroma(25.0, 84.0)};
}

SchemeTonalSpot SchemeTonalSpot::make(Argb seed, bool dark) {
    const TonalSpotPalettes p = TonalSpotPalettes::fromSeed(seed);
    const auto pick = [dark](int light, int darkTone) { return dark ? darkTone : light; };
    SchemeTonalSpot s;

    // The accent families share one tone pattern.
    struct Accent {
        // The members are references into p and s, so writing through a const Accent still sets
        // the fields of the scheme.
        const TonalPalette& palette;
        Argb& color;
        Argb& onColor;
        Argb& container;
        Argb& onContainer;
    };
    for (const Accent& a :
         {Accent{p.primary, s.primary, s.onPrimary, s.primaryContainer, s.onPrimaryContainer},
          Accent{p.secondary, s.secondary, s.onSecondary, s.secondaryContainer, s.onSecondaryContainer},
          Accent{p.tertiary, s.tertiary, s.onTertiary, s.tertiaryContainer, s.onTertiaryContainer},
          Accent{p.error, s.error, s.onError, s.errorContainer, s.onErrorContainer}}) {
        // A light accent is tone 40 with content at 100; a dark one is tone 80 with content at 20.
        a.color = a.palette.tone(pick(40, 80));
        a.onColor = a.palette.tone(pick(100, 20));
        a.container = a.palette.tone(pick(90, 30));
        a.onContainer = a.palette.tone(pick(30, 90));
    }

    struct Fixed {
        const TonalPalette& palette;
        Argb& fixed;
        Argb& fixedDim;
        Argb& onFixed;
        Argb& onFixedVariant;
    };
    for (const Fixed& f :
         {Fixed{p.primary, s.primaryFixed, s.primaryFixedDim, s.onPrimaryFixed, s.onPrimaryFixedVariant},
          Fixed{p.secondary, s.secondaryFixed, s.secondaryFixedDim, s.onSecondaryFixed,
                s.onSecondaryFixedVariant},
          Fixed{p.tertiary, s.tertiaryFixed, s.tertiaryFixedDim, s.onTertiaryFixed,
                s.onTertiaryFixedVariant}}) {
        // No pick here: these roles have the same tones in light and dark schemes.
        f.fixed = f.palette.tone(90);
        f.fixedDim = f.palette.tone(80);
        f.onFixed = f.palette.tone(10);
        f.onFixedVariant = f.palette.tone(30);
    }

    const TonalPalette& n = p.neutral;
    const TonalPalette& nv = p.neutralVariant;
    // Surface repeats this pair of tones, so both roles come out identical.
    s.background = n.tone(pick(98, 6));
    s.onBackground = n.tone(pick(10, 90));
    s.surface = n.tone(pick(98, 6));
    s.onSurface = n.tone(pick(10, 90));
    s.surfaceDim = n.tone(pick(87, 6));
    s.surfaceBright = n.tone(pick(98, 24));
    // From lowest to highest the containers darken in a light scheme, 100 to 90, and lighten in a
    // dark one, 4 to 22.
    s.surfaceContainerLowest = n.tone(pick(100, 4));
    s.surfaceContainerLow = n.tone(pick(96, 10));
    s.surfaceContainer = n.tone(pick(94, 12));
    s.surfaceContainerHigh = n.tone(pick(92, 17));
    s.surfaceContainerHighest = n.tone(pick(90, 22));
    s.surfaceVariant = nv.tone(pick(90, 30));
    s.onSurfaceVariant = nv.tone(pick(30, 80));
    s.outline = nv.tone(pick(50, 60));
    s.outlineVariant = nv.tone(pick(80, 30));
    // Tone 0 is black in both modes.
    s.shadow = n.tone(0);
    s.scrim = n.tone(0);
    s.inverseSurface = n.tone(pick(20, 90));
    s.inverseOnSurface = n.tone(pick(95, 20));
    // Takes the primary tone of the opposite mode, to suit the inverted surface.
    s.inversePrimary = p.primary.tone(pick(80, 40));
    s.surfaceTint = p.primary.tone(pick(40, 80));
    return s;
}

} // namespace dormelo::md3
