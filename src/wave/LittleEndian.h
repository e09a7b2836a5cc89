// The little-endian integers of a WAVE file, from their bytes.
#pragma once

#include <cstdint>

// Four bytes as a 32-bit two's-complement number: 2^31 and up come back negative.
inline std::int32_t LittleEndian32(const unsigned char* b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                     (static_cast<std::uint32_t>(b[2]) << 16) |
                                     (static_cast<std::uint32_t>(b[3]) << 24));
}

// Two bytes as 0..65535.
inline std::int32_t LittleEndian16(const unsigned char* b)
{
    return static_cast<std::int32_t>(b[0]) + 256 * static_cast<std::int32_t>(b[1]);
}
