// The core tests run as the program runs: with its resources registered, so that the
// framework's texts, the string table and the view's font are the program's.
#include "res/SonalyxResources.h"

namespace {
[[maybe_unused]] const bool kRegistered = (AfxSetResourceLoader(&SonalyxResources()), true);
} // namespace
