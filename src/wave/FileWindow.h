// Random access to a stream through one buffer: a walk over many small chunks costs one
// read per buffer, not a seek per chunk, and every seek is checked in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

class FileWindow {
public:
    static constexpr std::size_t kBytes = std::size_t{64} << 10;

    explicit FileWindow(FILE* fp);

    // The file's size; 0 for a stream that cannot tell (a device), whose bytes are then
    // never read.
    std::int64_t Size() const { return m_size; }

    // The n bytes at offset (n <= kBytes), valid until the next call; nullptr when the
    // file does not hold them all or the read fails.
    const unsigned char* At(std::int64_t offset, std::size_t n);
    std::int32_t Int32(std::int64_t offset);  // little-endian; 0 where the file ends first
    std::int32_t Int16(std::int64_t offset);  // 0..65535; 0 where the file ends first

    // Moves the stream to offset for reading on from there; false when the seek fails.
    bool SeekTo(std::int64_t offset);

    FILE* Stream() const { return m_fp; }
    // The errno of the first failed read or seek; 0 while none has failed.
    int Error() const { return m_error; }
    void NoteError(int error);

private:
    FILE* m_fp;
    std::int64_t m_size = 0;
    std::unique_ptr<unsigned char[]> m_buffer;
    std::int64_t m_start = 0;  // file offset of m_buffer[0]
    std::size_t m_length = 0;  // valid bytes in m_buffer
    int m_error = 0;
};
