#include "decode/SoundFileDecoder.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include "decode/FileTypeName.h"

namespace {

constexpr int kIoBufferBytes = 1 << 16;
// Turns of the read loop that neither read input nor gave a sample before the decoder
// counts as stuck; a healthy stream never comes near it.
constexpr int kMaxIdleTurns = 4096;

void SilenceLibraries()
{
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
    if (got > 0)
        return static_cast<int>(got);
    if (std::ferror(in->fp) != 0) {
        in->error = errno != 0 ? errno : EIO;
        return AVERROR(EIO);
    }
    return AVERROR_EOF;
}

std::int64_t SeekInput(void* opaque, std::int64_t offset, int whence)
{
    auto* in = static_cast<FileInput*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0) {
        const off_t here = ftello(in->fp);
        if (here < 0 || fseeko(in->fp, 0, SEEK_END) != 0)
            return -1;
        const off_t size = ftello(in->fp);
        (void)fseeko(in->fp, here, SEEK_SET);
        return size;
    }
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
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        return PcmLayout{S::Int16, 8, false, 1.0};
    case AV_SAMPLE_FMT_S16:
        return PcmLayout{S::Int16, 16, false, 1.0};
    case AV_SAMPLE_FMT_S32:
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
    return std::nullopt;
}

// Everything one open stream needs, freed in one place.
class Demuxer {
public:
    explicit Demuxer(FILE* fp) { m_input.fp = fp; }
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
    // Decodes to the end; store null only counts the frames.
    WaveLoadResult Run(SoundFileFacts& facts, DecodedSignal* store, const MemoryHeadroom* headroom,
                       std::int64_t extraBytesPerFrame = 0);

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
    // Appends the frame's samples to store, interleaved; false when the record cannot take them.
    void Keep(const AVFrame& frame, DecodedSignal& store, std::size_t frames);

    FileInput m_input;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
    std::vector<unsigned char> m_interleaved;
};

WaveLoadResult Demuxer::NotSound(const std::string& fallback) const
{
    std::string type;
    if (std::fseek(m_input.fp, 0, SEEK_SET) == 0)
        type = FileTypeName(m_input.fp);
    return ReadFailure(WaveError::NotSoundFile, type.empty() ? fallback : type);
}

WaveLoadResult Demuxer::Open(SoundFileFacts& facts)
{
    SilenceLibraries();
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
    // What the bytes are, then the container opened as that: a sound container that
    // will not open (cut, damaged) is told apart from bytes that are no sound file.
    const AVInputFormat* probed = nullptr;
    if (av_probe_input_buffer2(m_io, &probed, "", nullptr, 0, 0) < 0 || probed == nullptr)
        return NotSound("");
    if (const int opened = avformat_open_input(&m_format, "", probed, nullptr); opened < 0) {
        // The failed open has freed the context.
        if (m_input.error != 0)
            return ReadFailure(WaveError::None);
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(opened, reason, sizeof reason);
        return {.error = WaveError::UnreadableContainer,
                .detail = std::string(probed->long_name != nullptr ? probed->long_name : probed->name) + ": " + reason};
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
    m_codec = avcodec_alloc_context3(codec);
    if (m_codec == nullptr)
        return {.error = WaveError::OutOfMemory};
    if (avcodec_parameters_to_context(m_codec, stream->codecpar) < 0)
        return {.error = WaveError::UnsupportedCodec, .detail = codecName};
    m_codec->pkt_timebase = stream->time_base;
    m_codec->thread_count = 1;
    if (avcodec_open2(m_codec, codec, nullptr) < 0)
        return {.error = WaveError::UnsupportedCodec, .detail = codecName};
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
    return {};
}

namespace {

// Planar channels into frames, one channel after the other.
template <class T>
void Interleave(const AVFrame& frame, int channels, std::size_t frames, unsigned char* to)
{
    auto* out = reinterpret_cast<T*>(to);
    const auto n = static_cast<std::size_t>(channels);
    for (int c = 0; c < channels; ++c) {
        const auto* in = reinterpret_cast<const T*>(frame.extended_data[c]);
        for (std::size_t f = 0; f < frames; ++f)
            out[f * n + static_cast<std::size_t>(c)] = in[f];
    }
}

} // namespace

void Demuxer::Keep(const AVFrame& frame, DecodedSignal& store, std::size_t frames)
{
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const int channels = frame.ch_layout.nb_channels;
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    if (packed != AV_SAMPLE_FMT_U8 && packed != AV_SAMPLE_FMT_S64 && !planar) {
        store.Append(frame.extended_data[0], frames);
        return;
    }
    const std::size_t count = frames * static_cast<std::size_t>(channels);
    m_interleaved.resize(count * DecodedSignal::BytesPerSample(store.GetStorage()));
    unsigned char* out = m_interleaved.data();
    if (packed == AV_SAMPLE_FMT_U8 || packed == AV_SAMPLE_FMT_S64) {
        // Widened as the record takes them: 8-bit offset to signed, 64-bit integers to doubles.
        const auto inBytes = static_cast<std::size_t>(av_get_bytes_per_sample(format));
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t f = i / static_cast<std::size_t>(channels);
            const auto c = static_cast<int>(i % static_cast<std::size_t>(channels));
            const unsigned char* in = planar ? frame.extended_data[c] + f * inBytes : frame.extended_data[0] + i * inBytes;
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
    } else {
        switch (DecodedSignal::BytesPerSample(store.GetStorage())) {
        case 2:
            Interleave<std::int16_t>(frame, channels, frames, out);
            break;
        case 4:
            Interleave<std::int32_t>(frame, channels, frames, out);  // floats as their bits
            break;
        default:
            Interleave<std::int64_t>(frame, channels, frames, out);
            break;
        }
    }
    store.Append(m_interleaved.data(), frames);
}

} // namespace

