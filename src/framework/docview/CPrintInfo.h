// What one print or preview job tells the view: which page, whether it is a preview,
// and the page range the framework prints (one page).
#pragma once

#include "base/AfxTypes.h"

class CPrintInfo {
public:
    BOOL m_bPreview = FALSE;
    BOOL m_bDirect = FALSE;
    UINT m_nCurPage = 1;

    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }

    // Owned by the window system's print pipeline while the job runs.
    void* m_pPrinterHandle = nullptr;

private:
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 1;
};
