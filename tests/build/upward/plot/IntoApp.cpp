// A plot file that reaches into the application: the include rules refuse it.
#include "plot/SpectrumPlot.h"
#include "app/Sonalyx.h"
