// The warning a span command gives where the span's first or last blocks are silent or
// not steady (codec padding, a fade): its figures include them.
#pragma once

#include <QString>
#include <cstdint>

#include "source/SignalSource.h"

namespace cli {

// Prints "FILE: warning: ..." for each end of count frames from start that is off, with
// the --from or --to that leaves it out.
void WarnAboutSpanEdges(const QString& path, const SignalSource& source, const ChannelChoice& channel, std::int64_t start,
                        std::int64_t count);

} // namespace cli
