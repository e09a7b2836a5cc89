#include "base/AfxStrings.h"

#include <string>

namespace {
AfxStringLoader& CurrentLoader()
{
    static AfxStringLoader loader = nullptr;
    return loader;
}
} // namespace

void AfxSetStringLoader(AfxStringLoader loader) { CurrentLoader() = loader; }

BOOL AfxLoadString(UINT nID, CString& rString)
{
    const char* text = CurrentLoader() != nullptr ? CurrentLoader()(nID) : nullptr;
    rString = CString(text);
    return text != nullptr ? TRUE : FALSE;
}

CString AfxLoadString(UINT nID)
{
    CString text;
    AfxLoadString(nID, text);
    return text;
}

CString AfxExtractSubString(const CString& full, int nSub, char chSep)
{
    const std::string& s = full.str();
    std::size_t begin = 0;
    for (int i = 0; i < nSub; ++i) {
        const std::size_t sep = s.find(chSep, begin);
        if (sep == std::string::npos)
            return CString();
        begin = sep + 1;
    }
    const std::size_t end = s.find(chSep, begin);
    return CString(s.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
}
