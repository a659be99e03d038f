// HCT: CAM16 hue and chroma with CIE L* as tone. Hct::from solves (hue, chroma, tone) to the
// sRGB colour that keeps hue and tone and comes as close to the chroma as the gamut allows.
#pragma once

#include "pages/components/theme/md3/color_utils.h"

namespace dormelo::md3 {

// The fast exact solver: Newton iteration on CAM16 J, with a bisection along the sRGB cube's
// edge when the requested chroma lies outside the gamut.
[[nodiscard]] Argb solveToArgb(double hueDegrees, double chroma, double lstar);

class Hct {
public:
    [[nodiscard]] static Hct fromArgb(Argb argb);
    // Re-measures the solved colour, so hue/chroma/tone are those of the returned ARGB.
    [[nodiscard]] static Hct from(double hue, double chroma, double tone);

    [[nodiscard]] double hue() const { return m_hue; }
    [[nodiscard]] double chroma() const { return m_chroma; }
    [[nodiscard]] double tone() const { return m_tone; }
    [[nodiscard]] Argb toArgb() const { return m_argb; }

private:
    explicit Hct(Argb argb);

    double m_hue = 0;
    double m_chroma = 0;
    double m_tone = 0;
    Argb m_argb = 0;
};

} // namespace dormelo::md3
