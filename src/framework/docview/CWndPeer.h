// What a window-system object does for a framework window that has one on screen.
#pragma once

#include "base/AfxTypes.h"

class CWndPeer {
public:
    virtual ~CWndPeer() = default;
    // Schedules a repaint of the whole client area (erasing the background first when asked).
    virtual void Invalidate(BOOL bErase) = 0;
};
