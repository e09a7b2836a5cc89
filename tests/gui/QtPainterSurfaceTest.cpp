/*
 * Draws through a CDC on a QtPainterSurface into an in-memory QImage and compares the resulting
 * pixels, and separately measures the fonts that QtFontLookup picks for a LOGFONT. The drawing
 * tests keep painter, surface and device context in an inner block, so that painting has ended
 * before the image is read. Two of them use a print-like mapping, and their expected coordinates
 * follow from its scale factors.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <climits>

#include "gdi/CDC.h"
#include "qt/paint/QtFontLookup.h"
#include "qt/paint/QtPainterSurface.h"

namespace {

constexpr QRgb kGrey = 0xFF646464;
constexpr QRgb kRed = 0xFFFF0000;

// One logical unit becomes 550/100 = 5.5 pixels across and 350/50 = 7 pixels down. The mode is set
// first because Win32 ignores extents under its fixed mapping modes.
void SetPrintMapping(CDC& dc)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(100, 50);
    dc.SetViewportExt(550, 350);
}

QImage WhiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST(QtFontLookup, RealisesCellHeightAndAverageWidthThroughTheStretch)
{
    QImage image = WhiteImage(10, 10);
    struct Row {
        LONG height;
        LONG width;
    };
    // A positive height is the whole cell, ascent plus descent; a negative one is the pixel size
    // of the characters. Width 0 asks for no particular width.
    for (const Row r : {Row{16, 0}, Row{84, 33}, Row{12, 6}, Row{84, 60}, Row{-40, 0}}) {
        LOGFONT lf = CFont::ViewFontDescription();
        lf.lfHeight = r.height;
        lf.lfWidth = r.width;
        const QFont font = QtFontLookup::FontFor(lf, &image);
        const QFontMetricsF m(font, &image);
        if (r.height > 0) {
            EXPECT_NEAR(m.ascent() + m.descent(), r.height, 1.0) << r.height;
        } else {
            EXPECT_EQ(font.pixelSize(), -r.height);
        }
        if (r.width > 0) {
            EXPECT_NEAR(m.averageCharWidth(), r.width, 0.5) << r.height << "x" << r.width;
        }
        EXPECT_TRUE(QtFontLookup::FamiliesFor(lf.lfFaceName).contains(QFontInfo(font).family()))
            << QFontInfo(font).family().toStdString();
    }
    EXPECT_EQ(QtFontLookup::FamiliesFor("ＭＳ Ｐゴシック").mid(0, 2), (QStringList{"ＭＳ Ｐゴシック", "IPAPGothic"}));
}

// Runs of one colour along a row: the lengths of the grey runs and of the gaps between.
std::vector<int> GreyRuns(const QImage& image, int y, int x0, int x1)
{
    // Only grey lengths are stored: grey, grey, white, grey gives 2 and 1.
    std::vector<int> runs;
    int length = 0;
    for (int x = x0; x < x1; ++x) {
        if (image.pixel(x, y) == kGrey) {
            ++length;
        } else if (length > 0) {
            runs.push_back(length);
            length = 0;
        }
    }
    if (length > 0)
        runs.push_back(length);
    return runs;
}

TEST(QtPainterSurface, DottedPenIsOneOnOneOffOnScreenAndStaysDottedOnPaper)
{
    for (const bool print : {false, true}) {
        QImage image = WhiteImage(400, 100);
        {
            QPainter painter(&image);
            QtPainterSurface surface(painter);
            CDC dc(&surface);
            if (print)
                SetPrintMapping(dc);
            CPen pen;
            pen.CreatePen(PS_DOT, 1, RGB(100, 100, 100));
            dc.SelectObject(&pen);
            dc.MoveTo(0, 5);
            dc.LineTo(60, 5);
        }
        // Logical y 5 times 7 is row 35, and logical x 60 times 5.5 is column 330. One unit of
        // pen, 5.5 pixels, is drawn as 6.
        const int row = print ? 35 : 5;
        const std::vector<int> runs = GreyRuns(image, row, 0, print ? 330 : 60);
        const int dot = print ? 6 : 1;
        ASSERT_GE(runs.size(), 25u) << print;
        // The last run is left out because the end of the line may cut it short.
        for (std::size_t i = 0; i + 1 < runs.size(); ++i)
            EXPECT_EQ(runs[i], dot) << "run " << i << (print ? " on paper" : " on screen");
        if (print) {  // 6 device units thick: visible on paper
            for (int y = 33; y <= 37; ++y)
                EXPECT_EQ(image.pixel(1, y), kGrey) << y;
        }
    }
}

TEST(QtPainterSurface, FarOffLinesDrawTheirVisiblePart)
{
    QImage image = WhiteImage(200, 100);
    {
        QPainter painter(&image);
        QtPainterSurface surface(painter);
        CDC dc(&surface);
        SetPrintMapping(dc);  // the far ends are clamped to int after scaling
        CPen pen;
        pen.CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
        dc.SelectObject(&pen);
        // Logical x 2 lands on pixel 11, so the check below starts at 12 and pixel 5 must stay
        // clear.
        dc.MoveTo(2, 5);
        dc.LineTo(INT_MAX, 5);
        dc.MoveTo(INT_MIN, INT_MIN);
        dc.LineTo(INT_MAX, INT_MAX);  // through the device origin at 45 degrees
    }
    for (int x = 12; x < 200; ++x)
        ASSERT_EQ(image.pixel(x, 35), kRed) << x;
    EXPECT_NE(image.pixel(5, 35), kRed);
    for (int d = 0; d < 100; d += 9)
        EXPECT_EQ(image.pixel(d, d), kRed) << d;
}

TEST(QtPainterSurface, TextStandsWithItsTopLeftCornerOnThePointInAnOpaqueCell)
{
    QImage image(200, 80, QImage::Format_RGB32);
    // The background is not white, so the filled text cell can be told from it.
    image.fill(QColor(200, 200, 255));
    {
        QPainter painter(&image);
        QtPainterSurface surface(painter);
        CDC dc(&surface);
        dc.TextOut(20, 30, CString("Mono"));
    }
    int top = -1;
    int left = INT_MAX;
    // Rows are scanned downwards, so the first dark pixel gives the top; the left edge needs the
    // minimum over the whole image.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                if (top < 0)
                    top = y;
                left = std::min(left, x);
            }
    EXPECT_GE(top, 30);
    EXPECT_LT(top, 36);
    EXPECT_GE(left, 20);
    EXPECT_LT(left, 24);
    EXPECT_EQ(image.pixel(20, 30), 0xFFFFFFFF);  // the cell is filled white
    EXPECT_EQ(image.pixel(19, 30), QColor(200, 200, 255).rgb());
}

} // namespace
