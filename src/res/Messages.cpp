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
    // A data chunk cut short the status bar says: the file loads as it stands.
    std::string text = result.warning == WaveWarning::DataShort ? "" : LoadWarningText(path, result, MessageLanguage::Japanese);
    for (const std::string& more : {UndecodedTagText(path, result, MessageLanguage::Japanese),
                                    NonFiniteText(path, result, MessageLanguage::Japanese),
                                    BeyondRangeText(path, result, MessageLanguage::Japanese)})
        text += (!text.empty() && !more.empty() ? "\n" : "") + more;
    return text;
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
