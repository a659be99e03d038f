// CAM16 colour appearance model under the default viewing conditions (D65, 200 lux, L* 50
// background, average surround), the basis of HCT's hue and chroma.
#pragma once

#include "pages/components/theme/md3/color_utils.h"

namespace dormelo::md3 {

struct ViewingConditions {
    double n = 0;
    double aw = 0;
    double nbb = 0;
    double ncb = 0;
    double c = 0;
    double nc = 0;
    Vec3 rgbD{};
    double fl = 0;
    double flRoot = 0;
    double z = 0;

    [[nodiscard]] static const ViewingConditions& standard();
};

struct Cam16 {
    double hue = 0;
    double chroma = 0;
    double j = 0;
    double q = 0;
    double m = 0;
    double s = 0;

    [[nodiscard]] static Cam16 fromArgb(Argb argb);
    [[nodiscard]] static Cam16 fromJch(double j, double c, double h);
    [[nodiscard]] Argb toArgb() const;
};

} // namespace dormelo::md3
