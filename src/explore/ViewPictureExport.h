// The view's picture and its frame's spectrum as the files the window saves: the export's
// own writers (export/PictureExport.h, export/SpectrumCsv.h) over the view.
#pragma once

#include <QByteArray>
#include <optional>

#include "export/PictureExport.h"
#include "export/SpectrumCsv.h"

class CSonalyxView;

namespace exporting {

// PaintPicture and ExportPicture of the view's picture (view/ViewPainter.h).
std::optional<QByteArray> PaintPicture(CSonalyxView& view, const PictureSettings& settings);
PictureExportResult ExportPicture(CSonalyxView& view, const PictureSettings& settings, const QByteArray& path);

// The spectrum of the view's current frame (m_nWinType, m_nFftPos), formatted.
QByteArray SpectrumCsv(const CSonalyxView& view);

} // namespace exporting
