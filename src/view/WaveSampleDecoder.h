// Turns the bytes of a WAVE data chunk into the doubles of the two sample buffers.
#pragma once

#include <cstddef>
#include <cstdint>

class WaveSampleDecoder {
public:
    // nBytesPerSample 1..8; nChannels >= 1; bFloat: IEEE samples (only 4 and 8 bytes decode as such).
    WaveSampleDecoder(int nBytesPerSample, int nChannels, bool bFloat);

    // Decodes nFrames whole frames from src into left[0..nFrames) and, for two or more
    // channels, right[0..nFrames). Channels after the second are skipped.
    void DecodeFrames(const unsigned char* src, std::size_t nFrames, double* left, double* right) const;

    // Decodes one sample of one channel.
    double DecodeSample(const unsigned char* p) const;

    int BytesPerFrame() const { return m_nBytesPerSample * m_nChannels; }

private:
    int m_nBytesPerSample;
    int m_nChannels;
    bool m_bFloat;
};
