// Holds the file read in place to the loaded record: the same file, opened as a signal
// source, must be accepted or refused as the load was and give the record's samples.
#pragma once

#include <string>

#include "support/WaveBuilder.h"
#include "wave/WaveLoadResult.h"

class CSonalyxView;

namespace test {

// Where the source over bytes differs from the load of the same bytes (its result and,
// when accepted, the record view holds); empty when it does not.
std::string FileSourceFault(const Bytes& bytes, const WaveLoadResult& loadResult, const CSonalyxView& view);

} // namespace test
