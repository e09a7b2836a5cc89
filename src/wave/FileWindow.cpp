#include "wave/FileWindow.h"

#include <cerrno>
#include <sys/stat.h>

#include "wave/LittleEndian.h"

namespace {

std::int64_t StreamSize(FILE* fp)
{
    const int fd = fileno(fp);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0)  // a device or a pipe: its length means nothing
        return S_ISREG(st.st_mode) ? st.st_size : 0;
    // A stream over memory has no descriptor but can seek.
    const off_t here = ftello(fp);
    if (here < 0 || fseeko(fp, 0, SEEK_END) != 0)
        return 0;
    const off_t size = ftello(fp);
    if (fseeko(fp, here, SEEK_SET) != 0)
        return 0;
    return size < 0 ? 0 : static_cast<std::int64_t>(size);
}

} // namespace

FileWindow::FileWindow(FILE* fp) : m_fp(fp), m_size(StreamSize(fp)) {}

void FileWindow::NoteError(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
}

const unsigned char* FileWindow::At(std::int64_t offset, std::size_t n)
{
    const auto want = static_cast<std::int64_t>(n);
    if (offset < 0 || n > kBytes || offset > m_size - want)
        return nullptr;
    if (m_buffer != nullptr && offset >= m_start && offset + want <= m_start + static_cast<std::int64_t>(m_length))
        return m_buffer.get() + (offset - m_start);

    // Refill from a page boundary at or before offset, so that a look a little back
    // (the pad-byte walk's second start) stays inside the window; from offset itself
    // when the run would not fit after that boundary.
    constexpr std::int64_t kPage = 4096;
    const std::int64_t pageStart = offset - offset % kPage;
    const std::int64_t start = offset + want <= pageStart + static_cast<std::int64_t>(kBytes) ? pageStart : offset;
    const std::int64_t rest = m_size - start;
    const std::size_t length = rest < static_cast<std::int64_t>(kBytes) ? static_cast<std::size_t>(rest) : kBytes;
    if (m_buffer == nullptr)
        m_buffer = std::make_unique_for_overwrite<unsigned char[]>(kBytes);
    m_length = 0;
    if (fseeko(m_fp, static_cast<off_t>(start), SEEK_SET) != 0) {
        NoteError(errno);
        return nullptr;
    }
    m_start = start;
    m_length = std::fread(m_buffer.get(), 1, length, m_fp);
    if (m_length < length && std::ferror(m_fp))
        NoteError(errno);
    if (offset + want > m_start + static_cast<std::int64_t>(m_length))
        return nullptr;  // the file ended early: it shrank, or the read failed
    return m_buffer.get() + (offset - m_start);
}

std::int32_t FileWindow::Int32(std::int64_t offset)
{
    const unsigned char* b = At(offset, 4);
    return b == nullptr ? 0 : LittleEndian32(b);
}

std::int32_t FileWindow::Int16(std::int64_t offset)
{
    const unsigned char* b = At(offset, 2);
    return b == nullptr ? 0 : LittleEndian16(b);
}

bool FileWindow::SeekTo(std::int64_t offset)
{
    m_length = 0;  // the stream moves away from the window
    if (fseeko(m_fp, offset, SEEK_SET) != 0) {
        NoteError(errno);
        return false;
    }
    return true;
}
