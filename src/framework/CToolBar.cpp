/*
 * Defines the runtime class data that links CToolBar to its base CControlBar.
 */
#include "framework/CToolBar.h"

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
