/*
 * Holds a font's description by value and hands it back as raw bytes. Creation copies the caller's
 * description and then sets the created flag, without which GetObject copies nothing. The stock
 * font is filled by the class itself, past that check.
 */
#include "gdi/CFont.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/AfxResources.h"

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont)
{
    if (IsCreated() || lpLogFont == nullptr)
        return FALSE;
    m_logFont = *lpLogFont;
    // Guarantees termination: a face name that fills all 32 bytes loses its last one.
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
    // The face is the program's; a longer one is cut at a character boundary.
    const std::string_view face = AfxGetResources().ViewFontFace() != nullptr ? AfxGetResources().ViewFontFace() : "";
    // At most 31 bytes are copied; the zero-filled array supplies the NUL.
    std::size_t n = std::min(face.size(), static_cast<std::size_t>(LF_FACESIZE - 1));
    // face[n] is the first byte dropped. While it is a UTF-8 continuation byte the cut would split
    // a character: with 3-byte characters, 31 steps back to 30.
    while (n > 0 && n < face.size() && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(lf.lfFaceName, face.data(), n);
    return lf;
}

CFont* CFont::StockViewFont()
{
    // One shared object: a pointer returned earlier sees the new description too.
    static CFont stock;
    // The description is taken afresh: the program registers its face after start-up.
    stock.m_logFont = ViewFontDescription();
    stock.MarkCreated();
    stock.MarkStock();
    return &stock;
}
