/*
 * Wraps the view in a temporary ViewPainter, or takes its analysed spectrum, so that each call
 * picks the export's overload; passing the view itself would recurse endlessly.
 */
#include "explore/ViewPictureExport.h"

#include "view/SonalyxView.h"
#include "view/ViewPainter.h"

namespace exporting {

std::optional<QByteArray> PaintPicture(CSonalyxView& view, const PictureSettings& settings)
{
    return PaintPicture(ViewPainter(view), settings);
}

PictureExportResult ExportPicture(CSonalyxView& view, const PictureSettings& settings, const QByteArray& path)
{
    return ExportPicture(ViewPainter(view), settings, path);
}

QByteArray SpectrumCsv(const CSonalyxView& view)
{
    return SpectrumCsv(view.AnalysedSpectrum());
}

} // namespace exporting
