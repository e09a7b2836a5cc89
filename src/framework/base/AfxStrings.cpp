/*
 * Looks strings up in the registered loader, then cuts or fills them. Both lookups end in the
 * loader's LoadString, and only the two-argument form tells a missing string from an empty one.
 */
#include "base/AfxStrings.h"

#include <string>

#include "base/AfxResources.h"

BOOL AfxLoadString(UINT nID, CString& rString)
{
    const char* text = AfxGetResources().LoadString(nID);
    // A null text becomes empty, so rString loses its old content on failure too.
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
    // For "a\nb\nc" and nSub 1, begin moves to 2 and end is 3, giving "b".
    for (int i = 0; i < nSub; ++i) {
        const std::size_t sep = s.find(chSep, begin);
        if (sep == std::string::npos)
            return CString();
        begin = sep + 1;
    }
    const std::size_t end = s.find(chSep, begin);
    return CString(s.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
}

CString AfxFormatString(UINT nIDFormat, std::initializer_list<CString> args)
{
    const std::string format = AfxLoadString(nIDFormat).str();
    std::string result;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        const std::size_t index = static_cast<std::size_t>(next - '1');
        // With two arguments "%2" takes index 1, while "%3" is copied as written.
        if (format[i] == '%' && next >= '1' && next <= '9' && index < args.size()) {
            result += args.begin()[index].str();
            ++i;
        } else {
            result += format[i];
        }
    }
    return result;
}
