#include "res/Messages.h"

#include <cerrno>
#include <limits>
#include <string>

#include <sys/stat.h>

#include "res/ByteSizeText.h"

namespace {
std::string WithValue(const char* text, const char* field, std::int64_t value)
{
    return std::string(text) + " (" + field + " = " + std::to_string(value) + ")";
}

// What the system said, in Japanese: the usual causes by name, the others by number.
std::string SystemError(int error)
{
    switch (error) {
    case EIO:
        return "入出力エラー";
    case ENOMEM:
        return "メモリが足りません";
    case EMFILE:
    case ENFILE:
        return "開いているファイルが多すぎます";
    case ELOOP:
        return "シンボリックリンクが循環しています";
    case ENOTDIR:
        return "パスの途中にフォルダーでないものがあります";
    case EISDIR:
        return "フォルダーです";
    case ENXIO:
    case ENODEV:
        return "デバイスがありません";
    case ETXTBSY:
    case EBUSY:
        return "使用中です";
    case EINVAL:
        return "無効な引数です";
    case EOVERFLOW:
        return "ファイルが大きすぎます";
    default:
        return "エラー番号 " + std::to_string(error);
    }
}

std::string OpenFailure(int error)
{
    switch (error) {
    case ENOENT:
        return "ファイルが見つかりません";
    case EACCES:
    case EPERM:
        return "ファイルへのアクセスが拒否されました";
    case ENAMETOOLONG:
        return "ファイル名が長すぎます";
    default:
        return "ファイルを開けません (" + SystemError(error) + ")";
    }
}

const char* FileKind(std::int64_t mode)
{
    switch (static_cast<mode_t>(mode)) {
    case S_IFIFO:
        return "名前付きパイプ";
    case S_IFCHR:
        return "キャラクターデバイス";
    case S_IFBLK:
        return "ブロックデバイス";
    case S_IFSOCK:
        return "ソケット";
    default:
        return "特殊ファイル";
    }
}

const char* LimitName(MemoryLimit limit)
{
    switch (limit) {
    case MemoryLimit::AddressSpace:
        return "プロセスのアドレス空間の制限";
    case MemoryLimit::Cgroup:
        return "cgroup のメモリ制限";
    case MemoryLimit::System:
        return "システムの空きメモリ";
    case MemoryLimit::None:
        break;
    }
    return "";
}
} // namespace

CString WaveLoadReasonText(const WaveLoadResult& r)
{
    switch (r.error) {
    case WaveError::None:
        return "";
    case WaveError::CannotOpen:
        return OpenFailure(r.osError);
    case WaveError::IsDirectory:
        return "フォルダーは読み込めません";
    case WaveError::NotRegularFile:
        return std::string("通常のファイルではありません (") + FileKind(r.value) + ")";
    case WaveError::ReadError:
        return "読み取りに失敗しました (" + SystemError(r.osError) + ")";
    case WaveError::NoDataChunk:
        return "data チャンクがありません";
    case WaveError::EmptyFile:
        return "空のファイルです";
    case WaveError::BadChannels:
        return WithValue("チャンネル数が不正です", "チャンネル数", r.value);
    case WaveError::BadBitsPerSample:
        return WithValue("ビット長が 8 未満です", "ビット長", r.value);
    case WaveError::BadBytesPerSample:
        return WithValue("1 サンプルが 8 バイトを超えています", "ビット長", r.value);
    case WaveError::BadSampleRate:
        return WithValue("サンプリング周波数が不正です", "サンプリング周波数", r.value);
    case WaveError::NoFrames:
        return WithValue("サンプルがありません", "data チャンクのバイト数", r.value);
    case WaveError::NotEnoughMemory:
        return "メモリが足りません: " + ByteSizeText(r.value) + " 必要ですが、使えるのは " +
               ByteSizeText(r.availableBytes) + " です (" + LimitName(r.limit) + ")";
    case WaveError::OutOfMemory:
        return WithValue("サンプル用のメモリを確保できません", "フレーム数", r.value);
    }
    return "";
}

CString WaveLoadErrorText(const char* path, const WaveLoadResult& result)
{
    return std::string(path != nullptr ? path : "") + " を読み込めません: " + WaveLoadReasonText(result).str();
}

CString WaveLoadMessageText(const char* path, const WaveLoadResult& result)
{
    if (!result)
        return WaveLoadErrorText(path, result);
    if (result.warning == WaveWarning::DataCut)
        return std::string(path != nullptr ? path : "") + " の data チャンクは " + std::to_string(result.dataBytesInFile) +
               " バイトあります。読み込んだのは先頭の " + std::to_string(std::numeric_limits<std::int32_t>::max()) +
               " バイトだけです。";
    return "";
}
