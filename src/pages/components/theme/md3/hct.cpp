/*
 * Finds the sRGB colour for a hue, chroma and tone. solveToArgb turns the tone into a luminance Y
 * and lets findResultByJ iterate on CAM16 J for an exact answer; a 0 from there sends it to
 * bisectToLimit, which searches the outline where the plane of that Y cuts the RGB cube. Inside
 * the solver colours are linear RGB on a 0..100 scale and hues are radians, while the public
 * functions take degrees.
 */
#include "pages/components/theme/md3/hct.h"

#include "pages/components/theme/md3/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dormelo::md3 {
namespace {

using Matrix = std::array<Vec3, 3>;

// diag(rgbD) * fl/100 * M16 * SRGB_TO_XYZ under the default viewing conditions, and its inverse.
constexpr Matrix scaledDiscountFromLinrgb{{
    {0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
    {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
    {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076},
}};

// Must stay the inverse of the matrix above: hueOf goes forward through one, findResultByJ back
// through the other.
constexpr Matrix linrgbFromScaledDiscount{{
    {1373.2198709594231, -1100.4251190754821, -7.278681089101213},
    {-271.815969077903, 559.6580465940733, -32.46047482791194},
    {1.9622899599665666, -57.173814538844006, 308.7233197812385},
}};

// The weights add up to 1, so white at (100, 100, 100) has Y 100.
constexpr Vec3 yFromLinrgb{0.2126, 0.7152, 0.0722};

constexpr double pi = std::numbers::pi;

// Despite its name, `row` is used as a column vector: each output is one matrix row times it.
Vec3 multiply(const Vec3& row, const Matrix& matrix) {
    return {row[0] * matrix[0][0] + row[1] * matrix[0][1] + row[2] * matrix[0][2],
            row[0] * matrix[1][0] + row[1] * matrix[1][1] + row[2] * matrix[1][2],
            row[0] * matrix[2][0] + row[1] * matrix[2][1] + row[2] * matrix[2][2]};
}

double signum(double x) {
    return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0);
}

// Linear values midway between adjacent 8-bit codes: the planes where a rounded channel changes.
const std::array<double, 255>& criticalPlanes() {
    static const std::array<double, 255> planes = [] {
        std::array<double, 255> values{};
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double normalized = (static_cast<double>(i) + 0.5) / 255.0;
            // Inverse sRGB curve taken at half codes. Plane i lies between codes i and i + 1;
            // plane 0 is 0.5 / 255 / 12.92 * 100, about 0.015.
            values[i] = normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                                  : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
        }
        return values;
    }();
    return planes;
}

// The added four turns keep fmod's operand positive for angles above -8 pi, so the result lies in
// [0, 2 pi).
double sanitizeRadians(double angle) {
    return std::fmod(angle + pi * 8.0, pi * 2.0);
}

// True when turning from a in the positive direction meets b before c, also across the jump at pi:
// for 3.0, -3.0, -2.0 the distances are 0.28 and 1.28.
bool areInCyclicOrder(double a, double b, double c) {
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

double chromaticAdaptation(double component) {
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted) {
    const double adaptedAbs = std::abs(adapted);
    // Magnitudes above 400 make the quotient negative; clamping to 0 keeps pow from returning NaN.
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

double hueOf(const Vec3& linrgb) {
    const Vec3 scaled = multiply(linrgb, scaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(scaled[0]);
    const double gA = chromaticAdaptation(scaled[1]);
    const double bA = chromaticAdaptation(scaled[2]);
    // a and b are the opponent axes; their angle is the hue, in -pi..pi.
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

bool isBounded(double x) {
    return 0.0 <= x && x <= 100.0;
}

// The n-th point where the plane of constant Y cuts an edge of the RGB cube, if it does.
Vec3 nthVertex(double y, int n) {
    const double kR = yFromLinrgb[0];
    const double kG = yFromLinrgb[1];
    const double kB = yFromLinrgb[2];
    // n counts the cube's twelve edges: 0 to 3 run along red, 4 to 7 along green, 8 to 11 along
    // blue, with the other two channels fixed at 0 or 100. For y = 50, n = 4 gives green 50 /
    // 0.7152 = 69.9 with red and blue at 0.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    constexpr Vec3 none{-1.0, -1.0, -1.0};
    if (n < 4) {
        const double r = (y - coordA * kG - coordB * kB) / kR;
        return isBounded(r) ? Vec3{r, coordA, coordB} : none;
    }
    if (n < 8) {
        const double g = (y - coordB * kR - coordA * kB) / kG;
        return isBounded(g) ? Vec3{coordB, g, coordA} : none;
    }
    const double b = (y - coordA * kR - coordB * kG) / kB;
    return isBounded(b) ? Vec3{coordA, coordB, b} : none;
}

// Narrows the outline's corners to two neighbours in hue with the target between them. The first
// corner serves as both ends, the second is taken unconditionally through `uncut`, and later ones
// count only if they fall inside the remaining arc.
std::pair<Vec3, Vec3> bisectToSegment(double y, double targetHue) {
    Vec3 left{-1.0, -1.0, -1.0};
    Vec3 right = left;
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0) {
            continue;
        }
        const double midHue = hueOf(mid);
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

Vec3 lerpPoint(const Vec3& source, double t, const Vec3& target) {
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

// Slides along the segment between the two corners, one channel after another, until its ends
// share the same 8-bit cell. Mixing two points of equal Y keeps Y, so only the hue has to be
// compared.
Vec3 bisectToLimit(double y, double targetHue) {
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis]) {
            continue;
        }
        int lPlane = 0;
        int rPlane = 0;
        // Rounding goes outwards, away from the segment, so an end at 0 gives plane -1 and one at
        // 100 gives 255. The middle plane is strictly between the two and therefore a valid index
        // 0..254.
        if (left[axis] < right[axis]) {
            lPlane = static_cast<int>(std::floor(trueDelinearized(left[axis]) - 0.5));
            rPlane = static_cast<int>(std::ceil(trueDelinearized(right[axis]) - 0.5));
        } else {
            lPlane = static_cast<int>(std::ceil(trueDelinearized(left[axis]) - 0.5));
            rPlane = static_cast<int>(std::floor(trueDelinearized(right[axis]) - 0.5));
        }
        // Eight halvings are enough for the widest span: 256 planes from -1 to 255 shrink to 1.
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1) {
                break;
            }
            const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
            const double coordinate = criticalPlanes()[static_cast<std::size_t>(mPlane)];
            const double t = (coordinate - left[axis]) / (right[axis] - left[axis]);
            const Vec3 mid = lerpPoint(left, t, right);
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return lerpPoint(left, 0.5, right);
}

// 0 means "no in-gamut answer"; every real answer is opaque and so non-zero.
Argb findResultByJ(double hueRadians, double chroma, double y) {
    const ViewingConditions& vc = ViewingConditions::standard();
    // Starting guess only: y = 50 begins at J 77.8.
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        // J and chroma are tested for zero so that the division below is not reached with J 0.
        const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        // Solves hueOf's sums backwards for the three responses. With a = 1 and the rest 0 they
        // are 451, -891 and -220 over 1403, which hueOf's formula turns into a = 1 again.
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                          inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = multiply(scaled, linrgbFromScaledDiscount);
        // A negative channel lies outside the gamut and ends the search in whichever round it
        // appears.
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) {
            return 0;
        }
        const double fnj =
            yFromLinrgb[0] * linrgb[0] + yFromLinrgb[1] * linrgb[1] + yFromLinrgb[2] * linrgb[2];
        if (fnj <= 0) {
            return 0;
        }
        // The fifth round accepts its value however far it is from y. Otherwise the step below
        // corrects J: a luminance of 52 for y = 50 lowers it by 2 / 104, about 1.9 %.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            // The margin of 0.01 lets rounding noise at full channels pass; the conversion to 8
            // bits clamps it.
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) {
                return 0;
            }
            return argbFromLinrgb(linrgb);
        }
        // Newton step with fn'(j) approximated by 2 * fn(j) / j.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return 0;
}

} // namespace

Argb solveToArgb(double hueDegrees, double chroma, double lstar) {
    // Greys have no hue to solve for, and tones at either end leave only black or white.
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) {
        return argbFromLstar(lstar);
    }
    const double hueRadians = sanitizeDegrees(hueDegrees) / 180.0 * pi;
    const double y = yFromLstar(lstar);
    const Argb exact = findResultByJ(hueRadians, chroma, y);
    if (exact != 0) {
        return exact;
    }
    // Hue and luminance are kept here and chroma gives way.
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

Hct::Hct(Argb argb)
    : m_argb(argb) {
    const Cam16 cam = Cam16::fromArgb(argb);
    m_hue = cam.hue;
    m_chroma = cam.chroma;
    // Tone is L*, not the J that CAM16 also supplies.
    m_tone = lstarFromArgb(argb);
}

Hct Hct::fromArgb(Argb argb) {
    return Hct(argb);
}

Hct Hct::from(double hue, double chroma, double tone) {
    return Hct(solveToArgb(hue, chroma, tone));
}

} // namespace dormelo::md3
