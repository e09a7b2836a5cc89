/*
 * Turns load results and errno values into English or Japanese sentences. LoadReasonText picks a
 * Text by the error; Fill puts arguments into its pattern, or WithValue appends the header field
 * and its value. Errno values with their own wording are looked up by Find, and the rest fall back
 * to a general pattern. The write-failure entries have no English text, so the English path must
 * return before it reaches them.
 */
#include "res/MessageTable.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>

#include <sys/stat.h>

#include "plot/ByteSizeText.h"

namespace {

struct Text {
    const char* english;
    const char* japanese;

    const char* In(MessageLanguage language) const { return language == MessageLanguage::English ? english : japanese; }
};

// pattern with %1, %2, ... replaced by the arguments in order.
std::string Fill(const char* pattern, std::initializer_list<std::string> args)
{
    // One pass over the pattern: an inserted argument is not scanned again, so a path that
    // contains "%1" stays as it is. A placeholder is a single digit, 1 to 9; one without an
    // argument is copied literally.
    std::string out;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' && static_cast<std::size_t>(p[1] - '1') < args.size()) {
            out += *(args.begin() + (p[1] - '1'));
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// A header field that was refused, and its value.
std::string WithValue(const Text& text, const char* field, std::int64_t value, MessageLanguage language)
{
    return std::string(text.In(language)) + " (" + field + " = " + std::to_string(value) + ")";
}

// One wording for up to two errno values. An entry with one value, such as {ENOENT}, has 0 in the
// second place.
struct ErrnoText {
    int errors[2];  // one or two errno values; 0 fills
    Text text;
};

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
// %1 is the errno as a number here, while the open and read patterns get the C library's text.
constexpr Text kWriteFailureOther{nullptr, "エラー番号 %1"};

// Returns a pointer into the table, or null when the error has no wording of its own. The test for
// 0 keeps an error of 0 from matching the filler of a one-value entry.
const Text* Find(std::span<const ErrnoText> table, int error)
{
    for (const ErrnoText& entry : table)
        for (int e : entry.errors)
            if (e != 0 && e == error)
                return &entry.text;
    return nullptr;
}

// mode must hold the file-type bits alone: S_IFIFO with permission bits still set matches no case
// and is called a special file.
const Text& FileKind(std::int64_t mode)
{
    static constexpr Text kFifo{"a FIFO", "FIFO"};
    static constexpr Text kCharacterDevice{"a character device", "キャラクターデバイス"};
    static constexpr Text kBlockDevice{"a block device", "ブロックデバイス"};
    static constexpr Text kSocket{"a socket", "ソケット"};
    static constexpr Text kOther{"a special file", "特殊ファイル"};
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
    // Without a known limit the name is empty, which leaves empty brackets at the end of the
    // memory message.
    return {"", ""};
}

constexpr Text kIsDirectory{"is a directory", "フォルダーは読み込めません (is a directory)"};
constexpr Text kNotRegularFile{"not a regular file (%1)", "通常のファイルではありません (%1)"};
constexpr Text kReadError{"read error: %1", "読み取りに失敗しました (%1)"};
constexpr Text kNoDataChunk{"no data chunk", "data チャンクがありません (no data chunk)"};
constexpr Text kBadChannels{"channel count below 1", "チャンネル数が不正です"};
constexpr Text kBadBitsPerSample{"fewer than 8 bits per sample", "ビット長が 8 未満です"};
constexpr Text kBadBytesPerSample{"more than 8 bytes per sample", "1 サンプルが 8 バイトを超えています"};
constexpr Text kBadSampleRate{"sample rate below 1", "サンプリング周波数が不正です"};
constexpr Text kNoFrames{"no whole frame of samples", "サンプルがありません"};
// Arguments in order: bytes needed, bytes available, the limit's name.
constexpr Text kNotEnoughMemory{"not enough memory for the samples: needs %1, %2 available (%3)",
                                "メモリが足りません: %1 必要ですが、使えるのは %2 です (%3)"};
constexpr Text kOutOfMemory{"the sample buffers cannot be allocated", "サンプル用のメモリを確保できません"};
// Both languages get the same three arguments, so the English text starts at %2: the path is %1
// and appears in the Japanese text alone.
constexpr Text kDataCut{"warning: the data chunk holds %2 bytes; only the first %3 are loaded",
                        "%1 の data チャンクは %2 バイトあります。読み込んだのは先頭の %3 バイトだけです。"};

} // namespace

// There is no default case, so a compiler can warn when a new WaveError has no text here. What
// r.value means depends on the error: a file mode, a header field, a byte count or a number of
// frames.
std::string LoadReasonText(const WaveLoadResult& r, MessageLanguage language)
{
    switch (r.error) {
    case WaveError::None:
        return "";
    case WaveError::CannotOpen:
        // Common causes have fixed wording in both languages; EMFILE, for example, is not in the
        // table and goes through strerror.
        if (const Text* known = Find(kOpenFailures, r.osError))
            return known->In(language);
        return Fill(kOpenFailureOther.In(language), {std::strerror(r.osError)});
    case WaveError::IsDirectory:
        return kIsDirectory.In(language);
    case WaveError::NotRegularFile:
        return Fill(kNotRegularFile.In(language), {FileKind(r.value).In(language)});
    case WaveError::ReadError:
        return Fill(kReadError.In(language), {std::strerror(r.osError)});
    case WaveError::NoDataChunk:
        return kNoDataChunk.In(language);
    case WaveError::BadChannels:
        return WithValue(kBadChannels, "channels", r.value, language);
    case WaveError::BadBitsPerSample:
        return WithValue(kBadBitsPerSample, "bits_per_sample", r.value, language);
    // The limit is in bytes per sample, but the message names bits_per_sample, the header's field.
    case WaveError::BadBytesPerSample:
        return WithValue(kBadBytesPerSample, "bits_per_sample", r.value, language);
    case WaveError::BadSampleRate:
        return WithValue(kBadSampleRate, "sample_rate", r.value, language);
    case WaveError::NoFrames:
        return WithValue(kNoFrames, "data_bytes", r.value, language);
    case WaveError::NotEnoughMemory:
        return Fill(kNotEnoughMemory.In(language),
                    {ByteSizeText(r.value), ByteSizeText(r.availableBytes), LimitName(r.limit).In(language)});
    case WaveError::OutOfMemory:
        return WithValue(kOutOfMemory, "frames", r.value, language);
    }
    return "";
}

std::string LoadWarningText(const char* path, const WaveLoadResult& r, MessageLanguage language)
{
    if (r.warning != WaveWarning::DataCut)
        return "";
    // The last argument is the largest 32-bit signed value, 2147483647, the number of bytes the
    // text says were loaded. A null path becomes empty text, as std::string must not be built from
    // null.
    return Fill(kDataCut.In(language), {path != nullptr ? path : "", std::to_string(r.dataBytesInFile),
                                        std::to_string(std::numeric_limits<std::int32_t>::max())});
}

std::string WriteFailureReason(int error, MessageLanguage language)
{
    // Must come before the table, whose English pointers are null. The returned string copies
    // strerror's text, which a later call may overwrite.
    if (language == MessageLanguage::English)
        return std::strerror(error);
    if (const Text* known = Find(kWriteFailures, error))
        return known->japanese;
    // An errno outside the table is shown by its number: 5 gives "エラー番号 5".
    return Fill(kWriteFailureOther.japanese, {std::to_string(error)});
}
