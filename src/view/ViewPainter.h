// The view's picture as something to paint on any device context: its OnDraw, or its
// OnPrint for the printed layout. The window's image export and sonalyx-cli's render
// and compare write it.
#pragma once

#include <functional>

class CDC;
class CSonalyxView;

// Valid while view lives.
std::function<void(CDC* pDC, bool printLayout)> ViewPainter(CSonalyxView& view);
