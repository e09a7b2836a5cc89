#include "decode/SoundFileDecoder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include "analysis/OnCores.h"
#include "decode/ContainerChoice.h"
#include "analysis/GrantedCores.h"
#include "decode/FileTypeName.h"
#include "decode/StatedPcmLength.h"
#include "memory/MemoryShare.h"

namespace {

constexpr int kIoBufferBytes = 1 << 16;
// Turns of the read loop that neither read input nor gave a sample before the decoder
// counts as stuck; a healthy stream never comes near it.
constexpr int kMaxIdleTurns = 4096;

void SilenceLibraries()
{
    // The log level is global to the process, so it is set once, even when several threads open
    // files at the same time.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The caller's stream as FFmpeg's input; read errors are kept for the report.
struct FileInput {
    FILE* fp = nullptr;
    int error = 0;
};

int ReadInput(void* opaque, std::uint8_t* buffer, int size)
{
    auto* in = static_cast<FileInput*>(opaque);
    const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(size), in->fp);
    // A short read counts as success, and the end or the error behind it shows on a later call
    // that gets no bytes.
    if (got > 0)
        return static_cast<int>(got);
    if (std::ferror(in->fp) != 0) {
        // The error is kept beside the stream because FFmpeg's own return code may no longer tell
        // a failed disk read from bad data. EIO stands in when errno is 0, since an error of 0
        // means none here.
        in->error = errno != 0 ? errno : EIO;
        return AVERROR(EIO);
    }
    return AVERROR_EOF;
}

std::int64_t SeekInput(void* opaque, std::int64_t offset, int whence)
{
    auto* in = static_cast<FileInput*>(opaque);
    // AVSEEK_SIZE asks for the size and must not move the stream, so the position is put back
    // after the look at the end.
    if ((whence & AVSEEK_SIZE) != 0) {
        const off_t here = ftello(in->fp);
        if (here < 0 || fseeko(in->fp, 0, SEEK_END) != 0)
            return -1;
        const off_t size = ftello(in->fp);
        (void)fseeko(in->fp, here, SEEK_SET);
        return size;
    }
    // fseeko knows only the plain whence values, so FFmpeg's extra flag has to come off first.
    whence &= ~AVSEEK_FORCE;
    if (fseeko(in->fp, static_cast<off_t>(offset), whence) != 0)
        return -1;
    return ftello(in->fp);
}

// A demuxer that asks to open another file (playlists, references) is told no: only the
// stream the caller gave is read.
int RefuseOtherInput(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

// What the record makes of one decoded sample format: how it is kept, its bits in the
// PCM WAVE of the samples, and what one kept unit is worth in the loaded scale (the
// WAVE reader's: 8 and 16 bits as integers, wider ones on the 8-bit scale).
struct PcmLayout {
    DecodedSignal::Storage storage = DecodedSignal::Storage::Int16;
    int bits = 0;
    bool isFloat = false;
    double scale = 1.0;
};

std::optional<PcmLayout> LayoutOf(AVSampleFormat format, int rawBits)
{
    using S = DecodedSignal::Storage;
    // Planar formats are mapped to their packed twins first, so one case serves both; Keep sorts
    // out the arrangement. The scales put full scale of the wider formats at 128: 2^31 * 2^-24,
    // 1.0 * 128 and 2^63 * 2^-56 all give it.
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        // 8-bit samples are kept in 16-bit units, while bits stays 8 for the WAVE header.
        return PcmLayout{S::Int16, 8, false, 1.0};
    case AV_SAMPLE_FMT_S16:
        return PcmLayout{S::Int16, 16, false, 1.0};
    case AV_SAMPLE_FMT_S32:
        // FFmpeg puts samples of fewer bits at the top of the 32, so the scale is the same for
        // all. Only the stated width differs: 20 raw bits are called 24, and an unknown count of 0
        // is called 32.
        return PcmLayout{S::Int32, rawBits > 0 && rawBits <= 24 ? 24 : 32, false, std::ldexp(1.0, -24)};
    case AV_SAMPLE_FMT_FLT:
        return PcmLayout{S::Float32, 32, true, 128.0};
    case AV_SAMPLE_FMT_DBL:
        return PcmLayout{S::Float64, 64, true, 128.0};
    case AV_SAMPLE_FMT_S64:
        return PcmLayout{S::Float64, 64, false, std::ldexp(1.0, -56)};
    default:
        break;
    }
    // An empty result means a format the record has no layout for, including a decoder that has
    // not told its format yet.
    return std::nullopt;
}

// Everything one open stream needs, freed in one place.
class Demuxer {
public:
    // codecThreads: the codec's threads where it has them, 0 for one a core.
    explicit Demuxer(FILE* fp, int codecThreads = 0) : m_threads(codecThreads) { m_input.fp = fp; }
    ~Demuxer()
    {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
        if (m_io != nullptr)
            av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    WaveLoadResult Open(SoundFileFacts& facts);
    // The opened codec again with codecThreads threads (as the constructor's), before any decode.
    WaveLoadResult UseThreads(int codecThreads);
    // What the file's size can hold of the stated length; the stated length where it cannot tell.
    std::int64_t FramesTheFileCanHold(const SoundFileFacts& facts) const;
    // Decodes to the end; store null only counts the frames.
    WaveLoadResult Run(SoundFileFacts& facts, DecodedSignal* store, const MemoryHeadroom* headroom,
                       std::int64_t extraBytesPerFrame = 0);
    // Whether the stream seeks to an exact frame: its packets say which frame they start at.
    bool SeeksExactly() const;
    // Frames start .. end - 1 into their places in store, the headFrames before start into
    // head from frame headAt on (for the caller to hold against the part before), the last
    // part (end the stated length) to the stream's end. False wherever the part is not as the whole decode sees
    // it (no frame position, a seek past its start, a gap, a damaged packet, another
    // format, another length); the caller then decodes the whole in one.
    bool DecodePart(std::int64_t start, std::int64_t end, bool last, std::int64_t headFrames, DecodedSignal& store,
                    DecodedSignal& head, std::int64_t headAt, std::int64_t& nonFinite);

private:
    WaveLoadResult ReadFailure(WaveError otherwise, std::string detail = {}) const
    {
        if (m_input.error != 0)
            return {.error = WaveError::ReadError, .osError = m_input.error};
        WaveLoadResult r{.error = otherwise};
        r.detail = std::move(detail);
        return r;
    }
    WaveLoadResult NotSound(const std::string& fallback) const;
    // The stream's codec context afresh, opened with threads threads.
    WaveLoadResult OpenCodec(const AVCodec& codec, const AVStream& stream, int threads);
    // The same with the codec's threads where it has them (m_threads).
    WaveLoadResult OpenOnCores(const AVCodec& codec, const AVStream& stream);
    // The decoded frame's whole format is the store's.
    bool FitsStore(const AVFrame& frame, const DecodedSignal& store) const;

    FileInput m_input;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
    int m_threads = 0;
};

// Why a container that was recognised would not open, in words a user can act on:
// FFmpeg's "Invalid argument" means its header or first frames hold too little to read.
std::string OpenFailure(int error)
{
    if (error == AVERROR(EINVAL) || error == AVERROR_INVALIDDATA)
        return "no audio frame can be read from it (cut short or damaged)";
    if (error == AVERROR_EOF)
        return "it ends inside its header";
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, reason, sizeof reason);
    return reason;
}

WaveLoadResult Demuxer::NotSound(const std::string& fallback) const
{
    std::string type;
    // FileTypeName reads from the current position, so the stream goes back to its start. This
    // moves the file under FFmpeg's buffer, which is why the callers return at once with the
    // result.
    if (std::fseek(m_input.fp, 0, SEEK_SET) == 0)
        type = FileTypeName(m_input.fp);
    return ReadFailure(WaveError::NotSoundFile, type.empty() ? fallback : type);
}

WaveLoadResult Demuxer::OpenCodec(const AVCodec& codec, const AVStream& stream, int threads)
{
    avcodec_free_context(&m_codec);
    m_codec = avcodec_alloc_context3(&codec);
    if (m_codec == nullptr)
        return {.error = WaveError::OutOfMemory};
    const char* codecName = avcodec_get_name(stream.codecpar->codec_id);
    if (avcodec_parameters_to_context(m_codec, stream.codecpar) < 0)
        return {.error = WaveError::UnsupportedCodec, .detail = codecName};
    m_codec->pkt_timebase = stream.time_base;
    m_codec->thread_count = threads;
    m_codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(m_codec, &codec, nullptr) < 0)
        return {.error = WaveError::UnsupportedCodec, .detail = codecName};
    return {};
}

