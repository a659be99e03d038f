/*
 * Converts between sRGB colours and CAM16 appearance values in both directions. fromArgb goes from
 * XYZ through cone responses, chromatic adaptation and a compressive curve to hue, chroma and the
 * other correlates; toArgb undoes those steps in reverse order from j, chroma and hue. Both read
 * the same ViewingConditions, computed once, and would no longer be inverses if their constants or
 * conditions differed. fromJch fills in the remaining correlates when hue, chroma and j are
 * already known.
 */
#include "pages/components/theme/md3/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dormelo::md3 {
namespace {

// Maps XYZ to cone responses. The three coefficient rows at the end of toArgb are its inverse, so
// the two must change together.
constexpr std::array<Vec3, 3> m16{{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Derives everything that depends on the surroundings alone, so that converting a colour needs no
// repeat of this work.
ViewingConditions makeStandard() {
    const Vec3& white = whitePointD65;
    // L* 50 has a Y of about 18.42, so this is 63.66 * 0.1842, or about 11.73.
    const double adaptingLuminance = (200.0 / std::numbers::pi) * yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;

    Vec3 rgbW{};
    for (std::size_t i = 0; i < 3; ++i) {
        rgbW[i] = m16[i][0] * white[0] + m16[i][1] * white[1] + m16[i][2] * white[2];
    }
    // A surround of 2.0 gives f = 1.0, which takes the first branch below with t = 1 and yields c
    // = 0.69.
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    // The degree of adaptation must stay within 0..1; here it comes to about 0.85.
    d = d > 1.0 ? 1.0 : (d < 0.0 ? 0.0 : d);

    ViewingConditions vc;
    vc.nc = f;
    vc.c = c;
    for (std::size_t i = 0; i < 3; ++i) {
        // Blends between no adaptation (factor 1) and full adaptation, which would scale the
        // white's cone response to 100.
        vc.rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
    }
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    vc.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    vc.flRoot = std::pow(vc.fl, 0.25);
    vc.n = yFromLstar(backgroundLstar) / white[1];
    vc.z = 1.48 + std::sqrt(vc.n);
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);
    vc.ncb = vc.nbb;
    Vec3 rgbA{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double af = std::pow(vc.fl * vc.rgbD[i] * rgbW[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * af / (af + 27.13);
    }
    // The achromatic response of white. fromArgb divides by it, which puts white at j = 100.
    vc.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.nbb;
    return vc;
}

} // namespace

const ViewingConditions& ViewingConditions::standard() {
    // The function-local static is built on first use, and C++ guarantees that concurrent first
    // calls initialise it once.
    static const ViewingConditions conditions = makeStandard();
    return conditions;
}

Cam16 Cam16::fromArgb(Argb argb) {
    const ViewingConditions& vc = ViewingConditions::standard();
    const Vec3 xyz = xyzFromArgb(argb);
    Vec3 adapted{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double cone = m16[i][0] * xyz[0] + m16[i][1] * xyz[1] + m16[i][2] * xyz[2];
        const double discounted = vc.rgbD[i] * cone;
        // The power is taken of the absolute value because a negative base with a fractional
        // exponent gives NaN; the sign is put back on the next line.
        const double af = std::pow(vc.fl * std::abs(discounted) / 100.0, 0.42);
        adapted[i] = (discounted < 0 ? -1.0 : (discounted > 0 ? 1.0 : 0.0)) * 400.0 * af / (af + 27.13);
    }
    const double rA = adapted[0];
    const double gA = adapted[1];
    const double bA = adapted[2];
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    // atan2 returns -180..180 degrees, so negative angles are wrapped: -30 becomes 330.
    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / std::numbers::pi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double q = (4.0 / vc.c) * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    // The shift does not alter the cosine, which repeats every 360 degrees, so toArgb gets the
    // same eHue from the unshifted hue.
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * std::numbers::pi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where a, b and u are all 0 and t becomes
    // 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double chroma = alpha * std::sqrt(j / 100.0);
    Cam16 cam;
    cam.hue = hue;
    cam.chroma = chroma;
    cam.j = j;
    cam.q = q;
    cam.m = chroma * vc.flRoot;
    cam.s = 50.0 * std::sqrt((alpha * vc.c) / (vc.aw + 4.0));
    return cam;
}

// Stores the three inputs as given, without wrapping the hue, and derives q, m and s with the
// formulas of fromArgb.
Cam16 Cam16::fromJch(double j, double c, double h) {
    const ViewingConditions& vc = ViewingConditions::standard();
    Cam16 cam;
    cam.j = j;
    cam.chroma = c;
    cam.hue = h;
    cam.q = (4.0 / vc.c) * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    cam.m = c * vc.flRoot;
    const double alpha = c / std::sqrt(j / 100.0);
    cam.s = 50.0 * std::sqrt((alpha * vc.c) / (vc.aw + 4.0));
    return cam;
}

Argb Cam16::toArgb() const {
    const ViewingConditions& vc = ViewingConditions::standard();
    // Black and greys take alpha 0 here, which also avoids dividing by zero when j is 0.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = hue * std::numbers::pi / 180.0;
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    // Solves for the length of the (a, b) vector from t and the hue direction, since t itself
    // depends on a and b in the forward formula.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const Vec3 adapted{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                       (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                       (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 f{};
    for (std::size_t i = 0; i < 3; ++i) {
        // Inverts 400 * af / (af + 27.13). A response beyond 400 would make the quotient negative,
        // so max keeps the power below from producing NaN.
        const double base = std::max(0.0, 27.13 * std::abs(adapted[i]) / (400.0 - std::abs(adapted[i])));
        const double sign = adapted[i] < 0 ? -1.0 : (adapted[i] > 0 ? 1.0 : 0.0);
        f[i] = sign * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42) / vc.rgbD[i];
    }
    const double x = 1.86206786 * f[0] - 1.01125463 * f[1] + 0.14918677 * f[2];
    const double y = 0.38752654 * f[0] + 0.62144744 * f[1] - 0.00897398 * f[2];
    const double z = -0.01584150 * f[0] - 0.03412294 * f[1] + 1.04996444 * f[2];
    // Colours outside sRGB are clipped per channel here, so measuring the result again can give
    // another hue or chroma.
    return argbFromXyz(x, y, z);
}

} // namespace dormelo::md3
