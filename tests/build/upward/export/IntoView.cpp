// What is written takes no view: the view's own files are the window's (explore/).
#include "export/SpectrumCsv.h"
#include "view/SonalyxView.h"
