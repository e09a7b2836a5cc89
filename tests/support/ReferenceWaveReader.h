// The reader's rules done the slow, plain way: walk the bytes in memory, then one sample
// at a time. The fuzzer and the regression test hold the block-reading reader to it.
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

    // Where a record loaded from the same file differs from this reading: the data size,
    // or a sample among the first the file can hold; empty when none does.
    std::string DifferenceFrom(const CSonalyxView& loaded) const;

private:
    std::int64_t Int(std::int64_t offset, int bytes) const;  // little-endian, 0 past the end
    bool FindData();

    const Bytes& m_file;
    bool m_bFoundData = false;
    std::int64_t m_nDataStart = 0;
    std::int32_t m_nDataBytes = 0;
};

} // namespace test
