/*
 * Each thread keeps one transform; asking for another length destroys it, ending earlier
 * references.
 */
#include "analysis/ThreadRealFft.h"

#include <memory>

namespace analysis {

RealFft& ThreadRealFft(int n)
{
    thread_local std::unique_ptr<RealFft> kept;
    if (kept == nullptr || kept->Length() != n)
        kept = std::make_unique<RealFft>(n);
    return *kept;
}

} // namespace analysis
