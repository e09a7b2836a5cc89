// Compiles with the framework's include directories alone.
#include "bars/CStatusBar.h"
#include "base/AfxResources.h"
#include "dialog/CDialog.h"
#include "docview/CWinApp.h"
#include "gdi/CDC.h"
