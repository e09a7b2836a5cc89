// AfxMessageBox on QMessageBox: a warning titled with the application's name, one OK
// button, modal to the program's active window.
#pragma once

#include "base/CString.h"

namespace QtMessageBoxRunner {

int Run(const CString& text);

} // namespace QtMessageBoxRunner
