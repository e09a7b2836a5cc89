// Turns the bytes of a WAVE data chunk into the doubles of the two sample buffers.
#pragma once

#include <cstddef>
#include <cstdint>

class WaveSampleDecoder {
public:
    // nBytesPerSample 1..8; nChannels >= 1; bFloat: IEEE samples (only 4 and 8 bytes decode as such).
    // nStepBytes: from one sample to the next, nBytesPerSample or a wider container (8 at
    // most) whose first, low, bytes hold the sample; 0 means nBytesPerSample.
    WaveSampleDecoder(int nBytesPerSample, int nChannels, bool bFloat, int nStepBytes = 0);

    // Decodes nFrames whole frames from src into left[0..nFrames) and, for two or more
    // channels, right[0..nFrames). Channels after the second are skipped.
    void DecodeFrames(const unsigned char* src, std::size_t nFrames, double* left, double* right) const;

    // Decodes count samples of one channel, strideBytes apart from src on, into out.
    void DecodeChannel(const unsigned char* src, std::size_t count, std::size_t strideBytes, double* out) const;

    // Decodes one sample of one channel from the start of its container.
    double DecodeSample(const unsigned char* p) const;

    int BytesPerFrame() const { return m_nStepBytes * m_nChannels; }

private:
    int m_nBytesPerSample;
    int m_nChannels;
    bool m_bFloat;
    int m_nStepBytes;
};
