/*
 * Turns a palette's fixed hue and chroma into a colour for a requested tone by handing all three
 * to the HCT solver, with one exception at tone 99; fromArgb takes the hue and chroma of a given
 * colour and drops its tone.
 */
#include "pages/components/theme/md3/tonal_palette.h"

#include "pages/components/theme/md3/hct.h"

#include <cmath>

namespace dormelo::md3 {

TonalPalette::TonalPalette(double hue, double chroma)
    : m_hue(hue)
    , m_chroma(chroma) {}

TonalPalette TonalPalette::fromHueAndChroma(double hue, double chroma) {
    return {hue, chroma};
}

TonalPalette TonalPalette::fromArgb(Argb argb) {
    const Hct hct = Hct::fromArgb(argb);
    return {hct.hue(), hct.chroma()};
}

Argb TonalPalette::tone(int tone) const {
    // Yellow hues turn greenish at T99; their T99 is the average of T98 and T100 instead.
    const bool yellow = m_hue >= 105.0 && m_hue < 125.0;
    if (tone == 99 && yellow) {
        const Argb t98 = solveToArgb(m_hue, m_chroma, 98);
        const Argb t100 = solveToArgb(m_hue, m_chroma, 100);
        // Halves round away from zero: channels 254 and 255 average to 254.5, which gives 255.
        const auto average = [](int a, int b) { return static_cast<int>(std::lround((a + b) / 2.0)); };
        return argbFromRgb(average(redFromArgb(t98), redFromArgb(t100)),
                           average(greenFromArgb(t98), greenFromArgb(t100)),
                           average(blueFromArgb(t98), blueFromArgb(t100)));
    }
    return solveToArgb(m_hue, m_chroma, tone);
}

} // namespace dormelo::md3
