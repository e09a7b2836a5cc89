#include "res/Messages.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include <sys/stat.h>

#include "res/ByteSizeText.h"

namespace {
std::string WithValue(const char* text, const char* field, std::int64_t value)
{
    return std::string(text) + " (" + field + " = " + std::to_string(value) + ")";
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
        return std::string("ファイルを開けません (") + std::strerror(error) + ")";
    }
}

const char* FileKind(std::int64_t mode)
{
    switch (static_cast<mode_t>(mode)) {
    case S_IFIFO:
        return "FIFO";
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
        return "フォルダーは読み込めません (is a directory)";
    case WaveError::NotRegularFile:
        return std::string("通常のファイルではありません (") + FileKind(r.value) + ")";
    case WaveError::ReadError:
        return std::string("読み取りに失敗しました (") + std::strerror(r.osError) + ")";
    case WaveError::NoDataChunk:
        return "data チャンクがありません (no data chunk)";
    case WaveError::BadChannels:
        return WithValue("チャンネル数が不正です", "channels", r.value);
    case WaveError::BadBitsPerSample:
        return WithValue("ビット長が 8 未満です", "bits_per_sample", r.value);
    case WaveError::BadBytesPerSample:
        return WithValue("1 サンプルが 8 バイトを超えています", "bits_per_sample", r.value);
    case WaveError::BadSampleRate:
        return WithValue("サンプリング周波数が不正です", "sample_rate", r.value);
    case WaveError::NoFrames:
        return WithValue("サンプルがありません", "data_bytes", r.value);
    case WaveError::NotEnoughMemory:
        return "メモリが足りません: " + ByteSizeText(r.value) + " 必要ですが、使えるのは " +
               ByteSizeText(r.availableBytes) + " です (" + LimitName(r.limit) + ")";
    case WaveError::OutOfMemory:
        return WithValue("サンプル用のメモリを確保できません", "frames", r.value);
    case WaveError::NotSoundFile:
        return "読み込める音声ファイルではありません" + (r.detail.empty() ? std::string() : " (" + r.detail + ")");
    case WaveError::UnreadableContainer:
        return "コンテナーを読めません (" + r.detail + ")";
    case WaveError::UnsupportedCodec:
        return "この音声コーデックはデコードできません (" + r.detail + ")";
    case WaveError::NothingDecoded:
        return "音声ストリームからサンプルが得られません (" + r.detail + ")";
    case WaveError::DecoderStalled:
        return "デコーダーが先に進まなくなりました";
    case WaveError::BadDecodedFormat:
        return "デコードしたサンプルを読み込めません (" + r.detail + ")";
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
    const std::string name = path != nullptr ? path : "";
    switch (result.warning) {
    case WaveWarning::None:
        break;
    case WaveWarning::DataCut:
        return name + " の data チャンクは " + std::to_string(result.dataBytesInFile) +
               " バイトあります。読み込んだのは先頭の " + std::to_string(std::numeric_limits<std::int32_t>::max()) +
               " バイトだけです。";
    case WaveWarning::StreamCut:
        return name + " の音声ストリームは途中で切れています。" + std::to_string(result.framesStated) + " フレームのうち " +
               std::to_string(result.framesDecoded) + " フレームを読み込みました。";
    case WaveWarning::DamagedStream:
        return name + " の音声ストリームは壊れています。" + std::to_string(result.damagedPackets) +
               " 個のパケットを飛ばし、" + std::to_string(result.framesDecoded) + " フレームを読み込みました。";
    case WaveWarning::FormatChanged:
        return name + " の音声ストリームは途中で形式が変わります。最初の " + std::to_string(result.framesDecoded) +
               " フレームだけを読み込みました。";
    }
    return "";
}
