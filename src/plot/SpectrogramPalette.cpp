/*
 * Turns a level into a colour by its place in a range, looked up in a table interpolated between
 * fixed stops. The table is built on the first lookup and shared by later ones.
 */
#include "plot/SpectrogramPalette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace SpectrogramPalette {

namespace {

// viridis at 0, 0.1, ..., 1 (Smith and van der Walt, public domain).
constexpr int kStops[11][3] = {
    {0x44, 0x01, 0x54}, {0x48, 0x24, 0x75}, {0x41, 0x44, 0x87}, {0x35, 0x5f, 0x8d},
    {0x2a, 0x78, 0x8e}, {0x21, 0x91, 0x8c}, {0x22, 0xa8, 0x84}, {0x44, 0xbf, 0x70},
    {0x7a, 0xd1, 0x51}, {0xbd, 0xdf, 0x26}, {0xfd, 0xe7, 0x25},
};

std::array<COLORREF, kSize> BuildTable()
{
    std::array<COLORREF, kSize> table{};
    for (int i = 0; i < kSize; ++i) {
        const double x = 10.0 * i / (kSize - 1);
        // The last entry has x = 10; capping s at 9 keeps s + 1 inside the stops and gives t = 1,
        // the final stop itself.
        const int s = std::min(9, static_cast<int>(x));
        const double t = x - s;
        int c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = static_cast<int>(std::lround(kStops[s][k] + (kStops[s + 1][k] - kStops[s][k]) * t));
        table[static_cast<std::size_t>(i)] = RGB(c[0], c[1], c[2]);
    }
    return table;
}

const std::array<COLORREF, kSize>& Table()
{
    static const std::array<COLORREF, kSize> table = BuildTable();
    return table;
}

} // namespace

COLORREF Entry(int i) { return Table()[static_cast<std::size_t>(std::clamp(i, 0, kSize - 1))]; }

COLORREF ColourOf(double levelDb, double lowDb, double highDb)
{
    // Written as "not >" so that NaN ends here too, as does an empty range before the division.
    if (!(levelDb > lowDb) || !(highDb > lowDb))
        return Entry(0);
    const double t = (levelDb - lowDb) / (highDb - lowDb);
    // Settled before the cast: an infinite t has no int value.
    if (t >= 1.0)
        return Entry(kSize - 1);
    return Entry(static_cast<int>(t * kSize));
}

} // namespace SpectrogramPalette
