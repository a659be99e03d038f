// sRGB, linear RGB, XYZ and L* conversions used by the HCT colour space.
#pragma once

#include <array>
#include <cstdint>

namespace dormelo::md3 {

using Argb = std::uint32_t;
using Vec3 = std::array<double, 3>;

[[nodiscard]] constexpr Argb argbFromRgb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<Argb>(r & 0xFF) << 16) | (static_cast<Argb>(g & 0xFF) << 8) |
           static_cast<Argb>(b & 0xFF);
}
[[nodiscard]] constexpr int redFromArgb(Argb argb) {
    return static_cast<int>((argb >> 16) & 0xFF);
}
[[nodiscard]] constexpr int greenFromArgb(Argb argb) {
    return static_cast<int>((argb >> 8) & 0xFF);
}
[[nodiscard]] constexpr int blueFromArgb(Argb argb) {
    return static_cast<int>(argb & 0xFF);
}

// 8-bit sRGB component -> linear component on a 0..100 scale.
[[nodiscard]] double linearized(int rgbComponent);
// Linear component (0..100) -> 8-bit sRGB component, rounded and clamped.
[[nodiscard]] int delinearized(double linearComponent);
// Same curve without rounding, on a 0..255 scale.
[[nodiscard]] double trueDelinearized(double linearComponent);

[[nodiscard]] Argb argbFromLinrgb(const Vec3& linrgb);
[[nodiscard]] Argb argbFromXyz(double x, double y, double z);
[[nodiscard]] Vec3 xyzFromArgb(Argb argb);

[[nodiscard]] double yFromLstar(double lstar);
[[nodiscard]] double lstarFromY(double y);
[[nodiscard]] double lstarFromArgb(Argb argb);
[[nodiscard]] Argb argbFromLstar(double lstar);

[[nodiscard]] double sanitizeDegrees(double degrees);

inline constexpr Vec3 whitePointD65{95.047, 100.0, 108.883};

} // namespace dormelo::md3
