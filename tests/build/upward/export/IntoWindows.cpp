// What is written paints through Qt, but knows nothing of its windows.
#include "qt/docview/QtMainWindow.h"
#include "qt/paint/QtPainterSurface.h"
