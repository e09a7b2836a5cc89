// The reader's rules done the slow, plain way and with code of its own: walk the bytes in
// memory, then decode one sample at a time. The fuzzer and the regression test hold the
// block-reading reader and its decoder to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/WaveBuilder.h"

class CSonalyxView;

namespace test {

class ReferenceWaveReader {
public:
    explicit ReferenceWaveReader(const Bytes& file);

    bool FoundData() const { return m_bFoundData; }
    std::int32_t DataBytes() const { return m_nDataBytes; }
    std::int64_t FormatOffset() const { return m_nFormat; }

    // Where a record loaded from the same file differs from this reading: a header field,
    // the data size, the frame count, or a sample among the first the file can hold;
    // empty when none does.
    std::string DifferenceFrom(const CSonalyxView& loaded) const;

private:
    std::int64_t Int(std::int64_t offset, int bytes) const;  // little-endian, 0 past the end
    bool Tag(std::int64_t offset, const char* name) const;
    bool Printable(std::int64_t offset) const;
    std::int64_t FindFormat() const;
    std::int64_t Ds64DataBytes() const;  // -1 but in an RF64 or BW64 with a ds64 chunk
    bool FindData();
    double Sample(std::int64_t offset, int bytes, bool isFloat) const;

    const Bytes& m_file;
    std::int64_t m_nFormat = 12;
    bool m_bFoundData = false;
    std::int64_t m_nDataStart = 0;
    std::int32_t m_nDataBytes = 0;
};

} // namespace test
