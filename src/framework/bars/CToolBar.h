// A tool bar. The program constructs one with its frame but never creates it, so it
// never joins the frame and no tool bar appears.
#pragma once

#include "bars/CControlBar.h"

class CToolBar : public CControlBar {
public:
    DECLARE_DYNAMIC(CToolBar)

    CToolBar() = default;
};
