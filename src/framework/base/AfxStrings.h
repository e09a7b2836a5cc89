// The string table as the framework sees it. The program's resources live above the
// framework, so the entry code installs the loader that reads them.
#pragma once

#include "base/AfxTypes.h"
#include "base/CString.h"

using AfxStringLoader = const char* (*)(UINT nID);  // nullptr when there is no such string
void AfxSetStringLoader(AfxStringLoader loader);

// Whether the table has nID; rString receives it (empty when it has not).
BOOL AfxLoadString(UINT nID, CString& rString);
// The string under nID, empty when there is none.
CString AfxLoadString(UINT nID);
// The nSub-th field of a text whose fields are separated by chSep; empty when it has fewer.
CString AfxExtractSubString(const CString& full, int nSub, char chSep = '\n');
