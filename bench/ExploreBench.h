// The direct use of the running window: a key to the finished repaint of the view,
// alone and with the comparison window following it.
#pragma once

#include <string>

#include "BenchWaveFiles.h"

// False when the program's window cannot be started or the file cannot be loaded.
bool RegisterExploreBenchmarks(const BenchWaveFiles& files);
// A key to the view's repaint while the window loads path (an hour of FLAC) beside it;
// each iteration starts the load, times the key and stops the load with Esc.
void RegisterKeyDuringLoadBenchmark(const std::string& path);
// Closes the window and its platform while the QApplication still exists.
void ReleaseExploreBenchmarks();
