// The PNG file of an RGB32 image, byte for byte as Qt's writer makes it over libpng and
// zlib: each row's filter chosen by libpng's rule, then deflated with libpng's settings
// into IDAT chunks of libpng's size. The rows are filtered on the cores (their filters
// depend on the rows alone); only the deflate runs in one stream, as it must.
#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace exporting {

// Nothing for an image of another format (or none), or when zlib fails.
std::optional<QByteArray> PngBytes(const QImage& image);

} // namespace exporting