WaveLoadResult Demuxer::OpenOnCores(const AVCodec& codec, const AVStream& stream)
{
    // A codec whose frames (or slices) decode apart, FLAC, ALAC and WavPack among them,
    // decodes them on the cores, handed over in their order; FFmpeg advises at most 16.
    const bool threaded = (codec.capabilities & (AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS)) != 0;
    // A thread on one core (a batch's job) decodes on it alone.
    const int cores = analysis::t_onOneCore ? 1 : analysis::WorkCores();
    const int threads = threaded ? std::clamp(m_threads > 0 ? m_threads : cores, 1, 16) : 1;
    WaveLoadResult opened = OpenCodec(codec, stream, threads);
    // The threads may not be had (an address-space limit takes their stacks): one will do.
    if (!opened && opened.error != WaveError::OutOfMemory && threads > 1)
        opened = OpenCodec(codec, stream, 1);
    return opened;
}

WaveLoadResult Demuxer::UseThreads(int codecThreads)
{
    if (codecThreads == m_threads || m_codec == nullptr)
        return {};
    m_threads = codecThreads;
    return OpenOnCores(*m_codec->codec, *m_format->streams[m_stream]);
}

WaveLoadResult Demuxer::Open(SoundFileFacts& facts)
{
    SilenceLibraries();
    const std::optional<StatedPcm> pcm = StatedPcmFrames(m_input.fp);
    if (std::fseek(m_input.fp, 0, SEEK_SET) != 0)
        return {.error = WaveError::ReadError, .osError = errno};
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (buffer == nullptr)
        return {.error = WaveError::OutOfMemory};
    m_io = avio_alloc_context(buffer, kIoBufferBytes, 0, &m_input, ReadInput, nullptr, SeekInput);
    m_format = avformat_alloc_context();
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (m_io == nullptr || m_format == nullptr || m_packet == nullptr || m_frame == nullptr) {
        if (m_io == nullptr)
            av_free(buffer);
        return {.error = WaveError::OutOfMemory};
    }
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_format->io_open = RefuseOtherInput;
    // No protocol at all, and only the containers that read their own stream.
    m_format->protocol_whitelist = av_strdup("");
    m_format->format_whitelist = av_strdup(container_choice::ReadableList());
    if (m_format->protocol_whitelist == nullptr || m_format->format_whitelist == nullptr)
        return {.error = WaveError::OutOfMemory};
    // What the bytes are, then the container opened as that: a sound container that
    // will not open (cut, damaged) is told apart from bytes that are no sound file.
    const AVInputFormat* probed = nullptr;
    if (av_probe_input_buffer2(m_io, &probed, "", nullptr, 0, 0) < 0 || probed == nullptr)
        return NotSound("");
    const std::string probedName = probed->long_name != nullptr ? probed->long_name : probed->name;
    if (container_choice::NamesOtherInputs(probed->name))
        return {.error = WaveError::NamesOtherInputs, .detail = probedName};
    if (!container_choice::IsReadable(probed->name))
        return NotSound(probedName);
    if (const int opened = avformat_open_input(&m_format, "", probed, nullptr); opened < 0) {
        // The failed open has freed the context.
        if (m_input.error != 0)
            return ReadFailure(WaveError::None);
        return {.error = WaveError::UnreadableContainer, .detail = probedName + ": " + OpenFailure(opened)};
    }
    if (avformat_find_stream_info(m_format, nullptr) < 0 && m_input.error != 0)
        return ReadFailure(WaveError::None);

    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        if (m_format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            m_stream = static_cast<int>(i);
            break;
        }
    }
    facts.container = m_format->iformat->name != nullptr ? m_format->iformat->name : "";
    facts.containerName = m_format->iformat->long_name != nullptr ? m_format->iformat->long_name : facts.container;
    if (m_stream < 0)
        return NotSound(facts.containerName + " without an audio stream");

    AVStream* stream = m_format->streams[m_stream];
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (static_cast<int>(i) != m_stream)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    const char* codecName = avcodec_get_name(stream->codecpar->codec_id);
    if (codec == nullptr)
        return {.error = WaveError::UnsupportedCodec, .detail = codecName};
    if (const WaveLoadResult opened = OpenOnCores(*codec, *stream); !opened)
        return opened;
    facts.codec = codec->name;
    facts.codecName = codec->long_name != nullptr ? codec->long_name : codec->name;

    // The stream's own facts as set up; the first decoded frame has the last word.
    SignalFacts& s = facts.signal;
    s.sampleRateHz = m_codec->sample_rate;
    s.channels = m_codec->ch_layout.nb_channels;
    // Some decoders tell their sample format only with a frame; the stream's probe has seen one.
    const AVSampleFormat format =
        m_codec->sample_fmt != AV_SAMPLE_FMT_NONE ? m_codec->sample_fmt : static_cast<AVSampleFormat>(stream->codecpar->format);
    const int rawBits = m_codec->bits_per_raw_sample > 0 ? m_codec->bits_per_raw_sample : stream->codecpar->bits_per_raw_sample;
    if (const std::optional<PcmLayout> layout = LayoutOf(format, rawBits)) {
        s.bitsPerSample = layout->bits;
        s.isFloat = layout->isFloat;
    }
    // The length where the container states it; an estimate from the bit rate is none.
    facts.statedFrames = -1;
    if (m_format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE && m_codec->sample_rate > 0) {
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            facts.statedFrames = av_rescale_q(stream->duration, stream->time_base, AVRational{1, m_codec->sample_rate});
        else if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
            facts.statedFrames = av_rescale(m_format->duration, m_codec->sample_rate, AV_TIME_BASE);
    }
    // What a W64 or CAF data chunk states, which FFmpeg's figure no longer shows of a cut file.
    if (pcm && (facts.container == "w64" || facts.container == "caf")) {
        facts.statedFrames = pcm->frames;
        facts.statedExactly = true;
        facts.framesInFile = pcm->framesInFile;
    }
    return {};
}

