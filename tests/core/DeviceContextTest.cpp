/*
 * Checks how a device context turns logical coordinates, pen widths and font sizes into device
 * units, and how it keeps its selected pen and font. Drawing goes to a recording surface, whose
 * logged operations are compared with values worked out by hand. Tests of the mapping arithmetic
 * alone use a context without a surface. One helper sets the scaled mapping that the tests away
 * from the one-to-one default rely on.
 */
#include <gtest/gtest.h>

#include <climits>

#include "gdi/CDC.h"
#include "support/RecordingSurface.h"

namespace {

using test::RecordingSurface;

// Gives 550 / 100 = 5.5 device units per logical unit across and 350 / 50 = 7 down. The factors
// differ and one is fractional, so swapped axes or missing rounding show up. The mode has to be
// set first, because extents set in MM_TEXT are ignored.
void SetPrintMapping(CDC& dc)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(100, 50);
    dc.SetViewportOrg(0, 0);
    dc.SetViewportExt(550, 350);
}

TEST(DeviceContext, FreshContextMapsOneToOneWithStockPenAndViewFont)
{
    RecordingSurface s;
    CDC dc(&s);
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    ASSERT_EQ(dc.GetCurrentPen(), CPen::StockBlackPen());
    EXPECT_EQ(dc.GetCurrentPen()->GetStyle(), PS_SOLID);
    EXPECT_EQ(dc.GetCurrentPen()->GetWidth(), 1);
    EXPECT_EQ(dc.GetCurrentPen()->GetColor(), RGB(0, 0, 0));
    ASSERT_EQ(dc.GetCurrentFont(), CFont::StockViewFont());

    dc.MoveTo(570, 260);
    dc.LineTo(-3, 7);
    dc.TextOut(50, 140, CString("x"));
    // The move is recorded too, so the line is at index 1 and the text at index 2.
    ASSERT_EQ(s.ops().size(), 3u);
    const auto& line = s.ops()[1];
    EXPECT_EQ(line.deviceFrom, (POINT{570, 260}));
    EXPECT_EQ(line.deviceTo, (POINT{-3, 7}));
    EXPECT_EQ(line.pen, (DevicePen{PS_SOLID, 1, RGB(0, 0, 0), 1}));
    EXPECT_EQ(s.ops()[2].deviceFrom, (POINT{50, 140}));
    EXPECT_EQ(s.ops()[2].deviceFont, CFont::ViewFontDescription());
    // The text was drawn after the line and has not moved the position.
    EXPECT_EQ(dc.GetCurrentPosition(), (POINT{-3, 7}));
}

TEST(DeviceContext, AnisotropicMappingRoundsAndClamps)
{
    CDC dc;
    SetPrintMapping(dc);
    struct Row {
        POINT logical;
        POINT device;
    };
    // Across, 570 * 5.5 = 3135; down, 260 * 7 = 1820. In the last row the scaled values do not fit
    // an int and have to stop at its limits, not wrap round.
    const Row rows[] = {
        {{570, 260}, {3135, 1820}},  // the plot's bottom-right corner on paper
        {{60, 100}, {330, 700}},
        {{1, 1}, {6, 7}},             // 5.5 rounds away from zero
        {{-1, -1}, {-6, -7}},
        {{INT_MAX, INT_MIN}, {INT_MAX, INT_MIN}},  // beyond int after scaling: clamped
    };
    for (const Row& r : rows)
        EXPECT_EQ(dc.LPtoDP(r.logical), r.device) << r.logical.x << "," << r.logical.y;

    dc.SetWindowOrg(10, 0);
    dc.SetViewportOrg(100, -5);
    // (20 - 10) * 5.5 + 100 = 155 and (2 - 0) * 7 - 5 = 9. Lengths leave out both origins: 6 * 5.5
    // = 33 and 12 * 7 = 84.
    EXPECT_EQ(dc.LPtoDP({20, 2}), (POINT{155, 9}));
    EXPECT_EQ(dc.LengthXtoDevice(6), 33);
    EXPECT_EQ(dc.LengthYtoDevice(12), 84);
}

TEST(DeviceContext, ExtentsCountOnlyInAnisotropicModeAndZeroIsRefused)
{
    CDC dc;
    // The context is still in MM_TEXT here, so neither extent is taken over.
    dc.SetWindowExt(100, 50);
    dc.SetViewportExt(550, 350);
    EXPECT_EQ(dc.LPtoDP({10, 10}), (POINT{10, 10}));
    EXPECT_EQ(dc.GetViewportExt(), (SIZE{1, 1}));

    SetPrintMapping(dc);
    // The window extent is the divisor of the mapping, so a zero on one axis refuses the whole
    // call. The return value is the extent that stays in force.
    EXPECT_EQ(dc.SetWindowExt(0, 5), (SIZE{100, 50}));
    EXPECT_EQ(dc.GetWindowExt(), (SIZE{100, 50}));
    EXPECT_EQ(dc.SetMapMode(MM_TEXT), MM_ANISOTROPIC);
    EXPECT_EQ(dc.LPtoDP({10, 10}), (POINT{10, 10}));
}

