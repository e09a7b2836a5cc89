// Sound files of other formats for the tests, made from a WAVE built in the test by the
// reference tools (ffmpeg, flac, sox), as a user would make them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/WaveBuilder.h"

namespace test {

// Runs program with args (found on PATH), its output discarded; true when it exits 0.
bool RunTool(const std::string& program, const std::vector<std::string>& args);
// ffmpeg -i from [options] to, quietly, overwriting.
bool Ffmpeg(const std::string& from, const std::vector<std::string>& options, const std::string& to);

// A WAVE of bits 16 or 24 with channels channels of frames frames; channel c holds a
// tone of its own (1000 Hz, 3000 Hz, 5000 Hz ...) at amplitude (of full scale), its
// samples even, so that mid and side are whole samples too.
Bytes ToneWave(int bits, int channels, std::int32_t frames, std::uint32_t rate = 44100, double amplitude = 0.4);
// One channel of a 16-bit stereo WAVE from ToneWave, or its mid or side, as a mono WAVE.
enum class Pick { Left, Right, Mid, Side };
Bytes PickFromToneWave16(Pick pick, std::int32_t frames, std::uint32_t rate = 44100);

void WriteBytes(const std::string& path, const Bytes& bytes);

} // namespace test
