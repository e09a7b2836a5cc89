// A document's stream: which way it goes and the file under it. The program's
// documents only ask for the direction.
#pragma once

#include <cstdio>

#include "base/AfxTypes.h"

class CArchive {
public:
    enum Mode : UINT { load = 0x1, store = 0x0 };

    CArchive(std::FILE* pFile, UINT nMode) : m_pFile(pFile), m_nMode(nMode) {}
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0 ? TRUE : FALSE; }
    BOOL IsStoring() const { return (m_nMode & load) == 0 ? TRUE : FALSE; }
    std::FILE* GetFile() const { return m_pFile; }

private:
    std::FILE* m_pFile;
    UINT m_nMode;
};
