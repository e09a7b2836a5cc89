// The spectrogram's colours: a perceptual map from dark violet through blue and green
// to yellow (viridis), whose lightness rises steadily, so that a level reads the same
// in any part of the scale and in grey print. No rainbow.
#pragma once

#include "base/AfxTypes.h"

namespace SpectrogramPalette {

inline constexpr int kSize = 256;

// Entry i of the table, 0 (lowest level) .. kSize - 1 (highest); clamped.
COLORREF Entry(int i);
// The colour of a level between lowDb and highDb: below is the first entry, above the
// last; -inf and NaN are the first.
COLORREF ColourOf(double levelDb, double lowDb, double highDb);

} // namespace SpectrogramPalette
