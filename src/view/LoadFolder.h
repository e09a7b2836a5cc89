// The folder the load dialog opens in: that of the last file loaded, kept in the
// per-user settings across runs.
#pragma once

#include "base/CString.h"

namespace LoadFolder {

// The folder of the last load while it exists; empty when none is kept.
CString Recall();
// Keeps the folder of path (made absolute) for the next load dialog.
void Remember(const char* path);

} // namespace LoadFolder