TEST(DeviceContext, SelectObjectReturnsThePreviousAndRefusesUncreatedObjects)
{
    RecordingSurface s;
    CDC dc(&s);
    CPen pen;
    EXPECT_EQ(dc.SelectObject(&pen), nullptr);  // not created yet
    EXPECT_EQ(dc.GetCurrentPen(), CPen::StockBlackPen());

    ASSERT_TRUE(pen.CreatePen(PS_DOT, 1, RGB(100, 100, 100)));
    EXPECT_FALSE(pen.CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));  // already holds a pen
    // The previous pen is returned so that the caller can put it back, which the second call does.
    CPen* old = dc.SelectObject(&pen);
    EXPECT_EQ(old, CPen::StockBlackPen());
    EXPECT_EQ(dc.SelectObject(old), &pen);
    EXPECT_TRUE(pen.DeleteObject());
    EXPECT_FALSE(pen.IsCreated());
    EXPECT_FALSE(CPen::StockBlackPen()->DeleteObject());  // stock pens stay

    // The same object is created again, and a selected pen deleted early draws as it was.
    ASSERT_TRUE(pen.CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
    dc.SelectObject(&pen);
    pen.DeleteObject();
    dc.LineTo(1, 1);
    // The line was drawn after the pen was deleted and is still red, so drawing must not depend on
    // the CPen still holding its pen.
    EXPECT_EQ(s.lines().at(0).pen.crColor, RGB(255, 0, 0));
    EXPECT_FALSE(CPen().CreatePen(7, 1, 0));
}

TEST(DeviceContext, PenWidthsAndFontSizesFollowTheMapping)
{
    RecordingSurface s;
    CDC dc(&s);
    SetPrintMapping(dc);
    CPen dotted;
    dotted.CreatePen(PS_DOT, 1, RGB(100, 100, 100));
    CPen* old = dc.SelectObject(&dotted);
    dc.LineTo(10, 0);
    dc.SelectObject(old);
    dc.LineTo(20, 0);
    // A width-1 pen stays dotted at 6 device units; the stock pen scales alike.
    EXPECT_EQ(s.lines().at(0).pen, (DevicePen{PS_DOT, 6, RGB(100, 100, 100), 1}));
    EXPECT_EQ(s.lines().at(1).pen.nWidth, 6);

    LOGFONT lf;
    EXPECT_EQ(dc.GetCurrentFont()->GetObject(sizeof(LOGFONT), &lf), static_cast<int>(sizeof(LOGFONT)));
    EXPECT_EQ(lf, CFont::ViewFontDescription());
    // Only the size is changed; the face name and the other fields stay those of the stock font.
    lf.lfHeight = 12;
    lf.lfWidth = 6;
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc.SelectObject(&font);
    EXPECT_EQ(oldFont, CFont::StockViewFont());
    dc.TextOut(50, 50, CString("a"));
    const test::RecordedOp text = s.texts().at(0);
    // The position is 50 * 5.5 = 275 and 50 * 7 = 350. The font's height follows the vertical
    // scale, 12 * 7 = 84, and its width the horizontal one, 6 * 5.5 = 33.
    EXPECT_EQ(text.deviceFrom, (POINT{275, 350}));
    EXPECT_EQ(text.logicalFont.lfHeight, 12);
    EXPECT_EQ(text.logicalFont.lfWidth, 6);
    EXPECT_EQ(text.deviceFont.lfHeight, 84);
    EXPECT_EQ(text.deviceFont.lfWidth, 33);
    EXPECT_STREQ(text.deviceFont.lfFaceName, "ＭＳ Ｐゴシック");
}

} // namespace

namespace {

// Compares edge by edge, so a failure names the side that is off.
void ExpectRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom)
{
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

} // namespace

// Filled rectangles and pixel blocks are mapped like every other coordinate; the pen
// and the position stay as they were.
TEST(DeviceContext, FilledRectanglesAndPixelBlocksFollowTheMapping)
{
    RecordingSurface s;
    CDC dc(&s);
    SetPrintMapping(dc);
    dc.MoveTo(3, 4);
    // The arguments are a corner and a size: x runs from 10 to 20 and y from 20 to 22, which gives
    // 55 to 110 and 140 to 154 on the device.
    dc.FillSolidRect(10, 20, 10, 2, RGB(1, 2, 3));
    const COLORREF pixels[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(dc.StretchPixels(0, 0, 100, 50, 3, 2, pixels));
    EXPECT_FALSE(dc.StretchPixels(0, 0, 100, 50, 0, 2, pixels));
    EXPECT_FALSE(dc.StretchPixels(0, 0, 100, 50, 3, 2, nullptr));
    EXPECT_EQ(dc.GetCurrentPosition(), (POINT{3, 4}));

    const auto fills = s.ofKind(test::RecordedOp::Kind::Fill);
    ASSERT_EQ(fills.size(), 1u);
    ExpectRect(fills[0].logicalRect, 10, 20, 20, 22);
    ExpectRect(fills[0].deviceRect, 55, 140, 110, 154);
    EXPECT_EQ(fills[0].color, RGB(1, 2, 3));
    const auto blocks = s.ofKind(test::RecordedOp::Kind::Pixels);
    // Only the valid call is recorded; the zero width and the null pixels were refused before
    // anything reached the surface.
    ASSERT_EQ(blocks.size(), 1u);
    ExpectRect(blocks[0].deviceRect, 0, 0, 550, 350);
    EXPECT_EQ(blocks[0].width, 3);
    EXPECT_EQ(blocks[0].height, 2);
    EXPECT_EQ(blocks[0].pixels, (std::vector<COLORREF>{1, 2, 3, 4, 5, 6}));

    // A negative extent of the mapping flips the rectangle; it stays well ordered.
    s.clear();
    // The vertical factor becomes -7, so the logical bottom 10 lands at -70, above the top at 0.
    // The two edges have to be swapped before they reach the surface.
    dc.SetViewportExt(550, -350);
    dc.FillSolidRect(0, 0, 10, 10, 0);
    ExpectRect(s.ofKind(test::RecordedOp::Kind::Fill).at(0).deviceRect, 0, -70, 55, 0);
}
