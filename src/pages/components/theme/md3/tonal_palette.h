// A hue and chroma; each tone 0..100 gives one colour of the palette.
#pragma once

#include "pages/components/theme/md3/color_utils.h"

namespace dormelo::md3 {

class TonalPalette {
public:
    [[nodiscard]] static TonalPalette fromHueAndChroma(double hue, double chroma);
    [[nodiscard]] static TonalPalette fromArgb(Argb argb);

    [[nodiscard]] Argb tone(int tone) const;
    [[nodiscard]] double hue() const { return m_hue; }
    [[nodiscard]] double chroma() const { return m_chroma; }

private:
    TonalPalette(double hue, double chroma);

    double m_hue;
    double m_chroma;
};

} // namespace dormelo::md3
