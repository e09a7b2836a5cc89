#include "view/ViewPainter.h"

#include "docview/CPrintInfo.h"
#include "view/SonalyxView.h"

std::function<void(CDC* pDC, bool printLayout)> ViewPainter(CSonalyxView& view)
{
    // The very paint of the window, or the printed page with its mapping and font.
    return [&view](CDC* pDC, bool printLayout) {
        if (printLayout) {
            CPrintInfo info;
            view.OnPrint(pDC, &info);
        } else {
            view.OnDraw(pDC);
        }
    };
}
