// Compiles with the Qt binding's include directories alone.
#include "qt/dialog/QtDialogHost.h"
#include "qt/docview/QtMainWindow.h"
#include "qt/print/QtPrintRunner.h"
