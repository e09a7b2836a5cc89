#include "qt/bars/QtKeyIndicators.h"

#include <utility>

#include <QGuiApplication>

#include "base/AfxRes.h"

// Xlib's macros (None, Bool, KeyPress, ...) clash with Qt's names: included last.
#if defined(SONALYX_HAVE_XKB)
#include <X11/XKBlib.h>
#endif

namespace QtKeyIndicators {
namespace {

const char* IndicatorName(UINT nIndicatorID)
{
    switch (nIndicatorID) {
    case ID_INDICATOR_KANA:
        return "Kana";
    case ID_INDICATOR_CAPS:
        return "Caps Lock";
    case ID_INDICATOR_NUM:
        return "Num Lock";
    case ID_INDICATOR_SCRL:
        return "Scroll Lock";
    default:
        return nullptr;
    }
}

} // namespace

std::optional<bool> State(UINT nIndicatorID)
{
    const char* name = IndicatorName(nIndicatorID);
    if (name == nullptr)
        return std::nullopt;
#if defined(SONALYX_HAVE_XKB) && QT_CONFIG(xcb)
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr)
        return std::nullopt;
    // Only an indicator the keyboard map defines has a state; the atom must exist already.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0)
        return std::nullopt;
    int index = 0;
    int state = 0;
    if (!XkbGetNamedIndicator(display, atom, &index, &state, nullptr, nullptr))
        return std::nullopt;
    return state != 0;
#else
    return std::nullopt;
#endif
}

} // namespace QtKeyIndicators
