// What the comparison of windows shows of a view: its signal's header, its plot's
// settings and its frame, copied, so the comparison never holds the view's buffers.
#pragma once

#include "plot/SpectrumComparison.h"

class CSonalyxView;

ComparisonScene ComparisonSceneOf(const CSonalyxView& view);
