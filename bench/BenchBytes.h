// Bytes of the WAVE files the benchmarks write.
#pragma once

#include <cstdint>
#include <string>

// v's low bytes, least significant first.
inline std::string LittleEndian(std::uint32_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
