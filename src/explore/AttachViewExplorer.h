// Gives the main window's view the direct use beside its menus: keys, the wheel, a
// dropped file, the bin under the pointer and the view's context menu. Declared
// without Qt, so the application object can ask for it.
#pragma once

class CFrameWnd;

// Does nothing for a frame that has no window on screen.
void AttachViewExplorer(CFrameWnd& frame);
