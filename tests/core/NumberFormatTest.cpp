/*
 * Checks that the number formatters write what printf writes for the same width and precision, and
 * keep the decimal point when the locale uses a comma. The first test compares them with snprintf
 * value by value; the second shows that a comma locale changes snprintf but not them. The last
 * paints a loaded view before and under that locale and compares the texts with their places. The
 * numeric locale is shared by the whole process, so the first test makes sure of it before
 * comparing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gdi/CDC.h"
#include "support/CommaLocale.h"
#include "support/RecordingSurface.h"
#include "support/WaveBuilder.h"
#include "plot/NumberFormat.h"
#include "view/SonalyxView.h"

namespace {

// The format must take two ints through its stars and then a double. The longest result here,
// -DBL_MAX with six decimals, has 317 characters and fits; beyond 511 snprintf would cut the text.
std::string Printf(const char* format, int width, int precision, double value)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, format, width, precision, value);
    return buf;
}

// printf itself is the reference, in the C locale every program starts in.
TEST(NumberFormat, WritesWhatPrintfWritesInTheCLocale)
{
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // Exact halves such as 0.5 and 2.5 show the rounding at precision 0, where printf goes to the
    // even digit: "0" and "2". -0.0 must keep its sign.
    const double values[] = {
        0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.05, 0.25, 0.35, 1.0 / 3.0, 22050.0, -160.0, 99999.95,
        123456789.987654321, 1e15, 1e300, -1e-300, 5e-324, DBL_MAX, -DBL_MAX, INFINITY, -INFINITY, NAN,
    };
    // The widths and precisions the header, the labels and sonalyx-cli use.
    const std::pair<int, int> fixed[] = {{9, 1}, {5, 0}, {7, 4}, {0, 6}, {0, 4}, {0, 2}};
    const std::pair<int, int> general[] = {{9, 3}, {0, 17}, {0, 15}};
    for (double v : values) {
        SCOPED_TRACE(Printf("%*.*e", 0, 17, v));
        for (const auto& [width, precision] : fixed)
            EXPECT_EQ(FormatFixed(v, width, precision), Printf("%*.*f", width, precision, v)) << width << "." << precision;
        for (const auto& [width, precision] : general)
            EXPECT_EQ(FormatGeneral(v, width, precision), Printf("%*.*g", width, precision, v)) << width << "." << precision;
    }
    // LLONG_MIN has no positive counterpart in its type, so a formatter that simply negates would
    // overflow on it.
    const long long ints[] = {0, 8, -5, 44100, 1000000, -44100, INT_MAX, INT_MIN, LLONG_MIN};
    for (long long v : ints)
        for (int width : {0, 3, 6, 8}) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%*lld", width, v);
            EXPECT_EQ(FormatInt(v, width), buf) << v << " in " << width;
        }
}

TEST(NumberFormat, CommaLocaleChangesPrintfButNotThese)
{
    const test::ScopedCommaNumeric comma;
    ASSERT_TRUE(comma.ok()) << test::CommaLocale::why();
    EXPECT_EQ(Printf("%*.*f", 7, 4, 1.5), " 1,5000");  // the locale is in force
    EXPECT_EQ(FormatFixed(1.5, 7, 4), " 1.5000");
    // The exponent 14 is not below the precision 3, so the %g form turns to the exponent; its 7
    // characters are padded to 9.
    EXPECT_EQ(FormatGeneral(2.5e14, 9, 3), "  2.5e+14");
    EXPECT_EQ(FormatGeneral(0.1, 0, 17), "0.10000000000000001");
}

// The texts of one paint of a loaded view, with their places.
std::vector<std::string> PaintedTexts(CSonalyxView& view)
{
    test::RecordingSurface surface;
    CDC dc(&surface);
    view.OnDraw(&dc);
    std::vector<std::string> texts;
    for (const test::RecordedOp& op : surface.texts())
        texts.push_back(op.text + "@" + std::to_string(op.logicalFrom.x) + "," + std::to_string(op.logicalFrom.y));
    return texts;
}

TEST(NumberFormat, HeaderAndLabelsKeepTheirPointUnderACommaLocale)
{
    CSonalyxView view;
    test::MemoryFile f(test::ToneWave16(44100, 1, 66150, {{1000.0, 1000.0}}));  // 1.5 s
    ASSERT_TRUE(view.LoadWave(f.get()));
    // Half of this is 11025.25, an exact tie that one decimal rounds to 11025.2.
    view.m_dFreqMax = 22050.5;
    view.m_dDbMax = 1e15;  // labels past 15 characters, in the short form
    // This paint must come before the locale changes, as it is the reference.
    const std::vector<std::string> inC = PaintedTexts(view);

    const test::ScopedCommaNumeric comma;
    ASSERT_TRUE(comma.ok()) << test::CommaLocale::why();
    const std::vector<std::string> inComma = PaintedTexts(view);

    // Equality alone would also hold for two paints that are wrong in the same way, so four texts
    // are then looked up by name.
    EXPECT_EQ(inComma, inC);
    for (const char* text : {" 1.5000@480,50", "  11025.2@280,270", "  22050.5@520,270", " -2.5e+14@10,130"})
        EXPECT_NE(std::find(inComma.begin(), inComma.end(), text), inComma.end()) << text;
}

} // namespace
