// The program's own message texts, for errors that the core reports as values.
#pragma once

#include "base/CString.h"
#include "wave/WaveLoadResult.h"

// Why the file was not loaded, in Japanese, with the header field and its value.
CString WaveLoadReasonText(const WaveLoadResult& result);
// The whole message for a refused file: the file's name, then the reason.
CString WaveLoadErrorText(const char* path, const WaveLoadResult& result);
// What the window says after a load: the refusal, or what an accepted load lacks; empty
// when there is nothing to say.
CString WaveLoadMessageText(const char* path, const WaveLoadResult& result);
// What the status bar says after an accepted load that is read in place of the record, or
// of a recording cut short (a WAVE file that ends early, a stream that breaks off; the same
// for every format); empty otherwise.
CString WaveLoadStatusText(const char* path, const WaveLoadResult& result);
