/*
 * Builds a whole PNG file in one byte array that only grows by appending: signature, IHDR, pHYs if
 * the image has a resolution, the IDAT chunks, IEND. Rows pass through in strips: RawRow unpacks
 * the pixels, FilterRow writes each row to its own place in a shared buffer, and IdatWriter then
 * deflates that buffer. The compressed stream carries on from strip to strip, so strips must reach
 * Add from top to bottom, with the last one marked as such.
 */
#include "export/PngBytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/OnCores.h"

namespace exporting {

namespace {

constexpr std::size_t kIdatBytes = 8192;  // libpng's compression buffer: one IDAT each time it fills
constexpr int kStripRows = 1024;  // rows filtered at once: a huge picture needs no second copy of itself
constexpr int kBytesPerPixel = 3;        // RGB, 8 bits each

void PutU32(QByteArray& out, std::uint32_t v)
{
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    out.append(bytes, 4);
}

void PutChunk(QByteArray& out, const char* type, const unsigned char* data, std::size_t size)
{
    PutU32(out, static_cast<std::uint32_t>(size));
    // An index, not a pointer, since the appends may move the array's storage. It is taken after
    // the length because a chunk's CRC covers the type and data but not the length, hence size + 4
    // below.
    const qsizetype at = out.size();
    out.append(type, 4);
    if (size > 0)
        out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    PutU32(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(out.constData() + at), static_cast<uInt>(size + 4))));
}

// libpng's measure of a filtered row: the bytes as signed, their magnitudes summed.
inline std::size_t Magnitude(unsigned v) { return v < 128 ? v : 256 - v; }

// Picks whichever of left (a), above (b) and upper left (c) lies nearest to a + b - c, ties going
// to a, then b. With a = 10, b = 20, c = 10 the distances are 10, 0 and 10, so b is taken.
inline int Paeth(int a, int b, int c)
{
    const int p = b - c;
    const int q = a - c;
    const int pa = std::abs(p);
    const int pb = std::abs(q);
    const int pc = std::abs(p + q);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Row raw (n bytes) after the row prev (zeros above the first) into out: its filter's
// type and the n filtered bytes, the filter the one of None, Sub, Up, Average, Paeth whose
// bytes sum smallest, the earlier one on a tie, as libpng chooses.
void FilterRow(const unsigned char* raw, const unsigned char* prev, std::size_t n, unsigned char* out,
               unsigned char* trial)
{
    const std::size_t bpp = kBytesPerPixel;
    std::size_t best = 0;
    for (std::size_t i = 0; i < n; ++i)
        best += Magnitude(raw[i]);
    int type = 0;
    std::copy(raw, raw + n, out + 1);
    // Filters the row into trial and keeps it only if its sum is strictly smaller, which leaves a
    // tie with the earlier filter. The cast wraps modulo 256: 10 - 20 is stored as 246 and counts
    // as magnitude 10.
    const auto consider = [&](int candidate, auto filtered) {
        std::size_t sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            trial[i] = static_cast<unsigned char>(filtered(i));
            sum += Magnitude(trial[i]);
        }
        if (sum < best) {
            best = sum;
            type = candidate;
            std::copy(trial, trial + n, out + 1);
        }
    };
    consider(1, [&](std::size_t i) { return i < bpp ? raw[i] : raw[i] - raw[i - bpp]; });
    consider(2, [&](std::size_t i) { return raw[i] - prev[i]; });
    consider(3, [&](std::size_t i) { return raw[i] - ((i < bpp ? 0 : raw[i - bpp]) + prev[i]) / 2; });
    // The first pixel has zeros to its left and upper left, for which Paeth always yields the byte
    // above.
    consider(4, [&](std::size_t i) {
        return i < bpp ? raw[i] - prev[i] : raw[i] - Paeth(raw[i - bpp], prev[i], prev[i - bpp]);
    });
    out[0] = static_cast<unsigned char>(type);
}

