// A document's stream: which way it goes. The program's documents only ask for the
// direction and read or write nothing.
#pragma once

#include "base/AfxTypes.h"

class CArchive {
public:
    enum Mode : UINT { load = 0x1, store = 0x0 };

    explicit CArchive(UINT nMode) : m_nMode(nMode) {}
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsStoring() const { return (m_nMode & load) == 0 ? TRUE : FALSE; }

private:
    UINT m_nMode;
};
