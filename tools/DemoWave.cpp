// Writes the demo sound: one second of 16-bit mono PCM at 44100 Hz holding two tones
// of very different level. Under the rectangle window the weak tone drowns in the
// strong tone's leakage; the Blackman-Harris window shows it.
//   sonalyx-demo-wave OUTPUT.wav [WEAK_HZ WEAK_AMPLITUDE]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Builds the whole WAVE file in one byte vector, header first and then the samples, and writes it
// in a single call. The two helpers only append, so the order of calls in main is the file's
// layout. The size fields are computed from the frame count before any sample exists, so the loop
// must append exactly two bytes per frame.
constexpr std::int32_t kSampleRateHz = 44100;
constexpr std::int32_t kFrames = kSampleRateHz;  // one second
constexpr double kStrongHz = 1000.0;
constexpr double kStrongAmplitude = 20000.0;
constexpr double kWeakHz = 5500.0;
constexpr double kWeakAmplitude = 10.0;
constexpr double kPi = 3.14159265358979323846;

// Lowest byte first, whatever the host's byte order: 44100 (0xAC44) in 4 bytes gives 44 AC 00 00.
void PutLe(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

void PutTag(std::vector<unsigned char>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(tag[i]));
}

} // namespace

int main(int argc, char** argv)
{
    // The weak tone's two values come together or not at all, so three arguments in argv are
    // refused.
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav [WEAK_HZ WEAK_AMPLITUDE]\n", argv[0]);
        return 2;
    }
    const double weakHz = argc == 4 ? std::atof(argv[2]) : kWeakHz;
    const double weakAmplitude = argc == 4 ? std::atof(argv[3]) : kWeakAmplitude;

    const std::uint32_t dataBytes = static_cast<std::uint32_t>(kFrames) * 2;
    std::vector<unsigned char> wav;
    wav.reserve(44 + dataBytes);
    PutTag(wav, "RIFF");
    // Counts all that follows this field: 36 header bytes plus 88200 of data, 88236 in a file of
    // 88244.
    PutLe(wav, 36 + dataBytes, 4);
    PutTag(wav, "WAVE");
    PutTag(wav, "fmt ");
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);  // PCM
    PutLe(wav, 1, 2);  // mono
    PutLe(wav, kSampleRateHz, 4);
    PutLe(wav, kSampleRateHz * 2, 4);
    PutLe(wav, 2, 2);
    PutLe(wav, 16, 2);
    PutTag(wav, "data");
    PutLe(wav, dataBytes, 4);
    for (std::int32_t n = 0; n < kFrames; ++n) {
        const double t = static_cast<double>(n) / kSampleRateHz;
        const double v = kStrongAmplitude * std::sin(2.0 * kPi * kStrongHz * t) +
                         weakAmplitude * std::sin(2.0 * kPi * weakHz * t);
        const long sample = std::lround(v);
        // The default peaks stay within 20010; the clamp matters for larger amplitudes from the
        // command line. A negative sample keeps its two's complement low bytes: -2 becomes FE FF.
        PutLe(wav, static_cast<std::uint32_t>(static_cast<std::int16_t>(sample < -32768 ? -32768 : sample > 32767 ? 32767 : sample)), 2);
    }

    std::FILE* fp = std::fopen(argv[1], "wb");
    if (fp == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(wav.data(), 1, wav.size(), fp) == wav.size();
    // fclose comes first so that it runs even after a short write; it also flushes buffered bytes,
    // so it can fail by itself.
    if (std::fclose(fp) != 0 || !written) {
        std::fprintf(stderr, "%s: write failed\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
