// What a WAVE file's header says, read before any sample is: the fields the signal record
// keeps, the values derived from them, and where the format and the samples lie.
#pragma once

#include <cstdint>

struct WaveHeader {
    // As read; 16-bit fields keep the low 16 bits. The RIFF size is unsigned in the file
    // (RiffBytes); the record keeps its bits as a signed field.
    std::int32_t riffSize = 0;
    std::int32_t formatSize = 0;       // the format chunk's size field
    std::uint16_t formatTag = 0;
    std::uint16_t subFormat = 0;       // extensible formats: the first word of the sub-format
    std::int16_t channels = 0;
    std::int32_t sampleRateHz = 0;
    std::int32_t byteRate = 0;
    std::int16_t blockAlign = 0;
    std::int16_t bitsPerSample = 0;
    std::int64_t dataBytes = 0;        // the data chunk's size: unsigned, or an RF64's from its ds64

    // Where things are, in bytes from the start of the file.
    std::int64_t formatOffset = 12;    // the format chunk's tag
    std::int64_t dataOffset = 0;       // the first sample byte
    std::int64_t dataBytesInFile = 0;  // the data the chunk holds; more than dataBytes when cut to the record

    // Derived once the header is accepted.
    std::int16_t bytesPerSample = 0;   // bitsPerSample / 8
    std::int32_t sampleStepBytes = 0;  // from one sample to the next: bytesPerSample, or a wider container
    std::int64_t frames = 0;
    double durationS = 0.0;

    bool IsFloat() const { return formatTag == 3 || (formatTag == 0xFFFE && subFormat == 3); }
    bool DataCut() const { return dataBytesInFile > dataBytes; }
    std::uint32_t RiffBytes() const { return static_cast<std::uint32_t>(riffSize); }

    static constexpr std::int64_t kRecordMaxBytes = 2147483647;  // the record's 32-bit data size
    // Whether the record's 32-bit fields hold the data size (and so the frame count).
    bool FitsRecord() const { return dataBytes <= kRecordMaxBytes; }
    // Cuts an accepted header to the data the record holds; dataBytesInFile keeps the size
    // it had.
    void CutToRecord()
    {
        if (FitsRecord())
            return;
        dataBytes = kRecordMaxBytes;
        frames = dataBytes / (static_cast<std::int64_t>(channels) * sampleStepBytes);
        durationS = static_cast<double>(frames) / static_cast<double>(sampleRateHz);
    }
};
