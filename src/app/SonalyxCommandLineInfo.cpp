#include "app/SonalyxCommandLineInfo.h"

#include <cstring>

void CSonalyxCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast)
{
    if (m_bExpectLoadFile) {
        m_bExpectLoadFile = FALSE;
        if (!bFlag) {
            m_strLoadFile = pszParam;
            return;
        }
        m_bLoadMissingFile = TRUE;  // another option came first
    }
    if (bFlag && std::strcmp(pszParam, "load") == 0) {
        m_bExpectLoadFile = TRUE;
        m_bLoadMissingFile = bLast;
        return;
    }
    if (bFlag && std::strncmp(pszParam, "load=", 5) == 0) {
        m_strLoadFile = pszParam + 5;
        return;
    }
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}
