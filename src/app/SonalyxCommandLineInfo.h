// The program's command line: the framework's (no argument: a new document; a file
// name: open it as the document) plus "--load FILE", a WAVE file loaded into the view
// once the window is up. A bare "--load" at the end is ignored.
#pragma once

#include "docview/CCommandLineInfo.h"

class CSonalyxCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;
    BOOL ExpectsValue() const override { return m_bExpectLoadFile; }

    CString m_strLoadFile;
    // "--load" came without a file: another option followed it.
    BOOL m_bLoadMissingFile = FALSE;

private:
    BOOL m_bExpectLoadFile = FALSE;
};