namespace {

// Frames from .. from + frames - 1 of planar channels into frames, one channel after the other.
template <class T>
void Interleave(const AVFrame& frame, int channels, std::size_t from, std::size_t frames, unsigned char* to)
{
    auto* out = reinterpret_cast<T*>(to);
    const auto n = static_cast<std::size_t>(channels);
    for (int c = 0; c < channels; ++c) {
        const auto* in = reinterpret_cast<const T*>(frame.extended_data[c]) + from;
        for (std::size_t f = 0; f < frames; ++f)
            out[f * n + static_cast<std::size_t>(c)] = in[f];
    }
}

// Frames skip .. skip + frames - 1 of the decoded frame into the store from frame at on,
// interleaved straight into its chunks; returns the float samples that were no number.
std::int64_t Place(const AVFrame& frame, std::size_t skip, std::size_t frames, DecodedSignal& store, std::int64_t at)
{
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const int channels = frame.ch_layout.nb_channels;
    const auto n = static_cast<std::size_t>(channels);
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const bool widened = packed == AV_SAMPLE_FMT_U8 || packed == AV_SAMPLE_FMT_S64;
    const auto inBytes = static_cast<std::size_t>(av_get_bytes_per_sample(format));
    const std::size_t outBytes = DecodedSignal::BytesPerSample(store.GetStorage());
    return store.WriteAt(at, frames, [&](unsigned char* out, std::size_t first, std::size_t count) {
        const std::size_t from = skip + first;
        if (!widened && !planar) {
            std::memcpy(out, frame.extended_data[0] + from * n * inBytes, count * n * inBytes);
        } else if (widened) {
            // As the record takes them: 8-bit offset to signed, 64-bit integers to doubles.
            for (std::size_t i = 0; i < count * n; ++i) {
                const std::size_t f = from + i / n;
                const std::size_t c = i % n;
                const unsigned char* in = planar ? frame.extended_data[c] + f * inBytes : frame.extended_data[0] + (f * n + c) * inBytes;
                if (packed == AV_SAMPLE_FMT_U8) {
                    const auto v = static_cast<std::int16_t>(static_cast<int>(*in) - 128);
                    std::memcpy(out + i * sizeof v, &v, sizeof v);
                } else {
                    std::int64_t raw;
                    std::memcpy(&raw, in, sizeof raw);
                    const auto v = static_cast<double>(raw);
                    std::memcpy(out + i * sizeof v, &v, sizeof v);
                }
            }
        } else if (outBytes == 2) {
            Interleave<std::int16_t>(frame, channels, from, count, out);
        } else if (outBytes == 4) {
            Interleave<std::int32_t>(frame, channels, from, count, out);  // floats as their bits
        } else {
            Interleave<std::int64_t>(frame, channels, from, count, out);
        }
    });
}

} // namespace

} // namespace

