// The string table as the framework sees it: the strings of the program's registered
// resource loader (base/AfxResources.h).
#pragma once

#include <initializer_list>

#include "base/AfxTypes.h"
#include "base/CString.h"

// Whether the table has nID; rString receives it (empty when it has not).
BOOL AfxLoadString(UINT nID, CString& rString);
// The string under nID, empty when there is none.
CString AfxLoadString(UINT nID);
// The nSub-th field of a text whose fields are separated by chSep; empty when it has fewer.
CString AfxExtractSubString(const CString& full, int nSub, char chSep = '\n');
// String nIDFormat with %1, %2, ... replaced by the arguments, in one pass: an argument
// that itself holds "%2" stays as it is.
CString AfxFormatString(UINT nIDFormat, std::initializer_list<CString> args);
