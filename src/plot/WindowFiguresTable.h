// The window figures as every output shows them, in one order: sonalyx-cli's lines,
// table and JSON, and the window program's table of every kind.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "analysis/WindowFigures.h"

struct WindowFigureColumn {
    const char* key;     // JSON key
    const char* label;   // line label
    const char* column;  // table heading
    int decimals;
    double WindowFigures::*value;

    // The value with its decimals, '.' whatever the locale.
    std::string Format(const WindowFigures& figures) const;
};

std::span<const WindowFigureColumn> WindowFigureColumns();

// The figures of a window kind's coefficients at the view's transform length; the
// kinds of long frames with their default parameters.
std::optional<WindowFigures> WindowFiguresOfKind(int nWinType);
