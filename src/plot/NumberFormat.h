// Numbers as printf's %*d, %*.*f and %*.*g write them in the C locale, whatever
// LC_NUMERIC the host set: the drawing and sonalyx-cli keep their '.' under a
// de_DE desktop without anyone calling setlocale.
#pragma once

#include <string>

// "%*d": right-aligned in width characters, never cut.
std::string FormatInt(long long value, int width = 0);
// "%*.*f": precision digits after the point.
std::string FormatFixed(double value, int width, int precision);
// Fixed with precision digits for a reader rather than a parser: the typographic minus
// (U+2212), no minus on a value that rounds to zero, "inf" and "nan" as words.
std::string FormatFixedForDisplay(double value, int precision);
// "%*.*g": precision significant digits, the shorter of fixed and exponent form.
std::string FormatGeneral(double value, int width, int precision);
