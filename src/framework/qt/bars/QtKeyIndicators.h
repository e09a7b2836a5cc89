// The keyboard's lock states behind the status bar's indicator panes (kana, caps,
// num, scroll), read from the X11 keyboard indicators. Elsewhere (Wayland, the
// offscreen platform, a build without libX11) a state is unknown.
#pragma once

#include <optional>

#include "base/AfxTypes.h"

namespace QtKeyIndicators {

// The state of the indicator pane nIndicatorID (ID_INDICATOR_KANA, _CAPS, _NUM, _SCRL):
// on, off, or nullopt when the window system does not tell or the id names none.
std::optional<bool> State(UINT nIndicatorID);

} // namespace QtKeyIndicators
