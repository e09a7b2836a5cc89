/*
 * Gives the window the message table's Japanese texts as CString: path and reason for a refused
 * load, and the warning, if there is one, for an accepted load.
 */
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
    return LoadWarningText(path, result, MessageLanguage::Japanese);
}
