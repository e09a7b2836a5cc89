// A modal message to the user, shown by the platform (base/CPlatform.h); without a
// window system the text goes to standard error.
#pragma once

#include "base/AfxTypes.h"
#include "base/CString.h"

int AfxMessageBox(const CString& text);
