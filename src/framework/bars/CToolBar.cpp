/*
 * Gives CToolBar its run-time class record, chained to CControlBar's.
 */
#include "bars/CToolBar.h"

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
