#include "res/Messages.h"

#include "res/MessageTable.h"

CString WaveLoadReasonText(const WaveLoadResult& r) { return LoadReasonText(r, MessageLanguage::Japanese); }

CString WaveLoadErrorText(const char* path, const WaveLoadResult& result)
{
    return std::string(path != nullptr ? path : "") + " を読み込めません: " + WaveLoadReasonText(result).str();
}

CString WaveLoadMessageText(const char* path, const WaveLoadResult& result)
{
    if (!result)
        return WaveLoadErrorText(path, result);
    if (result.warning == WaveWarning::DataShort || result.warning == WaveWarning::StreamCut)
        return "";  // the status bar says it: the recording loads as far as it goes
    return LoadWarningText(path, result, MessageLanguage::Japanese);
}

CString WaveLoadStatusText(const char* path, const WaveLoadResult& result)
{
    if (!result || (result.warning != WaveWarning::DataShort && result.warning != WaveWarning::StreamCut))
        return "";
    return LoadWarningText(path, result, MessageLanguage::Japanese);
}
