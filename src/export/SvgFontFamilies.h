// An SVG names one font family per text; a viewer without it draws another font whose
// widths differ, so that texts run into each other. Each family named is given the
// fallbacks the program itself tries, then the generic sans-serif.
#pragma once

#include <QByteArray>

namespace exporting {

// Every font-family="NAME" of svg becomes font-family="NAME, fallbacks..., sans-serif".
QByteArray WithFontFallbacks(const QByteArray& svg, const char* faceName);

} // namespace exporting
