/*
 * Pins the 256-sample tables that MakeWindow writes into the view's m_dWindow. One test compares
 * chosen samples and the sum with stored figures, others fix the end values and the triangle
 * exactly or nearly so, and the last shows that a table depends on the requested kind alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "view/SonalyxView.h"

namespace {

struct Telling {
    int kind;
    double w0, w1, w127, w128, w255, sum;
};

// Values to 10 significant digits; the tiny ends are checked separately.
const Telling kTelling[] = {
    {1, 0.0, 0.0001517740059, 0.9999620547, 0.9999620554, 2.9e-15, 127.5000022},
    {2, 0.080000000000000016, 0.08013963209, 0.9999650904, 0.9999650910, 0.08, 137.7800020},
    {3, -1.0 / 72057594037927936.0, 0.00005465338474, 0.9999377707, 0.9999377718, 1.0e-15, 107.1000018},
    {4, 0.00006213099230, 0.00007923513863, 0.9999127665, 0.9999127680, 0.00006213102954, 91.84000157},
    {5, 0.0, 0.007843137255, 0.9960784314, 0.9960784314, 0.0, 127.4980392},
};

// Half a unit in the tenth digit is at most 5e-10 of the value, so this covers the rounding of the
// stored figures: for 127.5000022 it allows about 6.4e-8.
double Rel(double expected) { return std::fabs(expected) * 5e-10; }

TEST(WindowTable, TellingValuesOfEachKind)
{
    CSonalyxView view;
    for (const Telling& t : kTelling) {
        SCOPED_TRACE(t.kind);
        view.MakeWindow(t.kind);
        const double* w = view.m_dWindow;
        EXPECT_NEAR(w[1], t.w1, Rel(t.w1));
        EXPECT_NEAR(w[127], t.w127, Rel(t.w127));
        EXPECT_NEAR(w[128], t.w128, Rel(t.w128));
        EXPECT_NEAR(std::accumulate(w, w + 256, 0.0), t.sum, Rel(t.sum) * 2);
        // A relative tolerance is of no use for ends that are 0 or mere rounding residue, so only
        // kind 4 has its ends compared here.
        if (t.kind == 4) {
            EXPECT_NEAR(w[0], t.w0, Rel(t.w0));
            EXPECT_NEAR(w[255], t.w255, Rel(t.w255));
            EXPECT_NE(w[0], w[255]);
        }
    }
}

TEST(WindowTable, ExactEndValues)
{
    CSonalyxView view;
    view.MakeWindow(1);
    EXPECT_EQ(view.m_dWindow[0], 0.0);
    EXPECT_GT(view.m_dWindow[255], 1e-15);
    EXPECT_LT(view.m_dWindow[255], 5e-15);

    view.MakeWindow(2);
    EXPECT_EQ(view.m_dWindow[0], 0.080000000000000016);
    EXPECT_NEAR(view.m_dWindow[255], 0.08, 1e-14);
    EXPECT_NE(view.m_dWindow[255], view.m_dWindow[0]);

    view.MakeWindow(3);
    // In exact arithmetic this window starts at 0. The sum in doubles leaves -2^-56, about
    // -1.4e-17, so the test pins the order of the arithmetic too.
    EXPECT_EQ(view.m_dWindow[0], -std::ldexp(1.0, -56));
    EXPECT_LT(std::fabs(view.m_dWindow[255]), 1e-14);

    // P lies below pi, so the middle pair is not quite symmetric.
    for (int kind = 1; kind <= 4; ++kind) {
        view.MakeWindow(kind);
        const double diff = view.m_dWindow[128] - view.m_dWindow[127];
        EXPECT_GT(diff, 5e-10) << kind;
        EXPECT_LT(diff, 2e-9) << kind;
    }
}

TEST(WindowTable, BartlettTriangle)
{
    CSonalyxView view;
    view.MakeWindow(5);
    const double* w = view.m_dWindow;
    EXPECT_EQ(w[0], 0.0);
    EXPECT_EQ(w[255], 0.0);
    // The peak would fall at 127.5, between two samples, so the rise is 2i/255: 252/255 at 126 and
    // 254/255 at 127, never 1.
    EXPECT_EQ(w[126], 252.0 / 255);
    EXPECT_DOUBLE_EQ(w[129], 252.0 / 255);
    EXPECT_EQ(w[127], 254.0 / 255);
    EXPECT_DOUBLE_EQ(w[128], 254.0 / 255);
    for (int i = 0; i < 256; ++i) {
        EXPECT_LE(w[i], 1.0);
        EXPECT_NEAR(w[i], w[255 - i], 2.3e-16);
    }
}

TEST(WindowTable, OutOfRangeKindsAreTheRectangleAndNothingOfTheLastKindRemains)
{
    CSonalyxView view;
    for (int kind : {0, 6, -1, 1000}) {
        // Kind 4 fills the table with values other than 1 first, so a call that ignored an unknown
        // kind would be caught.
        view.MakeWindow(4);
        view.MakeWindow(kind);
        for (double w : view.m_dWindow)
            ASSERT_EQ(w, 1.0) << kind;
    }
    // The reference comes from a view that never held another kind, and the comparison is bit for
    // bit.
    CSonalyxView fresh;
    fresh.MakeWindow(1);
    view.MakeWindow(4);
    view.MakeWindow(1);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(view.m_dWindow[i], fresh.m_dWindow[i]);
}

} // namespace
