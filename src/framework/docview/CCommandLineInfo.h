// What the command line asks the application to do at start-up. ParseCommandLine
// hands every argument to ParseParam; a program may derive to take options of its own.
#pragma once

#include "base/AfxTypes.h"
#include "base/CString.h"

class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FileNothing = -1 };

    virtual ~CCommandLineInfo() = default;

    // pszParam without its leading "-" or "--" when bFlag; bLast for the final argument.
    // The first plain argument names a file to open; unknown flags are ignored.
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);
    // TRUE while an option waits for its value: the next argument is handed over as it
    // stands even when it starts with a single "-" ("--load -x.wav"); "--..." is an option still.
    virtual BOOL ExpectsValue() const { return FALSE; }

    ShellCommand m_nShellCommand = FileNew;
    CString m_strFileName;
};