namespace {

// The most frames a file of its size can decode to: its PCM frames where it holds PCM,
// else what the tightest codecs pack into a byte (a FLAC of silence packs a few hundred).
constexpr std::int64_t kMostFramesPerByte = 64;

std::int64_t FileBytes(FILE* fp)
{
    struct stat st {};
    return fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
}

// The frames of the record's 32-bit data size at this frame size: past them the window
// reads the decoded samples in place, and keeps no record beside them.
std::int64_t RecordFrameLimit(const SignalFacts& s)
{
    // The width is the record's, not the store's: 16-bit stereo takes 4 bytes and gives 536870911
    // frames. Facts not yet known give 0, and Run then reserves nothing up front.
    const std::int64_t blockAlign = static_cast<std::int64_t>(s.channels) * (s.bitsPerSample / 8);
    return blockAlign > 0 ? std::numeric_limits<std::int32_t>::max() / blockAlign : 0;
}

WaveLoadResult Refusal(const MemoryCheck& room)
{
    return {.error = WaveError::NotEnoughMemory, .value = room.needBytes, .availableBytes = room.availableBytes, .limit = room.limit};
}

// Room in store for want frames, checked against the memory left with what the store
// already holds, with extraBytesPerFrame beside each while a record could hold the frames
// (past recordFrames the window keeps none) and asideBytes more the load holds meanwhile.
WaveLoadResult RoomFor(DecodedSignal& store, std::int64_t want, std::int64_t recordFrames, std::int64_t extraBytesPerFrame,
                       const MemoryHeadroom& headroom, std::int64_t asideBytes = 0)
{
    if (want <= store.CapacityFrames())
        return {};
    const std::int64_t bytes = store.BytesForFrames(want) + (want <= recordFrames ? extraBytesPerFrame * want : 0) + asideBytes;
    // In a share the limits were measured before the wait for room: the share decides.
    if (const MemoryCheck room = headroom.share != nullptr ? headroom.share->Take(bytes) : MemoryBudget::Check(bytes, headroom); !room)
        return Refusal(room);
    if (!store.Reserve(want)) {
        // The limits said yes and the allocation no: what the store could get is what was left.
        MemoryCheck room = MemoryBudget::Check(std::numeric_limits<std::int64_t>::max() / 4, headroom);
        room.needBytes = bytes;
        const std::int64_t held = store.Facts().frames;
        room.availableBytes = store.BytesForFrames(store.CapacityFrames()) + (held <= recordFrames ? extraBytesPerFrame * held : 0);
        return Refusal(room);
    }
    return {};
}

} // namespace

std::int64_t Demuxer::FramesTheFileCanHold(const SoundFileFacts& facts) const
{
    const std::int64_t bytes = FileBytes(m_input.fp);
    if (bytes < 0)
        return facts.statedFrames;
    if (facts.statedExactly)
        return facts.framesInFile;
    return bytes > std::numeric_limits<std::int64_t>::max() / kMostFramesPerByte ? facts.statedFrames : bytes * kMostFramesPerByte;
}

