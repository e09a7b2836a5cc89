/*
 * Treats the segment as a + t * (b - a) and narrows the range t0..t1 from 0..1 edge by edge.
 */
#include "gdi/SegmentClip.h"

#include <algorithm>

bool ClipSegment(const ClipRect& r, double& ax, double& ay, double& bx, double& by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - r.left, r.right - ax, ay - r.top, r.bottom - ay};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: a negative q puts the whole segment outside.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double sx = ax;
    const double sy = ay;
    // Both ends use the saved start. From x = -10 to 10 with left = 0, t0 is 0.5 and ax becomes 0.
    if (t0 > 0.0) {
        ax = sx + t0 * dx;
        ay = sy + t0 * dy;
    }
    if (t1 < 1.0) {
        bx = sx + t1 * dx;
        by = sy + t1 * dy;
    }
    return true;
}
