#include "res/Messages.h"

#include "res/MessageTable.h"

namespace {

// A WAVE file that ends early, or a stream that breaks off.
bool CutShort(const WaveLoadResult& result)
{
    return result.warning == WaveWarning::DataShort || result.warning == WaveWarning::StreamCut;
}

} // namespace

CString WaveLoadReasonText(const WaveLoadResult& r) { return LoadReasonText(r, MessageLanguage::Japanese); }

CString WaveLoadErrorText(const char* path, const WaveLoadResult& result)
{
    return std::string(path != nullptr ? path : "") + " を読み込めません: " + WaveLoadReasonText(result).str();
}

CString WaveLoadMessageText(const char* path, const WaveLoadResult& result)
{
    if (!result)
        return WaveLoadErrorText(path, result);
    // A recording cut short the status bar says, the same for every format: the file
    // loads as far as it goes.
    std::string text = CutShort(result) ? "" : LoadWarningText(path, result, MessageLanguage::Japanese);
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
    if (CutShort(result))
        text += (text.empty() ? "" : "  ") + LoadWarningText(path, result, MessageLanguage::Japanese);
    return text;
}
