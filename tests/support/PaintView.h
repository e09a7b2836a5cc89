// The view drawn as the screen draws it or as a printed page, onto one device context.
#pragma once

#include "docview/CPrintInfo.h"
#include "gdi/CDC.h"
#include "view/SonalyxView.h"

namespace test {

inline void PaintView(CSonalyxView& view, CDC& dc, bool paper)
{
    if (paper) {
        CPrintInfo info;
        view.OnPrint(&dc, &info);
    } else {
        view.OnDraw(&dc);
    }
}

} // namespace test
