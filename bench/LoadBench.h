// The load cases: our reader, libsndfile into the same two buffers, and the bare limit.
#pragma once

#include "BenchWaveFiles.h"

// Loads each large file once in each way and compares the buffers; false (with a
// message on stderr) when a comparator does not give our reader's values.
bool VerifyLoads(const BenchWaveFiles& files);

void RegisterLoadBenchmarks(const BenchWaveFiles& files);

// Whether libsndfile was found at build time.
bool HaveSndfile();
