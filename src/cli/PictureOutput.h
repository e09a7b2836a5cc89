// Writing a view's picture to a PNG, SVG or PDF file: the output options and the file
// writing that render and compare share.
#pragma once

#include <QCommandLineParser>
#include <QSize>
#include <QString>
#include <optional>

#include "view/SonalyxView.h"

namespace cli {

enum class PictureFormat { Png, Svg, Pdf };

struct PictureRequest {
    QString out;
    PictureFormat format = PictureFormat::Png;
    bool printLayout = false;  // the printed page's mapping and font (always so for PDF)
    QSize size;                // pixels of a PNG or SVG
};

// -o OUT, --print-layout and --size WxH.
void AddPictureOptions(QCommandLineParser& parser);

// Reads the options of AddPictureOptions. screenSize holds the whole screen picture;
// the printed layout scales it by the print mapping. On a usage error prints why,
// prefixed with the command's name, and returns nothing.
std::optional<PictureRequest> ReadPictureOptions(const QCommandLineParser& parser, const char* command,
                                                 QSize screenSize);

// Paints view (its OnDraw, or its OnPrint for the printed layout) into the file. The
// file is written beside OUT and renamed over it only once complete; on failure prints
// why and returns kFileError.
int WritePicture(CSonalyxView& view, const PictureRequest& request);

} // namespace cli