namespace {

// The frames of the record's 32-bit data size at this frame size.
std::int64_t RecordFrameLimit(const SignalFacts& s)
{
    const std::int64_t blockAlign = static_cast<std::int64_t>(s.channels) * (s.bitsPerSample / 8);
    return blockAlign > 0 ? std::numeric_limits<std::int32_t>::max() / blockAlign : 0;
}

} // namespace

WaveLoadResult Demuxer::Run(SoundFileFacts& facts, DecodedSignal* store, const MemoryHeadroom* headroom,
                            std::int64_t extraBytesPerFrame)
{
    SignalFacts& s = facts.signal;
    std::int64_t frames = 0;
    std::int64_t damaged = 0;
    bool readFailed = false;
    bool formatChanged = false;
    bool cutToRecord = false;
    int idle = 0;
    std::int64_t lastPosition = -1;
    std::int64_t limit = 0;
    std::int64_t bytesPerFrame = 0;
    auto measure = [&] {
        limit = store != nullptr ? RecordFrameLimit(s) : std::numeric_limits<std::int64_t>::max();
        // A store that is the record itself needs nothing beside it.
        bytesPerFrame = store != nullptr ? store->BytesPerFrame() + (store->HoldsRecord() ? 0 : extraBytesPerFrame) : 0;
    };
    measure();

    // Room for the stated length up front; past it, in steps of an eighth more.
    auto ensureRoom = [&](std::int64_t need) -> WaveLoadResult {
        if (store == nullptr || need <= store->CapacityFrames())
            return {};
        std::int64_t want = std::max(need, store->CapacityFrames() + store->CapacityFrames() / 8 + 65536);
        want = std::min(want, limit);
        auto refusal = [](const MemoryCheck& room) -> WaveLoadResult {
            return {.error = WaveError::NotEnoughMemory,
                    .value = room.needBytes,
                    .availableBytes = room.availableBytes,
                    .limit = room.limit};
        };
        if (const MemoryCheck room = MemoryBudget::Check(want * bytesPerFrame, *headroom); !room) {
            if (want == need)
                return refusal(room);
            want = need;
            if (const MemoryCheck again = MemoryBudget::Check(want * bytesPerFrame, *headroom); !again)
                return refusal(again);
        }
        if (!store->Reserve(want))
            return {.error = WaveError::OutOfMemory, .value = want};
        return {};
    };
    if (store != nullptr && facts.statedFrames > 0 && limit > 0)
        if (const WaveLoadResult r = ensureRoom(std::min(facts.statedFrames, limit)); !r)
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
                    const bool asRecord = store->KeepsAsRecord();
                    *store = DecodedSignal(layout->storage, layout->scale, s);
                    store->KeepAsRecord(asRecord);
                }
                measure();
            } else if (!layout || layout->bits != s.bitsPerSample || layout->isFloat != s.isFloat ||
                       f.ch_layout.nb_channels != s.channels || f.sample_rate != static_cast<int>(s.sampleRateHz)) {
                formatChanged = true;
                done = true;
                av_frame_unref(m_frame);
                break;
            }
            std::size_t n = f.nb_samples > 0 ? static_cast<std::size_t>(f.nb_samples) : 0;
            if (frames + static_cast<std::int64_t>(n) > limit) {
                n = static_cast<std::size_t>(limit - frames);
                cutToRecord = true;
                done = true;
            }
            if (store != nullptr && n > 0) {
                if (const WaveLoadResult r = ensureRoom(frames + static_cast<std::int64_t>(n)); !r) {
                    av_frame_unref(m_frame);
                    return r;
                }
                Keep(f, *store, n);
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
    const std::int64_t tolerance = std::max<std::int64_t>(facts.statedFrames / 100, static_cast<std::int64_t>(s.sampleRateHz / 10));
    if (cutToRecord) {
        result.warning = WaveWarning::DataCut;
        const std::int64_t blockAlign = static_cast<std::int64_t>(s.channels) * (s.bitsPerSample / 8);
        result.dataBytesInFile = std::max(facts.statedFrames, frames + 1) * blockAlign;
    } else if (formatChanged) {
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

WaveLoadResult SoundFileDecoder::ReadFacts(FILE* fp, SoundFileFacts& facts)
{
    Demuxer demuxer(fp);
    if (const WaveLoadResult r = demuxer.Open(facts); !r)
        return r;
    if (facts.statedFrames > 0 && facts.signal.bitsPerSample > 0 && facts.signal.channels > 0 &&
        facts.signal.sampleRateHz > 0) {
        facts.signal.frames = facts.statedFrames;
        return {};
    }
    // No stated length: the frames only a decode can count.
    return demuxer.Run(facts, nullptr, nullptr);
}

WaveLoadResult SoundFileDecoder::Decode(FILE* fp, const MemoryHeadroom& headroom, std::int64_t extraBytesPerFrame,
                                        SoundFileFacts& facts, std::unique_ptr<DecodedSignal>& signal, bool asRecord)
{
    Demuxer demuxer(fp);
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
    auto store = std::make_unique<DecodedSignal>(storage, scale, setUp);
    store->KeepAsRecord(asRecord);
    const WaveLoadResult result = demuxer.Run(facts, store.get(), &headroom, extraBytesPerFrame);
    if (!result)
        return result;
    store->SetFormat(facts.signal);
    signal = std::move(store);
    return result;
}
