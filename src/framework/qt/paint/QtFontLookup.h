// Turns a LOGFONT in device units into the QFont that realises it on a paint device.
#pragma once

#include <QFont>
#include <QStringList>

#include "gdi/LOGFONT.h"

class QPaintDevice;

namespace QtFontLookup {

// The families tried in order for a face name: the name itself, then for the
// Japanese sans faces "IPAPGothic" (fonts-ipafont-gothic), then the system's sans.
QStringList FamiliesFor(const char* faceName);

// lfHeight > 0 sets the cell height (ascent + descent), < 0 the pixel (em) size;
// lfWidth > 0 sets the average character width through the font's stretch.
// device may be null (metrics of the default screen then).
// The family that draws it comes first among the font's families.
QFont FontFor(const LOGFONT& deviceFont, QPaintDevice* device);

// A CSS font-family list: family first, then the others of FamiliesFor(faceName), then
// the generic sans-serif; names quoted where CSS needs it.
QString CssFamilies(const QString& family, const char* faceName);

} // namespace QtFontLookup
