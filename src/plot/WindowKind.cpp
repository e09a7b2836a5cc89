#include "plot/WindowKind.h"

namespace {

struct KindName {
    const char* name;
    int kind;
};

// Each kind's own name first, then its short forms.
constexpr KindName kNames[] = {
    {"rectangle", WindowKind::kRectangle}, {"hanning", WindowKind::kHanning},
    {"hamming", WindowKind::kHamming},     {"blackman", WindowKind::kBlackman},
    {"blackman-harris", WindowKind::kBlackmanHarris}, {"bartlett", WindowKind::kBartlett},
    {"none", WindowKind::kRectangle},      {"rect", WindowKind::kRectangle},
    {"hann", WindowKind::kHanning},        {"blackmanharris", WindowKind::kBlackmanHarris},
};

constexpr bool OwnNamesInKindOrder()
{
    for (int kind = 0; kind < WindowKind::kCount; ++kind)
        if (kNames[kind].kind != kind)
            return false;
    return true;
}
static_assert(OwnNamesInKindOrder(), "Name() indexes the table by kind");

} // namespace

const char* WindowKind::Caption(int nWinType)
{
    static const char* const kCaptions[kCount] = {
        "窓関数なし(Rectangle窓)", "Hanning窓", "Hamming窓", "Blackman窓", "Blackman-Harris窓", "Bartlett窓",
    };
    return kCaptions[Normal(nWinType)];
}

const char* WindowKind::Name(int nWinType) { return kNames[Normal(nWinType)].name; }

std::optional<int> WindowKind::FromName(std::string_view name)
{
    for (const KindName& n : kNames)
        if (name == n.name)
            return n.kind;
    return std::nullopt;
}

COLORREF WindowKind::TraceColor(int nWinType)
{
    // Apart on white and from the grid's grey and the frame's black.
    static const COLORREF kColors[kCount] = {
        RGB(214, 39, 40),   // rectangle: red
        RGB(31, 119, 180),  // Hanning: blue
        RGB(44, 160, 44),   // Hamming: green
        RGB(148, 103, 189), // Blackman: purple
        RGB(255, 127, 14),  // Blackman-Harris: orange
        RGB(140, 86, 75),   // Bartlett: brown
    };
    return kColors[Normal(nWinType)];
}
