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
    if (result.warning == WaveWarning::DataShort)
        return "";  // the status bar says it: the file loads as it stands
    return LoadWarningText(path, result, MessageLanguage::Japanese);
}

CString WaveLoadStatusText(const char* path, const WaveLoadResult& result)
{
    if (!result)
        return "";
    std::string text = InPlaceText(path, result, MessageLanguage::Japanese);
    if (result.warning == WaveWarning::DataShort)
        text += (text.empty() ? "" : "  ") + LoadWarningText(path, result, MessageLanguage::Japanese);
    return text;
}
