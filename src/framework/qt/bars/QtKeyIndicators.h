// The keyboard's lock states behind the status bar's indicator panes (kana, caps,
// num, scroll), read from the X11 keyboard indicators. Elsewhere (Wayland, the
// offscreen platform, a build without libX11) a state is unknown.
#pragma once

#include <functional>
#include <optional>

#include "base/AfxTypes.h"

namespace QtKeyIndicators {

// The state of the indicator pane nIndicatorID (ID_INDICATOR_KANA, _CAPS, _NUM, _SCRL):
// on, off, or nullopt when the window system does not tell or the id names none.
std::optional<bool> State(UINT nIndicatorID);

// Replaces the window system's answer (tests); an empty function restores it.
using Reader = std::function<std::optional<bool>(UINT nIndicatorID)>;
void SetReader(Reader reader);

} // namespace QtKeyIndicators
