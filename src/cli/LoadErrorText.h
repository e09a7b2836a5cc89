// Why sonalyx-cli did not load a WAVE file, in English, with the header field and its
// value where a header was refused.
#pragma once

#include <string>

#include "wave/WaveLoadResult.h"

namespace cli {

// The reason of a refused load; empty for an accepted one.
std::string LoadErrorText(const WaveLoadResult& result);
// What an accepted load lacks ("warning: ..."); empty when it lacks nothing.
std::string LoadWarningText(const WaveLoadResult& result);

} // namespace cli
