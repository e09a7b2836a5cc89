/*
 * Turns the outcome of a load into one English phrase, through two separate switches: one over the
 * error, one over the warning. The phrases carry no file name and no line end, so the caller adds
 * both. Which fields of the result are read depends on its code, and the value field changes
 * meaning with it: a header field, a file mode, a number of bytes or a number of frames. A new
 * code therefore needs both its text here and the matching field filled by whoever sets it.
 */
#include "cli/LoadErrorText.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <sys/stat.h>

#include "res/ByteSizeText.h"

namespace cli {

namespace {

// Appends the offending number to the reason: a channel count of 0 gives "channel count below 1
// (channels = 0)".
std::string WithValue(const char* text, const char* field, std::int64_t value)
{
    return std::string(text) + " (" + field + " = " + std::to_string(value) + ")";
}

// The usual causes get fixed wording, and EACCES and EPERM share one. Other numbers fall back to
// strerror, whose wording belongs to the C library.
std::string OpenFailure(int error)
{
    switch (error) {
    case ENOENT:
        return "cannot be opened: not found";
    case EACCES:
    case EPERM:
        return "cannot be opened: permission denied";
    case ENAMETOOLONG:
        return "cannot be opened: name too long";
    default:
        return std::string("cannot be opened: ") + std::strerror(error);
    }
}

// The whole mode is compared with the file type constants, so it must hold the type bits alone
// (st_mode & S_IFMT). With permission bits left in, no case would match and a FIFO would read "a
// special file".
const char* FileKind(std::int64_t mode)
{
    switch (static_cast<mode_t>(mode)) {
    case S_IFIFO:
        return "a FIFO";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFSOCK:
        return "a socket";
    default:
        return "a special file";
    }
}

// Without a default label, a compiler that checks switches over enums can point out a new limit
// that has no name yet.
const char* LimitName(MemoryLimit limit)
{
    switch (limit) {
    case MemoryLimit::AddressSpace:
        return "the process's address-space limit";
    case MemoryLimit::Cgroup:
        return "the cgroup's memory limit";
    case MemoryLimit::System:
        return "free memory and swap";
    case MemoryLimit::None:
        break;
    }
    return "";
}

} // namespace

std::string LoadErrorText(const WaveLoadResult& r)
{
    switch (r.error) {
    case WaveError::None:
        return "";
    case WaveError::CannotOpen:
        return OpenFailure(r.osError);
    case WaveError::IsDirectory:
        return "is a directory";
    case WaveError::NotRegularFile:
        return std::string("not a regular file (") + FileKind(r.value) + ")";
    case WaveError::ReadError:
        return std::string("read error: ") + std::strerror(r.osError);
    case WaveError::NoDataChunk:
        return "no data chunk";
    case WaveError::BadChannels:
        return WithValue("channel count below 1", "channels", r.value);
    case WaveError::BadBitsPerSample:
        return WithValue("fewer than 8 bits per sample", "bits_per_sample", r.value);
    // The reason counts bytes but the number shown is in bits, under the header's own field name.
    case WaveError::BadBytesPerSample:
        return WithValue("more than 8 bytes per sample", "bits_per_sample", r.value);
    case WaveError::BadSampleRate:
        return WithValue("sample rate below 1", "sample_rate", r.value);
    case WaveError::NoFrames:
        return WithValue("no whole frame of samples", "data_bytes", r.value);
    // Here value is the number of bytes needed, set against availableBytes; limit tells which
    // bound gave that smaller figure.
    case WaveError::NotEnoughMemory:
        return "not enough memory for the samples: needs " + ByteSizeText(r.value) + ", " +
               ByteSizeText(r.availableBytes) + " available (" + LimitName(r.limit) + ")";
    case WaveError::OutOfMemory:
        return WithValue("the sample buffers cannot be allocated", "frames", r.value);
    case WaveError::NotSoundFile:
        // An empty detail drops the parentheses here. The container, codec and decoded format
        // cases below print them regardless, so they count on a detail being set.
        return "not a sound file Sonalyx can read" + (r.detail.empty() ? std::string() : " (" + r.detail + ")");
    case WaveError::UnreadableContainer:
        return "its container cannot be read (" + r.detail + ")";
    case WaveError::UnsupportedCodec:
        return "its audio codec cannot be decoded (" + r.detail + ")";
    case WaveError::NothingDecoded:
        return "its audio stream gives no samples (" + r.detail + ")";
    case WaveError::DecoderStalled:
        return "the decoder stopped making progress";
    case WaveError::BadDecodedFormat:
        return "its decoded samples cannot be loaded (" + r.detail + ")";
    }
    return "";
}

std::string LoadWarningText(const WaveLoadResult& r)
{
    switch (r.warning) {
    case WaveWarning::None:
        break;
    // The bound is 2147483647, the largest signed 32-bit number: a chunk of 3000000000 bytes is
    // reported with that full size, followed by the part that was loaded.
    case WaveWarning::DataCut:
        return "warning: the data chunk holds " + std::to_string(r.dataBytesInFile) + " bytes; only the first " +
               std::to_string(std::numeric_limits<std::int32_t>::max()) + " are loaded";
    case WaveWarning::StreamCut:
        return "warning: the audio stream breaks off: " + std::to_string(r.framesDecoded) + " of " +
               std::to_string(r.framesStated) + " frames decoded and loaded";
    case WaveWarning::DamagedStream:
        return "warning: the audio stream is damaged: " + std::to_string(r.damagedPackets) +
               " packet(s) skipped, " + std::to_string(r.framesDecoded) + " frames loaded";
    case WaveWarning::FormatChanged:
        return "warning: the audio stream changes its format after " + std::to_string(r.framesDecoded) +
               " frames; only those are loaded";
    }
    return "";
}

} // namespace cli
