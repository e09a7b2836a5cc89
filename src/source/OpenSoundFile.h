// The one way into a sound file for the window, sonalyx-cli and the Python module: the
// PCM WAVE reader, the file read in place or the decoder, chosen once here. What opening
// gives is a value: the refusal, or the file's facts, warning and samples.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "analysis/WorkError.h"
#include "memory/MemoryBudget.h"
#include "source/DecodedSignal.h"
#include "source/SignalSource.h"
#include "wave/WaveHeader.h"
#include "wave/WaveLoadResult.h"

class SampleBuffers;

struct SoundFileOptions {
    // Into the window's record of two channels of doubles, where the file fits its 32-bit
    // sizes (the decoder's memory check counts it); a file beyond them is read in place
    // (result.readInPlace). Without it a PCM WAVE is read in place and any other file
    // kept as it decodes.
    bool intoRecord = false;
    // With intoRecord: false keeps a decoded file once, in its own sample width, as the
    // source (no record of doubles beside it), and a PCM WAVE whose record would pass
    // recordLimitBytes is read in place too; result.readInPlace still says only that the
    // record's 32-bit sizes cannot hold the file.
    bool decodedIntoRecord = true;
    std::int64_t recordLimitBytes = INT64_MAX;
    // False: only the PCM WAVE reader reads the file, into the record.
    bool decode = true;
    MemorySources memory;
    // The bytes read so far of the file's size, and a stop (the read then fails with ECANCELED).
    analysis::WorkProgress* progress = nullptr;
};

struct OpenedSoundFile {
    WaveLoadResult result;  // the refusal, or the accepted file's facts and warning
    // The file's own header, or that of the PCM WAVE of a decoded file's samples.
    WaveHeader header;
    std::shared_ptr<const SampleBuffers> record;   // the record's two channels
    std::shared_ptr<const SignalSource> decoded;   // every channel of a decoded file of more than two, beside the record
    // The samples as a source: a PCM WAVE read in place or a decoded file kept as it
    // decodes; with intoRecord, a file the record's 32-bit sizes cannot hold, and as
    // decodedIntoRecord and recordLimitBytes say.
    std::shared_ptr<const SignalSource> inPlace;
    std::string path;
    std::string decodedFormat;  // "raw FLAC, FLAC (Free Lossless Audio Codec)"; empty for a PCM WAVE
};

// Opens path (its bytes as given) and reads it as options say. Safe on any thread.
OpenedSoundFile OpenSoundFile(const char* path, const SoundFileOptions& options = {});
// A PCM WAVE into the record, from a stream the caller opened and closes; no path.
OpenedSoundFile ReadWaveRecord(FILE* fp, const MemorySources& memory);
// Every channel of the file at path decoded (a WAVE's beyond the record's two); null when
// it cannot be.
std::unique_ptr<DecodedSignal> DecodeEveryChannel(const char* path);
