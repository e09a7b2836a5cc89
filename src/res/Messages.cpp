#include "res/Messages.h"

#include <string>

namespace {
std::string WithValue(const char* text, const char* field, std::int64_t value)
{
    return std::string(text) + " (" + field + " = " + std::to_string(value) + ")";
}
} // namespace

CString WaveLoadReasonText(const WaveLoadResult& r)
{
    switch (r.error) {
    case WaveError::None:
        return "";
    case WaveError::CannotOpen:
        return "ファイルを開けません";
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
    case WaveError::OutOfMemory:
        return WithValue("サンプル用のメモリを確保できません", "frames", r.value);
    }
    return "";
}

CString WaveLoadErrorText(const char* path, const WaveLoadResult& result)
{
    return std::string(path != nullptr ? path : "") + " を読み込めません: " + WaveLoadReasonText(result).str();
}
