// The signal a command analyses beyond the plain frame, as a source the analysis reads.
#pragma once

#include <QString>
#include <memory>

#include "analysis/SignalSource.h"

namespace cli {

// Opens FILE; on failure prints "FILE: reason" and returns null.
std::unique_ptr<SignalSource> OpenSignalOrReport(const QString& path);

} // namespace cli