// Reads the pixels as QRgb words, so the image must be RGB32; the top byte is dropped and three
// bytes a pixel are written.
void RawRow(const QImage& image, int y, unsigned char* out)
{
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
        *out++ = static_cast<unsigned char>(qRed(line[x]));
        *out++ = static_cast<unsigned char>(qGreen(line[x]));
        *out++ = static_cast<unsigned char>(qBlue(line[x]));
    }
}

// libpng narrows the window of a small image's stream to the data, and then marks the
// stream's header (its CMF byte) with the narrowest window that still covers the data.
int WindowBits(std::size_t dataBytes)
{
    // Halves the window while the data plus 262 bytes still fits the half. For 1000 bytes, 1262
    // fits 16384, 8192, 4096 and 2048 but not 1024, which leaves 11 bits. The 262 also keeps the
    // result from falling below 9.
    int bits = 15;
    if (dataBytes <= 16384) {
        for (unsigned half = 1u << (bits - 1); dataBytes + 262 <= half; half >>= 1)
            --bits;
    }
    return bits;
}

// Changes only the two header bytes, not the compressed data. For 1000 bytes deflated with 11
// bits, CMF 0x38 has cinfo 3 and half 1024; one step gives cinfo 2, a 1024 byte window that still
// covers the data, and CMF 0x28.
void NarrowStreamHeader(unsigned char* header, std::size_t dataBytes)
{
    if (dataBytes > 16384)
        return;
    unsigned cmf = header[0];
    if ((cmf & 0x0f) != 8 || (cmf & 0xf0) > 0x70)
        return;
    unsigned cinfo = cmf >> 4;
    unsigned half = 1u << (cinfo + 7);
    if (dataBytes > half)
        return;
    do {
        half >>= 1;
        --cinfo;
    } while (cinfo > 0 && dataBytes <= half);
    cmf = (cmf & 0x0f) | (cinfo << 4);
    header[0] = static_cast<unsigned char>(cmf);
    unsigned flags = header[1] & 0xe0;
    // The two header bytes, read as one big-endian number, must be a multiple of 31, so a changed
    // CMF needs new check bits. With CMF 0x28 and level bits 0x80, 10368 leaves 14, so 17 is added
    // and the byte becomes 0x91.
    flags += 0x1f - ((cmf << 8) + flags) % 0x1f;
    header[1] = static_cast<unsigned char>(flags);
}

// The deflate stream in IDAT chunks, as libpng writes them.
class IdatWriter {
public:
    IdatWriter(QByteArray& out, std::size_t dataBytes) : m_out(out), m_dataBytes(dataBytes), m_buffer(kIdatBytes)
    {
        m_ok = deflateInit2(&m_z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, WindowBits(dataBytes), 8, Z_FILTERED) == Z_OK;
        m_z.next_out = m_buffer.data();
        m_z.avail_out = kIdatBytes;
    }
    ~IdatWriter() { deflateEnd(&m_z); }
    IdatWriter(const IdatWriter&) = delete;
    IdatWriter& operator=(const IdatWriter&) = delete;

    // Output that does not fill the buffer stays there for the next call, so IDAT boundaries do
    // not depend on how the rows are cut into strips. After a call with last set the stream is
    // finished and takes no more data.
    bool Add(unsigned char* data, std::size_t bytes, bool last)
    {
        if (!m_ok)
            return false;
        m_z.next_in = data;
        m_z.avail_in = static_cast<uInt>(bytes);
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            const int r = deflate(&m_z, flush);
            if (r == Z_STREAM_END) {
                Put(kIdatBytes - m_z.avail_out);
                return true;
            }
            if (r != Z_OK && r != Z_BUF_ERROR)
                return m_ok = false;
            // A full buffer is emptied before the input is checked, because deflate may hold more
            // output even when all input is consumed.
            if (m_z.avail_out == 0) {
                Put(kIdatBytes);
                m_z.next_out = m_buffer.data();
                m_z.avail_out = kIdatBytes;
                continue;
            }
            if (m_z.avail_in == 0 && !last)
                return true;
            // Reached only when deflate made no progress although it had room for output. Without
            // new input before the last strip that is normal, and the check above has already
            // returned.
            if (r == Z_BUF_ERROR)
                return m_ok = false;
        }
    }

