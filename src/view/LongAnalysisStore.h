// The analysis settings kept between runs of the window program, in the section
// "Analysis" of the user's settings. Nothing is written until the settings dialog is
// confirmed, so a user who never opens it keeps the settings file as it was.
#pragma once

#include "analysis/LongAnalysis.h"

class CSettingsStore;

// The stored settings; a missing or unreadable entry keeps its default.
analysis::LongAnalysisSettings LoadLongAnalysis(const CSettingsStore& store);
void SaveLongAnalysis(CSettingsStore& store, const analysis::LongAnalysisSettings& settings);
