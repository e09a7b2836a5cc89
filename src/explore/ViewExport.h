// Saving from the window: the view's picture and its spectrum CSV, byte for byte what
// sonalyx-cli render and spectrum write for the same settings, through the same export
// code and its all-or-nothing writer. Each asks for a file name with the framework's
// save dialog and tells the user, in Japanese, why a file could not be written.
#pragma once

#include <string>

#include "export/FileWriteResult.h"

class CSonalyxView;

namespace ViewExport {

// PNG, SVG or PDF, chosen by the name's suffix. False when nothing was written
// (cancelled, refused or failed).
bool SavePicture(CSonalyxView& view);
bool SaveSpectrumCsv(CSonalyxView& view);

// A print job to a file, written as the saves write: never over the loaded recording,
// all or nothing. Empty when written, else what to tell the user.
std::string WritePrintedFile(const CSonalyxView* view, const std::string& path, const std::string& bytes);

// "<path>\nに書き込めません。<reason>"
std::string WriteFailedText(const std::string& path, const exporting::FileWriteResult& result);

} // namespace ViewExport
