// The printed page's layout, the same on every printer and in every file drawn as printed:
// kWindowExt logical units span kViewportExt device units, in a smaller font.
#pragma once

#include <functional>

#include "base/AfxTypes.h"

class CDC;

class PrintedPage {
public:
    static constexpr SIZE kWindowExt{100, 50};
    static constexpr SIZE kViewportExt{550, 350};

    // Sets the page's mapping and font on pDC, draws, and puts the font back.
    static void Draw(CDC* pDC, const std::function<void()>& draw);
    // A logical extent in device units of the page, rounded down.
    static SIZE Extent(SIZE logical);
};