private:
    void Put(std::size_t bytes)
    {
        // The stream header lies in the first chunk alone, and it must be changed before PutChunk
        // computes the CRC over it.
        if (m_first && bytes >= 2)
            NarrowStreamHeader(m_buffer.data(), m_dataBytes);
        m_first = false;
        PutChunk(m_out, "IDAT", m_buffer.data(), bytes);
    }

    QByteArray& m_out;
    std::size_t m_dataBytes;
    std::vector<unsigned char> m_buffer;
    z_stream m_z{};
    bool m_ok = false;
    bool m_first = true;
};

} // namespace

std::optional<QByteArray> PngBytes(const QImage& image)
{
    if (image.isNull() || image.format() != QImage::Format_RGB32)
        return std::nullopt;
    const int width = image.width();
    const int height = image.height();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
    // An image too large on either side gets the largest 32-bit value, which means a full window
    // and an unchanged header. A 100 by 50 image gives 301 * 50 = 15050, small enough to be
    // narrowed.
    const std::size_t dataBytes = rowBytes < 32768 && height < 32768 ? (rowBytes + 1) * static_cast<std::size_t>(height)
                                                                       : std::size_t{0xffffffffu};
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    unsigned char header[13];
    const auto be32 = [](unsigned char* at, std::uint32_t v) {
        at[0] = static_cast<unsigned char>(v >> 24);
        at[1] = static_cast<unsigned char>(v >> 16);
        at[2] = static_cast<unsigned char>(v >> 8);
        at[3] = static_cast<unsigned char>(v);
    };
    be32(header, static_cast<std::uint32_t>(width));
    be32(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;   // bits a channel
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // the adaptive filters
    header[12] = 0;  // not interlaced
    PutChunk(out, "IHDR", header, sizeof header);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        unsigned char physical[9];
        be32(physical, static_cast<std::uint32_t>(image.dotsPerMeterX()));
        be32(physical + 4, static_cast<std::uint32_t>(image.dotsPerMeterY()));
        physical[8] = 1;  // per metre
        PutChunk(out, "pHYs", physical, sizeof physical);
    }

    IdatWriter idat(out, dataBytes);
    // Strips of rows filtered on the cores (each row from its own pixels and the row above),
    // then deflated in order.
    std::vector<unsigned char> filtered(static_cast<std::size_t>(std::min(kStripRows, height)) * (rowBytes + 1));
    for (int top = 0; top < height; top += kStripRows) {
        const int rows = std::min(kStripRows, height - top);
        analysis::RunInChunks(rows, [&](int r) {
            // Three rows of scratch for each task: the row above, the row itself and FilterRow's
            // trial. The row above is read from the image again, so the first row of a strip needs
            // nothing from the strip before.
            std::vector<unsigned char> work(3 * rowBytes);
            unsigned char* above = work.data();
            unsigned char* row = above + rowBytes;
            const int y = top + r;
            if (y > 0)
                RawRow(image, y - 1, above);
            else
                std::fill(above, above + rowBytes, 0);
            RawRow(image, y, row);
            FilterRow(row, above, rowBytes, filtered.data() + static_cast<std::size_t>(r) * (rowBytes + 1), row + rowBytes);
        });
        if (!idat.Add(filtered.data(), static_cast<std::size_t>(rows) * (rowBytes + 1), top + rows == height))
            return std::nullopt;
    }
    PutChunk(out, "IEND", nullptr, 0);
    return out;
}

} // namespace exporting
