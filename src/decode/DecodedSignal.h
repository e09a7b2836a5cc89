// The samples a sound file decodes to, kept as compactly as they came (16- or 32-bit
// integers, floats or doubles, frames interleaved), read as the doubles the WAVE of those
// samples would load as.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/SignalSource.h"
#include "wave/SampleBuffers.h"

class DecodedSignal : public SignalSource {
public:
    // How the decoder's samples are kept, and what one loaded sample is worth in them.
    enum class Storage { Int16, Int32, Float32, Float64 };

    DecodedSignal(Storage storage, double scale, const SignalFacts& facts);

    const SignalFacts& Facts() const override { return m_facts; }
    SourceError Read(const ChannelChoice& channel, std::int64_t start, std::size_t count,
                     double* out) const override;

    Storage GetStorage() const { return m_storage; }
    static std::size_t BytesPerSample(Storage storage);

    // Room for frames in all; false when it cannot be had (the store stays as it was).
    bool Reserve(std::int64_t frames);
    std::int64_t CapacityFrames() const;
    // Appends frames frames of samples, interleaved, of the store's own type.
    void Append(const void* samples, std::size_t frames);
    // The facts of the decoded stream; the frame count stays the store's own.
    void SetFormat(const SignalFacts& facts);
    // Drops frames beyond frames (a load cut to what the record can hold).
    void Truncate(std::int64_t frames);

    // One channel's samples from frame start on, as loaded, into out (count of them).
    void CopyChannel(int channel, std::int64_t start, std::size_t count, double* out) const;

    // Asked for before the decode: a stream of one or two channels is then kept as the
    // record's two buffers of doubles, written as it decodes (no second copy), and
    // TakeRecord hands them over. More channels are kept as they came.
    void KeepAsRecord(bool on) { m_keepAsRecord = on; }
    bool KeepsAsRecord() const { return m_keepAsRecord; }
    // Whether the samples are in the record's buffers.
    bool HoldsRecord() const { return m_keepAsRecord && m_facts.channels <= 2; }
    // The bytes one frame takes in the store.
    std::int64_t BytesPerFrame() const;
    // Hands the record's buffers over (then the store holds nothing); null when it holds none.
    std::unique_ptr<SampleBuffers> TakeRecord();

private:
    double Sample(std::int64_t frame, int channel) const;

    Storage m_storage;
    double m_scale;
    SignalFacts m_facts;
    std::vector<std::int16_t> m_int16;
    std::vector<std::int32_t> m_int32;
    std::vector<float> m_float32;
    std::vector<double> m_float64;
    bool m_keepAsRecord = false;
    std::int64_t m_recordCapacity = 0;
    struct RecordStore;
    struct RecordStoreEnd {
        void operator()(RecordStore* store) const;
    };
    std::unique_ptr<RecordStore, RecordStoreEnd> m_record;  // HoldsRecord(): the samples, scaled, channel by channel
};
