// The paint and the analysis of a loaded file.
#pragma once

#include "BenchWaveFiles.h"

// False when the file cannot be loaded.
bool RegisterViewBenchmarks(const BenchWaveFiles& files);
