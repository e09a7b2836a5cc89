// The file header and the spectrum plot.
// Placeholder until the drawing surface lands; the rendering work replaces this file.
#include "view/SonalyxView.h"

void CSonalyxView::DrawInfo(CDC*, int, int) {}
void CSonalyxView::DrawSpectrum(CDC*, int, int, const double*) {}
