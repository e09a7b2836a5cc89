// Liang-Barsky: keeps the part of a segment inside an axis-aligned rectangle. Far-off
// points (a trace of extreme settings) are cut to the rectangle before anything draws
// or walks them.
#pragma once

struct ClipRect {
    double left, top, right, bottom;
};

// Moves (ax, ay) and (bx, by) onto the part inside r; false when no part is inside.
bool ClipSegment(const ClipRect& r, double& ax, double& ay, double& bx, double& by);
