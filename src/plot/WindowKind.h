// The six window kinds and what each is called and drawn in: 0 none (the rectangle),
// 1 Hanning, 2 Hamming, 3 Blackman, 4 Blackman-Harris, 5 Bartlett. Every other value
// acts as the rectangle, wherever a kind is read.
#pragma once

#include <optional>
#include <string_view>

#include "base/AfxTypes.h"

class WindowKind {
public:
    enum : int { kRectangle, kHanning, kHamming, kBlackman, kBlackmanHarris, kBartlett, kCount };

    // 0..5: the kind a value acts as.
    static constexpr int Normal(int nWinType) { return nWinType > kRectangle && nWinType < kCount ? nWinType : kRectangle; }

    // What the plot prints above itself ("Hanning窓").
    static const char* Caption(int nWinType);
    // The name sonalyx-cli writes and reads ("hanning").
    static const char* Name(int nWinType);
    // The kind of a name or one of its short forms ("hann"), lower case as Name spells them.
    static std::optional<int> FromName(std::string_view name);
    // The colour of the kind's trace where several windows share one plot.
    static COLORREF TraceColor(int nWinType);
};
