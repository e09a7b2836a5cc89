// The held trace drawn under the live one.
#include <string>

#include "res/ExploreTexts.h"
#include "view/SonalyxView.h"

std::string CSonalyxView::HeldTraceLabel() const
{
    const std::string& path = m_strLoadedPath;
    const std::size_t slash = path.find_last_of('/');
    // "/music/a.wav" at position 50 gives "a.wav 50 %"; an empty name leaves "50 %".
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return (name.empty() ? std::string() : name + " ") + std::to_string(m_nFftPos) + " %";
}

void CSonalyxView::HoldTrace()
{
    if (!m_bLoaded)
        return;
    HeldTrace held;
    held.label = HeldTraceLabel();
    if (ShowsLongAnalysis()) {
        const std::shared_ptr<const OneSidedTrace> trace = LongTrace();
        // Without a spectrum, such as an average not yet adopted, the trace held before stays.
        if (trace == nullptr)
            return;
        // A copy, so the held trace stays as it is when LongTrace is rebuilt.
        held.oneSided = *trace;
    } else {
        held.magnitudes = AnalysedSpectrum().magnitudes;
    }
    SetHeldTrace(std::move(held));
}

void CSonalyxView::SetHeldTrace(std::optional<HeldTrace> held)
{
    // Only clearing an already empty hold is skipped; a new trace is not compared with the old
    // one.
    if (!held && !m_held)
        return;
    m_held = std::move(held);
    ChangedDrawingOnly();
}

void CSonalyxView::SetOverlayDifference(bool on)
{
    if (on == m_bOverlayDifference)
        return;
    m_bOverlayDifference = on;
    ChangedDrawingOnly();
}
