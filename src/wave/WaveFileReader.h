// Reading a WAVE file in steps over a plain header value: read the header, find the data,
// validate, read the samples. The signal record takes the result over in one place
// (CSonalyxView::AdoptSignal); `sonalyx-cli info` stops before the samples.
#pragma once

#include <cstdio>

#include "wave/FileWindow.h"
#include "wave/WaveHeader.h"
#include "wave/WaveLoadResult.h"

class WaveFileReader {
public:
    explicit WaveFileReader(FILE* fp);

    // The RIFF size and the format chunk: at offset 12, or where a walk over the chunks
    // from there finds "fmt " when the chunk at 12 is another.
    WaveLoadResult ReadHeader(WaveHeader& header);
    // The data chunk, by the walk over the stated chunk sizes and then by the walk that
    // skips RIFF's pad bytes; its size as stated (an RF64's in its ds64 chunk), a streamed
    // file's to the end of the file.
    WaveLoadResult FindData(WaveHeader& header);
    // The limits a header must keep, and the values derived from it.
    static WaveLoadResult Validate(WaveHeader& header);
    // The three steps above: everything a load knows before it reads a sample, and the
    // warning of a file that ends before its data does. Extent::Record cuts the data to
    // what the record's 32-bit size holds, and warns of the cut.
    enum class Extent { Whole, Record };
    WaveLoadResult ReadFacts(WaveHeader& header, Extent extent = Extent::Whole);

    // The samples into left and right (header.frames entries each, zero-filled; a header
    // the record holds). The first
    // sample the file cannot give whole ends the data; the rest stays 0.0.
    WaveLoadResult ReadSamples(const WaveHeader& header, double* left, double* right);

    // Opens path for reading without blocking on a FIFO or a device, and refuses what is
    // not a regular file. On success *fp is open and the caller closes it.
    static WaveLoadResult Open(const char* path, FILE** fp);
    // The header facts of the file at path, samples untouched.
    static WaveLoadResult ReadFacts(const char* path, WaveHeader& header, Extent extent = Extent::Whole);

private:
    bool WalkAsStated(WaveHeader& header, std::int64_t start);
    bool WalkWithPadding(WaveHeader& header, std::int64_t start);
    // The offset of the first chunk tagged tag from start on; -1 where there is none.
    std::int64_t FindPadded(const char (&tag)[5], std::int64_t start);
    // The data size an RF64 or BW64 file's ds64 chunk states; -1 for other files.
    std::int64_t Ds64DataBytes();
    WaveLoadResult Failure(WaveError error) const;

    FileWindow m_file;
};
