// A font made from a LOGFONT; sizes in logical units of the CDC it is selected into.
#pragma once

#include "gdi/CGdiObject.h"
#include "gdi/LOGFONT.h"

class CFont : public CGdiObject {
public:
    CFont() = default;

    // FALSE for a null description or a font that is already created.
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
    // Fills a LOGFONT (nCount up to its size) from this font.
    int GetObject(int nCount, LPVOID lpObject) const override;

    const LOGFONT& GetLogFont() const { return m_logFont; }

    // The view's font, selected in every fresh CDC: the family the program names
    // (or its substitute) with a cell height of 16 units, which fits the fixed layout.
    static CFont* StockViewFont();
    static LOGFONT ViewFontDescription();

private:
    LOGFONT m_logFont;
};
