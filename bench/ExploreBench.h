// The direct use of the running window: a key to the finished repaint of the view,
// alone and with the comparison window following it.
#pragma once

#include "BenchWaveFiles.h"

// False when the program's window cannot be started or the file cannot be loaded.
bool RegisterExploreBenchmarks(const BenchWaveFiles& files);
// Closes the window and its platform while the QApplication still exists.
void ReleaseExploreBenchmarks();
