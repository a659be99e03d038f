/*
 * Builds the light and dark theme data from one seed colour. Each getter has SchemeTonalSpot::make
 * compute the ARGB roles for its brightness, and toColorScheme converts them to the QColor fields
 * that QML reads. Nothing is cached, so every call computes the scheme again and returns an
 * independent value.
 */
#include "pages/components/theme/app_theme.h"

#include "pages/components/theme/md3/scheme_tonal_spot.h"

namespace dormelo {
namespace {

// Copies role by role because the two types share names but no layout. A role added to ColorScheme
// needs a line here too, or it stays a default-constructed, invalid QColor. The fixed accent roles
// of the source scheme are not carried over.
ColorScheme toColorScheme(const md3::SchemeTonalSpot& s) {
    // fromRgba keeps the alpha byte, whereas the QColor constructor taking a QRgb ignores it.
    const auto c = [](md3::Argb argb) { return QColor::fromRgba(argb); };
    ColorScheme scheme;
    scheme.primary = c(s.primary);
    scheme.onPrimary = c(s.onPrimary);
    scheme.primaryContainer = c(s.primaryContainer);
    scheme.onPrimaryContainer = c(s.onPrimaryContainer);
    scheme.secondary = c(s.secondary);
    scheme.onSecondary = c(s.onSecondary);
    scheme.secondaryContainer = c(s.secondaryContainer);
    scheme.onSecondaryContainer = c(s.onSecondaryContainer);
    scheme.tertiary = c(s.tertiary);
    scheme.onTertiary = c(s.onTertiary);
    scheme.tertiaryContainer = c(s.tertiaryContainer);
    scheme.onTertiaryContainer = c(s.onTertiaryContainer);
    scheme.error = c(s.error);
    scheme.onError = c(s.onError);
    scheme.errorContainer = c(s.errorContainer);
    scheme.onErrorContainer = c(s.onErrorContainer);
    scheme.background = c(s.background);
    scheme.onBackground = c(s.onBackground);
    scheme.surface = c(s.surface);
    scheme.onSurface = c(s.onSurface);
    scheme.surfaceVariant = c(s.surfaceVariant);
    scheme.onSurfaceVariant = c(s.onSurfaceVariant);
    scheme.outline = c(s.outline);
    scheme.outlineVariant = c(s.outlineVariant);
    scheme.shadow = c(s.shadow);
    scheme.scrim = c(s.scrim);
    scheme.inverseSurface = c(s.inverseSurface);
    scheme.inverseOnSurface = c(s.inverseOnSurface);
    scheme.inversePrimary = c(s.inversePrimary);
    scheme.surfaceTint = c(s.surfaceTint);
    scheme.surfaceDim = c(s.surfaceDim);
    scheme.surfaceBright = c(s.surfaceBright);
    scheme.surfaceContainerLowest = c(s.surfaceContainerLowest);
    scheme.surfaceContainerLow = c(s.surfaceContainerLow);
    scheme.surfaceContainer = c(s.surfaceContainer);
    scheme.surfaceContainerHigh = c(s.surfaceContainerHigh);
    scheme.surfaceContainerHighest = c(s.surfaceContainerHighest);
    return scheme;
}

} // namespace

// The braces fill AppThemeData by position: colours, dark, compactDensity. Swapping the two flags
// would still compile.
AppThemeData AppTheme::getLightTheme() {
    return {toColorScheme(md3::SchemeTonalSpot::make(seedColor, false)), false, true};
}

AppThemeData AppTheme::getDarkTheme() {
    // The platform's default density, which is compact on the desktop this tool runs on.
    return {toColorScheme(md3::SchemeTonalSpot::make(seedColor, true)), true, true};
}

} // namespace dormelo
