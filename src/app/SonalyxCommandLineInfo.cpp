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
        // Last on the line it is the menu entry's "--load %f" with no file: a plain start.
        m_bExpectLoadFile = !bLast;
        return;
    }
    if (bFlag && std::strncmp(pszParam, "load=", 5) == 0) {
        m_strLoadFile = pszParam + 5;
        return;
    }
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}
