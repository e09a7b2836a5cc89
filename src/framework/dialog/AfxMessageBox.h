// A modal message to the user. The window system installs the code that shows it;
// without one the text goes to standard error.
#pragma once

#include <functional>

#include "base/AfxTypes.h"
#include "base/CString.h"

int AfxMessageBox(const CString& text);

using AfxMessageBoxRunner = std::function<int(const CString& text)>;
void AfxSetMessageBoxRunner(AfxMessageBoxRunner runner);
