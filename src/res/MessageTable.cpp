/*
 * Turns the outcome of a load, or the errno of a failed write, into text in English or Japanese.
 * The usual path is that a function picks a constant pair of patterns by an enumerator, a count or
 * an error number, takes one language of it through Text::In and lets Fill put in the values. Both
 * languages of a pattern get the same argument list, so an argument's position is a contract
 * between the pattern and the function that fills it. An empty result means there is nothing to
 * say, and the callers that join several texts rely on that. Nothing is remembered between calls.
 */
#include "res/MessageTable.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>
#include <utility>

#include <sys/stat.h>

#include "plot/ByteSizeText.h"

namespace {

// Points to string literals and owns nothing, so a Text can be returned by value and what In gives
// outlives it. An entry may leave one language null; In hands that null on, and a std::string
// cannot be built from it, so such a pair must be read in the language it has.
struct Text {
    const char* english;
    const char* japanese;

    const char* In(MessageLanguage language) const { return language == MessageLanguage::English ? english : japanese; }
};

// pattern with %1, %2, ... replaced by the arguments in order.
std::string Fill(const char* pattern, std::initializer_list<std::string> args)
{
    std::string out;
    // One pass from left to right. An argument that was put in is not scanned again, so a path
    // that itself contains %2 comes out unchanged.
    for (const char* p = pattern; *p != '\0'; ++p) {
        // One digit is read, so %10 means argument 1 followed by a 0. A number beyond the
        // arguments stays as written: %3 with two arguments prints %3. For a % at the very end,
        // p[1] is the closing null and fails the range test.
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' && static_cast<std::size_t>(p[1] - '1') < args.size()) {
            out += *(args.begin() + (p[1] - '1'));
            // Moves onto the digit, which the loop's own step then leaves behind; otherwise the
            // digit would be printed after the argument.
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// A header field that was refused, and its value.
std::string WithValue(const Text& text, const Text& field, std::int64_t value, MessageLanguage language)
{
    // A channel count of 0 gives "channel count below 1 (channels = 0)" in English.
    return std::string(text.In(language)) + " (" + field.In(language) + " = " + std::to_string(value) + ")";
}

constexpr Text kChannelsField{"channels", "チャンネル数"};
constexpr Text kBitsField{"bits_per_sample", "ビット長"};
constexpr Text kRateField{"sample_rate", "サンプリング周波数"};
constexpr Text kDataBytesField{"data_bytes", "data チャンクのバイト数"};
constexpr Text kFramesField{"frames", "フレーム数"};

// What the system said: the C library's words in English; in Japanese the usual causes
// by name, the others by number.
std::string SystemError(int error, MessageLanguage language)
{
    // strerror may reuse its buffer on a later call; the std::string returned here takes a copy at
    // once.
    if (language == MessageLanguage::English)
        return std::strerror(error);
    switch (error) {
    case EIO: return "入出力エラー";
    case ENOMEM: return "メモリが足りません";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case ELOOP: return "シンボリックリンクが循環しています";
    case ENOTDIR: return "パスの途中にフォルダーでないものがあります";
    case EISDIR: return "フォルダーです";
    case ENXIO:
    case ENODEV: return "デバイスがありません";
    case ETXTBSY:
    case EBUSY: return "使用中です";
    case EINVAL: return "無効な引数です";
    case EOVERFLOW: return "ファイルが大きすぎます";
    // ENOENT, EACCES, EPERM and ENAMETOOLONG have no case above, since kOpenFailures answers them
    // before an open failure gets here. From a failed read they come out as numbers: EACCES on
    // Linux as エラー番号 13.
    default: return "エラー番号 " + std::to_string(error);
    }
}

struct ErrnoText {
    int errors[2];  // one or two errno values; 0 fills
    Text text;
};

// An errno listed here gets its fixed sentence in both languages; the others go through
// kOpenFailureOther with the system's words in brackets.
const ErrnoText kOpenFailures[] = {
    {{ENOENT}, {"cannot be opened: not found", "ファイルが見つかりません"}},
    {{EACCES, EPERM}, {"cannot be opened: permission denied", "ファイルへのアクセスが拒否されました"}},
    {{ENAMETOOLONG}, {"cannot be opened: name too long", "ファイル名が長すぎます"}},
};
constexpr Text kOpenFailureOther{"cannot be opened: %1", "ファイルを開けません (%1)"};

// The English reasons are the C library's; the window says them in its own words.
const ErrnoText kWriteFailures[] = {
    {{ENOSPC, EDQUOT}, {nullptr, "ディスクの空きが足りません。"}},
    {{EACCES, EPERM}, {nullptr, "書き込む権限がありません。"}},
    {{ENOENT, ENOTDIR}, {nullptr, "フォルダーがありません。"}},
    {{EROFS}, {nullptr, "読み取り専用の場所です。"}},
    {{EISDIR}, {nullptr, "フォルダーには書き込めません。"}},
    {{EFBIG}, {nullptr, "ファイルが大きすぎます。"}},
};
constexpr Text kWriteFailureOther{nullptr, "エラー番号 %1"};

// The first match wins. Zero fillers are skipped, so an error of 0 finds nothing instead of the
// first entry with a single errno. The pointer leads into a static table and stays valid; null
// tells the caller to use its fallback pattern.
const Text* Find(std::span<const ErrnoText> table, int error)
{
    for (const ErrnoText& entry : table)
        for (int e : entry.errors)
            if (e != 0 && e == error)
                return &entry.text;
    return nullptr;
}

const Text& FileKind(std::int64_t mode)
{
    static constexpr Text kFifo{"a FIFO", "名前付きパイプ"};
    static constexpr Text kCharacterDevice{"a character device", "キャラクターデバイス"};
    static constexpr Text kBlockDevice{"a block device", "ブロックデバイス"};
    static constexpr Text kSocket{"a socket", "ソケット"};
    static constexpr Text kOther{"a special file", "特殊ファイル"};
    // Compares the whole value, so the mode must hold the file type bits alone (st_mode masked
    // with S_IFMT). With permission bits left in, a FIFO would match no case and be called a
    // special file.
    switch (static_cast<mode_t>(mode)) {
    case S_IFIFO: return kFifo;
    case S_IFCHR: return kCharacterDevice;
    case S_IFBLK: return kBlockDevice;
    case S_IFSOCK: return kSocket;
    default: return kOther;
    }
}

Text LimitName(MemoryLimit limit)
{
    switch (limit) {
    case MemoryLimit::AddressSpace: return {"the process's address-space limit", "プロセスのアドレス空間の制限"};
    case MemoryLimit::Cgroup: return {"the cgroup's memory limit", "cgroup のメモリ制限"};
    case MemoryLimit::System: return {"free memory and swap", "システムの空きメモリ"};
    case MemoryLimit::None: break;
    }
    // MemoryLimit::None gets empty texts, not null ones, so that In and Fill still have a string
    // to work on.
    return {"", ""};
}

// The refusals. Those with a %1 go through Fill, those about a header field or a size get their
// value appended by WithValue, and the rest are returned as they stand.
constexpr Text kIsDirectory{"is a directory", "フォルダーは読み込めません"};
constexpr Text kNotRegularFile{"not a regular file (%1)", "通常のファイルではありません (%1)"};
constexpr Text kReadError{"read error: %1", "読み取りに失敗しました (%1)"};
constexpr Text kFileChanged{"the file changed while it was read", "読み取りの途中でファイルが変わりました"};
constexpr Text kNoDataChunk{"no data chunk", "data チャンクがありません"};
constexpr Text kEmptyFile{"empty file", "空のファイルです"};
constexpr Text kBadChannels{"channel count below 1", "チャンネル数が不正です"};
constexpr Text kBadBitsPerSample{"fewer than 8 bits per sample", "ビット長が 8 未満です"};
constexpr Text kBadBytesPerSample{"more than 8 bytes per sample", "1 サンプルが 8 バイトを超えています"};
constexpr Text kBadSampleRate{"sample rate below 1", "サンプリング周波数が不正です"};
constexpr Text kNoFrames{"no whole frame of samples", "サンプルがありません"};
// The arguments are the bytes needed, the bytes available, and the name of the limit that sets the
// second figure.
constexpr Text kNotEnoughMemory{"not enough memory for the samples: needs %1, %2 available (%3)",
                                "メモリが足りません: %1 必要ですが、使えるのは %2 です (%3)"};
constexpr Text kOutOfMemory{"the sample buffers cannot be allocated", "サンプル用のメモリを確保できません"};
constexpr Text kNotSoundFile{"not a sound file Sonalyx can read", "読み込める音声ファイルではありません"};
constexpr Text kUnreadableContainer{"its container cannot be read (%1)", "コンテナーを読めません (%1)"};
constexpr Text kUnsupportedCodec{"its audio codec cannot be decoded (%1)", "この音声コーデックはデコードできません (%1)"};
constexpr Text kNothingDecoded{"its audio stream gives no samples (%1)", "音声ストリームからサンプルが得られません (%1)"};
constexpr Text kDecoderStalled{"the decoder stopped making progress", "デコーダーが先に進まなくなりました"};
constexpr Text kBadDecodedFormat{"its decoded samples cannot be loaded (%1)", "デコードしたサンプルを読み込めません (%1)"};
constexpr Text kDecoderMissing{"the decoder of sound files other than PCM WAVE cannot be loaded (%1)",
                                "PCM WAVE 以外の音声ファイルのデコーダーを読み込めません (%1)"};
constexpr Text kNamesOtherInputs{"a playlist or stream description, not a sound file (%1)",
                                 "再生リストかストリームの記述で、音声ファイルではありません (%1)"};
// In the warnings argument 1 is the path. The English patterns leave %1 out but still count from
// %2, so one argument list serves both languages.
constexpr Text kNonFinite{"warning: %2 samples are not finite; read as 0",
                          "%1 の %2 個のサンプルは数値ではありません (NaN または無限大)。0 として読みました。"};
constexpr Text kBeyondRange{"warning: %2 samples lie beyond any float's range (2^128); read as 0",
                            "%1 の %2 個のサンプルは浮動小数点の範囲 (2^128) を超えています。0 として読みました。"};
constexpr Text kUndecodedTag{"warning: its format tag %2 is no PCM and cannot be decoded; its bytes are read as PCM",
                             "%1 のフォーマットタグ %2 は PCM ではなく、デコードもできません。バイトを PCM として読みました。"};
// The Japanese names %3 before %2. With 900 of 1000 frames the arguments are path, 900, 1000 in
// either language; the digits, not the word order, decide what goes where.
constexpr Text kStreamCut{"warning: the audio stream breaks off: %2 of %3 frames decoded and loaded",
                          "%1 の音声ストリームは途中で切れています。%3 フレームのうち %2 フレームを読み込みました。"};
constexpr Text kDamagedStream{"warning: the audio stream is damaged: %2 packet(s) skipped, %3 frames loaded",
                              "%1 の音声ストリームは壊れています。%2 個のパケットを飛ばし、%3 フレームを読み込みました。"};
// Filled with the same arguments as kDamagedStream, which is why the frames are %3 and the packet
// count, %2, is not used.
constexpr Text kStreamUnread{"warning: the audio stream cannot be read to its end: %3 frames loaded",
                             "%1 の音声ストリームは最後まで読めませんでした。%3 フレームを読み込みました。"};
constexpr Text kFormatChanged{"warning: the audio stream changes its format after %2 frames; only those are loaded",
                              "%1 の音声ストリームは途中で形式が変わります。最初の %2 フレームだけを読み込みました。"};
constexpr Text kDataCut{"warning: the data chunk holds %2 bytes; only the first %3 are loaded",
                        "%1 の data チャンクは %2 バイトあります。読み込んだのは先頭の %3 バイトだけです。"};
constexpr Text kDataShort{"warning: the file ends after %2 of the %3 frames its data chunk states; the rest reads as silence",
                          "%1 は、ヘッダーの %3 フレームのうち %2 フレームで終わっています。残りは無音として読みました。"};
constexpr Text kReadInPlace{"its %2 bytes of samples are beyond what the record holds (2 GiB); they are analysed without it",
                           "%1 のサンプルは %2 バイトあり、記録 (2 GiB まで) に収まらないため、記録を介さずに解析しています。"};

// The kinds of file most often opened by mistake, in the window's words; others go
// unnamed there rather than in English.
std::string JapaneseFileType(const std::string& type)
{
    static constexpr std::pair<const char*, const char*> kTypes[] = {
        {"PNG image", "PNG 画像"},   {"JPEG image", "JPEG 画像"}, {"GIF image", "GIF 画像"},
        {"PDF document", "PDF 文書"}, {"HTML document", "HTML 文書"}, {"Zip archive", "ZIP アーカイブ"},
        {"ELF", "実行ファイル"},
    };
    // Compares the start of the description only, so "PNG image data, 800 x 600" is found by "PNG
    // image".
    for (const auto& [english, japanese] : kTypes)
        if (type.rfind(english, 0) == 0)
            return japanese;
    // Tried after the prefixes, because "HTML document, ASCII text" also contains "text" and has
    // to be named as HTML.
    if (type.find("text") != std::string::npos)
        return "テキスト";
    return "";
}

} // namespace

std::string LoadReasonText(const WaveLoadResult& r, MessageLanguage language)
{
    // r.value means something different for each error: a file mode, a header field, a number of
    // bytes or of frames. There is no default label, so a compiler that checks switches over enums
    // can report a missing enumerator; a value outside the enum ends in the empty text below, the
    // same as an accepted load.
    switch (r.error) {
    case WaveError::None:
        return "";
    case WaveError::CannotOpen:
        if (const Text* known = Find(kOpenFailures, r.osError))
            return known->In(language);
        return Fill(kOpenFailureOther.In(language), {SystemError(r.osError, language)});
    case WaveError::IsDirectory:
        return kIsDirectory.In(language);
    case WaveError::NotRegularFile:
        return Fill(kNotRegularFile.In(language), {FileKind(r.value).In(language)});
    case WaveError::ReadError:
        // kFileChangedError shares osError with real errno values, so it has to be tested before
        // SystemError would describe it as one of them.
        if (r.osError == kFileChangedError)
            return kFileChanged.In(language);
        // An osError of 0 would be worded as no error at all; EIO takes its place.
        return Fill(kReadError.In(language), {SystemError(r.osError != 0 ? r.osError : EIO, language)});
    case WaveError::NoDataChunk:
        return kNoDataChunk.In(language);
    case WaveError::EmptyFile:
        return kEmptyFile.In(language);
    case WaveError::BadChannels:
        return WithValue(kBadChannels, kChannelsField, r.value, language);
    case WaveError::BadBitsPerSample:
        return WithValue(kBadBitsPerSample, kBitsField, r.value, language);
    case WaveError::BadBytesPerSample:
        // The limit is worded in bytes, but the field shown is the bit length, so r.value is
        // printed as bits: 72 bits, 9 bytes a sample, reads "bits_per_sample = 72".
        return WithValue(kBadBytesPerSample, kBitsField, r.value, language);
    case WaveError::BadSampleRate:
        return WithValue(kBadSampleRate, kRateField, r.value, language);
    case WaveError::NoFrames:
        return WithValue(kNoFrames, kDataBytesField, r.value, language);
    case WaveError::NotEnoughMemory:
        return Fill(kNotEnoughMemory.In(language),
                    {ByteSizeText(r.value), ByteSizeText(r.availableBytes), LimitName(r.limit).In(language)});
    case WaveError::OutOfMemory:
        return WithValue(kOutOfMemory, kFramesField, r.value, language);
    case WaveError::NotSoundFile: {
        // English shows the detail as it came. In Japanese a type without a translation becomes
        // empty, and the brackets are then left off.
        const std::string type = language == MessageLanguage::English ? r.detail : JapaneseFileType(r.detail);
        return std::string(kNotSoundFile.In(language)) + (type.empty() ? "" : " (" + type + ")");
    }
    case WaveError::UnreadableContainer:
        return Fill(kUnreadableContainer.In(language), {r.detail});
    case WaveError::UnsupportedCodec:
        return Fill(kUnsupportedCodec.In(language), {r.detail});
    case WaveError::NothingDecoded:
        return Fill(kNothingDecoded.In(language), {r.detail});
    case WaveError::DecoderStalled:
        return kDecoderStalled.In(language);
    case WaveError::BadDecodedFormat:
        return Fill(kBadDecodedFormat.In(language), {r.detail});
    case WaveError::DecoderMissing:
        return Fill(kDecoderMissing.In(language), {r.detail});
    case WaveError::NamesOtherInputs:
        return Fill(kNamesOtherInputs.In(language), {r.detail});
    }
    return "";
}

std::string LoadWarningText(const char* path, const WaveLoadResult& r, MessageLanguage language)
{
    // A std::string must not be built from null, so a missing path becomes an empty name. Only
    // r.warning is looked at below; whether the load was accepted is for the caller to check
    // first, as WaveLoadMessageText does.
    const std::string name = path != nullptr ? path : "";
    switch (r.warning) {
    case WaveWarning::None:
        break;
    case WaveWarning::DataCut:
        // The second figure is the fixed 32-bit maximum, 2147483647, and not a count taken from r.
        return Fill(kDataCut.In(language), {name, std::to_string(r.dataBytesInFile),
                                            std::to_string(std::numeric_limits<std::int32_t>::max())});
    case WaveWarning::DataShort:
        return Fill(kDataShort.In(language), {name, std::to_string(r.framesInFile), std::to_string(r.framesStated)});
    case WaveWarning::StreamCut:
        return Fill(kStreamCut.In(language), {name, std::to_string(r.framesDecoded), std::to_string(r.framesStated)});
    case WaveWarning::DamagedStream:
        // No packet skipped: the container's read failed before its end.
        return Fill((r.damagedPackets > 0 ? kDamagedStream : kStreamUnread).In(language),
                    {name, std::to_string(r.damagedPackets), std::to_string(r.framesDecoded)});
    case WaveWarning::FormatChanged:
        return Fill(kFormatChanged.In(language), {name, std::to_string(r.framesDecoded)});
    }
    return "";
}

std::string NonFiniteText(const char* path, const WaveLoadResult& r, MessageLanguage language)
{
    // A refused load gives no text here even if its counter is set; the refusal is told by
    // LoadReasonText.
    if (!r || r.nonFiniteSamples <= 0)
        return "";
    return Fill(kNonFinite.In(language), {path != nullptr ? path : "", std::to_string(r.nonFiniteSamples)});
}

std::string UndecodedTagText(const char* path, const WaveLoadResult& r, MessageLanguage language)
{
    if (!r || !r.undecodedTag)
        return "";
    // Room for 0x, four digits and the closing null: tag 85 becomes 0x0055. snprintf cuts anything
    // longer instead of running past the array.
    char tag[8] = {};
    std::snprintf(tag, sizeof tag, "0x%04X", static_cast<unsigned>(*r.undecodedTag));
    return Fill(kUndecodedTag.In(language), {path != nullptr ? path : "", tag});
}

std::string BeyondRangeText(const char* path, const WaveLoadResult& r, MessageLanguage language)
{
    // Independent of NonFiniteText: both can have something to say about one load, and
    // WaveLoadMessageText then puts them on separate lines.
    if (!r || r.beyondRangeSamples <= 0)
        return "";
    return Fill(kBeyondRange.In(language), {path != nullptr ? path : "", std::to_string(r.beyondRangeSamples)});
}

std::string InPlaceText(const char* path, const WaveLoadResult& r, MessageLanguage language)
{
    // WaveLoadStatusText puts this in the status bar, ahead of a notice that the recording is cut
    // short; it is no part of the load message.
    if (!r || !r.readInPlace)
        return "";
    return Fill(kReadInPlace.In(language), {path != nullptr ? path : "", std::to_string(r.dataBytesInFile)});
}

std::string WriteFailureReason(int error, MessageLanguage language)
{
    // Has to come before the lookup: the entries of kWriteFailures have no English text to return.
    if (language == MessageLanguage::English)
        return std::strerror(error);
    if (const Text* known = Find(kWriteFailures, error))
        return known->japanese;
    // An errno outside the table is shown by number alone, even one SystemError has words for: EIO
    // on Linux reads エラー番号 5.
    return Fill(kWriteFailureOther.japanese, {std::to_string(error)});
}
