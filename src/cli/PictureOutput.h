// The output options that render and compare share, and writing their picture.
#pragma once

#include <QCommandLineParser>
#include <QSize>
#include <QGuiApplication>
#include <QString>
#include <memory>
#include <optional>

#include "export/PictureExport.h"

namespace cli {

struct PictureRequest {
    QString out;
    exporting::PictureSettings settings;
};

// -o OUT, --print-layout and --size WxH.
void AddPictureOptions(QCommandLineParser& parser);

// Reads the options of AddPictureOptions. screenSize holds the whole screen picture;
// the printed layout scales it by the print mapping. On a usage error prints why,
// prefixed with the command's name, and returns nothing.
std::optional<PictureRequest> ReadPictureOptions(const QCommandLineParser& parser, const char* command,
                                                 QSize screenSize);

// OUT must not be the input (nor a link to it): the recording would be overwritten.
// Reports it and returns false when it is.
bool CheckOutputIsNotInput(const QString& input, const PictureRequest& request);

// "WxH", each side minSide..maxSide; nothing for anything else.
std::optional<QSize> ParseSize(const QString& text, int minSide, int maxSide);

// The application fonts and painting need (offscreen), or null when one exists already.
std::unique_ptr<QGuiApplication> StartPictureApplication();
// Paints the picture and writes the file all or nothing; on failure prints why and
// returns kFileError.
int WritePicture(const exporting::PicturePainter& painter, const PictureRequest& request);
// The canvas's PNG to out, all or nothing; on failure prints why and returns kFileError.
int WritePicture(const exporting::PngCanvas& canvas, const QString& out);
// Warns when no font has Japanese glyphs (the captions would show as boxes).
void WarnWithoutJapaneseFont();

} // namespace cli
