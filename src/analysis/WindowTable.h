// The window functions' coefficients for a kind and a frame length. At 256 points the
// six kinds are exactly the view's tables (same constants, same order of operations);
// other lengths follow the same formulas with the length in place of 256.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "analysis/AnalysisParameterRanges.h"

namespace analysis {

// The six kinds of the window dialog: 0 rectangle, 1 Hanning, 2 Hamming, 3 Blackman,
// 4 Blackman-Harris, 5 Bartlett; and the kinds of long frames: 6 flat-top, 7 Kaiser,
// 8 Gaussian, 9 Tukey. Every other value gives the rectangle.
enum : int { kFlatTopWindow = 6, kKaiserWindow = 7, kGaussianWindow = 8, kTukeyWindow = 9, kWindowKindCount = 10 };

// The shape parameter of the kinds that have one. The four new kinds are symmetric
// (the ends at 0 and length - 1), as the six are.
struct WindowParameters {
    double kaiserBeta = kKaiserBetaRange.defaultValue;
    double gaussianSigma = kGaussianSigmaRange.defaultValue;  // the standard deviation over half the span, (length - 1) / 2
    double tukeyAlpha = kTukeyAlphaRange.defaultValue;        // the tapered fraction; 0 is the rectangle, 1 a Hann window
    bool operator==(const WindowParameters&) const = default;
};

void FillWindowTable(int kind, int length, double* out);
void FillWindowTable(int kind, int length, const WindowParameters& parameters, double* out);
std::vector<double> MakeWindowTable(int kind, int length);
std::vector<double> MakeWindowTable(int kind, int length, const WindowParameters& parameters);

// 6..9: whether the kind has a table of its own beyond the dialog's six.
constexpr bool IsLongFrameKind(int kind) { return kind >= kFlatTopWindow && kind < kWindowKindCount; }
// The names of kinds 6..9 ("flat-top", "kaiser", "gaussian", "tukey"); nullptr for others.
const char* LongFrameKindName(int kind);
std::optional<int> LongFrameKindFromName(std::string_view name);
// The parameter a kind takes ("beta", "sigma", "alpha"), nullptr for a kind without one.
const char* WindowParameterName(int kind);
double WindowParameterOf(int kind, const WindowParameters& parameters);
// The valid range and default of that parameter; nullptr for a kind without one.
constexpr const ParameterRange* WindowParameterRange(int kind)
{
    return kind == kKaiserWindow ? &kKaiserBetaRange
           : kind == kGaussianWindow ? &kGaussianSigmaRange
           : kind == kTukeyWindow ? &kTukeyAlphaRange
                                  : nullptr;
}

} // namespace analysis