WaveLoadResult Demuxer::Run(SoundFileFacts& facts, DecodedSignal* store, const MemoryHeadroom* headroom,
                            std::int64_t extraBytesPerFrame)
{
    SignalFacts& s = facts.signal;
    std::int64_t frames = 0;
    std::int64_t damaged = 0;
    bool readFailed = false;
    bool formatChanged = false;
    int idle = 0;
    std::int64_t lastPosition = -1;
    std::int64_t recordFrames = 0;
    std::int64_t bytesPerFrame = 0;
    auto measure = [&] {
        recordFrames = RecordFrameLimit(s);
        bytesPerFrame = store != nullptr ? static_cast<std::int64_t>(s.channels) *
                                               static_cast<std::int64_t>(DecodedSignal::BytesPerSample(store->GetStorage()))
                                         : 0;
    };
    measure();

    // Room as the store grows, a chunk at a time.
    auto ensureRoom = [&](std::int64_t need) -> WaveLoadResult {
        return store == nullptr ? WaveLoadResult{} : RoomFor(*store, need, recordFrames, extraBytesPerFrame, *headroom);
    };
    // Up front no more than a record's worth, and no more than the file's bytes can hold:
    // a stated length is not always the truth (a few KB that state an hour are a cut or a lie).
    if (store != nullptr && facts.statedFrames > 0 && recordFrames > 0)
        if (const WaveLoadResult r = ensureRoom(std::min({facts.statedFrames, recordFrames, FramesTheFileCanHold(facts)})); !r)
            return r;

    bool draining = false;
    bool done = false;
    while (!done) {
        if (!draining) {
            const int read = av_read_frame(m_format, m_packet);
            if (read < 0) {
                if (read != AVERROR_EOF && read != AVERROR(EAGAIN))
                    readFailed = true;
                if (read == AVERROR(EAGAIN) && ++idle < kMaxIdleTurns)
                    continue;
                draining = true;
                (void)avcodec_send_packet(m_codec, nullptr);
            } else {
                const bool ours = m_packet->stream_index == m_stream;
                const int sent = ours ? avcodec_send_packet(m_codec, m_packet) : 0;
                av_packet_unref(m_packet);
                if (sent < 0 && sent != AVERROR(EAGAIN))
                    ++damaged;
            }
        }
        bool gotFrame = false;
        for (;;) {
            const int got = avcodec_receive_frame(m_codec, m_frame);
            if (got == AVERROR(EAGAIN))
                break;
            if (got == AVERROR_EOF) {
                done = true;
                break;
            }
            if (got < 0) {
                ++damaged;
                if (draining) {
                    done = true;
                    break;
                }
                continue;
            }
            gotFrame = true;
            const AVFrame& f = *m_frame;
            const std::optional<PcmLayout> layout = LayoutOf(static_cast<AVSampleFormat>(f.format), m_codec->bits_per_raw_sample);
            if (frames == 0 && (store == nullptr || store->Facts().frames == 0)) {
                if (!layout)
                    return {.error = WaveError::BadDecodedFormat,
                            .detail = av_get_sample_fmt_name(static_cast<AVSampleFormat>(f.format)) != nullptr
                                          ? av_get_sample_fmt_name(static_cast<AVSampleFormat>(f.format))
                                          : "unknown"};
                if (f.ch_layout.nb_channels < 1 || f.ch_layout.nb_channels > std::numeric_limits<std::int16_t>::max())
                    return {WaveError::BadChannels, f.ch_layout.nb_channels};
                if (f.sample_rate < 1)
                    return {WaveError::BadSampleRate, f.sample_rate};
                const bool sameSetUp = f.ch_layout.nb_channels == s.channels && f.sample_rate == static_cast<int>(s.sampleRateHz);
                s.sampleRateHz = f.sample_rate;
                s.channels = f.ch_layout.nb_channels;
                s.bitsPerSample = layout->bits;
                s.isFloat = layout->isFloat;
                // The first frame has the last word on the format: a store set up otherwise starts afresh.
                if (store != nullptr && (!sameSetUp || layout->storage != store->GetStorage())) {
                    *store = DecodedSignal(layout->storage, layout->scale, s);
                }
                measure();
            } else if (!layout || layout->bits != s.bitsPerSample || layout->isFloat != s.isFloat ||
                       f.ch_layout.nb_channels != s.channels || f.sample_rate != static_cast<int>(s.sampleRateHz)) {
                formatChanged = true;
                done = true;
                av_frame_unref(m_frame);
                break;
            }
            const std::size_t n = f.nb_samples > 0 ? static_cast<std::size_t>(f.nb_samples) : 0;
            if (store != nullptr && n > 0) {
                if (const WaveLoadResult r = ensureRoom(frames + static_cast<std::int64_t>(n)); !r) {
                    av_frame_unref(m_frame);
                    return r;
                }
                const std::int64_t held = store->Facts().frames;
                store->SetHeld(held + static_cast<std::int64_t>(n), Place(f, 0, n, *store, held));
            }
            frames += static_cast<std::int64_t>(n);
            av_frame_unref(m_frame);
            if (done)
                break;
        }
        // Neither input read nor samples given: a decoder that goes round without end.
        const std::int64_t position = avio_tell(m_format->pb);
        if (gotFrame || position != lastPosition)
            idle = 0;
        else if (++idle >= kMaxIdleTurns)
            return {.error = WaveError::DecoderStalled, .value = frames};
        lastPosition = position;
    }
    if (m_input.error != 0 && frames == 0)
        return {.error = WaveError::ReadError, .osError = m_input.error};
    if (frames == 0)
        return {.error = WaveError::NothingDecoded, .detail = facts.codec};

    s.frames = frames;
    WaveLoadResult result;
    result.framesDecoded = frames;
    // Lossy containers state their length to a frame or two: a shortfall of more than a
    // hundredth (and a tenth of a second) is a stream that broke off.
    const std::int64_t tolerance =
        facts.statedExactly ? 0 : std::max<std::int64_t>(facts.statedFrames / 100, static_cast<std::int64_t>(s.sampleRateHz / 10));
    if (formatChanged) {
        result.warning = WaveWarning::FormatChanged;
    } else if (facts.statedFrames > 0 && frames + tolerance < facts.statedFrames) {
        result.warning = WaveWarning::StreamCut;
        result.framesStated = facts.statedFrames;
    } else if (damaged > 0 || readFailed || m_input.error != 0) {
        result.warning = WaveWarning::DamagedStream;
        result.damagedPackets = damaged;
    }
    return result;
}

