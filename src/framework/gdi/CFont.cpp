#include "gdi/CFont.h"

#include <algorithm>
#include <cstring>

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont)
{
    if (IsCreated() || lpLogFont == nullptr)
        return FALSE;
    m_logFont = *lpLogFont;
    m_logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    MarkCreated();
    return TRUE;
}

int CFont::GetObject(int nCount, LPVOID lpObject) const
{
    if (!IsCreated() || lpObject == nullptr || nCount <= 0)
        return 0;
    const int n = std::min(nCount, static_cast<int>(sizeof(LOGFONT)));
    std::memcpy(lpObject, &m_logFont, static_cast<std::size_t>(n));
    return n;
}

LOGFONT CFont::ViewFontDescription()
{
    LOGFONT lf;
    lf.lfHeight = 16;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    static constexpr char kFace[] = "ＭＳ Ｐゴシック";
    static_assert(sizeof kFace <= LF_FACESIZE);
    std::memcpy(lf.lfFaceName, kFace, sizeof kFace);
    return lf;
}

CFont* CFont::StockViewFont()
{
    static CFont* font = [] {
        static CFont stock;
        const LOGFONT lf = ViewFontDescription();
        stock.CreateFontIndirect(&lf);
        stock.MarkStock();
        return &stock;
    }();
    return font;
}
