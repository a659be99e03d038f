/*
 * Converts colours between packed sRGB, linear RGB, XYZ and L*. Decoding linearises each channel
 * and applies a matrix; encoding applies the inverse matrix, then the transfer curve, rounding and
 * clamping. Linear components, Y and L* all use a 0..100 scale, so the curves divide by 100 on
 * entry or multiply by it on exit.
 */
#include "pages/components/theme/md3/color_utils.h"

#include <algorithm>
#include <cmath>

namespace dormelo::md3 {
namespace {

// The middle row sums to 1, so white gets a Y of exactly 100, matching whitePointD65.
constexpr std::array<Vec3, 3> srgbToXyz{{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};

constexpr std::array<Vec3, 3> xyzToSrgb{{
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
}};

double labF(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    // The branches meet at e: kappa * e is 8, and (8 + 16) / 116 equals the cube root of e, about
    // 0.2069.
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double labInvf(double f) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double f3 = f * f * f;
    // Tests the cube against the same threshold as labF, so each value is inverted by the branch
    // that produced it.
    return f3 > e ? f3 : (116.0 * f - 16.0) / kappa;
}

} // namespace

double linearized(int rgbComponent) {
    const double normalized = rgbComponent / 255.0;
    if (normalized <= 0.040449936) {
        return normalized / 12.92 * 100.0;
    }
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

double trueDelinearized(double linearComponent) {
    const double normalized = linearComponent / 100.0;
    const double delinearized =
        normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return delinearized * 255.0;
}

int delinearized(double linearComponent) {
    // Round half up, as the reference vectors expect.
    const double value = std::floor(trueDelinearized(linearComponent) + 0.5);
    // Clamping is required because argbFromRgb masks to 8 bits, where 256 would wrap to 0.
    return static_cast<int>(std::clamp(value, 0.0, 255.0));
}

Argb argbFromLinrgb(const Vec3& linrgb) {
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

Argb argbFromXyz(double x, double y, double z) {
    Vec3 linear{};
    for (std::size_t i = 0; i < 3; ++i) {
        linear[i] = xyzToSrgb[i][0] * x + xyzToSrgb[i][1] * y + xyzToSrgb[i][2] * z;
    }
    return argbFromLinrgb(linear);
}

Vec3 xyzFromArgb(Argb argb) {
    const Vec3 linear{linearized(redFromArgb(argb)), linearized(greenFromArgb(argb)),
                      linearized(blueFromArgb(argb))};
    Vec3 xyz{};
    for (std::size_t i = 0; i < 3; ++i) {
        xyz[i] = srgbToXyz[i][0] * linear[0] + srgbToXyz[i][1] * linear[1] + srgbToXyz[i][2] * linear[2];
    }
    return xyz;
}

double yFromLstar(double lstar) {
    // For L* 50, 66 / 116 is about 0.569 and its cube 0.1842, giving a Y of about 18.42.
    return 100.0 * labInvf((lstar + 16.0) / 116.0);
}

double lstarFromY(double y) {
    return labF(y / 100.0) * 116.0 - 16.0;
}

double lstarFromArgb(Argb argb) {
    return lstarFromY(xyzFromArgb(argb)[1]);
}

Argb argbFromLstar(double lstar) {
    // Equal channels give a grey, rounded to 8 bits, so its measured L* can differ slightly from
    // the request.
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

double sanitizeDegrees(double degrees) {
    // fmod keeps the sign of its input: -390 gives -30, which becomes 330.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) {
        degrees += 360.0;
    }
    return degrees;
}

} // namespace dormelo::md3