bool Demuxer::SeeksExactly() const
{
    const std::string container = m_format->iformat->name != nullptr ? m_format->iformat->name : "";
    const AVCodecID id = m_codec->codec_id;
    if (id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT)
        return container == "w64" || container == "caf" || container == "aiff" || container == "wav";
    if (id == AV_CODEC_ID_FLAC)
        return container == "flac";
    if (id == AV_CODEC_ID_ALAC)
        return container == "caf" || container.starts_with("mov,");
    if (id == AV_CODEC_ID_WAVPACK)
        return container == "wv";
    return false;
}

bool Demuxer::FitsStore(const AVFrame& frame, const DecodedSignal& store) const
{
    const SignalFacts& s = store.Facts();
    const std::optional<PcmLayout> layout = LayoutOf(static_cast<AVSampleFormat>(frame.format), m_codec->bits_per_raw_sample);
    return layout && layout->storage == store.GetStorage() && layout->bits == s.bitsPerSample && layout->isFloat == s.isFloat &&
           frame.ch_layout.nb_channels == s.channels && frame.sample_rate == static_cast<int>(s.sampleRateHz);
}

bool Demuxer::DecodePart(std::int64_t start, std::int64_t end, bool last, std::int64_t headFrames, DecodedSignal& store,
                         DecodedSignal& head, std::int64_t headAt, std::int64_t& nonFinite)
{
    const AVRational timeBase = m_format->streams[m_stream]->time_base;
    const AVRational frameBase{1, m_codec->sample_rate};
    const std::int64_t from = start - headFrames;
    if (from > 0) {
        if (av_seek_frame(m_format, m_stream, av_rescale_q(from, frameBase, timeBase), AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(m_codec);
    }
    std::int64_t position = -1;  // the frame the next decoded sample is
    bool draining = false;
    int idle = 0;
    std::int64_t lastPosition = -1;
    for (;;) {
        if (!draining) {
            const int read = av_read_frame(m_format, m_packet);
            if (read == AVERROR(EAGAIN)) {
                if (++idle >= kMaxIdleTurns)
                    return false;
                continue;
            }
            if (read < 0) {
                if (read != AVERROR_EOF || m_input.error != 0)
                    return false;
                draining = true;
                (void)avcodec_send_packet(m_codec, nullptr);
            } else {
                const int sent = m_packet->stream_index == m_stream ? avcodec_send_packet(m_codec, m_packet) : 0;
                av_packet_unref(m_packet);
                if (sent < 0)
                    return false;
            }
        }
        bool gotFrame = false;
        for (;;) {
            const int got = avcodec_receive_frame(m_codec, m_frame);
            if (got == AVERROR(EAGAIN))
                break;
            if (got < 0)
                return got == AVERROR_EOF && last && position == end;
            gotFrame = true;
            const AVFrame& f = *m_frame;
            const std::int64_t at = f.pts == AV_NOPTS_VALUE ? -1 : av_rescale_q(f.pts, timeBase, frameBase);
            // Each frame where its time stamp puts it, exactly, one after the other; the
            // first no later than asked for (the first of the file at its start).
            const bool placed = f.pts == AV_NOPTS_VALUE ? position >= 0
                                                        : av_rescale_q(at, frameBase, timeBase) == f.pts &&
                                                              (position >= 0 ? at == position : from > 0 ? at >= 0 && at <= from : at == 0);
            if (!placed || !FitsStore(f, store)) {
                av_frame_unref(m_frame);
                return false;
            }
            if (position < 0)
                position = at;
            const std::int64_t n = f.nb_samples > 0 ? f.nb_samples : 0;
            // The frame's share of the head (before start) and of the part.
            const auto share = [&](std::int64_t lo, std::int64_t hi, DecodedSignal& to, std::int64_t shift) {
                lo = std::max(lo, position);
                hi = std::min(hi, position + n);
                if (lo < hi)
                    return Place(f, static_cast<std::size_t>(lo - position), static_cast<std::size_t>(hi - lo), to, lo + shift);
                return std::int64_t{0};
            };
            (void)share(from, start, head, headAt - from);
            nonFinite += share(start, end, store, 0);
            position += n;
            av_frame_unref(m_frame);
            if (position > end && last)
                return false;  // longer than it states
            if (position >= end && !last)
                return true;
        }
        const std::int64_t here = avio_tell(m_format->pb);
        if (gotFrame || here != lastPosition)
            idle = 0;
        else if (++idle >= kMaxIdleTurns)
            return false;
        lastPosition = here;
    }
}

namespace {

// The same file again, read-only, reading at an offset of its own.
FILE* ReopenReadOnly(FILE* fp)
{
    struct stat was {}, now {};
    if (fstat(fileno(fp), &was) != 0 || !S_ISREG(was.st_mode))
        return nullptr;
    const std::string path = "/proc/self/fd/" + std::to_string(fileno(fp));
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    FILE* reopened = fstat(fd, &now) == 0 && now.st_dev == was.st_dev && now.st_ino == was.st_ino ? fdopen(fd, "rb") : nullptr;
    if (reopened == nullptr)
        (void)close(fd);
    return reopened;
}

// The frames a part decodes before its start, held against the part before.
constexpr std::int64_t kSeamCheckFrames = 4096;

// Whether the stream's packets hold a few bytes each (under 1/16 byte a frame: stretches of
// digital silence, a FLAC frame of 4096 samples in some 16 bytes). FFmpeg's frame threads
// hand every packet to a thread, and on such packets the hand-overs cost many times the
// decoding: an hour of silence in FLAC took ten times as long on 15 cores as on one.
bool TinyPackets(FILE* fp, const SoundFileFacts& facts)
{
    const std::int64_t bytes = FileBytes(fp);
    return bytes >= 0 && facts.statedFrames > 0 && bytes < facts.statedFrames / 16;
}

// The stream decoded in parts side by side, each by its own demuxer over its own
// descriptor of the file, seeking to its start, into its place in one store; the seams
// checked sample for sample against the part before. Null where the file is not to be
// decoded so, or a part went otherwise than the whole would: then it is decoded in one.
std::unique_ptr<DecodedSignal> DecodeInParts(const SoundFileDecoder::Plan& plan, FILE* fp, const Demuxer& whole,
                                             const SoundFileFacts& facts, DecodedSignal::Storage storage, double scale,
                                             const MemoryHeadroom& headroom, std::int64_t extraBytesPerFrame,
                                             std::int64_t& nonFinite)
{
    const SignalFacts& s = facts.signal;
    const std::int64_t total = facts.statedFrames;
    // Only a regular file is open to more than one reader.
    if (FileBytes(fp) < 0 || !whole.SeeksExactly() || total <= 0 || total > whole.FramesTheFileCanHold(facts) || s.channels < 1 ||
        s.bitsPerSample <= 0 || s.sampleRateHz <= 0)
        return nullptr;
    // On one core the parts would run in turn: the whole in one is the same samples, sooner.
    if (analysis::t_onOneCore && plan.parts <= 0)
        return nullptr;
    const std::int64_t byLength = total / std::max<std::int64_t>(plan.minPartFrames, 1);
    const int parts = static_cast<int>(plan.parts > 0 ? std::min<std::int64_t>(plan.parts, total)
                                                      : std::min<std::int64_t>(2 * analysis::WorkCores(), byLength));
    if (parts < 2)
        return nullptr;
    try {
        // The heads side by side in one store of their own, part p's at headAt[p].
        const auto startOf = [&](int p) { return total / parts * p + total % parts * p / parts; };
        std::vector<std::int64_t> headFrames(static_cast<std::size_t>(parts), 0), headAt(static_cast<std::size_t>(parts), 0);
        for (int p = 1; p < parts; ++p) {
            const auto i = static_cast<std::size_t>(p);
            headFrames[i] = std::min(kSeamCheckFrames, startOf(p) - startOf(p - 1));
            headAt[i] = headAt[i - 1] + headFrames[i - 1];
        }
        const std::int64_t allHeads = headAt.back() + headFrames.back();
        auto store = std::make_unique<DecodedSignal>(storage, scale, s);
        DecodedSignal heads(storage, scale, s);
        if (!RoomFor(*store, total, RecordFrameLimit(s), extraBytesPerFrame, headroom, heads.BytesForFrames(allHeads)) ||
            !heads.Reserve(allHeads))
            return nullptr;
        std::vector<std::int64_t> partNonFinite(static_cast<std::size_t>(parts), 0);
        std::atomic<bool> failed{false};
        analysis::RunPartsOnCores(parts, [&](int p) {
            if (failed)
                return;
            const auto i = static_cast<std::size_t>(p);
            const std::unique_ptr<FILE, int (*)(FILE*)> own(ReopenReadOnly(fp), &std::fclose);
            SoundFileFacts partFacts;
            Demuxer part(own.get(), 1);
            const bool done = own != nullptr && part.Open(partFacts) && partFacts.container == facts.container &&
                              partFacts.codec == facts.codec &&
                              part.DecodePart(startOf(p), p + 1 < parts ? startOf(p + 1) : total, p + 1 == parts, headFrames[i],
                                              *store, heads, headAt[i], partNonFinite[i]);
            if (!done)
                failed = true;
        });
        if (failed)
            return nullptr;
        // Each seam as the part before decoded it.
        store->SetHeld(total, 0);
        heads.SetHeld(allHeads, 0);
        std::vector<double> mine, before;
        for (int p = 1; p < parts; ++p) {
            const auto i = static_cast<std::size_t>(p);
            const auto n = static_cast<std::size_t>(headFrames[i]);
            mine.resize(n);
            before.resize(n);
            for (int c = 0; c < s.channels; ++c) {
                heads.CopyChannel(c, headAt[i], n, mine.data());
                store->CopyChannel(c, startOf(p) - headFrames[i], n, before.data());
                if (mine != before)
                    return nullptr;
            }
        }
        nonFinite = 0;
        for (const std::int64_t n : partNonFinite)
            nonFinite += n;
        return store;
    } catch (const std::exception&) {
        return nullptr;  // no memory or no thread for a part
    }
}

} // namespace

WaveLoadResult SoundFileDecoder::ReadFacts(FILE* fp, SoundFileFacts& facts)
{
    // No codec threads for a header; a stream without a length is no codec that has them.
    Demuxer demuxer(fp, 1);
    if (const WaveLoadResult r = demuxer.Open(facts); !r)
        return r;
    if (facts.statedFrames > 0 && facts.signal.bitsPerSample > 0 && facts.signal.channels > 0 &&
        facts.signal.sampleRateHz > 0) {
        facts.signal.frames = facts.statedFrames;
        // A cut W64 or CAF says so without a decode, as a cut WAVE does.
        if (facts.statedExactly && facts.framesInFile < facts.statedFrames)
            return {.warning = WaveWarning::StreamCut, .framesStated = facts.statedFrames, .framesDecoded = facts.framesInFile};
        return {};
    }
    // No stated length: the frames only a decode can count.
    return demuxer.Run(facts, nullptr, nullptr);
}

WaveLoadResult SoundFileDecoder::Decode(FILE* fp, const MemoryHeadroom& headroom, std::int64_t extraBytesPerFrame,
                                        SoundFileFacts& facts, std::unique_ptr<DecodedSignal>& signal)
{
    return DecodeAs(Plan{}, fp, headroom, extraBytesPerFrame, facts, signal);
}

WaveLoadResult SoundFileDecoder::DecodeAs(const Plan& plan, FILE* fp, const MemoryHeadroom& headroom,
                                          std::int64_t extraBytesPerFrame, SoundFileFacts& facts,
                                          std::unique_ptr<DecodedSignal>& signal, bool* inParts)
{
    if (inParts != nullptr)
        *inParts = false;
    // The codec's threads only where the file is not decoded in parts.
    Demuxer demuxer(fp, plan.parts == 1 ? plan.codecThreads : 1);
    if (const WaveLoadResult r = demuxer.Open(facts); !r)
        return r;
    // Kept as the set-up tells; a set-up that tells nothing (no channels, rate or format
    // before a frame is decoded) is kept as floats until the first frame says otherwise.
    using S = DecodedSignal::Storage;
    const SignalFacts& s = facts.signal;
    const bool known = s.bitsPerSample > 0 && s.channels > 0 && s.sampleRateHz > 0;
    const S storage = !known ? S::Float32
                      : s.isFloat ? (s.bitsPerSample == 64 ? S::Float64 : S::Float32)
                      : s.bitsPerSample == 64 ? S::Float64
                      : s.bitsPerSample > 16 ? S::Int32
                                             : S::Int16;
    const double scale = !known || s.isFloat ? 128.0
                         : s.bitsPerSample == 64 ? std::ldexp(1.0, -56)
                         : s.bitsPerSample > 16 ? std::ldexp(1.0, -24)
                                                : 1.0;
    SignalFacts setUp = s;
    setUp.channels = std::max(setUp.channels, 1);
    if (plan.parts != 1) {
        std::int64_t nonFinite = 0;
        if (std::unique_ptr<DecodedSignal> parted =
                DecodeInParts(plan, fp, demuxer, facts, storage, scale, headroom, extraBytesPerFrame, nonFinite)) {
            facts.signal.frames = facts.statedFrames;
            parted->SetHeld(facts.statedFrames, nonFinite);
            WaveLoadResult loaded;
            loaded.framesDecoded = facts.statedFrames;
            loaded.nonFiniteSamples = parted->NonFiniteSamples();
            signal = std::move(parted);
            if (inParts != nullptr)
                *inParts = true;
            return loaded;
        }
    }
    if (const WaveLoadResult r = demuxer.UseThreads(plan.codecThreads == 0 && TinyPackets(fp, facts) ? 1 : plan.codecThreads); !r)
        return r;
    auto store = std::make_unique<DecodedSignal>(storage, scale, setUp);
    const WaveLoadResult result = demuxer.Run(facts, store.get(), &headroom, extraBytesPerFrame);
    if (!result)
        return result;
    store->SetFormat(facts.signal);
    WaveLoadResult loaded = result;
    loaded.nonFiniteSamples = store->NonFiniteSamples();
    loaded.beyondRangeSamples = store->BeyondRangeSamples();
    signal = std::move(store);
    return loaded;
}
