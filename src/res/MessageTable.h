// The messages of the load and of a failed write, once for both front ends: each entry
// holds the English text of sonalyx-cli and the Japanese text of the window.
#pragma once

#include <string>

#include "wave/WaveLoadResult.h"

enum class MessageLanguage { English, Japanese };

// Why a load was refused; empty for an accepted one.
std::string LoadReasonText(const WaveLoadResult& result, MessageLanguage language);
// What an accepted load lacks; empty when it lacks nothing. The Japanese text names
// the file (path), the English one is said after it.
std::string LoadWarningText(const char* path, const WaveLoadResult& result, MessageLanguage language);
// The float samples of an accepted load that were no number; empty when there were none.
// Named and said as LoadWarningText.
std::string NonFiniteText(const char* path, const WaveLoadResult& result, MessageLanguage language);
// A WAVE's format tag that is no PCM and that the decoder refused, its bytes read as PCM;
// empty where there is none.
std::string UndecodedTagText(const char* path, const WaveLoadResult& result, MessageLanguage language);
// The samples of an accepted load too large to analyse, read as 0; empty where there are none.
std::string BeyondRangeText(const char* path, const WaveLoadResult& result, MessageLanguage language);
// Why writing a file failed, by its errno.
std::string WriteFailureReason(int error, MessageLanguage language);
// That the window reads an accepted file in place, beyond what its record holds; empty
// for a file in the record.
std::string InPlaceText(const char* path, const WaveLoadResult& result, MessageLanguage language);
